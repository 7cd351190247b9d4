// Figures of a simulation from hand-made reception times, their averages and
// the result file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// Checks the simulation figures and the result file against values worked out by hand. Reception
// times go straight into the form's node tables, so no simulation runs: GiveReceptionTimes fills
// the receivers, ComputeSimulationStatistics turns them into five figures in one simulation's
// slot, and AverageOverSimulations condenses such slots into one topology's averages. The file
// test sets those averages itself and compares the written bytes. The receiver list has to be
// built after the membership flags and before the statistics.
constexpr int kStart = 20000000;
constexpr int kInterval = 100000;
// Packet 7 is due at 20000000 + 7 * 100000 = 20700000. The expected delays are measured from this
// time, so both constants must agree with the schedule the form assumes.
int Expected(int i) { return kStart + i * kInterval; }

// Receivers 1, 2, 3 ... of group 0; each gets its reception times from `fill`
// (index -> time, -1 for a lost packet) and its coverage flag.
struct Receiver {
  // Independent of the reception times: a covered receiver may have lost every packet, and an
  // uncovered one may have received them all.
  bool covered;
  std::function<int(int)> fill;
};

void GiveReceptionTimes(TForm1& f, const std::vector<Receiver>& receivers) {
  for (size_t r = 0; r < receivers.size(); ++r) {
    // Node numbers start at 1 while the node tables start at 0, hence the n - 1 below.
    const int n = static_cast<int>(r) + 1;
    f.AddNode(n, 50 + 40 * n, 100, 0);
    f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0] = true;
    f.IsCovered[n - 1] = receivers[r].covered;
    // Fills all 800 packet slots, lost ones included, because 800 per covered receiver is what the
    // delivery ratio divides by.
    for (int i = 0; i < 800; ++i)
      f.NodeInformation[n - 1].VideoPacketReceptionTime[i] = receivers[r].fill(i);
  }
  f.BuildVideoReceiverList(0);
}

int Lost(int) { return -1; }

// The field order matters: the cases fill it by position.
struct Figures {
  float delay, jitter, throughput, coverage, delivery;
};

