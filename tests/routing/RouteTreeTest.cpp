// Breadth-first route trees: parents, children, levels, gateways, the list
// limits of the area tables and links without a rate group.
#include <gtest/gtest.h>

#include "RoutingNet.h"

namespace tess::test {
namespace {

using V = std::vector<int>;

// 1 is the source; 2 and 3 both reach member 4 and gateway 5 in the second
// step, over links of different rate groups.
void DrawDiamond(TForm1& f) {
  Draw(f,
       {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100, false, true},
        {5, 300, 200, true}},
       {{1, 2, 11}, {1, 3, 11}, {2, 3, 11}, {2, 4, 11}, {3, 4, 5.5f}, {2, 5, 5.5f}, {3, 5, 2}});
}

TEST(RouteTree, ParentsGainedInTheSameStepAndOneGatewayEntryPerParent) {
  TestForm f;
  DrawDiamond(*f);
  f->FillGWPool();
  f->BuildRouteTree(0, 1, 0, 2, false, 0);

  EXPECT_EQ(Parents(*f, 0, 4), V({2, 3}));
  EXPECT_EQ(f->RouteTree[0][3].HopCount, 2);
  EXPECT_EQ(Children(*f, 0, 2, 3), V({4}));  // 11 Mbps
  EXPECT_EQ(Children(*f, 0, 3, 2), V({4}));  // 5.5 Mbps
  EXPECT_EQ(Uncovered(*f, 0, 2, 3), V({4}));
  EXPECT_EQ(Uncovered(*f, 0, 3, 2), V({4}));
  EXPECT_EQ(Children(*f, 0, 2, 2), V({5}));
  EXPECT_EQ(Children(*f, 0, 3, 1), V({5}));
  EXPECT_TRUE(Uncovered(*f, 0, 2, 2).empty());  // a gateway is no member
  // 3 is on level 1 already when 2 is expanded: no second parent for it.
  EXPECT_EQ(Parents(*f, 0, 3), V({1}));
  EXPECT_EQ(Level(*f, 0, 0), V({1}));
  EXPECT_EQ(Level(*f, 0, 1), V({2, 3}));
  EXPECT_EQ(Level(*f, 0, 2), V({4, 5}));  // each node once
  EXPECT_EQ(f->MaxNodeLevelNumber[0], 2);
  EXPECT_EQ(AreaGWs(*f, 0), V({5, 5}));
  EXPECT_EQ(f->NumOfAvailableGWs, 0);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_TRUE(f->IsCovered[n - 1]);
    EXPECT_EQ(f->AccessAreaOfNode[n - 1], 0);
    EXPECT_EQ(f->NodeShapes[n]->Brush.Color, clRed);
  }
}

TEST(RouteTree, OneGatewayRuleAdmitsTheGatewayOnTheFastestLinkOfTheFirstNodeWithAny) {
  struct Case {
    float to5, to6;
    int admitted;
  };
  for (const Case& c : {Case{2, 11, 6}, Case{11, 2, 5}, Case{5.5f, 5.5f, 5}}) {
    SCOPED_TRACE(std::to_string(c.to5) + "/" + std::to_string(c.to6));
    TestForm f;
    // Gateway 7 is two hops out behind node 2; it never enters the area.
    Draw(*f, {{1, 100, 100}, {2, 150, 100}, {5, 100, 150, true}, {6, 150, 150, true},
              {7, 200, 100, true}},
         {{1, 5, c.to5}, {1, 6, c.to6}, {1, 2, 11}, {2, 7, 11}});
    f->FillGWPool();
    f->BuildRouteTree(0, 1, 0, 3, true, 0);
    EXPECT_EQ(AreaGWs(*f, 0), V({c.admitted}));
    EXPECT_TRUE(f->IsGWFoundInAccessArea);
    const int other = c.admitted == 5 ? 6 : 5;
    EXPECT_EQ(f->AccessAreaOfNode[other - 1], -1);
    EXPECT_EQ(f->AccessAreaOfNode[7 - 1], -1);
    EXPECT_EQ(f->AccessAreaOfNode[2 - 1], 0);
    EXPECT_EQ(f->NumOfAvailableGWs, 2);  // the two left out
  }
}

