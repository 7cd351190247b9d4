// Optimization steps and runs: the picks, the pair and triple orders, the
// stop rule, the bound of a run, series with the saved starting topology,
// and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "islands/IslandNetwork.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

// Island 1: the leaves 1, 2, 3 around the hub 4, all members. The hub also
// joins the non-members 5 and 6, so it is never croppable, while every leaf
// always is (one neighbour, or none while detached). Each leaf's nearest
// other member is the hub (100 pixels, 54 Mbps); the leaves are 173 apart.
// The overall value is the island's average, constant over the run.
void BuildHub(TestForm& f, float average = 0.75f, int weight = 1) {
  f->AddNode(1, 400, 300, 0);
  f->AddNode(2, 250, 387, 0);
  f->AddNode(3, 250, 213, 0);
  f->AddNode(4, 300, 300, 0);
  f->AddNode(5, 300, 450, 0);
  f->AddNode(6, 150, 300, 0);
  for (int n : {1, 2, 3, 5, 6}) f->CreateEdge(n, 4, 54.0f, 1);
  SetIsland(*f, 1, {1, 2, 3, 4}, weight, average);
}

// The hub edges in ActiveEdgeList order: the leaf or non-member of each.
std::vector<int> EdgeOrder(TestForm& f) {
  std::vector<int> out;
  for (int i = 0; i < f->NumOfActiveEdges; ++i) {
    const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[i]];
    out.push_back(e.FirstNodeNum == 4 ? e.SecondNodeNum : e.FirstNodeNum);
  }
  return out;
}

// Moves the generator on until the next `count` picks out of three leaves
// are different leaves; returns them in pick order.
std::vector<int> DistinctPicks(TestForm& f, int count) {
  for (;;) {
    std::mt19937 copy = f->RandomEngine;
    std::vector<int> picks;
    for (int i = 0; i < count; ++i) picks.push_back(1 + NextBelow(copy, 3));
    bool distinct = true;
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j) distinct = distinct && picks[i] != picks[j];
    if (distinct) return picks;
    f->RandomEngine.discard(1);
  }
}

TEST(Optimization, StopRuleNeedsFivePercentGrowthOverTwentySteps) {
  struct Case {
    int i;
    const char* old;
    const char* cur;
    bool stops;
  };
  for (const Case& c : {Case{21, "19", "20", false},     // exactly 5 %
                        Case{21, "95", "100", false},    // exactly 5 %
                        Case{21, "19.01", "20", true},   // a little less
                        Case{21, "96", "100", true},
                        Case{21, "18", "20", false},
                        Case{25, "10", "9", true},       // fell
                        Case{21, "-1", "-1", false},     // no island weight: never
                        Case{21, "0", "0", false},
                        Case{30, "0.75", "0.75", true},  // flat
                        Case{20, "1", "1", false}}) {    // too early
    TestForm f;
    TStringGrid& H = f->StringGridOptimizationDB;
    H.SetRowCount(c.i + 3);
    H.SetCell(4, c.i - 18, c.old);
    H.SetCell(4, c.i + 2, c.cur);
    EXPECT_EQ(f->OptimizationStopRuleFires(c.i), c.stops) << c.i << " " << c.old << " " << c.cur;
  }
}

TEST(Optimization, PairAndTripleTieRules) {
  // Equal readings keep the second order, unless the text is one that a
  // single-precision float cannot hold exactly: then the rounded first
  // reading compares greater than the full-precision second one.
  EXPECT_TRUE(TForm1::PairKeepsSecondOrder(0.75f, StrToFloat("0.75")));
  const std::string tenth = FloatToStr(0.1f);
  ASSERT_EQ(tenth, "0.100000001490116");
  EXPECT_FALSE(TForm1::PairKeepsSecondOrder(static_cast<float>(StrToFloat(tenth)),
                                            StrToFloat(tenth)));
  EXPECT_TRUE(TForm1::PairKeepsSecondOrder(1.0f, 2.0L));
  EXPECT_FALSE(TForm1::PairKeepsSecondOrder(2.0f, 1.0L));

  struct Case {
    float t[6];
    int best;
  };
  for (const Case& c : {Case{{1, 1, 1, 1, 1, 1}, 0}, Case{{1, 3, 3, 2, 3, 0}, 1},
                        Case{{1, 2, 3, 4, 5, 6}, 5}, Case{{-1, -1, 0, 0, -1, 0}, 2}})
    EXPECT_EQ(TForm1::BestTrialOrder(c.t), c.best);
  // Detach orders are the reverse of the connection orders; every order once.
  std::set<std::vector<int>> orders;
  for (const auto& o : TForm1::TrialOrders) orders.insert({o[0], o[1], o[2]});
  EXPECT_EQ(orders.size(), 6u);
  EXPECT_EQ((std::vector<int>{TForm1::TrialOrders[3][0], TForm1::TrialOrders[3][1],
                              TForm1::TrialOrders[3][2]}),
            (std::vector<int>{1, 2, 0}));
}

