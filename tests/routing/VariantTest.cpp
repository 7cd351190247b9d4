// Whole routing runs: the switches of the eight variants, stealing, hand-back
// of surplus gateways, merging, the messages of a run and the coverage loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RoutingNet.h"

namespace tess::test {
namespace {

using V = std::vector<int>;
constexpr int T = 10000000;

// Source 1 with gateway 3 next to it and gateway 4 two hops out; member 9
// behind 4, gateway 6 with member 10 behind 9, and gateway 11 with member 12
// far away. All links 1 Mbps.
void DrawFourGateways(TForm1& f) {
  Draw(f,
       {{1, 100, 100}, {3, 150, 100, true}, {5, 100, 150}, {4, 150, 150, true},
        {9, 200, 150, false, true}, {6, 250, 150, true}, {10, 300, 150, false, true},
        {11, 500, 500, true}, {12, 550, 500, false, true}},
       {{1, 3}, {1, 5}, {5, 4}, {4, 9}, {9, 6}, {6, 10}, {11, 12}});
  f.Edit1.Text = "1";
}

void Route(TestForm& f, int variant, int K) {
  f->ComboBoxAlgorithmSet.SetItemIndex(variant);
  f->BuildMulticastRouting(0, K, T);
}

void ExpectSound(TForm1& f) {
  const auto v = RoutingViolations(f);
  EXPECT_TRUE(v.empty()) << v.size() << " violations, first: " << v.front();
}

// The number of areas and the gateways of each; an area without gateways is
// empty.
void ExpectAreaGateways(TForm1& f, const std::vector<V>& gateways) {
  ASSERT_EQ(f.NumOfAccessAreas[0], static_cast<int>(gateways.size()));
  for (size_t a = 0; a < gateways.size(); ++a) {
    EXPECT_EQ(AreaGWs(f, static_cast<int>(a)), gateways[a]) << "area " << a;
    if (a > 0 && gateways[a].empty()) {
      EXPECT_EQ(f.MaxNodeLevelNumber[a], -1) << "area " << a;
    }
  }
}

TEST(Variants, SwitchesShapeTheAreasOfTheFourGatewayNet) {
  struct Case {
    int variant;
    std::vector<V> gateways;  // per area
    int areaOf9;
    V forwarders;
  };
  const V standard = {1, 4, 5, 6, 11};
  const Case cases[] = {
      {0, {{3, 4}, {6}, {11}}, 0, standard},                 // Original Paper
      {1, {{3, 4}, {6}, {11}}, 1, {1, 6, 11}},               // TIA Enh1: 6 steals 9
      {2, {{3}, {4}, {6}, {11}}, 1, {1, 4, 6, 11}},          // TIA Enh2: 4 handed back
      {3, {{3}, {4}, {6}, {11}}, 1, {1, 4, 6, 11}},          // Enhanced TIA
      {4, {{3, 4}, {6}, {11}}, 0, standard},                 // LCRT Enh1
      {5, {{3, 4}, {}, {}, {6, 11}}, 0, standard},           // LCRT Enh2: merged into 3
      {6, {{3, 4}, {}, {}, {6, 11}}, 0, standard},           // Enhanced LCRT
      {7, {{3}, {}, {}, {}, {4, 6, 11}}, 4, {1, 6, 11}},     // AllEnhancements
      {-1, {{3, 4}, {6}, {11}}, 1, {1, 6, 11}},              // no item chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    TestForm f;
    DrawFourGateways(*f);
    Route(f, c.variant, 3);
    EXPECT_TRUE(f.host.Messages.empty());
    EXPECT_EQ(f->UGW, 3);
    EXPECT_EQ(f->UGWHopCount, 1);
    ExpectAreaGateways(*f, c.gateways);
    EXPECT_EQ(f->AccessAreaOfNode[9 - 1], c.areaOf9);
    EXPECT_EQ(Forwarders(*f), c.forwarders);
    EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
    ExpectSound(*f);
  }
}

// A network on which every switch of every variant shows, item by item:
// - source 1 with gateways 8 (the UGW) and 9 next to it; node 10 hangs on 2
//   and on 9, so the hand-back of 9 leaves 9 among 10's parents, while
//   admitting one gateway to area 0 would never take 9 at all;
// - 2 and 3 on level 1 above members 4 (on both), 7 (on 2 alone), 5 and 6 (on
//   3 alone), so the single-parent pass makes 2 forwarder first where the
//   greedy step starts with 3;
// - member 13 three hops out behind 3 and 12, one hop from gateway 20, which
//   roots area 1 (hop count 1) and takes 13 away from area 0 when stealing;
// - gateway 22 two hops from 20 through 21: admitted to area 1 unless one
//   gateway per secondary area, else it roots an area of its own.
// All links 1 Mbps, K 3.
void DrawSwitchNet(TForm1& f) {
  Draw(f,
       {{1, 100, 100},
        {2, 200, 50},
        {3, 200, 150},
        {4, 300, 100, false, true},
        {5, 300, 150, false, true},
        {6, 300, 200, false, true},
        {7, 300, 0, false, true},
        {8, 100, 200, true},
        {9, 700, 600, true},
        {10, 250, 300},
        {12, 250, 200},
        {13, 250, 250, false, true},
        {20, 300, 300, true},
        {21, 350, 300},
        {22, 400, 300, true}},
       {{1, 2}, {1, 3}, {1, 8}, {1, 9}, {2, 4}, {2, 7}, {2, 10}, {9, 10}, {3, 4}, {3, 5}, {3, 6},
        {3, 12}, {12, 13}, {13, 20}, {20, 21}, {21, 22}});
  f.Edit1.Text = "1";
}

TEST(Variants, EverySwitchOfEveryVariantChangesTheRouting) {
  struct Forwarder {
    int node;
    V receivers;
  };
  struct Case {
    int variant;
    std::vector<V> gateways;  // per area
    int areaOf13;
    V parentsOf10;
    std::vector<Forwarder> forwarders;
  };
  // Forwarders of area 0: greedy alone (3 first, with 12 while 13 stays in
  // area 0), or the single-parent pass (2 first).
  const Forwarder greedy1 = {1, {8, 3, 2}}, greedy2 = {2, {7}}, single1 = {1, {8, 2, 3}},
                  single2 = {2, {4, 7}}, to13 = {12, {13}}, stolen13 = {20, {13}};
  const Case cases[] = {
      {0, {{8, 9}, {20, 22}}, 0, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6, 12}}, to13}},
      {1, {{8, 9}, {20, 22}}, 1, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6}}, stolen13}},
      {2, {{8}, {20}, {22}, {9}}, 0, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6, 12}}, to13}},
      {3, {{8}, {20}, {22}, {9}}, 1, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6}}, stolen13}},
      {4, {{8, 9}, {20, 22}}, 0, {2, 9}, {single1, single2, {3, {12, 5, 6}}, to13}},
      {5, {{8, 9}, {}, {20, 22}}, 0, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6, 12}}, to13}},
      {6, {{8, 9}, {}, {20, 22}}, 0, {2, 9}, {single1, single2, {3, {12, 5, 6}}, to13}},
      {7, {{8}, {}, {}, {}, {20, 22, 9}}, 4, {2, 9}, {single1, single2, {3, {6, 5}}, stolen13}},
      {-1, {{8, 9}, {20}, {22}}, 1, {2, 9}, {greedy1, greedy2, {3, {4, 5, 6}}, stolen13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    TestForm f;
    DrawSwitchNet(*f);
    Route(f, c.variant, 3);
    EXPECT_TRUE(f.host.Messages.empty());
    EXPECT_EQ(f->UGW, 8);
    ExpectAreaGateways(*f, c.gateways);
    EXPECT_EQ(f->AccessAreaOfNode[13 - 1], c.areaOf13);
    EXPECT_EQ(Parents(*f, 0, 10), c.parentsOf10);
    V expected, actual = Forwarders(*f);
    for (const Forwarder& w : c.forwarders) {
      expected.push_back(w.node);
      EXPECT_EQ(Receivers(*f, w.node), w.receivers) << "forwarder " << w.node;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
    ExpectSound(*f);
  }
}

// Source 1; 2 reaches members 4 and 7 (7 only through 2), 3 reaches 4, 5, 6
// (5 and 6 only through 3); UGW 8 next to the source.
void DrawSingleParentNet(TForm1& f) {
  Draw(f,
       {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100, false, true},
        {5, 300, 150, false, true}, {6, 300, 200, false, true}, {7, 300, 0, false, true},
        {8, 100, 200, true}},
       {{1, 2}, {1, 3}, {1, 8}, {2, 4}, {2, 7}, {3, 4}, {3, 5}, {3, 6}});
  f.Edit1.Text = "1";
}

