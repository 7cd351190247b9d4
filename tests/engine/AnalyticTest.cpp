// Whole simulations on tiny networks whose figures follow from the airtimes.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"

namespace tess::test {
namespace {

// With the video stream alone, every packet leaves the source the moment it
// becomes available and each hop adds one 1 Mbps airtime.
TEST(AnalyticRun, ChainDelayIsOneAirtimePerHop) {
  for (int hops = 1; hops <= 3; ++hops) {
    SCOPED_TRACE("hops " + std::to_string(hops));
    TestForm f;
    BuildChain(*f, hops);
    SetRun(*f, 1, 1, 1, false);
    SimulateOnce(*f);
    const int member = hops + 1;
    const int* times = f->NodeInformation[member - 1].VideoPacketReceptionTime;
    for (int i = 0; i < 800; ++i)
      ASSERT_EQ(times[i], 20000000 + i * 100000 + hops * 13206) << "packet " << i;
    EXPECT_EQ(f->CurrentK, hops);  // the coverage loop raised K until the member was reached
    EXPECT_EQ(f->NumOfVideoReceivers, 1);
    EXPECT_FLOAT_EQ(f->DelayOfSimulation[0], hops * 13206.0f);
    EXPECT_FLOAT_EQ(f->JitterOfSimulation[0], 0.0f);
    EXPECT_FLOAT_EQ(f->ThroughputOfSimulation[0], 120.0f);
    EXPECT_FLOAT_EQ(f->CoverageOfSimulation[0], 100.0f);
    EXPECT_TRUE(f.host.Messages.empty());
  }
}

// A source that is a gateway is the UGW itself: its packets reach the
// gateway of the second access area over the wired side as they are made,
// so the member there receives the stream one airtime after each packet's
// time, like the member next to the source -- packet 0 too, although the
// stream starts once per stored copy of 20 s and the gateway sent packet 0
// already in the first of those passes.
TEST(AnalyticRun, SourceGatewayFeedsTheOtherAccessAreas) {
  TestForm f;
  BuildNetwork(*f, {{1, 100, 100, 1}, {2, 160, 100, 0}, {3, 700, 500, 1}, {4, 760, 500, 0}},
               {{1, 2, 1.0f}, {3, 4, 1.0f}}, {2, 4});
  SetRun(*f, 1, 1, 1, false);
  SimulateOnce(*f);
  ASSERT_EQ(f->UGW, 1);
  ASSERT_EQ(f->NumOfAccessAreas[0], 2);
  for (int member : {2, 4}) {
    SCOPED_TRACE(member);
    const int* times = f->NodeInformation[member - 1].VideoPacketReceptionTime;
    for (int i = 0; i < 800; ++i) ASSERT_EQ(times[i], 20000000 + i * 100000 + 13206) << i;
  }
  EXPECT_FLOAT_EQ(f->DelayOfSimulation[0], 13206.0f);
  EXPECT_FLOAT_EQ(f->JitterOfSimulation[0], 0.0f);
  EXPECT_FLOAT_EQ(f->ThroughputOfSimulation[0], 120.0f);
  EXPECT_FLOAT_EQ(f->CoverageOfSimulation[0], 100.0f);
}

// Gateway 6 of the second access area is reached from 4 and from 5 in the
// same step, so the area lists it twice (and its rebuild enters it twice as a
// root). It still gets each packet from the UGW once: source 1 -> UGW 2 (one
// airtime), the wired side to 6, 6 -> member 7 (a second airtime).
TEST(AnalyticRun, AGatewayListedTwiceInItsAreaGetsEachPacketOnce) {
  TestForm f;
  BuildNetwork(*f,
               {{1, 100, 100, 0}, {2, 100, 200, 1}, {3, 300, 200, 1}, {4, 400, 150, 0},
                {5, 400, 250, 0}, {6, 500, 200, 1}, {7, 600, 200, 0}},
               {{1, 2, 1.0f}, {3, 4, 1.0f}, {3, 5, 1.0f}, {4, 6, 1.0f}, {5, 6, 1.0f}, {6, 7, 1.0f}},
               {7});
  SetRun(*f, 1, 4, 0, false);
  SimulateOnce(*f);
  ASSERT_EQ(f->UGW, 2);
  ASSERT_EQ(f->NumOfAccessAreas[0], 2);
  ASSERT_EQ(std::vector<int>(f->AccessAreaGWs[1], f->AccessAreaGWs[1] + f->NumOfAccessAreaGWs[1]),
            std::vector<int>({3, 6, 6}));
  const int* times = f->NodeInformation[7 - 1].VideoPacketReceptionTime;
  for (int i = 0; i < 800; ++i) ASSERT_EQ(times[i], 20000000 + i * 100000 + 2 * 13206) << i;
  // Packets 0 .. 99 of the stream from 10 s and the 800 measured ones.
  EXPECT_EQ(f->NodeInformation[6 - 1].TotalTransmissionTime, 900 * 13206);
  EXPECT_FLOAT_EQ(f->DelayOfSimulation[0], 26412.0f);
  EXPECT_FLOAT_EQ(f->JitterOfSimulation[0], 0.0f);
  EXPECT_FLOAT_EQ(f->ThroughputOfSimulation[0], 120.0f);
  EXPECT_FLOAT_EQ(f->CoverageOfSimulation[0], 100.0f);
}

}  // namespace
}  // namespace tess::test