TEST(Optimization, SingleStepMovesOneLeaf) {
  TestForm f;
  BuildHub(f);
  std::mt19937 copy = f->RandomEngine;
  const int leaf = 1 + NextBelow(copy, 3);
  const auto draws = f->RandomDrawCount;
  EXPECT_TRUE(f->ApplyStep(TForm1::StepKind::Single));
  EXPECT_EQ(f->RandomDrawCount - draws, 1u);
  EXPECT_TRUE(f.host.Messages.empty());
  ASSERT_EQ(f->NumOfActiveEdges, 5);
  EXPECT_EQ(EdgeOrder(f).back(), leaf);  // re-created last
  const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[4]];
  EXPECT_EQ(e.EdgeValue, 54.0f);
  EXPECT_EQ(e.EdgeIsland, 1);
}

TEST(Optimization, PairStepOrderAfterEqualReadings) {
  for (float average : {0.75f, 0.1f}) {
    TestForm f;
    BuildHub(f, average);
    const std::vector<int> uv = DistinctPicks(f, 2);
    EXPECT_TRUE(f->ApplyStep(TForm1::StepKind::Pair));
    EXPECT_TRUE(f.host.Messages.empty());
    const std::vector<int> order = EdgeOrder(f);
    ASSERT_EQ(order.size(), 5u);
    const std::vector<int> lastTwo(order.end() - 2, order.end());
    if (average == 0.75f)  // "0.75": equal, v before u stays
      EXPECT_EQ(lastTwo, (std::vector<int>{uv[1], uv[0]}));
    else  // "0.100000001490116": back to u before v
      EXPECT_EQ(lastTwo, (std::vector<int>{uv[0], uv[1]}));
  }
}

TEST(Optimization, TripleStepWithEqualReadingsUsesTheFirstOrder) {
  TestForm f;
  BuildHub(f);
  const std::vector<int> abc = DistinctPicks(f, 3);
  EXPECT_TRUE(f->ApplyStep(TForm1::StepKind::Triple));
  EXPECT_TRUE(f.host.Messages.empty());
  const std::vector<int> order = EdgeOrder(f);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()), abc);
}

TEST(Optimization, SingleRunStopsWhenTheOverallValueStaysFlat) {
  TestForm f;
  BuildHub(f);
  f->RunSingleOptimization(TForm1::StepKind::Single);
  // Steps 0..21: the rule looks first after step 21, and a flat value stops it.
  EXPECT_EQ(f->StringGridOptimizationDB.RowCount(), 24);
  const auto& lines = f->MemoOptimisationDataForMatlab.Lines.Items;
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "1 0.75 1 1 0.75");
  EXPECT_EQ(lines[22], "23 0.75 1 1 0.75");
  EXPECT_TRUE(f.host.Messages.empty());
  EXPECT_EQ(f->NumOfActiveEdges, 5);
}

TEST(Optimization, RunWithoutIslandWeightIsBounded) {
  TestForm f;
  BuildHub(f, 1.0f, 0);  // the table shows "-1": the stop rule never fires
  f->RunSingleOptimization(TForm1::StepKind::Single);
  EXPECT_EQ(f->StringGridOptimizationDB.RowCount(), TForm1::MaxOptimizationSteps + 2);
  EXPECT_EQ(f->MemoOptimisationDataForMatlab.Lines.Count(), TForm1::MaxOptimizationSteps + 1);
  EXPECT_EQ(f->MemoOptimisationDataForMatlab.Lines[0], "1 1 1 1 -1");
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"The optimization run ends after 1000 steps\n"
                                     "The overall throughput never met the stop rule"});
}

