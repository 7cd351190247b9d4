// Rate from distance, the border controls and the whole-network rate operations.
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// Link rates are checked first as a function of pixel distance, then as the form applies them to
// whole networks. The distance table of the first test is what the edge tests lean on: a link
// given -1 at creation and the links rated by ApplyDistBasedDRs get their value from it. The last
// two tests drive the border fields that shift the ranges. Each test builds its own TestForm and
// so begins with the start borders.
TEST(Rates, RateFromDistanceWithStartBorders) {
  TestForm f;
  // The pairs sit on both sides of each border: 84.9 still gives 11 and 85 gives 5.5, while 144.9
  // gives 1 and 145 gives -1. Zero and negative distances give -1 as well, the same answer as out
  // of range.
  const std::pair<float, float> cases[] = {{84, 11},  {85, 5.5f}, {105, 5.5f}, {106, 2},
                                           {111, 2},  {112, 1},   {144, 1},    {145, -1},
                                           {0, -1},   {-3, -1},   {84.9f, 11}, {144.9f, 1}};
  for (auto [d, rate] : cases) EXPECT_FLOAT_EQ(f->RateFromDistance(d), rate) << d;
}

TEST(Rates, EdgeWithDerivedValue) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 250, 100, 0);
  f->AddNode(3, 130, 140, 0);
  f->CreateEdge(1, 2, -1.0f, 1);  // 150 pixels
  f->CreateEdge(1, 3, -1.0f, 1);  // 50 pixels
  // The first edge sits in slot 1, the second in slot 1000. A length of 150 is past the last
  // range, so the value stays -1; node 3 lies sqrt(30*30 + 40*40) = 50 from node 1, which gives
  // 11.
  EXPECT_FLOAT_EQ(f->EdgeInformation[1].EdgeValue, -1.0f);
  EXPECT_EQ(f->EdgeLabels[1]->Caption, "-1");
  EXPECT_FLOAT_EQ(f->EdgeInformation[1000].EdgeValue, 11.0f);
}

TEST(Rates, FixMinDRJoinsOnlyCloseNodes) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 172, 100, 0);  // 72 from node 1
  f->AddNode(3, 100, 173, 1);  // 73 from node 1
  f->AddNode(4, 500, 500, 0);
  f->CreateEdge(4, 1, 11.0f, 2);
  f->FixMinDR();
  // The 4-1 edge made by hand, about 566 long, is gone, so the call does more than add links.
  // Nodes 2 and 3 are about 103 apart and stay unjoined too.
  ASSERT_EQ(f->NumOfActiveEdges, 1);
  const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[0]];
  EXPECT_EQ(std::make_tuple(e.FirstNodeNum, e.SecondNodeNum, e.EdgeValue, e.EdgeIsland),
            std::make_tuple(1, 2, 1.0f, 1));
}

TEST(Rates, ApplyDistBasedDRsRatesEveryLinkByItsLengthOnce) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 150, 100, 0);  // A: 50 px -> 11
  f->AddNode(3, 100, 200, 0);  // B: 100 px -> 5.5
  f->AddNode(4, 210, 100, 0);  // C: 110 px -> 2
  f->AddNode(5, 320, 100, 0);  // D: 110 px from 4 -> 2, last in the list
  f->AddNode(6, 400, 400, 0);  // E: far from 1 -> no usable rate
  f->CreateEdge(1, 2, 1.0f, 1);
  f->CreateEdge(1, 3, 1.0f, 2);
  f->CreateEdge(1, 4, 1.0f, 3);
  // Starts at 11 so that the change to -1 shows; at about 424 px the link loses its rate but keeps
  // its place in the list.
  f->CreateEdge(1, 6, 11.0f, 1);
  f->CreateEdge(4, 5, 1.0f, 1);
  std::vector<int> slots(f->ActiveEdgeList.data(), f->ActiveEdgeList + f->NumOfActiveEdges);
  // Compared as a difference, so refreshes made while the network was built do not count.
  const long long before = f->ThroughputTableRefreshes;
  f->ApplyDistBasedDRs();
  std::vector<std::tuple<int, int, float, int, std::string>> edges;
  for (int i = 0; i < f->NumOfActiveEdges; ++i) {
    const int e = f->ActiveEdgeList[i];
    const TEdgeInformation& rec = f->EdgeInformation[e];
    edges.emplace_back(rec.FirstNodeNum, rec.SecondNodeNum, rec.EdgeValue, rec.EdgeIsland,
                       f->EdgeLabels[e]->Caption);
  }
  // The two links of equal length get the same rate, the last one included;
  // order, slots and islands stay.
  EXPECT_EQ(edges, (std::vector<std::tuple<int, int, float, int, std::string>>{
                       {1, 2, 11.0f, 1, "11"},
                       {1, 3, 5.5f, 2, FloatToStr(5.5f)},
                       {1, 4, 2.0f, 3, "2"},
                       {1, 6, -1.0f, 1, "-1"},
                       {4, 5, 2.0f, 1, "2"}}));
  EXPECT_EQ(std::vector<int>(f->ActiveEdgeList.data(), f->ActiveEdgeList + f->NumOfActiveEdges), slots);
  EXPECT_EQ(f->ThroughputTableRefreshes - before, 1);
  // A second press changes nothing.
  f->ApplyDistBasedDRs();
  // Place 4 is link 4-5, the last in the list.
  EXPECT_FLOAT_EQ(f->EdgeInformation[f->ActiveEdgeList[4]].EdgeValue, 2.0f);
}

