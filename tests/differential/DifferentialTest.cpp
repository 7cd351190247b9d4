// The engines against the step-by-step reference engine: the same network,
// parameters and generator state go into three forms; one runs
// ref::RunSimulation, one the simulation class and one the previous engine
// of the form's own functions, and after every simulation the observable
// state must be the same: counts and reception times, transmission times, the
// data sources, the transmissions in progress, the event and candidate lists,
// the generator (draw count and state), the messages, the captions and the
// statistics; and the packets still queued, element for element (the
// previous engine in the form's buffers, also their unused tail; the
// simulation class in its own queues, in buffer order with their
// availability). At the end every form writes its result file, which must be
// the same bytes.
//
// CI runs a sample. TESSARAN_DIFF_SIMULATIONS=N runs (at least) N simulations
// over more generated cases, saturated ones at full size and length:
//   TESSARAN_DIFF_SIMULATIONS=500 test_differential
// TESSARAN_DIFF_FIRST_ROUND=R starts at round R of the cases (each round is
// every variant x set x traffic once, 48 simulations), so that a sweep can
// be split over several processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ReferenceEngine.h"
#include "engine/Simulation.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

// A generated case: the base network of the set grown with the random
// placement to `nonGW` nodes, a routing variant, and traffic settings.
struct Case {
  ParameterSet set;
  int variant;       // combo item 0..7
  int nonGW;         // nodes grown to
  unsigned seed;     // placement and simulation generator seed
  bool saturated;    // heavy data traffic and small buffers
  int simulations;
  int duration;      // SimulationDuration in seconds
};

std::string Describe(const Case& c) {
  std::ostringstream o;
  o << "set " << ParameterSetName(c.set) << " variant " << c.variant << " nonGW " << c.nonGW
    << " seed " << c.seed << (c.saturated ? " saturated" : "");
  return o.str();
}

std::string GrownTopology(const Case& c) {
  TestForm g(c.set);
  g->RandomEngine.seed(c.seed);
  g->MemoNodeText.Lines.LoadFromFile(ExamplePath(c.set == ParameterSet::A ? "base-a.txt"
                                                                          : "base-b.txt"));
  g->ParseTopologyText();
  while (g->NumOfNonGWNodes < c.nonGW) g->PlaceRandomNodes();
  g->BuildTopologyText();
  return g->MemoNodeText.Lines.Text();
}

void Setup(TestForm& t, const Case& c, const std::string& text) {
  TForm1& f = *t;
  f.MemoNodeText.Lines.SetText(text);
  f.ParseTopologyText();
  f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(c.variant);
  if (c.saturated) {
    // Sources that stay ON and turn ON often, and buffers small enough to
    // fill up: the paths of full buffers and long blocked queues.
    f.OnToOnProbability = 0.9f;
    f.OffToOnProbability = 0.5f;
    f.DataBufferSize = 300;
    f.VideoBufferSize = 400;
  }
  f.SimulationDuration = c.duration;
  f.RandomEngine.seed(c.seed * 7919u + 1u);
  t.host.Clear();
}

