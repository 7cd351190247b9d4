// The combination, permutation and brute-force tables, and the brute force
// itself on a 10-node network.
#include <gtest/gtest.h>

#include <set>

#include "islands/IslandNetwork.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

// Returns the whole row, column 0 included, so expected rows must list every column.
std::vector<std::string> Row(const TStringGrid& g, int r) {
  std::vector<std::string> out;
  for (int c = 0; c < g.ColCount(); ++c) out.push_back(g.Cell(c, r));
  return out;
}

// Nodes 1..n in list order, 100 pixels apart on two rows.
void BuildNodes(TestForm& f, int n) {
  // Five nodes to a row: node 5 lands at 500, 100 and node 6 at 100, 200.
  for (int k = 1; k <= n; ++k) f->AddNode(k, 100 + 100 * ((k - 1) % 5), 100 + 100 * ((k - 1) / 5), 0);
}

TEST(BruteForce, CombinationTableListsEveryThreePairSetOnce) {
  TestForm f;
  const TStringGrid& C = f->StringGridCombinationTable;
  for (int click = 0; click < 2; ++click) {  // a second click gives the same table
    f.host.Clear();
    f->BuildCombinationTables(4);
    // There are 45 * 28 * 15 ways to draw three separate pairs from ten indices in order. Dividing
    // by the 3! orders of the pairs leaves 3150, and the header row makes 3151.
    EXPECT_EQ(f.host.Messages,
              std::vector<std::string>{"combination table row count: 3151"});
    ASSERT_EQ(C.RowCount(), 3151);
    EXPECT_EQ(Row(C, 0), (std::vector<std::string>{"I1", "I1", "I2", "I2", "I3", "I3"}));
    EXPECT_EQ(Row(C, 1), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Row(C, 3150), (std::vector<std::string>{"5", "10", "6", "9", "7", "8"}));
    // A set of sets forgets which island holds which pair, so two rows that differ only in the
    // order of their pairs would fall together and lower the final count.
    std::set<std::set<std::pair<int, int>>> sets;
    for (int r = 1; r < C.RowCount(); ++r) {
      std::set<int> used;
      std::set<std::pair<int, int>> pairs;
      int previousSmaller = 0;
      for (int p = 0; p < 3; ++p) {
        const int a = StrToInt(C.Cell(2 * p, r)), b = StrToInt(C.Cell(2 * p + 1, r));
        ASSERT_TRUE(1 <= a && a < b && b <= 10) << r;
        ASSERT_LT(previousSmaller, a) << r;  // islands 1..3 by the smaller index
        previousSmaller = a;
        used.insert(a);
        used.insert(b);
        pairs.insert({a, b});
      }
      // Six different indices mean that no node is used by two pairs.
      ASSERT_EQ(used.size(), 6u) << r;
      sets.insert(pairs);
    }
    // As 3150 is also the number of possible sets, having that many different ones proves that
    // none is missing.
    EXPECT_EQ(sets.size(), 3150u);
    EXPECT_EQ(f->NumOfSelectedPairs, 0);
  }
  const TStringGrid& T = f->StringGridCombinationTableTemp;
  EXPECT_EQ(T.ColCount(), 4);
  EXPECT_EQ(T.RowCount(), 4);
  // In the small table, column c and row r hold the pair r+1 and c+1 above the diagonal; the cells
  // on and below it read 0.
  EXPECT_EQ(T.Cell(1, 0), "1-2");
  EXPECT_EQ(T.Cell(3, 2), "3-4");
  EXPECT_EQ(T.Cell(0, 1), "0");
  EXPECT_EQ(T.Cell(2, 2), "0");
}

// Builds the table for M numbers and joins each row's cells with single spaces. If the build is
// refused, the rows of the previous table come back, so the order of the calls in the test
// matters.
std::vector<std::string> PermutationRows(TestForm& f, int M) {
  f->BuildPermutationTable(M);
  const TStringGrid& P = f->StringGridPermutationTable;
  std::vector<std::string> rows;
  for (int r = 0; r < P.RowCount(); ++r) {
    std::string s;
    for (const std::string& c : Row(P, r)) s += (s.empty() ? "" : " ") + c;
    rows.push_back(s);
  }
  return rows;
}