TEST(Optimization, SeriesOfFiveRunsFromTheSavedTopology) {
  TestForm f;
  BuildHub(f);
  f->BuildTopologyText();
  const std::string before = f->MemoNodeText.Lines.Text();
  f->ComboBoxOptimizationNumber.Text = "5";
  f->ButtonOptimizeThroughputV2Click();
  EXPECT_TRUE(f.host.Messages.empty());
  EXPECT_EQ(f.folder.Read("networkConfBeforeOpt.txt"), before);
  EXPECT_EQ(f->ProgressBarOptimization.Max, 4);
  EXPECT_EQ(f->ProgressBarOptimization.Position, 4);
  EXPECT_EQ(f->LabelOptimizationProgressStatus.Caption, "4/4");
  EXPECT_EQ(f->StringGridOptimizationDB.RowCount(), 24);  // the last run
  const TStringGrid& T = f->StringGridOptimizationDBTemp;
  const auto& lines = f->MemoOptimisationDataForMatlab.Lines.Items;
  ASSERT_EQ(lines.size(), static_cast<size_t>(T.RowCount() - 1));
  for (size_t r = 0; r < lines.size(); ++r)
    EXPECT_EQ(lines[r], IntToStr(static_cast<long long>(r)) + " 0.75 1 1 0.75");
  // The network is the one the last run left: every leaf back at the hub.
  EXPECT_EQ(f->NumOfActiveEdges, 5);
  EXPECT_EQ(f->NodeInformation[3].NumOfNeighbors, 5);
}

TEST(Optimization, OneRunLeavesTheProgressAlone) {
  TestForm f;
  BuildHub(f);
  f->ButtonOptimizeThroughputClick();
  EXPECT_EQ(f->ProgressBarOptimization.Max, 0);
  EXPECT_EQ(f->LabelOptimizationProgressStatus.Caption, "Optimization ProgressStatus");
  const TStringGrid& T = f->StringGridOptimizationDBTemp;
  const TStringGrid& H = f->StringGridOptimizationDB;
  // The averages over one run are the resampled run itself.
  EXPECT_EQ(T.Cell(4, T.RowCount() - 1), H.Cell(4, H.RowCount() - 1));
  EXPECT_EQ(f->MemoOptimisationDataForMatlab.Lines[0], "0 0.75 1 1 0.75");
  EXPECT_TRUE(std::filesystem::exists(f.folder.path() / "networkConfBeforeOpt.txt"));
}

TEST(Optimization, EmptyIslandsEndTheRunAtOnce) {
  for (const char* runs : {"1", "5"}) {
    TestForm f;
    f->AddNode(1, 100, 100, 0);
    f->AddNode(2, 200, 100, 0);
    f->CreateEdge(1, 2, 1.0f, 1);
    f->ComboBoxOptimizationNumber.Text = runs;
    f->ButtonOptimizeThroughput2V2Click();
    EXPECT_EQ(f.host.Messages,
              std::vector<std::string>{"There is no croppable node in the islands\n"
                                       "The optimization run ends after 0 steps"})
        << runs;
    EXPECT_EQ(f->MemoOptimisationDataForMatlab.Lines.Items,
              std::vector<std::string>{"0 1 1 1 -1"});
    EXPECT_EQ(f->NumOfActiveEdges, 1);
  }
}

TEST(Optimization, RunCountBelowOneIsRefusedBeforeAnythingChanges) {
  for (const char* runs : {"0", "-3"}) {
    TestForm f;
    BuildHub(f);
    f->MemoOptimisationDataForMatlab.Lines.Add("earlier plot");
    f->ComboBoxOptimizationNumber.Text = runs;
    f->ButtonOptimizeThroughput3V2Click();
    EXPECT_EQ(f.host.Messages,
              std::vector<std::string>{"Inappropriate number of optimization runs: " +
                                       std::string(runs) + "\nPlease choose a number of 1 or more"});
    EXPECT_EQ(f->MemoOptimisationDataForMatlab.Lines.Items,
              std::vector<std::string>{"earlier plot"});
    EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "networkConfBeforeOpt.txt"));
  }
  TestForm f;
  f->ComboBoxOptimizationNumber.Text = "five";
  EXPECT_FALSE(f->Invoke([&] { f->ButtonOptimizeThroughputV2Click(); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "networkConfBeforeOpt.txt"));
}

TEST(Optimization, StopRequestEndsTheRunBetweenSteps) {
  TestForm f;
  BuildHub(f);
  f.host.StopAfterRefreshes = 0;  // asked to stop from the start
  EXPECT_FALSE(f->Invoke([&] { f->ButtonOptimizeThroughput2Click(); }));
  EXPECT_EQ(f->StringGridOptimizationDB.RowCount(), 2);
  EXPECT_EQ(f->NumOfActiveEdges, 5);
  EXPECT_TRUE(f.host.Messages.empty());
}

}  // namespace
}  // namespace tess::test
