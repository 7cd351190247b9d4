// Start-up state of the form and the parameter sets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// Pins down the state a new form starts in: control texts, table fill values, the two parameter
// sets and the random generator. It also covers what may change that state afterwards, namely a
// handler that throws and a parameter block with other capacities. Each test builds its own
// TestForm, whose arrow reaches the form and whose host collects the messages shown, so the tests
// share no form and can run in any order.
TEST(Startup, ControlsHoldTheirStartTexts) {
  TestForm f;
  EXPECT_EQ(f->Caption, "WMN Simulation");
  EXPECT_EQ(f->Edit1.Text, "12");
  EXPECT_EQ(f->Edit2.Text, "1");
  // With ItemIndex at -1 this text is only a prompt and matches no chosen item; the fixed rate
  // below does start with item 0 chosen.
  EXPECT_EQ(f->ComboBoxAlgorithmSet.Text, "Choose an alg.");
  EXPECT_EQ(f->ComboBoxAlgorithmSet.ItemIndex, -1);
  EXPECT_EQ(f->ComboBoxAlgorithmSet.Items.size(), 8u);
  EXPECT_EQ(f->ComboBoxFixRateSelection.ItemIndex, 0);
  EXPECT_EQ(f->ComboBoxFixRateSelection.Text, "1 Mbps");
  EXPECT_EQ(f->ComboBoxMcastGroup.Text, "MGroup1");
  EXPECT_EQ(f->ComboBoxMcastGroup.ItemIndex, -1);
  EXPECT_EQ(f->EditItemNum.Text, "1");
  EXPECT_EQ(f->EditScaleTopology.Text, "0,5");
  EXPECT_EQ(f->Button9.Caption, "Run Simulation");
  EXPECT_EQ(f->LabelNonGWNodeNum.Caption, "Non-GW Node Number: ");
  EXPECT_FALSE(f->Button7.Visible);
  EXPECT_FALSE(f->Button8.Visible);
  EXPECT_FALSE(f->TabbedNotebookInfoScreen.Visible);
  EXPECT_FALSE(f->ButtonConnectNode.Enabled);
  EXPECT_TRUE(f->ButtonAddItem.Visible);
  EXPECT_EQ(f->PanelBottom.Caption, "Simulation Area");
  EXPECT_EQ(f->PanelRight.Left, 1158);
  EXPECT_TRUE(f.host.Messages.empty());
}