TEST(RouteTree, HopLimitAtOrBelowTheStartHopBuildsNothing) {
  for (auto [h0, K] : {std::pair{2, 2}, std::pair{3, 1}, std::pair{0, 0}}) {
    TestForm f;
    DrawDiamond(*f);
    f->FillGWPool();
    f->BuildRouteTree(0, 1, h0, K, false, 0);
    EXPECT_EQ(f->RouteTree[0][0].HopCount, -1);
    EXPECT_FALSE(f->IsCovered[0]);
    EXPECT_EQ(f->AccessAreaOfNode[0], -1);
    EXPECT_EQ(f->NumOfLevelMembers[0][0], 0);
    EXPECT_EQ(f->NumOfAvailableGWs, 1);
  }
}

TEST(RouteTree, LinksWithoutRateGroupCarryNothingButAStaleGroupIsKept) {
  TestForm f;
  Draw(*f, {{1, 100, 100}, {2, 150, 100, false, true}}, {});
  // A link of 3 Mbps in a slot that never had a rate group: no group.
  f->CreateEdge(1, 2, 3.0f, 1);
  // The same value in a slot that last carried an 11 Mbps link keeps group 3.
  ASSERT_TRUE(f->AddNode(3, 100, 150, 0));
  f->EdgeInformation[f->FreeEdgeSlots[0]].EdgeRateGroup = 3;
  f->CreateEdge(1, 3, 3.0f, 1);
  f->AssignEdgeRateGroups();
  EXPECT_EQ(f->EdgeRateGroupOf(1, 2), -1);
  EXPECT_EQ(f->EdgeRateGroupOf(3, 1), 3);

  f->BuildRouteTree(0, 1, 0, 3, false, 0);
  EXPECT_EQ(f->AccessAreaOfNode[2 - 1], -1);
  EXPECT_EQ(Children(*f, 0, 1, 3), V({3}));
  for (int r = 0; r < NUM_RATE_GROUPS; ++r) EXPECT_EQ(f->RouteTree[0][0].NumOfUncoveredChilds[r], 0);
}

TEST(RouteTree, ResetReturnsGatewaysAndRecoloursAndAMissingShapeIsSkipped) {
  TestForm f;
  DrawDiamond(*f);
  f->NodeShapes[3].reset();  // a node without a symbol must not stop anything
  f->FillGWPool();
  f->BuildRouteTree(0, 1, 0, 2, false, 0);
  ASSERT_EQ(f->NumOfAvailableGWs, 0);

  f->ResetAccessArea(0);
  EXPECT_EQ(Entries(f->AvailableGWs, f->NumOfAvailableGWs), V({5}));
  EXPECT_EQ(f->NodeShapes[5]->Brush.Color, clLime);
  EXPECT_EQ(f->NodeShapes[4]->Brush.Color, clWhite);
  EXPECT_EQ(f->MaxNodeLevelNumber[0], -1);
  EXPECT_EQ(f->NumOfAccessAreaGWs[0], 0);
  EXPECT_EQ(f->AccessAreaGWs[0][1], -1);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_FALSE(f->IsCovered[n - 1]);
    EXPECT_EQ(f->AccessAreaOfNode[n - 1], -1);
    EXPECT_EQ(f->RouteTree[0][n - 1].HopCount, -1);
    EXPECT_EQ(f->RouteTree[0][n - 1].NumOfParentNodes, 0);
  }
  f->RecolourNodes();
  EXPECT_EQ(f->NodeShapes[1]->Brush.Color, clWhite);
}

// ---- list limits -------------------------------------------------------------