TEST(BruteForce, PermutationTables) {
  TestForm f;
  // Each order of the first M-1 numbers is taken in turn and M is inserted from the right end to
  // the left: 1 2 becomes 1 2 3, 1 3 2, 3 1 2, and then 2 1 does the same.
  EXPECT_EQ(PermutationRows(f, 3),
            (std::vector<std::string>{"1 2 3", "1 3 2", "3 1 2", "2 1 3", "2 3 1", "3 2 1"}));
  EXPECT_EQ(PermutationRows(f, 1), std::vector<std::string>{"1"});
  EXPECT_EQ(PermutationRows(f, 2), (std::vector<std::string>{"1 2", "2 1"}));
  EXPECT_EQ(PermutationRows(f, 0), std::vector<std::string>{""});
  // Ten numbers would be 3628800 rows: refused, the table stays as it was.
  f.host.Clear();
  // The single empty row is left over from the call with 0 just before.
  EXPECT_EQ(PermutationRows(f, 10), std::vector<std::string>{""});
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{
                                 "The permutation table of 10 numbers is too large\nAt most 9 "
                                 "numbers are taken; the table is unchanged"});
  for (int M : {4, 5}) {
    const std::vector<std::string> rows = PermutationRows(f, M);
    ASSERT_EQ(rows.size(), M == 4 ? 24u : 120u);
    EXPECT_EQ(rows[0], M == 4 ? "1 2 3 4" : "1 2 3 4 5");
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    for (const std::string& r : rows) {
      // Sorting characters is enough to compare the numbers because they are all single digits
      // here.
      std::string sorted = r;
      std::sort(sorted.begin(), sorted.end());
      std::string base = rows[0];
      std::sort(base.begin(), base.end());
      EXPECT_EQ(sorted, base) << r;  // the same numbers each time
    }
  }
}

TEST(BruteForce, TableOfTenNodes) {
  TestForm f;
  ASSERT_TRUE(f->BuildBruteForceTable(10));
  const TStringGrid& B = f->StringGridBruteForceTable;
  // Each of the 3150 pair sets is followed by the 4! = 24 orders of the four nodes left over, so
  // 3150 * 24 = 75600 lines plus the header.
  ASSERT_EQ(B.RowCount(), 75601);
  EXPECT_EQ(Row(B, 0), (std::vector<std::string>{"No", "I1.CN1", "I1.CN2", "I2.CN1", "I2.CN2",
                                                 "I3.CN1", "I3.CN2", "Add.S1", "Add.S2",
                                                 "Add.S3", "Add.S4", "Overall Thr."}));
  EXPECT_EQ(B.ColWidths[11], 60);
  const std::vector<std::string> first = {"1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", ""};
  EXPECT_EQ(Row(B, 1), first);
  EXPECT_EQ(Row(B, 24), (std::vector<std::string>{"24", "1", "2", "3", "4", "5", "6", "10", "9",
                                                  "8", "7", ""}));
  EXPECT_EQ(Row(B, 25), (std::vector<std::string>{"25", "1", "2", "3", "4", "5", "7", "6", "8",
                                                  "9", "10", ""}));
  EXPECT_EQ(Row(B, 75600), (std::vector<std::string>{"75600", "5", "10", "6", "9", "7", "8", "4",
                                                     "3", "2", "1", ""}));
}

TEST(BruteForce, RefusesNetworksItCannotTake) {
  struct Case {
    int nodes;
    const char* message;
  };
  for (const Case& c :
       {Case{9, "The brute force needs at least 10 nodes\nIts seed pairs are taken from the "
                "first 10 nodes and the network has 9"},
        Case{12, "The brute force takes at most 11 nodes (378000 lines)\nThe network has 12 "
                 "nodes: its table of 3150 x 6! lines cannot be held"}}) {
    TestForm f;
    BuildNodes(f, c.nodes);
    // A run replaces the edges with its own seed edges, so this one still being there shows that
    // the refusal came before any change.
    f->CreateEdge(1, 2, -1.0f, 2);
    // Drops whatever the set-up reported, so that the refusal must be the only message.
    f.host.Clear();
    f->Button3Click();
    EXPECT_EQ(f.host.Messages, std::vector<std::string>{c.message});
    EXPECT_EQ(f->NumOfActiveEdges, 1);
    EXPECT_EQ(f->StringGridBruteForceTable.RowCount(), 5);  // as built with the form
    EXPECT_EQ(f->StringGridCombinationTable.RowCount(), 5);
    EXPECT_EQ(f->LabelBruteForceResultingLineNum.Caption, "ResultingLineNum");
  }
}

