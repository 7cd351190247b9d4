// What is reset before each simulation and before each trial.
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

TEST(Resets, PrepareSimulationLeavesNothingOfTheLastRun) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 160, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  // A reference into the form's own array, so the checks after the reset read the same record; the
  // reset must clear it in place.
  TNodeInformation& rec = f->NodeInformation[0];
  rec.NumOfElementsAtVideoBuffer = 1;
  rec.NumOfElementsAtDataBuffer = rec.NumOfAvaliableElementsAtDataBuffer = 1;
  rec.DataDestination = 2;
  rec.VideoPacketReceptionTime[0] = 5;
  rec.TotalTransmissionTime = 777;
  rec.IsDataSourceOn = true;
  // The form has only two nodes, so entries as far up as 149 catch a reset that stops at the nodes
  // in use.
  f->MulticastTree[9][149].IsForwarder[3] = true;
  f->MulticastTree[0][0].NumOfReceivers[0] = 2;
  f->IsCovered[149] = true;
  f->NumOfAccessAreas[9] = 4;
  f->NumOfActiveTransmissions = 12;
  f->NextDataPacketID = 99;
  f->NextDataGenerationTime = 13000;
  f->UGW = 2;

  f->PrepareSimulation();
  // Each of the three counters was set to 1, so a single one left over makes the sum nonzero.
  EXPECT_EQ(rec.NumOfElementsAtVideoBuffer + rec.NumOfElementsAtDataBuffer +
                rec.NumOfAvaliableElementsAtDataBuffer,
            0);
  EXPECT_EQ(rec.DataDestination, -1);
  EXPECT_EQ(rec.VideoPacketReceptionTime[0], -1);
  EXPECT_EQ(rec.TotalTransmissionTime, 0);
  EXPECT_FALSE(rec.IsDataSourceOn);
  EXPECT_FALSE(f->MulticastTree[9][149].IsForwarder[3]);
  EXPECT_EQ(f->MulticastTree[0][0].NumOfReceivers[0], 0);
  EXPECT_FALSE(f->IsCovered[149]);
  EXPECT_EQ(f->NumOfAccessAreas[9], 0);
  EXPECT_EQ(f->NumOfActiveTransmissions, 0);
  EXPECT_EQ(f->NextDataPacketID, 1);
  EXPECT_EQ(f->NextDataGenerationTime, 0);
  EXPECT_EQ(f->UGW, 2);  // the routing of a trial is reset per trial only
}

TEST(Resets, RunStateGetsTheStartValues) {
  TestForm f;
  f->UGW = 5;
  f->MergedAccessAreaIndex = 3;
  // No node was added here, yet entry 7 must be reset: the node count must not limit the loop.
  f->NodeIdleRatio[7] = 0.5f;
  f->AccessAreaOfNode[7] = 2;
  f->NumOfGWs = 2;
  f->NumOfActiveTransmissions = 8;
  f->NextDataPacketID = 40;
  f->ResetRunState();
  EXPECT_EQ(f->UGW, -1);
  EXPECT_EQ(f->MergedAccessAreaIndex, -1);
  // The start value is 11, so zeroing the array would not do.
  EXPECT_FLOAT_EQ(f->NodeIdleRatio[7], 11.0f);
  EXPECT_EQ(f->AccessAreaOfNode[7], -1);
  EXPECT_EQ(f->NumOfGWs, 0);
  // PrepareSimulation resets this counter and the packet ID too, but leaves UGW alone.
  EXPECT_EQ(f->NumOfActiveTransmissions, 0);
  EXPECT_EQ(f->NextDataPacketID, 1);
}

}  // namespace
}  // namespace tess::test