TEST(Startup, TablesHaveTheirStartValues) {
  TestForm f;
  EXPECT_EQ(f->NumOfActiveNodes, 0);
  EXPECT_EQ(f->NumOfActiveEdges, 0);
  EXPECT_EQ(f->NumOfFreeEdgeSlots, 1000);
  // Entry i holds slot i + 1, so the 1000 slots are numbered 1 to 1000 and slot 0 is not handed
  // out.
  EXPECT_EQ(f->FreeEdgeSlots[0], 1);
  EXPECT_EQ(f->FreeEdgeSlots[999], 1000);
  EXPECT_EQ(f->ActiveNodeList[149], -1);
  EXPECT_EQ(f->GWList[29], -1);
  // The edge table reaches past the 1000 free slots, and the entries beyond them must be filled as
  // well.
  EXPECT_EQ(f->EdgeInformation[1099].FirstNodeNum, -1);
  EXPECT_EQ(f->EdgeInformation[5].EdgeRateGroup, -1);
  EXPECT_FLOAT_EQ(f->EdgeInformation[5].EdgeValue, -1.0f);
  EXPECT_EQ(f->NodeInformation[0].NodeType, -1);
  EXPECT_EQ(f->NodeInformation[149].NeighborList[99], -1);
  EXPECT_EQ(f->NodeInformation[7].VideoPacketReceptionTime[799], -1);
  EXPECT_TRUE(f->NodeInformation[7].VideoBuffer[4999].avaliable);
  EXPECT_EQ(f->RouteTree[19][149].HopCount, -1);
  EXPECT_EQ(f->MulticastTree[9][149].Receivers[3][79], -1);
  EXPECT_EQ(f->ActiveTransmissions[14999].TXnodeNum, -1);
  EXPECT_EQ(f->UGW, -1);
  // Not every table starts at -1: this one holds 11, the island throughput 1 and NodeToConnect -2,
  // so a single fill value for all of them would fail here.
  EXPECT_FLOAT_EQ(f->NodeIdleRatio[42], 11.0f);
  EXPECT_EQ(f->AccessAreaOfNode[0], -1);
  EXPECT_EQ(f->MergedAccessAreaIndex, -1);
  EXPECT_EQ(f->NextDataPacketID, 1);
  EXPECT_EQ(f->TransmissionDurationOfRate[0], 13206);
  EXPECT_EQ(f->TransmissionDurationOfRate[3], 1788);
  EXPECT_EQ(f->AccessAreaColors[0], clRed);
  EXPECT_EQ(f->AccessAreaColors[19], clNavy);
  EXPECT_EQ(f->IslandColors[2], clMaroon);
  EXPECT_EQ(f->IslandLinkRates[2], 54);
  EXPECT_FLOAT_EQ(f->IslandInformation[2].IslandAvgThroughput, 1.0f);
  EXPECT_EQ(f->RandomNodeIslandPairs[1].NodeToConnect, -2);
  EXPECT_EQ(f->StringGridThroughputTable.Cell(10, 0), "No Add");
  EXPECT_EQ(f->StringGridThroughputTable.Cell(0, 27), "27");
  EXPECT_EQ(f->StringGridOptimizationDB.Cell(5, 0), "Opt.Time(x10msec)");
  EXPECT_EQ(f->StringGridOptimizationDBTemp.Cell(0, 0), "Opt.No");
}

TEST(Startup, RateBordersAreAppliedAsIfTyped) {
  TestForm f;
  EXPECT_EQ(f->LabelBorder11_5_5.Caption, "283");
  EXPECT_EQ(f->LabelBorder5_5_2.Caption, "351");
  // Each shape stands 103 to the right of its border's value: 283 + 103 = 386 and 351 + 103 = 454.
  // Changing a start border therefore changes its shape's position too.
  EXPECT_EQ(f->Shape5_5Mbps.Left, 386);
  EXPECT_EQ(f->Shape2Mbps.Left, 454);
  EXPECT_EQ(f->UpDownBorder5_5_2.Position, 351);
}

// Holds only the values in which the sets differ; those they share are literals in the test body.
struct SetCase {
  ParameterSet set;
  float onToOn;
  int maxNonGW;
  int topologies;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SetCase;
// without it a failure would print the struct as raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) { *os << "set " << ParameterSetName(c.set); }

class ParameterSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ParameterSets, DifferOnlyWhereDesigned) {
  const SetCase c = GetParam();
  TestForm f(c.set);
  EXPECT_FLOAT_EQ(f->OnToOnProbability, c.onToOn);
  EXPECT_EQ(f->MaxNumOfNonGWNodes, c.maxNonGW);
  // The counts agree with maxNonGW / NonGWNodeStep + 1 in whole numbers: 42 / 4 + 1 = 11 and 92 /
  // 4 + 1 = 24. A change to one of the three calls for a look at the others.
  EXPECT_EQ(f->MaxNumOfTopologiesPerTrial, c.topologies);
  EXPECT_FLOAT_EQ(f->OffToOnProbability, 0.07f);
  EXPECT_EQ(f->SimulationDuration, 100);
  EXPECT_EQ(f->NumOfTrials, 10);
  EXPECT_EQ(f->NonGWNodeStep, 4);
  EXPECT_EQ(f->MaxK, 20);
  EXPECT_LE(f->MaxNumOfTopologiesPerTrial, MAX_TOPOLOGIES_CAP);
}