TEST(BruteForce, StopRequestEndsItBetweenLines) {
  TestForm f;
  BuildNodes(f, 10);
  f.host.StopAfterRefreshes = 2;  // the bar and its label after line 100
  EXPECT_FALSE(f->Invoke([&] { f->RunBruteForce(); }));
  EXPECT_EQ(f->LabelProgressBarStatus.Caption, "100/75600");
  EXPECT_EQ(f->StringGridBruteForceTable.Cell(11, 100), "-1");
  EXPECT_EQ(f->StringGridBruteForceTable.Cell(11, 101), "");
  EXPECT_EQ(f->LabelBruteForceResultingLineNum.Caption, "ResultingLineNum");
}

// The whole search on the program's own island records: every attachment
// fails with its message, every line reads "-1", so no line beats 0.
TEST(BruteForce, TenNodesEndWithTheResultShown) {
  TestForm f;
  BuildNodes(f, 10);
  f->Button3Click();
  const TStringGrid& B = f->StringGridBruteForceTable;
  EXPECT_EQ(Row(B, 1), (std::vector<std::string>{"1", "1", "2", "3", "4", "5", "6", "7", "8",
                                                 "9", "10", "-1"}));
  EXPECT_EQ(B.Cell(11, 75600), "-1");
  EXPECT_EQ(f->LabelBruteForceResultingLineNum.Caption, "1");
  EXPECT_EQ(f->LabelBruteForceResultingThr.Caption, "0");
  EXPECT_EQ(f->ProgressBarBruteForce.Max, 75600);
  EXPECT_EQ(f->LabelProgressBarStatus.Caption, "75600/75600");
  EXPECT_EQ(f.host.Refreshes, 2 * 756);  // every 100 lines

  const std::string noConnection =
      "Error in ConnectNodeToIsland function, choosing an island part\n"
      "There can be no connection between node and islands";
  // One message comes from the combination table, then four from each line, one for each leftover
  // node that could not be attached.
  EXPECT_EQ(f.host.Messages.size(), 1u + 4u * 75600u);
  EXPECT_EQ(f.host.Messages[0], "combination table row count: 3151");
  EXPECT_EQ(f.host.Count(noConnection), 4 * 75600);

  // Left with the seed edges of the last set: 5-10, 6-9, 7-8 on islands 1..3.
  ASSERT_EQ(f->NumOfActiveEdges, 3);
  for (auto [a, b, island] : {std::tuple{5, 10, 1}, {6, 9, 2}, {7, 8, 3}}) {
    // FindEdge gives a position in ActiveEdgeList, not an index into EdgeInformation, so the
    // lookup goes through the list.
    const int i = f->FindEdge(a, b);
    ASSERT_GE(i, 0) << a << "-" << b;
    EXPECT_EQ(f->EdgeInformation[f->ActiveEdgeList[i]].EdgeIsland, island);
  }
}


// With island weights the overall value is a real figure, and since it comes
// from the island records alone every line reads the same: all 75600 lines
// tie, and the earliest of them is the result. (The islands have no members,
// so the attachments fail and the search is as quick as it can be.)
TEST(BruteForce, EqualBestLinesReportTheEarliest) {
  TestForm f;
  BuildNodes(f, 10);
  SetIsland(*f, 1, {}, 1, 10.0f);
  SetIsland(*f, 2, {}, 2, 20.0f);
  SetIsland(*f, 3, {}, 3, 30.0f);
  // SetIsland has refreshed the table, so the overall value (1*10 + 2*20 + 3*30) / 6 can be read
  // before the run. It is kept as text because the result cells and the label are compared as
  // text.
  const std::string overall = f->StringGridThroughputTable.Cell(10, 1);
  ASSERT_EQ(overall, FloatToStr(140.0f / 6));
  f->Button3Click();
  const TStringGrid& B = f->StringGridBruteForceTable;
  ASSERT_EQ(B.RowCount(), 75601);
  int tied = 0;
  for (int i = 1; i < B.RowCount(); ++i) tied += B.Cell(11, i) == overall;
  EXPECT_EQ(tied, 75600);
  EXPECT_EQ(f->LabelBruteForceResultingLineNum.Caption, "1");
  EXPECT_EQ(f->LabelBruteForceResultingThr.Caption, overall);
}

}  // namespace
}  // namespace tess::test