#define EQ(field) EXPECT_EQ(a.field, b.field) << what << #field
// Everything a run leaves in the form but the packet buffers.
void ExpectSameRunState(TestForm& ta, TestForm& tb, const std::string& what) {
  TForm1& a = *ta;
  TForm1& b = *tb;
  EQ(RandomDrawCount);
  EXPECT_TRUE(a.RandomEngine == b.RandomEngine) << what << "generator state";
  EQ(SimulationEventCount);
  EQ(CurrentK);
  EQ(VideoPacketCounter);
  EQ(NextVideoGenerationTime);
  EQ(LastTreeConstructionTime);
  EQ(NextDataPacketID);
  EQ(NextDataGenerationTime);
  EQ(NextDataSlotTime);
  EQ(EventListFullWarned);
  EQ(TransmissionsFullWarned);
  EQ(ProgressCaption);
  EQ(ProgressBarSimulation.Position);
  EQ(Label8.Caption);
  EQ(NumOfActiveTransmissions);
  // The transmissions in progress, which the form keeps in no particular order.
  auto records = [](const TForm1& f) {
    std::vector<std::tuple<int, int, int>> r;
    for (int i = 0; i < std::min(f.NumOfActiveTransmissions, ACTIVE_TRANSMISSIONS_CAP); ++i)
      r.emplace_back(f.ActiveTransmissions[i].TXnodeNum, f.ActiveTransmissions[i].RXnodeNum,
                     f.ActiveTransmissions[i].endingTime);
    std::sort(r.begin(), r.end());
    return r;
  };
  EXPECT_EQ(records(a), records(b)) << what << "ActiveTransmissions";
  EQ(NumOfTimeValuesToBeJumped);
  for (int i = 0; i < std::min(a.NumOfTimeValuesToBeJumped, TIME_VALUES_CAP); ++i)
    EQ(TimeValuesToBeJumped[i]);
  EQ(NumOfNodesWhichHasDataToSendAndAvailableToTransmit);
  EQ(NumOfVideoReceivers);
  for (int i = 0; i < a.NumOfVideoReceivers; ++i) EQ(VideoReceiverList[i]);
  EXPECT_EQ(ta.host.Messages, tb.host.Messages) << what << "messages";
  for (int s = 0; s < NUM_SIMULATIONS_CAP; ++s) {
    EQ(DelayOfSimulation[s]);
    EQ(JitterOfSimulation[s]);
    EQ(ThroughputOfSimulation[s]);
    EQ(CoverageOfSimulation[s]);
  }
  for (int n = 0; n < MAXNODENUM_CAP; ++n) {
    const TNodeInformation& x = a.NodeInformation[n];
    const TNodeInformation& y = b.NodeInformation[n];
    const std::string at = what + "node " + std::to_string(n + 1) + " ";
    ASSERT_EQ(x.TotalTransmissionTime, y.TotalTransmissionTime) << at;
    ASSERT_EQ(x.IsDataSourceOn, y.IsDataSourceOn) << at;
    ASSERT_EQ(x.DataDestination, y.DataDestination) << at;
    for (int i = 0; i < VIDEO_RECEPTION_SLOTS; ++i)
      ASSERT_EQ(x.VideoPacketReceptionTime[i], y.VideoPacketReceptionTime[i]) << at << "slot " << i;
  }
}

// The form's buffers of both, element for element, the unused tail included.
void ExpectSameFormBuffers(TestForm& ta, TestForm& tb, const std::string& what) {
  TForm1& a = *ta;
  TForm1& b = *tb;
  for (int n = 0; n < MAXNODENUM_CAP; ++n) {
    const TNodeInformation& x = a.NodeInformation[n];
    const TNodeInformation& y = b.NodeInformation[n];
    const std::string at = what + "node " + std::to_string(n + 1) + " ";
    ASSERT_EQ(x.NumOfElementsAtVideoBuffer, y.NumOfElementsAtVideoBuffer) << at;
    ASSERT_EQ(x.NumOfAvaliableElementsAtVideoBuffer, y.NumOfAvaliableElementsAtVideoBuffer) << at;
    ASSERT_EQ(x.NumOfElementsAtDataBuffer, y.NumOfElementsAtDataBuffer) << at;
    ASSERT_EQ(x.NumOfAvaliableElementsAtDataBuffer, y.NumOfAvaliableElementsAtDataBuffer) << at;
    for (int i = 0; i < VIDEO_BUFFER_CAP; ++i) {
      const TVideoBufferElement& u = x.VideoBuffer[i];
      const TVideoBufferElement& v = y.VideoBuffer[i];
      const bool same = u.multicastID == v.multicastID && u.videoPacketID == v.videoPacketID &&
                        u.NumOfRXnodes == v.NumOfRXnodes &&
                        u.TransmissionRate == v.TransmissionRate &&
                        u.timeToBeReAvaliable == v.timeToBeReAvaliable &&
                        u.insertionTime == v.insertionTime && u.avaliable == v.avaliable;
      ASSERT_TRUE(same) << at << "video element " << i << ": " << u.videoPacketID << "/"
                        << v.videoPacketID << " rate " << u.TransmissionRate << "/"
                        << v.TransmissionRate << " time " << u.timeToBeReAvaliable << "/"
                        << v.timeToBeReAvaliable << " avaliable " << u.avaliable << "/"
                        << v.avaliable;
      // The receivers are the same list of the same tree in each form.
      for (int j = 0; j < (u.RXnodes ? u.NumOfRXnodes : 0); ++j)
        ASSERT_EQ(u.RXnodes[j], v.RXnodes[j]) << at << "video element " << i;
    }
    for (int i = 0; i < DATA_BUFFER_CAP; ++i) {
      const TDataBufferElement& u = x.DataBuffer[i];
      const TDataBufferElement& v = y.DataBuffer[i];
      const bool same = u.dataPacketID == v.dataPacketID && u.RXnodeNum == v.RXnodeNum &&
                        u.TransmissionRate == v.TransmissionRate &&
                        u.timeToBeReAvaliable == v.timeToBeReAvaliable &&
                        u.insertionTime == v.insertionTime && u.avaliable == v.avaliable;
      ASSERT_TRUE(same) << at << "data element " << i << ": " << u.dataPacketID << "/"
                        << v.dataPacketID << " time " << u.timeToBeReAvaliable << "/"
                        << v.timeToBeReAvaliable << " avaliable " << u.avaliable << "/"
                        << v.avaliable;
    }
  }
}
#undef EQ

