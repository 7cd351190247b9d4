// The UGW of area 0, the idle ratios behind it, and the root of the next
// secondary area.
#include <gtest/gtest.h>

#include "RoutingNet.h"

namespace tess::test {
namespace {

using V = std::vector<int>;
// In microseconds. It lies below 2^24, so the cast to float is exact.
constexpr int T = 10000000;  // 10 s

// The ratio is (T - busy) / T: node 2 sent for 2500000 of 10000000 us, which gives 0.75.
TEST(IdleRatios, ShareOfTimeWithoutTransmissionInSinglePrecision) {
  TestForm f;
  Draw(*f, {{1, 10, 10}, {2, 20, 10}, {3, 30, 10}}, {});
  f->NodeInformation[0].TotalTransmissionTime = 0;
  f->NodeInformation[1].TotalTransmissionTime = 2500000;
  f->NodeInformation[2].TotalTransmissionTime = 1234567;
  f->RefreshIdleRatios(T);
  EXPECT_EQ(f->NodeIdleRatio[0], 1.0f);
  EXPECT_EQ(f->NodeIdleRatio[1], 0.75f);
  const float Tf = static_cast<float>(T);
  // EXPECT_EQ allows no tolerance, so the expected value repeats the calculation in float; a
  // double calculation could round differently.
  EXPECT_EQ(f->NodeIdleRatio[2], (Tf - 1234567.0f) / Tf * 1.0f);
  EXPECT_EQ(f->NodeIdleRatio[3], 11.0f);  // no such node: untouched
  // With T = 0 the formula would divide by zero; the ratio becomes 1 even though node 2 still has
  // 2500000 us on record.
  f->RefreshIdleRatios(0);  // no time has passed: nobody was busy
  EXPECT_EQ(f->NodeIdleRatio[1], 1.0f);
}

// ChooseUGW over a hand-filled gateway list of area 0.
TEST(ChooseUGW, LargestIdleRatioPerHopThenFewerHopsThenFirst) {
  struct Case {
    const char* what;
    // Entry k of gws, hops and busy belongs to the same gateway; the order of gws is the list
    // order that settles a full tie.
    V gws, hops;
    V busy;  // microseconds of transmission in the first 10 s
    int ugw;
  };
  // The score is idle ratio / hops: in the first case 5 gets 0.4 / 1 and 6 gets 1.0 / 2. A gateway
  // at hop 0 wins outright, here with ratio 0.1 against a score of 1.0.
  const Case cases[] = {
      {"farther but idler wins", {5, 6}, {1, 2}, {6000000, 0}, 6},   // 0.4 vs 0.5
      {"closer wins when busier", {5, 6}, {1, 2}, {4000000, 0}, 5},  // 0.6 vs 0.5
      {"equal ratio: fewer hops", {6, 5}, {2, 1}, {0, 5000000}, 5},  // 0.5 vs 0.5
      {"equal ratio and hops: first", {6, 5}, {2, 2}, {0, 0}, 6},
      {"the only gateway", {5}, {3}, {9000000}, 5},
      {"source as gateway always", {5, 6}, {0, 1}, {9000000, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestForm f;
    Draw(*f, {{5, 10, 10, true}, {6, 20, 10, true}}, {});
    for (size_t k = 0; k < c.gws.size(); ++k) {
      f->AccessAreaGWs[0][k] = c.gws[k];
      f->RouteTree[0][c.gws[k] - 1].HopCount = c.hops[k];
      f->NodeInformation[c.gws[k] - 1].TotalTransmissionTime = c.busy[k];
    }
    // ChooseUGW gets no prepared idle ratios here; it has to derive them from T and the
    // transmission times set above.
    f->NumOfAccessAreaGWs[0] = static_cast<int>(c.gws.size());
    ASSERT_TRUE(f->ChooseUGW(0, 0, T));
    EXPECT_EQ(f->UGW, c.ugw);
    EXPECT_EQ(f->UGWHopCount, f->RouteTree[0][c.ugw - 1].HopCount);
    EXPECT_TRUE(f->NodeInformation[c.ugw - 1].IsMemberOfMulticastGroup[0]);
  }
}

TEST(ChooseUGW, BecomesAnUncoveredChildOfItsParentsAndNoGatewayIsReported) {
  TestForm f;
  Draw(*f, {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100, true}},
       {{1, 2, 11}, {1, 3, 11}, {2, 4, 5.5f}, {3, 4, 2}});
  f->FillGWPool();
  f->BuildRouteTree(0, 1, 0, 1, false, 0);
  EXPECT_FALSE(f->ChooseUGW(0, 0, T));  // K = 1 keeps the gateway out
  EXPECT_EQ(f->UGW, -1);

  // The K = 1 tree left nodes 1 to 3 covered and in area 0. The reset undoes that, so that the K =
  // 2 build starts afresh and reaches gateway 4 at hop 2.
  f->ResetAccessArea(0);
  f->FillGWPool();
  f->BuildRouteTree(0, 1, 0, 2, false, 0);
  ASSERT_TRUE(f->ChooseUGW(0, 0, T));
  EXPECT_EQ(f->UGW, 4);
  EXPECT_EQ(f->UGWHopCount, 2);
  // Being chosen makes 4 a group member, so each parent must now cover it, listed under its own
  // link's rate group: 5.5 Mbps is group 2, 2 Mbps group 1.
  EXPECT_EQ(Uncovered(*f, 0, 2, 2), V({4}));
  EXPECT_EQ(Uncovered(*f, 0, 3, 1), V({4}));
}

TEST(NextAreaRoot, NearestAvailableGatewayThenIdlerThenFirst) {
  struct Case {
    const char* what;
    V pool;
    float idle7, idle8;
    int root;
  };
  // From node 1 at (100, 100): 6 is 50 away, 7 and 8 are both 100 away.
  const Case cases[] = {
      {"nearest", {7, 6, 8}, 1, 1, 6},
      {"equal distance: idler", {7, 8}, 0.5f, 0.75f, 8},
      {"equal distance, equal idle: first", {8, 7}, 0.5f, 0.5f, 8},
      {"equal distance: idler even when listed first", {7, 8}, 0.75f, 0.5f, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestForm f;
    Draw(*f, {{1, 100, 100, true}, {6, 150, 100, true}, {7, 100, 200, true}, {8, 200, 100, true}},
         {});
    // Tables are indexed by node number - 1, so entry 6 is node 7.
    f->NodeIdleRatio[6] = c.idle7;
    f->NodeIdleRatio[7] = c.idle8;
    f->NumOfAvailableGWs = static_cast<int>(c.pool.size());
    // The pool is written by hand because its order decides the full tie: {8, 7} must give 8.
    std::copy(c.pool.begin(), c.pool.end(), f->AvailableGWs.begin());
    EXPECT_EQ(f->NextAreaRoot(1), c.root);
  }
  TestForm f;
  Draw(*f, {{1, 100, 100, true}, {6, 150, 100, true}}, {});
  f->NumOfAvailableGWs = 0;
  EXPECT_EQ(f->NextAreaRoot(1), -2);
  // The pool is filled again so that this -2 can come only from the missing start node, not from
  // an empty pool.
  f->FillGWPool();
  EXPECT_EQ(f->NextAreaRoot(-1), -2);  // no UGW: nothing to measure from
}

}  // namespace
}  // namespace tess::test