TEST(Variants, LcrtEnh1BuildsTheTreesOfOriginalPaperAndFirstServesOnlyChildren) {
  TestForm original, lcrt;
  DrawSingleParentNet(*original);
  DrawSingleParentNet(*lcrt);
  Route(original, 0, 2);
  Route(lcrt, 4, 2);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const TRouteTreeRecord& a = original->RouteTree[0][n - 1];
    const TRouteTreeRecord& b = lcrt->RouteTree[0][n - 1];
    EXPECT_EQ(a.HopCount, b.HopCount);
    EXPECT_EQ(Parents(*original, 0, n), Parents(*lcrt, 0, n));
    for (int r = 0; r < NUM_RATE_GROUPS; ++r)
      EXPECT_EQ(Children(*original, 0, n, r), Children(*lcrt, 0, n, r));
  }
  for (int l = 0; l <= 2; ++l) EXPECT_EQ(Level(*original, 0, l), Level(*lcrt, 0, l));
  EXPECT_EQ(AreaGWs(*original, 0), AreaGWs(*lcrt, 0));

  // Greedy alone: 3 (three uncovered children) first, 2 is left with 7.
  EXPECT_EQ(Receivers(*original, 3), V({4, 5, 6}));
  EXPECT_EQ(Receivers(*original, 2), V({7}));
  EXPECT_EQ(Receivers(*original, 1), V({8, 3, 2}));
  // The single-parent pass makes 2 forwarder first, as the only parent of 7.
  EXPECT_EQ(Receivers(*lcrt, 2), V({4, 7}));
  EXPECT_EQ(Receivers(*lcrt, 3), V({6, 5}));  // 4 left the list, 6 took its place
  EXPECT_EQ(Receivers(*lcrt, 1), V({8, 2, 3}));
  ExpectSound(*original);
  ExpectSound(*lcrt);
}