// The packets the simulation class still holds against the used elements of
// the reference's buffers, for every active node.
void ExpectSameQueues(TestForm& ref, const Simulation& sim, const std::string& what) {
  TForm1& a = *ref;
  std::vector<Simulation::QueuedVideo> video;
  std::vector<Simulation::QueuedData> data;
  for (int p = 0; p < a.NumOfActiveNodes; ++p) {
    const int n = a.ActiveNodeList[p];
    const TNodeInformation& x = a.NodeInformation[n - 1];
    const std::string at = what + "node " + std::to_string(n) + " ";
    sim.QueuedPackets(n, video, data);
    ASSERT_EQ(x.NumOfElementsAtVideoBuffer, static_cast<int>(video.size())) << at;
    ASSERT_EQ(x.NumOfElementsAtDataBuffer, static_cast<int>(data.size())) << at;
    for (size_t i = 0; i < video.size(); ++i) {
      const TVideoBufferElement& u = x.VideoBuffer[i];
      const Simulation::QueuedVideo& v = video[i];
      ASSERT_TRUE(u.multicastID == 0 && u.videoPacketID == v.videoPacketID &&
                  u.TransmissionRate == v.rateGroup && u.insertionTime == v.insertionTime &&
                  u.avaliable == v.avaliable && u.NumOfRXnodes == v.numReceivers)
          << at << "video element " << i << ": packet " << u.videoPacketID << "/"
          << v.videoPacketID << " rate " << u.TransmissionRate << "/" << v.rateGroup
          << " inserted " << u.insertionTime << "/" << v.insertionTime << " avaliable "
          << u.avaliable << "/" << v.avaliable;
      for (int j = 0; j < u.NumOfRXnodes; ++j)
        ASSERT_EQ(u.RXnodes[j], v.receivers[j]) << at << "video element " << i;
    }
    for (size_t i = 0; i < data.size(); ++i) {
      const TDataBufferElement& u = x.DataBuffer[i];
      const Simulation::QueuedData& v = data[i];
      ASSERT_TRUE(u.RXnodeNum == v.receiver && u.TransmissionRate == v.rateGroup &&
                  u.insertionTime == v.insertionTime && u.avaliable == v.avaliable)
          << at << "data element " << i << ": to " << u.RXnodeNum << "/" << v.receiver
          << " inserted " << u.insertionTime << "/" << v.insertionTime << " avaliable "
          << u.avaliable << "/" << v.avaliable;
    }
  }
}