TEST(SimulationStatistics, FiguresFromReceptionTimes) {
  struct Case {
    const char* name;
    std::vector<Receiver> receivers;
    Figures expected;
  };
  // Coverage counts whole receivers (counted x 100 / receivers, truncated);
  // the delivery ratio is the covered receivers' packets over 800 each.
  const Case cases[] = {
      {"every packet after 5 ms", {{true, [](int i) { return Expected(i) + 5000; }}},
       {5000, 0, 120, 100, 100}},
      // The throughput spans the first and the last packet actually received.
      {"packet 0 lost", {{true, [](int i) { return i == 0 ? -1 : Expected(i) + 1000; }}},
       {1000, 0, 120, 100, 99.875f}},
      {"packet 799 lost", {{true, [](int i) { return i == 799 ? -1 : Expected(i) + 1000; }}},
       {1000, 0, 120, 100, 99.875f}},
      // Packet 2 is compared with packet 0, the last received before it.
      {"jitter over a lost packet",
       {{true,
         [](int i) {
           // Three packets arrive, 100, 400 and 400 late: delay 900 / 3 = 300. The differences 300
           // and 0 add up to 300, and the expected jitter of 100 is that over three packets, not
           // two gaps. Throughput counts the two packets after the first, at 12 each, over the
           // span from packet 0 to packet 3.
           return i == 0 ? Expected(0) + 100 : (i == 2 || i == 3) ? Expected(i) + 400 : -1;
         }}},
       {300, 100, 2 * 12 * 1000000.0f / (3 * kInterval + 300), 100, 0.375f}},
      {"one packet", {{true, [](int i) { return i == 7 ? Expected(7) + 250 : -1; }}},
       {250, 0, 0, 100, 0.125f}},
      // Covered without a packet: no delay to average, throughput 0, and half
      // of the packets the two covered receivers should have had.
      {"covered receiver without packets",
       {{true, [](int i) { return Expected(i) + 5000; }}, {true, Lost}},
       {5000, 0, 60, 100, 50}},
      // Not covered: only the coverage counts it, 1 of 3 as 33.
      {"uncovered receivers",
       {{true, [](int i) { return Expected(i) + 5000; }},
        {false, [](int i) { return Expected(i) + 9000; }},
        {false, Lost}},
       {5000, 0, 120, 33, 100}},
      {"two of three covered",
       {{true, [](int i) { return Expected(i) + 5000; }},
        {true, [](int i) { return i % 2 ? -1 : Expected(i) + 5000; }},
        {false, Lost}},
       {5000, 0, 90, 66, 75}},
      {"no receiver covered", {{false, Lost}, {false, Lost}}, {0, 0, 0, 0, 0}},
      {"no receiver at all", {}, {0, 0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form per case, so no nodes or reception times carry over.
    TestForm f;
    GiveReceptionTimes(*f, c.receivers);
    f->ComputeSimulationStatistics(3);
    // Same order as `want` below, since the two are compared by position.
    const float got[] = {f->DelayOfSimulation[3], f->JitterOfSimulation[3],
                         f->ThroughputOfSimulation[3], f->CoverageOfSimulation[3],
                         f->DeliveryRatioOfSimulation[3]};
    const float want[] = {c.expected.delay, c.expected.jitter, c.expected.throughput,
                          c.expected.coverage, c.expected.delivery};
    for (int k = 0; k < 5; ++k) {
      // Cases without packets or receivers could divide by zero; this tells a NaN or infinity
      // apart from a merely wrong number.
      EXPECT_TRUE(std::isfinite(got[k])) << k;
      EXPECT_FLOAT_EQ(got[k], want[k]) << "figure " << k;
    }
  }
}

TEST(SimulationStatistics, UGWIsNotAReceiver) {
  TestForm f;
  GiveReceptionTimes(*f, {{true, [](int i) { return Expected(i) + 2000; }}, {true, Lost}});
  f->UGW = 2;
  // GiveReceptionTimes built its list before UGW was set, so it is built again. Were node 2 still
  // counted, its 0 would halve the throughput to 60.
  f->BuildVideoReceiverList(0);
  f->ComputeSimulationStatistics(0);
  EXPECT_FLOAT_EQ(f->ThroughputOfSimulation[0], 120);
  EXPECT_FLOAT_EQ(f->CoverageOfSimulation[0], 100);
}

TEST(SimulationStatistics, IndexOutsideTheTableIsRefused) {
  TestForm f;
  // The constant itself is already refused, as simulation indices start at 0.
  EXPECT_THROW(f->ComputeSimulationStatistics(MAX_SIMULATIONS_PER_TOPOLOGY), Exception);
  EXPECT_THROW(f->AverageOverSimulations(MAX_TOPOLOGIES_CAP + 1), Exception);
}

TEST(SimulationStatistics, AverageOverTheSimulationsOfATopology) {
  TestForm f;
  for (int s = 0; s < 10; ++s) {
    f->DelayOfSimulation[s] = 1000.0f * s;
    f->JitterOfSimulation[s] = 10.0f;
    // The five zeros count in the average: 5 * 120 / 10 = 60, not 120.
    f->ThroughputOfSimulation[s] = s < 5 ? 120.0f : 0.0f;
    f->CoverageOfSimulation[s] = 100.0f;
    f->DeliveryRatioOfSimulation[s] = s < 5 ? 100.0f : 90.0f;
  }
  f->AverageOverSimulations(4);
  EXPECT_FLOAT_EQ(f->AvgDelayOfTopology[4], 4500);
  EXPECT_FLOAT_EQ(f->AvgJitterOfTopology[4], 10);
  EXPECT_FLOAT_EQ(f->AvgThroughputOfTopology[4], 60);
  EXPECT_FLOAT_EQ(f->AvgCoverageOfTopology[4], 100);
  EXPECT_FLOAT_EQ(f->AvgDeliveryRatioOfTopology[4], 95);
}

TEST(ResultFile, BytesOfTheFiveLines) {
  const char separator = DecimalSeparator();
  for (char sep : {'.', ','}) {
    SCOPED_TRACE(std::string("decimal separator ") + sep);
    SetDecimalSeparator(sep);
    TestForm f;
    // Existing content shows that writing replaces the file instead of appending to it.
    f.folder.Write("ResultingMatlabDataTrial3Alg6.txt", "old content that is longer");
    f->TopologyCounter = 2;
    f->NonGWNodeNumOfTopology[0] = 2;
    f->NonGWNodeNumOfTopology[1] = 6;
    f->AvgThroughputOfTopology[0] = 0.1f;
    f->AvgThroughputOfTopology[1] = 120.0f;
    f->AvgDelayOfTopology[0] = 13206.0f;
    f->AvgDelayOfTopology[1] = 1.5f;
    f->AvgJitterOfTopology[0] = 0.0f;
    f->AvgJitterOfTopology[1] = 0.25f;
    f->AvgCoverageOfTopology[0] = 100.0f;
    f->AvgCoverageOfTopology[1] = 100.0f / 3;
    f->WriteResultFile("ResultingMatlabDataTrial3Alg6.txt");
    // The same bytes are expected under both separators, always with a point. Numbers carry up to
    // 15 significant digits of the float, so 0.1f reads 0.100000001490116, and a space follows the
    // last number of a line too.
    EXPECT_EQ(f.folder.Read("ResultingMatlabDataTrial3Alg6.txt"),
              "2 6 \r\n"
              "0.100000001490116 120 \r\n"
              "13206 1.5 \r\n"
              "0 0.25 \r\n"
              "100 33.3333320617676 \r\n");
    ASSERT_EQ(f->MemoForMatlabData.Lines.Count(), 5);
    EXPECT_EQ(f->MemoForMatlabData.Lines[1], "0.100000001490116 120 ");

    // The second topology's values are still set, but only the first TopologyCounter entries are
    // written.
    f->TopologyCounter = 1;
    f->WriteResultFile("one.txt");
    EXPECT_EQ(f.folder.Read("one.txt"), "2 \r\n0.100000001490116 \r\n13206 \r\n0 \r\n100 \r\n");
    // Without topologies the five lines remain, each empty.
    f->TopologyCounter = 0;
    f->WriteResultFile("none.txt");
    EXPECT_EQ(f.folder.Read("none.txt"), "\r\n\r\n\r\n\r\n\r\n");
  }
  SetDecimalSeparator(separator);
}

}  // namespace
}  // namespace tess::test