// Area 1 is grown from gateway 1 (start hop 1); area 2 from gateway 8 reaches
// 4 in two hops where area 1 needs four. 5 hangs on 4 alone, 6 also on 7.
TEST(Stealing, ReleasesTheNodeAndWhatHangsOnItAloneThenTakesWhatItReaches) {
  struct Case {
    int K;
    V area1Level3, area1Level4;
    int areaOf5, areaOf6;
    int deepestOfArea1;
  };
  for (const Case& c : {Case{2, {7}, {6}, -1, 1, 4}, Case{3, {7}, {}, 2, 2, 3}}) {
    SCOPED_TRACE(c.K);
    TestForm f;
    Draw(*f,
         {{1, 100, 100, true}, {2, 150, 100}, {3, 200, 100}, {4, 250, 100},
          {5, 300, 100, false, true}, {6, 300, 150, false, true}, {7, 250, 150},
          {8, 250, 50, true}},
         {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}, {3, 7}, {7, 6}, {8, 4}});
    f->ComboBoxAlgorithmSet.SetItemIndex(1);  // TIA Enh1
    f->FillGWPool();
    f->BuildRouteTree(1, 1, 1, 5, true, 0);
    ASSERT_EQ(Level(*f, 1, 3), V({4, 7}));
    ASSERT_EQ(Parents(*f, 1, 6), V({4, 7}));

    f->BuildRouteTree(2, 8, 1, c.K, false, 0);
    EXPECT_EQ(f->AccessAreaOfNode[4 - 1], 2);
    EXPECT_EQ(f->RouteTree[2][4 - 1].HopCount, 2);
    EXPECT_EQ(f->RouteTree[1][4 - 1].HopCount, -1);
    EXPECT_TRUE(Children(*f, 1, 3, 0) == V({7}));  // 4 is no child of 3 any more
    EXPECT_EQ(Level(*f, 1, 3), c.area1Level3);
    EXPECT_EQ(Level(*f, 1, 4), c.area1Level4);
    EXPECT_EQ(f->MaxNodeLevelNumber[1], c.deepestOfArea1);
    EXPECT_EQ(f->AccessAreaOfNode[5 - 1], c.areaOf5);
    EXPECT_EQ(f->IsCovered[5 - 1], c.areaOf5 != -1);
    EXPECT_EQ(f->AccessAreaOfNode[6 - 1], c.areaOf6);
    if (c.areaOf5 == -1) {
      EXPECT_EQ(f->NodeShapes[5]->Brush.Color, clWhite);
    }
    // 6 stays in area 1 while it still counts 4 among its two parents.
    if (c.areaOf6 == 1) {
      EXPECT_EQ(Parents(*f, 1, 6), V({4, 7}));
    }
    // The roots are never released.
    EXPECT_EQ(f->AccessAreaOfNode[1 - 1], 1);
    EXPECT_EQ(f->AccessAreaOfNode[8 - 1], 2);
  }
}

