// The throughput table and the island listings.
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// Returns columns 1 to 13 of a table row; column 0 holds the row number and is left out. Columns 1
// to 3 are the rates, 4 to 6 the island averages, 7 to 9 the after-addition figures, 10 the
// overall average, and 11 to 13 the overall average once island 1, 2 or 3 has gained a node.
std::vector<std::string> Row(TForm1& f, int r) {
  std::vector<std::string> cells;
  for (int c = 1; c <= 13; ++c) cells.push_back(f.StringGridThroughputTable.Cell(c, r));
  return cells;
}

TEST(ThroughputTable, EmptyIslandsGiveTheRowsOwnRates) {
  TestForm f;
  EXPECT_EQ(f->StringGridThroughputTable.Cell(1, 1), "");  // empty until the first edge change
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 150, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  using V = std::vector<std::string>;
  // The rates follow from the row number minus 1 in base 3, with digits 0, 1, 2 standing for 1,
  // 12, 54 and island 3 changing fastest. Row 12 gives 11 = 1*9 + 0*3 + 2, hence 12, 1, 54. Column
  // 10 reads -1 because the weights add up to 0.
  EXPECT_EQ(Row(*f, 1), (V{"1", "1", "1", "1", "1", "1", "1", "1", "1", "-1", "1", "1", "1"}));
  EXPECT_EQ(Row(*f, 2), (V{"1", "1", "12", "1", "1", "1", "1", "1", "12", "-1", "1", "1", "12"}));
  EXPECT_EQ(Row(*f, 12), (V{"12", "1", "54", "1", "1", "1", "12", "1", "54", "-1", "12", "1", "54"}));
  EXPECT_EQ(Row(*f, 27),
            (V{"54", "54", "54", "1", "1", "1", "54", "54", "54", "-1", "54", "54", "54"}));
  EXPECT_EQ(f->StringGridThroughputTable.Cell(0, 27), "27");
}

TEST(ThroughputTable, WeightedAverages) {
  TestForm f;
  // Island 2 has weight 0, so its average of 20 must not show in the overall figures.
  const int weights[3] = {2, 0, 1};
  const float averages[3] = {10, 20, 30};
  for (int k = 0; k < 3; ++k) {
    f->IslandInformation[k].NumOfIslandNodes = weights[k];
    f->IslandInformation[k].IslandAvgThroughput = averages[k];
  }
  f->RefreshThroughputTable();
  // Held by reference, so the second refresh below is seen through it too.
  const TStringGrid& g = f->StringGridThroughputTable;
  auto value = [&](int c, int r) { return static_cast<double>(StrToFloat(g.Cell(c, r))); };
  for (int r : {1, 2, 14, 27}) {
    const double R1 = StrToInt(g.Cell(1, r)), R2 = StrToInt(g.Cell(2, r)), R3 = StrToInt(g.Cell(3, r));
    EXPECT_EQ(g.Cell(4, r), "10");
    EXPECT_EQ(g.Cell(6, r), "30");
    EXPECT_NEAR(value(10, r), (2 * 10 + 1 * 30) / 3.0, 1e-5);
    // The island that gains a node counts with its weight plus one, at the row's rate. In row 14,
    // where each rate is 12, columns 11 to 13 are (30 + 36) / 4 = 16.5, (20 + 30 + 12) / 4 = 15.5
    // and (20 + 24) / 4 = 11.
    EXPECT_NEAR(value(11, r), (30 * 1 + R1 * 3) / 4.0, 1e-5) << r;
    EXPECT_NEAR(value(12, r), (10 * 2 + 30 * 1 + R2 * 1) / 4.0, 1e-5) << r;
    EXPECT_NEAR(value(13, r), (10 * 2 + R3 * 2) / 4.0, 1e-5) << r;
  }
  EXPECT_EQ(g.Cell(10, 1), FloatToStr(50.0f / 3));

  // An airtime sum lowers the after-addition figure: 108 / (108 / 12 + 3) = 9.
  f->IslandInformation[0].IslandAirtimeSum = 3.0f;
  f->RefreshThroughputTable();
  // Row 10 has rate 12 for island 1, the rate used in the sum above.
  EXPECT_EQ(g.Cell(7, 10), "9");
}

