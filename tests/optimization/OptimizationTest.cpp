// Optimization steps and runs: the picks, the pair and triple orders, the
// stop rule, the bound of a run, series with the saved starting topology,
// and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// units x 10^-decimals as a cell writes it: no trailing zeros after the
// separator, no separator for a whole number.
std::string DecimalText(long long units, int decimals, char sep) {
  std::string s = std::to_string(units);
  if (static_cast<int>(s.size()) <= decimals) s.insert(0, decimals + 1 - s.size(), '0');
  const std::string whole = s.substr(0, s.size() - decimals);
  std::string fraction = s.substr(s.size() - decimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + sep + fraction;
}

// The stop rule after step 21 with the overall values old (row 3) and cur
// (row 23) of the history.
bool StopsAt21(TForm1& f, const std::string& old, const std::string& cur) {
  TStringGrid& H = f.StringGridOptimizationDB;
  H.SetRowCount(24);
  H.SetCell(4, 3, old);
  H.SetCell(4, 23, cur);
  return f.OptimizationStopRuleFires(21);
}

TEST(Optimization, StopRuleIsExactOnTheCellTexts) {
  TestForm f;
  struct Separator {
    explicit Separator(char sep) { SetDecimalSeparator(sep); }
    ~Separator() { SetDecimalSeparator('.'); }
  };
  for (char sep : {'.', ','}) {
    Separator guard(sep);
    // cur = k / 20 and old = 0.95 x cur: exactly 5 %, never a stop. One unit
    // of the 15th significant digit more on old (a little less growth)
    // stops the run, one unit less does not.
    std::vector<std::string> wrong;
    for (int k = 1; k <= 2000; ++k) {
      const std::string cur = DecimalText(5LL * k, 2, sep);
      long long old = 475LL * k;
      int decimals = 4;
      if (StopsAt21(*f, DecimalText(old, decimals, sep), cur))
        wrong.push_back(DecimalText(old, decimals, sep) + " / " + cur);
      while (std::to_string(old).size() < 15) {
        old *= 10;
        ++decimals;
      }
      if (!StopsAt21(*f, DecimalText(old + 1, decimals, sep), cur))
        wrong.push_back(DecimalText(old + 1, decimals, sep) + " / " + cur);
      if (StopsAt21(*f, DecimalText(old - 1, decimals, sep), cur))
        wrong.push_back(DecimalText(old - 1, decimals, sep) + " / " + cur);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " pairs judged wrongly, the first: " << wrong[0];

    // Texts of the exponent form, alone and beside the plain form (1E-5 is
    // written 0.00001, 9.5E-6 in the exponent form), and negative values.
    struct Case {
      const char* old;
      const char* cur;
      bool stops;
    };
    for (const Case& c : {Case{"9.5E-7", "1E-6", false},
                          Case{"9.50000000000001E-7", "1E-6", true},
                          Case{"9.49999999999999E-7", "1E-6", false},
                          Case{"9.5E-6", "0.00001", false},
                          Case{"9.50000000000001E-6", "0.00001", true},
                          Case{"1.14E-6", "1.2E-6", false},
                          Case{"1.9E15", "2E15", false},
                          Case{"1.90000000000001E15", "2E15", true},
                          Case{"1.9E18", "2000000000000000000", false},
                          Case{"-0.9", "-1", true},  // fell
                          Case{"-1.05", "-1", false},
                          Case{"0", "0.05", false},
                          Case{"0.05", "0", true}}) {
      std::string old = c.old, cur = c.cur;
      std::replace(old.begin(), old.end(), '.', sep);
      std::replace(cur.begin(), cur.end(), '.', sep);
      EXPECT_EQ(StopsAt21(*f, old, cur), c.stops) << old << " / " << cur;
    }

    // Texts of floats as the throughput table writes them: 19 x 2^-j against
    // 20 x 2^-j is exactly 5 %; the neighbouring floats of old fall either side.
    for (int j = 0; j <= 19; ++j) {
      const float cur = std::ldexp(20.0f, -j), old = std::ldexp(19.0f, -j);
      ASSERT_EQ(StrToFloat(FloatToStr(old)), old) << j;  // the text holds old exactly
      EXPECT_FALSE(StopsAt21(*f, FloatToStr(old), FloatToStr(cur))) << FloatToStr(old);
      EXPECT_TRUE(StopsAt21(*f, FloatToStr(std::nextafter(old, 100.0f)), FloatToStr(cur))) << j;
      EXPECT_FALSE(StopsAt21(*f, FloatToStr(std::nextafter(old, 0.0f)), FloatToStr(cur))) << j;
    }
  }
  // An empty cell holds no number: the conversion's own error.
  try {
    StopsAt21(*f, "", "1");
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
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