// Source 1; gateway 2 next to it and gateway 3 behind 2, member 4 behind 3;
// gateway 5 also next to the source. 2 and 5 have been busy for 6 of the
// first 10 s, so 3 has the best idle ratio per hop (1 / 2 against 0.4 / 1)
// and becomes the UGW, hanging on 2 alone. The hand-back releases 5 but keeps
// 2: releasing 2 would take the UGW, and with it the only way to member 4.
TEST(HandBack, KeepsTheGatewayTheUGWHangsOnAlone) {
  TestForm f;
  Draw(*f,
       {{1, 100, 100}, {2, 200, 100, true}, {3, 300, 100, true}, {4, 400, 100, false, true},
        {5, 100, 200, true}},
       {{1, 2}, {2, 3}, {3, 4}, {1, 5}});
  f->Edit1.Text = "1";
  f->NodeInformation[2 - 1].TotalTransmissionTime = 6000000;
  f->NodeInformation[5 - 1].TotalTransmissionTime = 6000000;
  Route(f, 2, 3);  // TIA Enh2
  EXPECT_EQ(f->UGW, 3);
  EXPECT_EQ(f->UGWHopCount, 2);
  EXPECT_EQ(AreaGWs(*f, 0), V({2, 3}));
  EXPECT_EQ(f->AccessAreaOfNode[3 - 1], 0);
  EXPECT_EQ(f->AccessAreaOfNode[4 - 1], 0);
  // 5 went back to the pool and roots the next area, which reaches nothing.
  ASSERT_EQ(f->NumOfAccessAreas[0], 2);
  EXPECT_EQ(AreaGWs(*f, 1), V({5}));
  EXPECT_EQ(Receivers(*f, 1), V({2}));
  EXPECT_EQ(Receivers(*f, 2), V({3}));
  EXPECT_EQ(Receivers(*f, 3), V({4}));
  EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
  ExpectSound(*f);
}

