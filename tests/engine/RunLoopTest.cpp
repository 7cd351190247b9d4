// The receivers, the coverage figure and whole runs of the simulation class.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Simulation.h"

namespace tess::test {
namespace {

const char* kNoTimeLeft = "NumOfTimeValuesToBeJumped<0, hence returning -1";

TEST(Receivers, UGWIsNoReceiverAndNoReceiverMeansFullCoverage) {
  TestForm f;
  BuildNetwork(*f, {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 220, 100, 0}, {4, 100, 160, 1}}, {},
               {2, 3, 4});
  f->UGW = 4;
  f->IsCovered[2] = true;
  f->BuildVideoReceiverList(0);
  EXPECT_EQ(std::vector<int>(f->VideoReceiverList.data(), f->VideoReceiverList + f->NumOfVideoReceivers),
            (std::vector<int>{2, 3}));
  EXPECT_FLOAT_EQ(f->CoveragePercentage(0), 50.0f);
  EXPECT_FLOAT_EQ(f->CoveragePercentage(1), 100.0f);
  EXPECT_EQ(f->NumOfVideoReceivers, 0);
}

// A member that no K can reach keeps the coverage below 100 %: K rises to
// MaxK and the run goes on with what the routing covered.
TEST(WholeRun, CoverageLoopStopsAtMaxK) {
  TestForm f;
  BuildChain(*f, 2);
  f->AddNode(50, 900, 600, 0);
  f->NodeInformation[49].IsMemberOfMulticastGroup[0] = true;
  SetRun(*f, 1, 1, 7, false);
  SimulateOnce(*f);
  EXPECT_EQ(f->CurrentK, f->MaxK);
  EXPECT_FLOAT_EQ(f->CoverageOfSimulation[0], 50.0f);
  EXPECT_FLOAT_EQ(f->DelayOfSimulation[0], 2 * 13206.0f);
}

// Without data traffic and periodic video the list runs dry after the first
// packets: the run ends there with the message instead of running on at -1.
TEST(WholeRun, RunEndsWhenNoEventIsLeft) {
  TestForm f;
  BuildChain(*f, 1);
  SetRun(*f, 1, 1, 1, false);
  f->VideoTrafficEnabled = false;
  SimulateOnce(*f);
  EXPECT_EQ(f.host.Count(kNoTimeLeft), 1);
  EXPECT_EQ(f->NumOfTimeValuesToBeJumped, 0);
  // Packets 0 and 1 of the measured stream were made and delivered.
  const int* times = f->NodeInformation[1].VideoPacketReceptionTime;
  EXPECT_EQ(times[0], 20000000 + 13206);
  EXPECT_EQ(times[1], 20100000 + 13206);
  EXPECT_EQ(times[2], -1);
  EXPECT_EQ(f->ProgressBarSimulation.Position, 20100000 + 13206);
}

TEST(WholeRun, ProgressAndEventCount) {
  TestForm f;
  BuildChain(*f, 1);
  SetRun(*f, 1, 1, 1, true);
  SimulateOnce(*f);
  EXPECT_EQ(f->ProgressBarSimulation.Max, 100000000);
  EXPECT_EQ(f->ProgressBarSimulation.Position, 100000000);
  EXPECT_EQ(f->LabelSimulationProgress.Caption, "100000000/100000000");
  // At least one pass per data slot and per video packet.
  // Every pass moves the offered data slot on by one interval and the clock
  // never passes it, so reaching 100 s takes at least 100 s / 13 ms passes.
  EXPECT_GE(f->SimulationEventCount, 100000000ull / 13000);
  EXPECT_GE(f.host.Refreshes, static_cast<int>(f->SimulationEventCount));
  EXPECT_TRUE(f->MemoForLOG.Lines.Count() == 0);
}

// The same network and inputs give the same run, draw for draw.
TEST(WholeRun, RepeatsExactlyFromTheSameStart) {
  auto run = [](TestForm& f) {
    BuildNetwork(*f,
                 {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 220, 100, 0}, {4, 160, 160, 0},
                  {5, 100, 40, 1}},
                 {{1, 2, 1.0f}, {2, 3, 1.0f}, {2, 4, 1.0f}, {3, 4, 11.0f}, {1, 5, 1.0f}}, {3, 4});
    SetRun(*f, 1, 1, 7, true);
    SimulateOnce(*f, 0);
    SimulateOnce(*f, 1);
  };
  TestForm a, b;
  run(a);
  run(b);
  EXPECT_EQ(a->RandomDrawCount, b->RandomDrawCount);
  EXPECT_GT(a->RandomDrawCount, 0u);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(a->DelayOfSimulation[s], b->DelayOfSimulation[s]);
    EXPECT_EQ(a->JitterOfSimulation[s], b->JitterOfSimulation[s]);
    EXPECT_EQ(a->ThroughputOfSimulation[s], b->ThroughputOfSimulation[s]);
    EXPECT_EQ(a->CoverageOfSimulation[s], 100.0f);
  }
  for (int n : {3, 4})
    EXPECT_TRUE(std::equal(a->NodeInformation[n - 1].VideoPacketReceptionTime.data(),
                           a->NodeInformation[n - 1].VideoPacketReceptionTime + 800,
                           b->NodeInformation[n - 1].VideoPacketReceptionTime.data()));
  // With data traffic the delay exceeds the bare airtimes.
  EXPECT_GT(a->DelayOfSimulation[0], 2 * 13206.0f);
}