TEST(RouteTreeLimits, AParentTakesAtMostTwentyChildrenOfOneRateGroup) {
  TestForm f;
  ASSERT_TRUE(f->AddNode(1, 400, 300, 0));
  for (int n = 2; n <= 26; ++n) {
    ASSERT_TRUE(f->AddNode(n, 10 * n, 10, 0));
    f->CreateEdge(1, n, 11, 1);
  }
  f->AssignEdgeRateGroups();
  f->BuildRouteTree(0, 1, 0, 2, false, 0);
  EXPECT_EQ(f->RouteTree[0][0].NumOfChilds[3], MAX_CHILDS);
  EXPECT_EQ(f->NumOfLevelMembers[0][1], 20);
  for (int n = 2; n <= 21; ++n) EXPECT_EQ(f->AccessAreaOfNode[n - 1], 0) << n;
  for (int n = 22; n <= 26; ++n) EXPECT_EQ(f->AccessAreaOfNode[n - 1], -1) << n;
}

// 48 nodes one hop out, 101 two hops out: the second level holds 100, and the
// frontier of the third step (100 nodes) is wider than 80.
TEST(RouteTreeLimits, ALevelHoldsAHundredNodesAndTheNextOneStaysOut) {
  TestForm f;
  ASSERT_TRUE(f->AddNode(1, 500, 300, 0));
  const float rates[4] = {1, 2, 5.5f, 11};
  for (int n = 2; n <= 49; ++n) {
    ASSERT_TRUE(f->AddNode(n, 10 * n, 10, 0));
    f->CreateEdge(1, n, rates[n % 4], 1);
  }
  for (int n = 50; n <= 150; ++n) {
    ASSERT_TRUE(f->AddNode(n, 7 * (n - 49), 500, 0));
    f->NodeInformation[n - 1].IsMemberOfMulticastGroup[0] = true;
    f->CreateEdge(2 + (n - 50) % 48, n, 11, 1);
  }
  f->AssignEdgeRateGroups();
  f->BuildRouteTree(0, 1, 0, 4, false, 0);
  EXPECT_EQ(f->NumOfLevelMembers[0][1], 48);
  EXPECT_EQ(f->NumOfLevelMembers[0][2], MAX_LEVEL_MEMBERS);
  EXPECT_EQ(f->MaxNodeLevelNumber[0], 2);
  int outside = -1, count = 0;
  for (int n = 50; n <= 150; ++n)
    if (f->AccessAreaOfNode[n - 1] == -1) outside = n, ++count;
  ASSERT_EQ(count, 1);
  EXPECT_FALSE(f->IsCovered[outside - 1]);
  EXPECT_EQ(f->RouteTree[0][outside - 1].NumOfParentNodes, 0);
  for (int p = 2; p <= 49; ++p)
    for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
      const V kids = Children(*f, 0, p, r);
      EXPECT_EQ(std::count(kids.begin(), kids.end(), outside), 0);
    }
}

TEST(RouteTreeLimits, TheDeepestLevelIsTwentyAndForwardersReachIt) {
  for (int K : {20, 25}) {
    TestForm f;
    for (int n = 1; n <= 23; ++n) ASSERT_TRUE(f->AddNode(n, 20 * n, 100, 0));
    for (int n = 1; n < 23; ++n) f->CreateEdge(n, n + 1, 1, 1);
    f->NodeInformation[21 - 1].IsMemberOfMulticastGroup[0] = true;
    f->AssignEdgeRateGroups();
    f->BuildRouteTree(0, 1, 0, K, false, 0);
    EXPECT_EQ(f->MaxNodeLevelNumber[0], 20);
    EXPECT_EQ(Level(*f, 0, 20), V({21}));
    EXPECT_EQ(f->AccessAreaOfNode[22 - 1], -1);  // a K above MaxK stops at level 20

    f->SelectForwarders(0, 0, 0);
    V chain;
    for (int n = 1; n <= 20; ++n) chain.push_back(n);
    EXPECT_EQ(Forwarders(*f), chain);
    EXPECT_EQ(Receivers(*f, 20), V({21}));
    EXPECT_EQ(f->NumOfNodesToCover[20], 0);
  }
}