TEST(Merging, TwentyAreasMergeIntoTheLastIndex) {
  TestForm f;
  // Source 1 with UGW 2; 20 gateways 3..22 in a row, each with a member.
  ASSERT_TRUE(f->AddNode(1, 20, 20, 0));
  ASSERT_TRUE(f->AddNode(2, 40, 20, 1));
  f->CreateEdge(1, 2, 1, 1);
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(f->AddNode(3 + k, 100 + 40 * k, 300, 1));
    ASSERT_TRUE(f->AddNode(23 + k, 100 + 40 * k, 320, 0));
    f->NodeInformation[23 + k - 1].IsMemberOfMulticastGroup[0] = true;
    f->CreateEdge(3 + k, 23 + k, 1, 1);
  }
  f->Edit1.Text = "1";
  Route(f, 5, 3);  // LCRT Enh2
  EXPECT_EQ(f->NumOfAccessAreas[0], MAX_ACCESS_AREAS);
  EXPECT_EQ(f->MergedAccessAreaIndex, MAX_ACCESS_AREAS - 1);
  for (int a = 1; a < MAX_ACCESS_AREAS - 1; ++a) EXPECT_EQ(f->MaxNodeLevelNumber[a], -1) << a;
  EXPECT_EQ(f->NumOfAccessAreaGWs[MAX_ACCESS_AREAS - 1], 19);  // one gateway was left over
  EXPECT_EQ(f->NumOfAvailableGWs, 1);
  ExpectSound(*f);
}

// ---- messages and refusals ----------------------------------------------------

const char* kNoGW = "ERROR!!!\nAccess Area-0 has no GW to be assigned as UGW";

TEST(RoutingRun, NoGatewayInReachIsReportedAndWithoutUGWNoSecondaryAreaGrows) {
  TestForm f;
  // Gateway 3 with member 4 is not joined to the source's part.
  Draw(*f, {{1, 100, 100}, {2, 200, 100, false, true}, {3, 400, 100, true}, {4, 500, 100, false, true}},
       {{1, 2}, {3, 4}});
  f->Edit1.Text = "1";
  Route(f, 0, 2);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>({kNoGW}));
  EXPECT_EQ(f->UGW, -1);
  EXPECT_EQ(f->NumOfAccessAreas[0], 1);
  EXPECT_EQ(f->AccessAreaOfNode[3 - 1], -1);

  // The coverage loop raises K to MaxK and says it once, at its end: the
  // final routing has no UGW and member 4 is left uncovered (member 2, on
  // the source's tree, is covered without one).
  f.host.Clear();
  f->Edit2.Text = "1";
  f->BuildRoutingWithCoverageLoop(0, T);
  EXPECT_EQ(f->CurrentK, 20);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>({kNoGW}));
  EXPECT_EQ(f->CoveragePercentage(0), 50.0f);
}

// A routing that finds no UGW keeps none: nothing is measured from the
// gateway of an earlier routing.
TEST(RoutingRun, WithoutANewUGWTheOldOneLosesItsMembershipAndNoneIsKept) {
  TestForm f;
  Draw(*f, {{1, 100, 100}, {2, 200, 100}, {3, 300, 100, true}, {4, 300, 200, false, true}},
       {{1, 2}, {2, 3}, {2, 4}});
  f->Edit1.Text = "1";
  Route(f, 0, 2);
  ASSERT_EQ(f->UGW, 3);
  ASSERT_TRUE(f->NodeInformation[3 - 1].IsMemberOfMulticastGroup[0]);
  Route(f, 0, 1);
  EXPECT_EQ(f.host.Messages, std::vector<std::string>({kNoGW}));
  EXPECT_EQ(f->UGW, -1);
  EXPECT_EQ(f->UGWHopCount, 0);
  EXPECT_FALSE(f->NodeInformation[3 - 1].IsMemberOfMulticastGroup[0]);
  EXPECT_EQ(f->NumOfAccessAreas[0], 1);
}