// A caller that has not assigned the links their rate groups gets the run of
// one that has: the data sources send from the start, at the links' rates.
TEST(WholeRun, LinksWithoutAssignedRateGroupsRunAsAssignedOnes) {
  auto run = [](TestForm& f, bool assigned) {
    BuildNetwork(*f,
                 {{1, 100, 100, 0}, {2, 160, 100, 0}, {3, 220, 100, 0}, {4, 160, 160, 0},
                  {5, 100, 40, 1}},
                 {{1, 2, 1.0f}, {2, 3, 2.0f}, {2, 4, 5.5f}, {3, 4, 11.0f}, {1, 5, 1.0f}}, {3, 4},
                 assigned);
    ASSERT_EQ(f->EdgeInformation[f->ActiveEdgeList[0]].EdgeRateGroup, assigned ? 0 : -1);
    SetRun(*f, 1, 1, 0, true);
    SimulateOnce(*f);
  };
  TestForm assigned, unassigned;
  run(assigned, true);
  run(unassigned, false);
  EXPECT_GT(assigned->NextDataPacketID, 100);
  EXPECT_EQ(unassigned->NextDataPacketID, assigned->NextDataPacketID);
  EXPECT_EQ(unassigned->RandomDrawCount, assigned->RandomDrawCount);
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(unassigned->NodeInformation[n - 1].TotalTransmissionTime,
              assigned->NodeInformation[n - 1].TotalTransmissionTime)
        << "node " << n;
  EXPECT_EQ(unassigned->DelayOfSimulation[0], assigned->DelayOfSimulation[0]);
  EXPECT_EQ(unassigned->JitterOfSimulation[0], assigned->JitterOfSimulation[0]);
  EXPECT_EQ(unassigned->ThroughputOfSimulation[0], assigned->ThroughputOfSimulation[0]);
}

// A stop asked during the run ends it at the next look for it (every
// kStopCheckPasses passes), not at its end.
TEST(WholeRun, StopRequestDuringTheRunEndsItWithinAFewPasses) {
  TestForm f;
  BuildChain(*f, 1);
  SetRun(*f, 1, 1, 1, true);
  f.host.StopAfterRefreshes = 10000;  // two refreshes a pass
  f->PrepareSimulation();
  EXPECT_THROW(f->RunSimulation(0), EAbort);
  const unsigned long long passes = f->SimulationEventCount;
  EXPECT_EQ(passes % Simulation::kStopCheckPasses, 0u);
  EXPECT_GE(passes, 5000u - Simulation::kStopCheckPasses);
  EXPECT_LE(passes, 5000u + Simulation::kStopCheckPasses);
  EXPECT_LT(f->ProgressBarSimulation.Position, f->ProgressBarSimulation.Max);
}

TEST(WholeRun, StopRequestEndsTheRunBeforeItStarts) {
  TestForm f;
  BuildChain(*f, 1);
  f.host.StopAfterRefreshes = 0;
  f->PrepareSimulation();
  EXPECT_THROW(f->RunSimulation(0), EAbort);
  EXPECT_EQ(f->SimulationEventCount, 0u);
}

}  // namespace
}  // namespace tess::test