TEST(Rates, RejectedBorderStillTakesTheLabel) {
  TestForm f;
  f->EditBorder11_5_5.Text = "350";
  f->EditBorder11_5_5KeyPress('a');  // only Enter acts
  EXPECT_EQ(f->LabelBorder11_5_5.Caption, "283");
  f->EditBorder11_5_5KeyPress(13);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{
                                 "Inappropriate input\nInput has minus sign or is bigger than the next border value"});
  EXPECT_EQ(f->LabelBorder11_5_5.Caption, "350");
  EXPECT_EQ(f->Shape5_5Mbps.Left, 386);  // the bars stay
  // The start borders rate 105 at 5.5. The refused 350 still counts for the rate, although the
  // bars did not move.
  EXPECT_FLOAT_EQ(f->RateFromDistance(105), 11.0f);
}

TEST(Rates, BorderEventsMoveTheBarsSideBySide) {
  TestForm f;
  // Up-down path: only a change announced by the up-down acts.
  f->EditBorder11_5_5.Text = "300";
  // No Changing event came first, so the new text is ignored.
  f->EditBorder11_5_5Change();
  EXPECT_EQ(f->LabelBorder11_5_5.Caption, "283");
  // Sets the flag that lets the next Change act. That Change clears it, so one announcement covers
  // one change.
  f->UpDownBorder11_5_5Changing();
  f->EditBorder11_5_5Change();
  EXPECT_FALSE(f->BorderUpDownChanging);
  EXPECT_EQ(f->LabelBorder11_5_5.Caption, "300");
  // A bar starts 103 to the right of its border value: 283 gave 386, 300 gives 403, and further
  // down 360 gives 463.
  EXPECT_EQ(f->Shape5_5Mbps.Left, 403);
  EXPECT_EQ(f->Shape11Mbps.Left + f->Shape11Mbps.Width, f->Shape5_5Mbps.Left + 1);

  f->EditBorder5_5_2.Text = "360";
  f->EditBorder5_5_2KeyPress(13);
  EXPECT_EQ(f->Shape2Mbps.Left, 463);
  EXPECT_EQ(f->LabelBorder5_5_2.Caption, "360");

  // The 2-1 border uses the same axis as the other two.
  f->EditBorder2_1.Text = "380";
  f->EditBorder2_1KeyPress(13);
  EXPECT_EQ(f->Shape1Mbps.Left, 483);
  EXPECT_EQ(f->Shape2Mbps.Left + f->Shape2Mbps.Width, f->Shape1Mbps.Left + 1);
  // The captions move with the border: 380 + 93 = 473 here and 380 + 106 = 486 below.
  EXPECT_EQ(f->LabelBorder2_1.Left, 473);
  EXPECT_EQ(f->Label1Mbps.Left, 486);
  // 375 is still above the 360 of the neighbouring border, so the order holds and no message
  // comes.
  f->EditBorder2_1.Text = "375";
  f->UpDownBorder2_1Changing();
  f->EditBorder2_1Change();
  EXPECT_EQ(f->Shape1Mbps.Left, 478);
  EXPECT_EQ(f->Shape2Mbps.Left + f->Shape2Mbps.Width, f->Shape1Mbps.Left + 1);
  EXPECT_EQ(f->LabelBorder2_1.Caption, "375");
  EXPECT_TRUE(f.host.Messages.empty());
}

}  // namespace
}  // namespace tess::test
