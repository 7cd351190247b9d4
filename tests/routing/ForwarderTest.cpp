// Forwarder selection on hand-built route trees of area 0.
#include <gtest/gtest.h>

#include <random>

#include "RoutingNet.h"

namespace tess::test {
namespace {

using V = std::vector<int>;

TEST(Forwarders, MostUncoveredChildrenThenIdleRatioThenCoinFlip) {
  enum Tie { None, IdleFirst, IdleSecond, Flip };
  struct Case {
    const char* what;
    bool extraChildOfSecond;
    float idle2, idle3;
  };
  // Source 1; 2 and 3 both reach member 4; 5 is a member under 3 only in
  // the first case.
  const Case cases[] = {
      {"more uncovered children", true, 1.0f, 1.0f},
      {"larger idle ratio, listed second", false, 0.5f, 0.75f},
      {"larger idle ratio, listed first", false, 0.75f, 0.5f},
      {"exact tie: coin flip", false, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestForm f;
    Draw(*f, {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100, false, true},
              {5, 300, 200, false, c.extraChildOfSecond}},
         {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {3, 5}});
    f->BuildRouteTree(0, 1, 0, 2, false, 0);
    ASSERT_EQ(Level(*f, 0, 1), V({2, 3}));
    f->NodeIdleRatio[1] = c.idle2;
    f->NodeIdleRatio[2] = c.idle3;
    std::mt19937 next = f->RandomEngine;  // the draw the selection will make, if any
    const int draw = static_cast<int>((next() >> 1) % 2);
    const auto drawsBefore = f->RandomDrawCount;

    f->SelectForwarders(0, 0, 0);
    int expected = 3;
    if (c.idle2 > c.idle3) expected = 2;
    if (!c.extraChildOfSecond && c.idle2 == c.idle3) expected = draw == 0 ? 3 : 2;
    const bool flip = !c.extraChildOfSecond && c.idle2 == c.idle3;
    EXPECT_EQ(f->RandomDrawCount - drawsBefore, flip ? 1u : 0u);
    EXPECT_EQ(Forwarders(*f), V({1, expected}));
    EXPECT_EQ(Receivers(*f, 1), V({expected}));
    EXPECT_EQ(Receivers(*f, expected)[0], 4);
  }
}

TEST(Forwarders, NeighboursOfAForwarderWaitUntilNothingElseCovers) {
  for (bool withOther : {true, false}) {
    SCOPED_TRACE(withOther ? "4 covers 7" : "only 3 covers 7");
    TestForm f;
    // 2 covers members 5 and 6; 3 (a neighbour of 2) and, in the first case,
    // 4 (no neighbour of 2) cover member 7.
    Draw(*f, {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 200, 250}, {5, 300, 25, false, true},
              {6, 300, 75, false, true}, {7, 300, 175, false, true}},
         {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 5}, {2, 6}, {3, 7}});
    if (withOther) {
      f->CreateEdge(4, 7, 1, 1);
      f->AssignEdgeRateGroups();
    }
    f->BuildRouteTree(0, 1, 0, 2, false, 0);
    f->SelectForwarders(0, 0, 0);
    EXPECT_EQ(Receivers(*f, 2), V({5, 6}));
    EXPECT_EQ(Forwarders(*f), withOther ? V({1, 2, 4}) : V({1, 2, 3}));
    EXPECT_EQ(f->NumOfUnservedNodes, 0);
  }
}

TEST(Forwarders, ANonMemberForwarderBecomesAnUncoveredChildOfItsParents) {
  TestForm f;
  // 4 relays for member 5; it hangs on 2 (11 Mbps) and 3 (1 Mbps). Selection
  // in rate group 0 reaches 4 through 3 only.
  Draw(*f, {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100}, {5, 400, 100, false, true}},
       {{1, 2}, {1, 3}, {2, 4, 11}, {3, 4}, {4, 5}});
  f->BuildRouteTree(0, 1, 0, 3, false, 0);
  f->SelectForwarders(0, 0, 0);
  EXPECT_EQ(Forwarders(*f), V({1, 3, 4}));
  EXPECT_EQ(Receivers(*f, 4), V({5}));
  EXPECT_EQ(Receivers(*f, 3), V({4}));
  EXPECT_EQ(Receivers(*f, 1), V({3}));
  // Making 3 forwarder took 4 off every list of every parent.
  EXPECT_TRUE(Uncovered(*f, 0, 2, 3).empty());
}

TEST(Forwarders, NothingToCoverChoosesNothing) {
  TestForm f;
  Draw(*f, {{1, 100, 100}, {2, 200, 100}, {3, 300, 100}}, {{1, 2}, {2, 3}});
  f->BuildRouteTree(0, 1, 0, 3, false, 0);
  const auto draws = f->RandomDrawCount;
  f->SelectForwarders(0, 0, 0);
  EXPECT_TRUE(Forwarders(*f).empty());
  EXPECT_EQ(f->RandomDrawCount, draws);
  f->BuildRouteTree(1, 3, 0, 1, false, 0);  // a root alone: level 0 only
  f->SelectForwarders(1, 0, 0);
  EXPECT_TRUE(Forwarders(*f).empty());
}

// A node that needs the stream but is joined to its parent by a link of
// another rate group can be covered by nobody; the selection gives up on it
// instead of waiting for ever, and records it.
TEST(Forwarders, NodesNoLinkOfTheRateGroupReachesAreLeftUnserved) {
  struct Case {
    int rateGroup;
    V forwarders, unserved;
  };
  for (const Case& c : {Case{0, {}, {3}}, Case{3, {2}, {2}}}) {
    SCOPED_TRACE(c.rateGroup);
    TestForm f;
    Draw(*f, {{1, 100, 100}, {2, 200, 100}, {3, 300, 100, false, true}}, {{1, 2, 1}, {2, 3, 11}});
    f->ComboBoxFixRateSelection.SetItemIndex(c.rateGroup);
    f->BuildRouteTree(0, 1, 0, 2, false, 0);
    f->SelectForwarders(0, 0, 0);
    EXPECT_EQ(Forwarders(*f), c.forwarders);
    EXPECT_EQ(Entries(f->UnservedNodes, f->NumOfUnservedNodes), c.unserved);
  }
}

}  // namespace
}  // namespace tess::test
