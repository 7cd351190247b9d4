// Networks at the limits of the tables: 150 nodes, 1000 edges, 30 gateways,
// every ordinary node a member of every group, through the routing of every
// variant and a whole simulation of every variant with every data source on,
// so that the buffers run full. The sanitizer build proves that nothing is
// written past an array; here the tables are checked for what they must hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/Simulation.h"
#include "robustness/Networks.h"

namespace tess::test {
namespace {

constexpr unsigned kAllGroups = (1u << NUM_MULTICAST_GROUPS) - 1;

// Every fifth node a gateway, spread over the whole mesh; the source 12 is
// one of the 120 ordinary nodes.
std::vector<int> EveryFifth() {
  std::vector<int> g;
  for (int n = 5; n <= 150; n += 5) g.push_back(n);
  return g;
}

void LoadLargest(TestForm& f) {
  f.folder.Write("largest.txt", Joined(TopologyLines(GridNodes(150, EveryFifth(), kAllGroups),
                                                     ChainEdges(150, 1000))));
  f.host.DialogAnswers = {"largest.txt"};
  ASSERT_TRUE(f->Invoke([&] { f->ButtonOpenFileClick(); }));
  ASSERT_TRUE(f.host.Messages.empty()) << f.host.Messages.front();
  ASSERT_EQ(f->NumOfActiveNodes, 150);
  ASSERT_EQ(f->NumOfGWs, 30);
  ASSERT_EQ(f->NumOfActiveEdges, 1000);
  f->RefreshEdges();
  f->AssignEdgeRateGroups();
}

// What the routing tables must hold after any run.
void ExpectRoutingTablesSound(const TForm1& f) {
  ASSERT_GE(f.NumOfAccessAreas[0], 0);
  ASSERT_LE(f.NumOfAccessAreas[0], MAX_ACCESS_AREAS);
  if (f.UGW != -1) {
    ASSERT_TRUE(f.UGW >= 1 && f.UGW <= MAXNODENUM_CAP);
    EXPECT_EQ(f.NodeInformation[f.UGW - 1].NodeType, 1);
  }
  for (int a = 0; a < MAX_ACCESS_AREAS; ++a) {
    ASSERT_GE(f.NumOfAccessAreaGWs[a], 0);
    ASSERT_LE(f.NumOfAccessAreaGWs[a], MAXGWNUM_CAP);
    for (int l = 0; l < LEVEL_ROWS; ++l) {
      ASSERT_GE(f.NumOfLevelMembers[a][l], 0);
      ASSERT_LE(f.NumOfLevelMembers[a][l], MAX_LEVEL_MEMBERS);
    }
  }
  for (int n = 1; n <= MAXNODENUM_CAP; ++n)
    for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
      const int count = f.MulticastTree[0][n - 1].NumOfReceivers[r];
      ASSERT_GE(count, 0);
      ASSERT_LE(count, MAX_RX_NODES);
      for (int k = 0; k < count; ++k) {
        const int m = f.MulticastTree[0][n - 1].Receivers[r][k];
        ASSERT_TRUE(m >= 1 && m <= MAXNODENUM_CAP) << "receiver " << m << " of node " << n;
      }
    }
}

const int kItems[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};  // "Choose an alg." and the eight variants

TEST(Capacity, RoutingOfEveryVariantOnTheLargestNetwork) {
  for (const int rate : {0, 3}) {  // forwarders on the 1 Mbps or the 11 Mbps links
    for (const int item : kItems) {
      SCOPED_TRACE("rate item " + std::to_string(rate) + ", algorithm item " +
                   std::to_string(item));
      TestForm f;
      LoadLargest(f);
      f->ComboBoxFixRateSelection.SetItemIndex(rate);
      f->ComboBoxAlgorithmSet.SetItemIndex(item);
      ASSERT_TRUE(f->Invoke(
          [&] { f->BuildRoutingWithCoverageLoop(0, f->TreeConstructionTime * 1000000); }));
      EXPECT_EQ(f.host.Messages, std::vector<std::string>{});
      ExpectRoutingTablesSound(*f);
      ExpectSound(*f);
      // Every receiver can be reached: the loop stops as soon as all are.
      EXPECT_EQ(f->CoveragePercentage(0), 100.0f);
    }
  }
}

// A whole simulation on the largest network. With the traffic of the
// parameter set the buffers stay far from full; with every data source always
// on, the data buffers fill up to their capacity and stay there (every full
// buffer warns at each packet it refuses). A video source makes about 900
// packets a run, far below the video buffer's 5000 places, so one run gives
// the video buffers 300 places and drives them full as well.
struct CapacityRun {
  int item;         // ComboBoxAlgorithmSet item
  bool allOn;       // every data source always on
  int videoBuffer;  // 0: the parameter set's size
};

std::string NameOf(const testing::TestParamInfo<CapacityRun>& p) {
  return "Item" + std::string(p.param.item < 0 ? "None" : std::to_string(p.param.item)) +
         (p.param.allOn ? "AllSourcesOn" : "") +
         (p.param.videoBuffer ? "Video" + std::to_string(p.param.videoBuffer) : "");
}

// How a run reads in the test list and in failure messages.
void PrintTo(const CapacityRun& r, std::ostream* os) {
  *os << "item " << r.item << (r.allOn ? ", every data source on" : "");
  if (r.videoBuffer) *os << ", video buffer " << r.videoBuffer;
}

class WholeSimulation : public testing::TestWithParam<CapacityRun> {};

TEST_P(WholeSimulation, ReachesTheEndWithEveryTableWithinItsBounds) {
  const CapacityRun run = GetParam();
  const auto start = std::chrono::steady_clock::now();
  TestForm f;
  LoadLargest(f);
  f->ComboBoxFixRateSelection.SetItemIndex(3);
  f->ComboBoxAlgorithmSet.SetItemIndex(run.item);
  if (run.allOn) {
    f->OnToOnProbability = 1.0f;
    f->OffToOnProbability = 1.0f;
  }
  if (run.videoBuffer) f->VideoBufferSize = run.videoBuffer;
  ASSERT_TRUE(f->Invoke([&] {
    f->PrepareSimulation();
    f->RunSimulation(0);
    f->BuildVideoReceiverList(0);
    f->ComputeSimulationStatistics(0);
    f->AverageOverSimulations(0);
  }));
  // The clock reached the end of the run (it never wrapped round).
  EXPECT_EQ(f->ProgressBarSimulation.Position, f->SimulationDuration * 1000000);
  // The packets left queued: in the simulation's queues (the form's buffers
  // are not used by it).
  ASSERT_TRUE(f->SimulationEngine);
  int fullData = 0, maxVideo = 0;
  std::vector<Simulation::QueuedVideo> video;
  std::vector<Simulation::QueuedData> data;
  for (int n = 1; n <= MAXNODENUM_CAP; ++n) {
    f->SimulationEngine->QueuedPackets(n, video, data);
    const int numData = static_cast<int>(data.size());
    const int numVideo = static_cast<int>(video.size());
    ASSERT_LE(numData, f->DataBufferSize);
    ASSERT_LE(numVideo, f->VideoBufferSize);
    if (numData == f->DataBufferSize) ++fullData;
    maxVideo = std::max(maxVideo, numVideo);
  }
  if (run.allOn) {
    EXPECT_GT(fullData, 0);
  }
  if (run.videoBuffer) {
    EXPECT_EQ(maxVideo, run.videoBuffer);
  }
  // A full buffer warns, once a simulation with its count; every other
  // message would be a fault.
  for (const std::string& m : f.host.Messages)
    ASSERT_TRUE(m.rfind("Warning: DATA buffer is full", 0) == 0 ||
                m.rfind("Warning: VIDEO buffer is full", 0) == 0 ||
                m == "Warning: event time list is full")
        << m;
  ASSERT_LE(f->NumOfActiveTransmissions, ACTIVE_TRANSMISSIONS_CAP);
  ASSERT_LE(f->NumOfTimeValuesToBeJumped, TIME_VALUES_CAP);
  ExpectRoutingTablesSound(*f);
  ExpectSound(*f);
  for (float v : {f->DelayOfSimulation[0], f->JitterOfSimulation[0], f->ThroughputOfSimulation[0],
                  f->CoverageOfSimulation[0]})
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(f->CoverageOfSimulation[0], 100.0f);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%3d full data buffers, largest video buffer %4d, %zu messages, %llu events, %.2f s\n",
      fullData, maxVideo, f.host.Messages.size(), f->SimulationEventCount, secs);
}

// Every variant once with the traffic of the parameter set (a fraction of a
// second each); every data source on for the first and the last variant and
// with small video buffers (some 20 s each in an optimised build).
INSTANTIATE_TEST_SUITE_P(Largest, WholeSimulation,
                         testing::Values(CapacityRun{-1, false, 0}, CapacityRun{0, false, 0},
                                         CapacityRun{1, false, 0}, CapacityRun{2, false, 0},
                                         CapacityRun{3, false, 0}, CapacityRun{4, false, 0},
                                         CapacityRun{5, false, 0}, CapacityRun{6, false, 0},
                                         CapacityRun{7, false, 0}, CapacityRun{0, true, 0},
                                         CapacityRun{7, true, 0}, CapacityRun{7, true, 300}),
                         NameOf);
// Full buffers for the remaining variants: about three minutes more; run with
// --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_Largest, WholeSimulation,
                         testing::Values(CapacityRun{-1, true, 0}, CapacityRun{1, true, 0},
                                         CapacityRun{2, true, 0}, CapacityRun{3, true, 0},
                                         CapacityRun{4, true, 0}, CapacityRun{5, true, 0},
                                         CapacityRun{6, true, 0}),
                         NameOf);

}  // namespace
}  // namespace tess::test
