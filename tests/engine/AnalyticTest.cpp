// Whole simulations on tiny networks whose figures follow from the airtimes.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tess::test