INSTANTIATE_TEST_SUITE_P(Both, ParameterSets,
                         ::testing::Values(SetCase{ParameterSet::A, 0.4f, 42, 11},
                                           SetCase{ParameterSet::B, 0.3f, 92, 24}),
                         [](const ::testing::TestParamInfo<SetCase>& p) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique within the suite.
                           return "Set" + std::string(ParameterSetName(p.param.set));
                         });

TEST(Startup, TB2ChangesNothing) {
  TestForm f;
  // The line is added first so that a handler clearing the memo would be noticed.
  f->MemoNodeText.Lines.Add("x");
  const int before = f->MemoNodeText.Lines.Count();
  const unsigned long long draws = f->RandomDrawCount;
  f->Button8Click();
  EXPECT_EQ(f->MemoNodeText.Lines.Count(), before);
  EXPECT_EQ(f->RandomDrawCount, draws);
  EXPECT_EQ(f->NumOfActiveNodes, 0);
  EXPECT_TRUE(f.host.Messages.empty());
}

TEST(Startup, GeneratorStartsFromTheSameStateInEveryForm) {
  TestForm a, b;
  // The draws alternate between the forms, so this also shows that they share no generator: with a
  // common one, a and b would receive successive numbers of a single series.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a->RandomBelow(1000), b->RandomBelow(1000));
  EXPECT_EQ(a->RandomBelow(0), 0);
  EXPECT_EQ(a->RandomDrawCount, 100u);  // RandomBelow(0) draws nothing
}

TEST(Startup, HandlerErrorsBecomeMessagesAndTheProgramGoesOn) {
  TestForm f;
  // Invoke turns the exception into a message on the host and returns false; the second call
  // returns true, so an earlier failure does not stick.
  EXPECT_FALSE(f->Invoke([&] { StrToInt("abc"); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0], "'abc' is not a valid integer value");
  EXPECT_TRUE(f->Invoke([] {}));
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// A block with other capacities sizes the tables anew on an empty network:
// node numbers beyond today's 150 exist, and a node beyond the new bound is
// refused as any out-of-range number is; with a network on the form the
// tables are kept and the block refused.
TEST(Startup, CapacitiesOfTheBlockSizeTheTables) {
  TestForm t;
  TForm1& f = *t;
  // Copies the parameter part of the form, so every field not changed below keeps its current
  // value.
  SimulationParameters p = f;
  p.MAXNODENUM = 400;
  p.MaxNumOfNeighbors = 7;
  f.SetParameters(p);
  EXPECT_EQ(f.Cap.nodes, 400);
  EXPECT_EQ(f.ActiveNodeList.size(), 400);
  EXPECT_EQ(f.NodeInformation[399].NeighborList.size(), 7);
  // Node numbers run from 1 to 400 while the table's indexes run from 0 to 399. This node also
  // makes the network non-empty, which is why the next change of capacity throws.
  EXPECT_TRUE(f.AddNode(400, 100, 100, 0));
  EXPECT_FALSE(f.AddNode(401, 120, 100, 0));
  p.MAXNODENUM = 500;
  EXPECT_THROW(f.SetParameters(p), Exception);
  // The refusal comes before anything is taken over: both the parameter and the capacity still say
  // 400.
  EXPECT_EQ(f.MAXNODENUM, 400);
  EXPECT_EQ(f.Cap.nodes, 400);
  // Buffer sizes change without a new sizing; the network stays.
  p.MAXNODENUM = 400;
  // MAXNODENUM had to go back to 400 first, as p still held the refused 500. The buffer then
  // shrinks from at least 5000 entries to 50 with the node in place.
  p.VideoBufferSize = 50;
  f.SetParameters(p);
  EXPECT_EQ(f.NodeInformation[399].VideoBuffer.size(), 50);
  EXPECT_EQ(f.NumOfActiveNodes, 1);
}

}  // namespace
}  // namespace tess::test