// A refresh with unchanged inputs may keep the cells only while they hold
// what the last refresh wrote; a changed input is written.
TEST(ThroughputTable, RefreshRewritesWhateverDiffers) {
  TestForm f;
  f->RefreshThroughputTable();
  TStringGrid& g = f->StringGridThroughputTable;
  const std::vector<std::string> row5 = Row(*f, 5);
  // The inputs stay the same here, so a refresh that compared only inputs would leave both damaged
  // cells as they are.
  g.SetCell(11, 5, "overwritten");
  g.SetCell(2, 5, "");
  f->RefreshThroughputTable();
  EXPECT_EQ(Row(*f, 5), row5);
  f->IslandInformation[1].IslandAvgThroughput = 2.5f;
  f->RefreshThroughputTable();
  EXPECT_EQ(g.Cell(5, 5), "2.5");
}

// 108 / (108 / R + airtime sum) in single precision, shown as the float's
// 15-digit text (in double, row 6 would read 0.999074930606025,
// 11.13402063224 and 24).
TEST(ThroughputTable, AfterAdditionInSinglePrecision) {
  TestForm f;
  const float airtime[3] = {0.1f, 0.7f, 2.5f};
  for (int k = 0; k < 3; ++k) f->IslandInformation[k].IslandAirtimeSum = airtime[k];
  f->RefreshThroughputTable();
  using V = std::vector<std::string>;
  auto afterAddition = [&](int r) {
    const TStringGrid& g = f->StringGridThroughputTable;
    return V{g.Cell(7, r), g.Cell(8, r), g.Cell(9, r)};
  };
  // Row 6: rates 1, 12, 54; row 20: 54, 1, 12; row 16: 12, 54, 1.
  EXPECT_EQ(afterAddition(6), (V{"0.999074935913086", "11.1340208053589", "24"}));
  // Across the three rows each island meets each of the rates 1, 12 and 54 once, so all nine pairs
  // of rate and airtime sum are covered.
  EXPECT_EQ(afterAddition(20), (V{"51.4285736083984", "0.993560314178467", "9.39130401611328"}));
  EXPECT_EQ(afterAddition(16), (V{"11.8681316375732", "40", "0.977375566959381"}));
}

TEST(ThroughputTable, FindRowByRates) {
  TestForm f;
  f->RefreshThroughputTable();
  // A 0 matches any rate and the first fitting row wins: 12, 0, 54 fits rows 12, 15 and 18 and
  // gives 12. A rate outside 1, 12 and 54 gives -1.
  const std::tuple<int, int, int, int> cases[] = {
      {0, 0, 0, 1}, {12, 0, 54, 12}, {5, 1, 1, -1}, {54, 54, 54, 27}, {1, 1, 12, 2}, {0, 54, 0, 7}};
  for (auto [r1, r2, r3, row] : cases)
    EXPECT_EQ(f->FindThroughputRow(r1, r2, r3), row) << r1 << "," << r2 << "," << r3;
}

TEST(ThroughputTable, FindRowBeforeTheFirstRefresh) {
  TestForm f;
  // The rate cells are still empty, so a real rate finds nothing, while three zeros compare no
  // cell and stop at row 1.
  EXPECT_EQ(f->FindThroughputRow(1, 1, 1), -1);
  EXPECT_EQ(f->FindThroughputRow(0, 0, 0), 1);
}

TEST(Islands, ListingsOfTheIslandMembers) {
  TestForm f;
  f->MemoNodeText.Lines.Clear();
  f->Button4Click();
  f->Button5Click();
  EXPECT_EQ(f->MemoNodeText.Lines.Items,
            (std::vector<std::string>{"--------------------------------------------",
                                      "island 1 members", "island 2 members", "island 3 members"}));
  f->MemoNodeText.Lines.Clear();
  f->IslandInformation[0].IslandMembers[0] = 7;
  f->IslandInformation[0].IslandMembers[1] = 12;
  // Members and count are set separately; the listing goes by the count.
  f->IslandInformation[0].NumOfIslandMembers = 2;
  f->IslandInformation[2].IslandMembers[0] = 3;
  f->IslandInformation[2].NumOfIslandMembers = 1;
  f->ShowIslands();
  f->IslandNodesCheck();
  // Member positions are printed from 0. The last two lines cover island 1 alone, although island
  // 3 has a member as well.
  EXPECT_EQ(f->MemoNodeText.Lines.Items,
            (std::vector<std::string>{"--------------------------------------------",
                                      "island 1 members", "member no: 0 node num: 7",
                                      "member no: 1 node num: 12", "island 2 members",
                                      "island 3 members", "member no: 0 node num: 3",
                                      "0th node of the island 1 is :7",
                                      "1th node of the island 1 is :12"}));
}

}  // namespace
}  // namespace tess::test