// Runs one case on the three engines; returns the number of simulations
// compared. Every other case leaves the progress captions to the end of a run
// (a host that shows nothing while it runs).
int RunCase(const Case& c, bool captionsAtEnd) {
  const std::string text = GrownTopology(c);
  TestForm ref(c.set), previous(c.set), fast(c.set);
  Setup(ref, c, text);
  Setup(previous, c, text);
  Setup(fast, c, text);
  previous->UsePreviousEngine = true;
  fast->UsePreviousEngine = false;
  fast.host.ShowsRefreshes = !captionsAtEnd;
  const std::string what = Describe(c) + ": ";
  for (int s = 0; s < c.simulations; ++s) {
    ref::PrepareSimulation(*ref);
    ref::RunSimulation(*ref, 0);
    ref->BuildVideoReceiverList(0);
    ref->ComputeSimulationStatistics(s);
    for (TestForm* t : {&previous, &fast}) {
      TForm1& f = **t;
      f.PrepareSimulation();
      f.RunSimulation(0);
      f.BuildVideoReceiverList(0);
      f.ComputeSimulationStatistics(s);
    }
    const std::string sim = "simulation " + std::to_string(s + 1) + ": ";
    ExpectSameRunState(ref, previous, what + "previous engine, " + sim);
    ExpectSameFormBuffers(ref, previous, what + "previous engine, " + sim);
    ExpectSameRunState(ref, fast, what + "simulation class, " + sim);
    ExpectSameQueues(ref, *fast->SimulationEngine, what + "simulation class, " + sim);
    if (::testing::Test::HasFailure()) return s + 1;
  }
  for (TestForm* t : {&ref, &previous, &fast}) {
    (*t)->AverageOverSimulations(0);
    (*t)->WriteResultFile("result.txt");
  }
  EXPECT_EQ(ref.folder.Read("result.txt"), previous.folder.Read("result.txt")) << what;
  EXPECT_EQ(ref.folder.Read("result.txt"), fast.folder.Read("result.txt")) << what;
  return c.simulations;
}

// The cases: every variant with both parameter sets, sparse and saturated,
// on networks of growing size, each with its own generator seed.
std::vector<Case> Cases(int wantedSimulations, bool sweep, unsigned firstRound) {
  std::vector<Case> cases;
  int total = 0;
  for (unsigned round = firstRound; total < wantedSimulations; ++round) {
    for (int variant = 0; variant < 8; ++variant)
      for (ParameterSet set : {ParameterSet::A, ParameterSet::B})
        for (bool saturated : {false, true}) {
          const unsigned seed = 1000u * round + 17u * variant + (saturated ? 5u : 0u) +
                                (set == ParameterSet::B ? 3u : 0u);
          // Sizes cycle over small to large networks of the set.
          const int sizesA[] = {2, 10, 18, 26, 34, 42};
          const int sizesB[] = {20, 44, 68, 92};
          int nonGW = set == ParameterSet::A ? sizesA[(variant + round) % 6]
                                             : sizesB[(variant + round) % 4];
          int duration = 100;
          // The reference engine takes seconds for a saturated run of a large
          // network: the CI sample keeps those small and short.
          if (!sweep && saturated) {
            nonGW = std::min(nonGW, set == ParameterSet::A ? 18 : 20);
            duration = 30;
          }
          const int sims = set == ParameterSet::A ? 2 : 1;
          cases.push_back({set, variant, nonGW, seed, saturated, sims, duration});
          total += sims;
        }
  }
  return cases;
}

TEST(Differential, SameObservableStateAsReferenceOnGeneratedNetworks) {
  const char* env = std::getenv("TESSARAN_DIFF_SIMULATIONS");
  // The CI sample: one round, every variant x set x traffic once.
  const int wanted = env ? std::max(1, std::atoi(env)) : 48;
  int compared = 0;
  const char* first = std::getenv("TESSARAN_DIFF_FIRST_ROUND");
  const unsigned firstRound = first ? static_cast<unsigned>(std::max(0, std::atoi(first))) : 0u;
  int index = 0;
  for (const Case& c : Cases(wanted, env != nullptr, firstRound)) {
    compared += RunCase(c, index++ % 2 == 1);
    if (HasFailure()) break;
  }
  std::printf("compared %d simulations\n", compared);
}

}  // namespace
}  // namespace tess::test