TEST(RoutingRun, ASourceThatIsNoNodeIsRefusedAndNothingChanges) {
  for (const char* text : {"0", "151", "7", "-3"}) {
    SCOPED_TRACE(text);
    TestForm f;
    DrawFourGateways(*f);
    Route(f, 0, 3);
    ASSERT_EQ(f->NumOfAccessAreas[0], 3);
    f->Edit1.Text = text;
    f->Edit2.Text = "1";
    f->BuildRoutingWithCoverageLoop(0, T);
    EXPECT_EQ(f.host.Messages,
              std::vector<std::string>({std::string("ERROR!!!\nSource Node-") + text +
                                        " is not existing at the network\nplease try a "
                                        "different source node number"}));
    EXPECT_TRUE(f->RoutingRunRefused);
    EXPECT_EQ(f->NumOfAccessAreas[0], 3);
    EXPECT_EQ(f->AccessAreaOfNode[9 - 1], 0);
    EXPECT_EQ(f->UGW, 3);
  }
  TestForm f;
  DrawFourGateways(*f);
  f->Edit1.Text = "twelve";
  EXPECT_THROW(f->BuildMulticastRouting(0, 3, T), EConvertError);
  EXPECT_EQ(f->NumOfAccessAreas[0], 0);
}

// Member 4 is three hops out: from K 1 the coverage loop needs K + 2. With
// text typed into the rate box the trees are built as with "1 Mbps" and the
// loop raises K the same way; only no forwarder is selected, which every run
// reports.
TEST(RoutingRun, TypedTextInTheRateBoxRaisesKAsAChosenRateDoesButSelectsNoForwarder) {
  const std::string noRate =
      "ERROR!!!\nMulticast rate \"3 Mbps\" is not one of the listed rates\nno forwarder is "
      "selected";
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed \"3 Mbps\"" : "\"1 Mbps\"");
    TestForm f;
    Draw(*f, {{1, 100, 100}, {2, 200, 100, true}, {3, 300, 100}, {4, 400, 100, false, true}},
         {{1, 2}, {2, 3}, {3, 4}});
    f->Edit1.Text = "1";
    f->Edit2.Text = "1";
    f->ComboBoxAlgorithmSet.SetItemIndex(0);
    if (typed) {
      f->ComboBoxFixRateSelection.ItemIndex = -1;
      f->ComboBoxFixRateSelection.Text = "3 Mbps";
    }
    f->BuildRoutingWithCoverageLoop(0, T);
    EXPECT_FALSE(f->RoutingRunRefused);
    EXPECT_EQ(f->CurrentK, 3);
    EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
    EXPECT_EQ(f->RouteTree[0][4 - 1].HopCount, 3);
    EXPECT_EQ(f->UGW, 2);
    if (typed) {
      EXPECT_EQ(f.host.Messages, std::vector<std::string>(3, noRate));
      EXPECT_TRUE(Forwarders(*f).empty());
    } else {
      EXPECT_TRUE(f.host.Messages.empty());
      EXPECT_EQ(Forwarders(*f), V({1, 2, 3}));
    }
  }
}

TEST(RoutingRun, CoverageLoopRaisesKUntilEveryReceiverIsCovered) {
  TestForm f;
  // 1 - 2(GW) - 3 - 4 - 5 (member): 5 is four hops out.
  Draw(*f, {{1, 100, 100}, {2, 150, 100, true}, {3, 200, 100}, {4, 250, 100},
            {5, 300, 100, false, true}},
       {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
  f->Edit1.Text = "1";
  f->Edit2.Text = "1";
  f->ComboBoxAlgorithmSet.SetItemIndex(0);
  f->BuildRoutingWithCoverageLoop(0, T);
  EXPECT_EQ(f->CurrentK, 4);
  EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
  // Forwarding duties of the earlier runs were cleared, not appended to.
  EXPECT_EQ(Receivers(*f, 1), V({2}));
  EXPECT_EQ(Receivers(*f, 2), V({3}));
  EXPECT_EQ(Receivers(*f, 4), V({5}));
  EXPECT_TRUE(f.host.Messages.empty());
  ExpectSound(*f);
}

}  // namespace
}  // namespace tess::test