TEST(RouteTreeLimits, TheGatewayListOfAnAreaStopsAtThirtyEntries) {
  TestForm f;
  ASSERT_TRUE(f->AddNode(1, 500, 100, 0));
  ASSERT_TRUE(f->AddNode(33, 500, 500, 1));
  const float rates[4] = {1, 2, 5.5f, 11};
  for (int n = 2; n <= 32; ++n) {
    ASSERT_TRUE(f->AddNode(n, 25 * n, 300, 0));
    f->CreateEdge(1, n, rates[n % 4], 1);
    f->CreateEdge(n, 33, 11, 1);
  }
  f->AssignEdgeRateGroups();
  f->FillGWPool();
  f->BuildRouteTree(0, 1, 0, 2, false, 0);
  EXPECT_EQ(f->NumOfAccessAreaGWs[0], MAXGWNUM_CAP);
  // The 31st parent still takes the gateway, which the full list holds already.
  EXPECT_EQ(f->RouteTree[0][33 - 1].NumOfParentNodes, 31);
  for (int k = 0; k < MAXGWNUM_CAP; ++k) EXPECT_EQ(f->AccessAreaGWs[0][k], 33);
}

TEST(GatewayPool, TakeReturnAndAFullPool) {
  TestForm f;
  Draw(*f, {{1, 10, 10, true}, {2, 20, 10, true}, {3, 30, 10, true}}, {});
  f->FillGWPool();
  EXPECT_EQ(Entries(f->AvailableGWs, f->NumOfAvailableGWs), V({1, 2, 3}));
  EXPECT_TRUE(f->TakeFromGWPool(1));
  EXPECT_EQ(Entries(f->AvailableGWs, f->NumOfAvailableGWs), V({3, 2}));
  EXPECT_FALSE(f->TakeFromGWPool(1));
  f->ReturnToGWPool(1);
  EXPECT_EQ(Entries(f->AvailableGWs, f->NumOfAvailableGWs), V({3, 2, 1}));

  // Returns are not checked for duplicates; the pool never grows past 30.
  while (f->NumOfAvailableGWs < MAXGWNUM_CAP) f->ReturnToGWPool(2);
  f->ReturnToGWPool(2);
  EXPECT_EQ(f->NumOfAvailableGWs, MAXGWNUM_CAP);
  ASSERT_TRUE(f->TakeFromGWPool(3));
  f->ReturnToGWPool(2);  // full again, 3 missing
  f->ReturnToGWPool(3);  // a repeated 2 makes room
  EXPECT_EQ(f->NumOfAvailableGWs, MAXGWNUM_CAP);
  const V pool = Entries(f->AvailableGWs, f->NumOfAvailableGWs);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), 3), 1);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), 1), 1);
}

TEST(ChildLists, AddIgnoresDuplicatesAndRemoveClearsEveryRateGroup) {
  TestForm f;
  TRouteTreeRecord& rec = f->RouteTree[0][0];
  f->AddChild(rec, 7, 1);
  f->AddChild(rec, 7, 1);
  f->AddChild(rec, 8, 1);
  f->AddChild(rec, 7, 3);
  f->AddUncoveredChild(rec, 7, 1);
  f->AddUncoveredChild(rec, 7, 1);
  f->AddChild(rec, 9, -1);  // no rate group: nowhere to list it
  EXPECT_EQ(Children(*f, 0, 1, 1), V({7, 8}));
  EXPECT_EQ(Uncovered(*f, 0, 1, 1), V({7}));
  f->RemoveChild(rec, 7);
  EXPECT_EQ(Children(*f, 0, 1, 1), V({8}));
  EXPECT_TRUE(Children(*f, 0, 1, 3).empty());
  EXPECT_EQ(Uncovered(*f, 0, 1, 1), V({7}));  // a separate list
  f->RemoveUncoveredChild(rec, 7);
  EXPECT_TRUE(Uncovered(*f, 0, 1, 1).empty());
}

}  // namespace
}  // namespace tess::test
