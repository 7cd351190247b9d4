/*
 * Runs one network through several engines, with a form for each, and checks after every
 * simulation that they left the same state. A case carries its network as text, so the forms parse
 * it separately and share nothing but the seeds. CompareEngines sets the forms up once and then
 * lets the simulations follow one another on them, which carries a difference in random draws on
 * into later runs. An engine that keeps packets in its own tables is compared through those
 * tables, others through the form's buffers. When the simulations agree, the averaged result files
 * are compared too. The cases are either grown at random from a base network or written out by
 * hand.
 */
#include "EngineCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>

#include <tuple>

#include "ReferenceEngine.h"
#include "engine/Simulation.h"

namespace tess::test {

namespace {
// The reference shows a model message at every occurrence; the class counts
// the ones that can come at every packet and gives each once at the end of
// the run (Simulation::kCountedMessages). The reference's run is given the
// same way: its counted messages taken out and given once, in the order they
// first came, through the host as the class gives them.
void CountMessagesAsTheClassDoes(TForm1& f, size_t from) {
  // The log that is rewritten here exists in the recording host; with another host there is
  // nothing to rearrange.
  auto* host = dynamic_cast<RecordingHost*>(&f.Host);
  if (host == nullptr) return;
  std::vector<std::string> kept, order;
  std::vector<unsigned long long> counts;
  // Entries before `from` belong to earlier simulations and have already been brought into this
  // form, so they are left alone.
  for (size_t i = from; i < host->Messages.size(); ++i) {
    const std::string& m = host->Messages[i];
    const bool counted = std::find(std::begin(Simulation::kCountedMessages),
                                   std::end(Simulation::kCountedMessages),
                                   m) != std::end(Simulation::kCountedMessages);
    if (!counted) {
      kept.push_back(m);
      continue;
    }
    // order and counts run in parallel: the position of a text in order is the position of its
    // count.
    const auto at = std::find(order.begin(), order.end(), m);
    if (at == order.end()) {
      order.push_back(m);
      counts.push_back(1);
    } else {
      ++counts[static_cast<size_t>(at - order.begin())];
    }
  }
  // The uncounted messages close up first and the counted ones follow, as the class gives them at
  // the end of a run. A run that logged K1, W, K2, W, with W counted, ends as K1, K2 and one W
  // with the count 2.
  host->Messages.resize(from);
  host->Messages.insert(host->Messages.end(), kept.begin(), kept.end());
  for (size_t i = 0; i < order.size(); ++i) {
    if (counts[i] == 1)
      host->ShowMessage(order[i]);
    else
      host->ShowRepeatedMessage(order[i], counts[i]);
  }
}
}  // namespace

// The run is wrapped so that its messages are regrouped before anything is compared. The null
// queues entry makes CompareEngines compare the packet buffers of the two forms, since this engine
// keeps its packets there.
Engine ReferenceEngine() {
  return {"reference", [](TForm1& f) { ref::PrepareSimulation(f); },
          [](TForm1& f, int group) {
            auto* host = dynamic_cast<RecordingHost*>(&f.Host);
            // Taken before the run, because the host's log goes on growing over the simulations of
            // a case and already holds what the preparation said.
            const size_t from = host ? host->Messages.size() : 0;
            ref::RunSimulation(f, group);
            CountMessagesAsTheClassDoes(f, from);
          },
          nullptr, false};
}

// The queues entry hands out the engine object the form holds, so its packet tables can be read
// after a run. quietHost changes nothing in the engine itself; CompareEngines reads it to set up
// the host.
Engine ProductionEngine(bool quietHost) {
  return {quietHost ? "simulation class, captions at the end" : "simulation class",
          [](TForm1& f) { f.PrepareSimulation(); },
          [](TForm1& f, int group) { f.RunSimulation(group); },
          [](TForm1& f) -> const Simulation* { return f.SimulationEngine.get(); }, quietHost};
}

// Makes room for a network larger than the parameter set allows. A case with no node count keeps
// the set's own limits. With 240 nodes the edge limit becomes 4800.
void RaiseCapacities(TForm1& f, const EngineCase& c) {
  if (c.nodes <= 0) return;
  // Starting from the form's present parameters keeps the fields that are not named below at the
  // values of the set.
  SimulationParameters p = f;
  p.MAXNODENUM = c.nodes;
  p.MAXGWNUM = c.nodes;
  p.MAXEDGENUM = 20 * c.nodes;
  p.MaxNumOfLevelMembers = c.nodes;
  p.MaxNumOfCandidates = c.nodes;
  p.MaxNumOfTimeValues = c.nodes;
  p.AreaRightBorder = p.AreaLeftBorder + c.width;
  p.AreaBottomBorder = p.AreaTopBorder + c.height;
  f.SetParameters(p);
}

namespace {

// Brings a fresh form to the start of a case. The order matters: limits before the network is
// parsed, the network before its edges get rate groups, and the host cleared last so that the log
// begins with the first simulation.
void Setup(TestForm& t, const EngineCase& c) {
  TForm1& f = *t;
  RaiseCapacities(f, c);
  f.MemoNodeText.Lines.SetText(c.topology);
  f.ParseTopologyText();
  // A case can leave this out to show that the engines cope alike with edges whose groups nobody
  // assigned.
  if (c.assignRateGroups) f.AssignEdgeRateGroups();
  f.ComboBoxAlgorithmSet.SetItemIndex(c.variant);
  f.ComboBoxFixRateSelection.SetItemIndex(c.rateItem);
  f.Edit1.Text = c.source;
  f.Edit2.Text = c.k;
  f.DataTrafficEnabled = c.dataTraffic;
  if (c.saturated) {
    // Sources that stay ON and turn ON often, and buffers small enough to
    // fill up: the paths of full buffers and long blocked queues.
    f.OnToOnProbability = 0.9f;
    f.OffToOnProbability = 0.5f;
    f.DataBufferSize = 300;
    f.VideoBufferSize = 400;
  }
  f.SimulationDuration = c.duration;
  // The three generators get different seeds from the one of the case, and the same three in each
  // form compared. Seed 3 gives 23758, 314190 and 46457594. They are seeded once per case, so a
  // second simulation goes on where the first one stopped.
  f.RandomEngine.seed(c.seed * 7919u + 1u);
  f.OwnTrafficGenerator = c.ownTraffic;
  f.TrafficEngine.seed(c.seed * 104729u + 3u);
  f.SenderEngine.seed(c.seed * 15485863u + 5u);
  t.host.Clear();
}

// Needs a, b and what in scope, and adds the field's name to the failure text. As an EXPECT it
// goes on after a difference, so one failure shows which other fields differ too.
#define EQ(field) EXPECT_EQ(a.field, b.field) << what << #field
// Everything a run leaves in the form but the packet buffers.
void ExpectSameRunState(TestForm& ta, TestForm& tb, const std::string& what) {
  TForm1& a = *ta;
  TForm1& b = *tb;
  EQ(RandomDrawCount);
  // Equal states mean that the next simulation starts from the same random numbers, even where
  // this one shows no other difference.
  EXPECT_TRUE(a.RandomEngine == b.RandomEngine) << what << "generator state";
  EQ(TrafficDrawCount);
  EXPECT_TRUE(a.TrafficEngine == b.TrafficEngine) << what << "traffic generator state";
  EQ(SenderDrawCount);
  EXPECT_TRUE(a.SenderEngine == b.SenderEngine) << what << "sender generator state";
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
    // The limit keeps the reads inside the array if the counter stands higher than the number of
    // records it can hold.
    for (int i = 0; i < std::min(f.NumOfActiveTransmissions, ACTIVE_TRANSMISSIONS_CAP); ++i)
      r.emplace_back(f.ActiveTransmissions[i].TXnodeNum, f.ActiveTransmissions[i].RXnodeNum,
                     f.ActiveTransmissions[i].endingTime);
    std::sort(r.begin(), r.end());
    return r;
  };
  EXPECT_EQ(records(a), records(b)) << what << "ActiveTransmissions";
  EQ(NumOfTimeValuesToBeJumped);
  // Unlike the transmissions, these values are compared in their stored order.
  for (int i = 0; i < std::min(a.NumOfTimeValuesToBeJumped, TIME_VALUES_CAP); ++i)
    EQ(TimeValuesToBeJumped[i]);
  EQ(NumOfNodesWhichHasDataToSendAndAvailableToTransmit);
  EQ(NumOfVideoReceivers);
  for (int i = 0; i < a.NumOfVideoReceivers; ++i) EQ(VideoReceiverList[i]);
  // The host is not cleared between simulations, so this compares the whole log since the setup,
  // order included.
  EXPECT_EQ(ta.host.Messages, tb.host.Messages) << what << "messages";
  for (int s = 0; s < NUM_SIMULATIONS_CAP; ++s) {
    EQ(DelayOfSimulation[s]);
    EQ(JitterOfSimulation[s]);
    EQ(ThroughputOfSimulation[s]);
    EQ(CoverageOfSimulation[s]);
  }
  // Goes over the full array, not just the nodes in use, so a stray write to an unused entry shows
  // up. The ASSERTs leave this function at the first difference, and CompareEngines then finds the
  // failure through HasFailure.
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
      // The RXnodes pointers are left out because the lists belong to different forms; their
      // contents are compared below. The equal NumOfRXnodes asserted first lets one length serve
      // for both lists, and a null list counts as empty.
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

// The packets an engine keeps in its own tables against the used elements of
// the other form's buffers, for every active node.
void ExpectSameQueues(TestForm& ta, const Simulation& sim, const std::string& what) {
  TForm1& a = *ta;
  std::vector<Simulation::QueuedVideo> video;
  std::vector<Simulation::QueuedData> data;
  for (int p = 0; p < a.NumOfActiveNodes; ++p) {
    const int n = a.ActiveNodeList[p];
    const TNodeInformation& x = a.NodeInformation[n - 1];
    const std::string at = what + "node " + std::to_string(n) + " ";
    // The two vectors are reused from node to node; the size checks below expect them to hold this
    // node's packets alone.
    sim.QueuedPackets(n, video, data);
    // The sizes are settled first, so that the loops below can use one index for both sides.
    // Elements of the form beyond these counts are not looked at.
    ASSERT_EQ(x.NumOfElementsAtVideoBuffer, static_cast<int>(video.size())) << at;
    ASSERT_EQ(x.NumOfElementsAtDataBuffer, static_cast<int>(data.size())) << at;
    for (size_t i = 0; i < video.size(); ++i) {
      const TVideoBufferElement& u = x.VideoBuffer[static_cast<int>(i)];
      const Simulation::QueuedVideo& v = video[i];
      // The engine's record has no multicast ID to compare, so the form's must be 0, the group
      // RunOnce runs.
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
      const TDataBufferElement& u = x.DataBuffer[static_cast<int>(i)];
      const Simulation::QueuedData& v = data[i];
      // Data packets are matched by their place in the queue, with receiver, rate group and
      // insertion time; their packet IDs are not compared here.
      ASSERT_TRUE(u.RXnodeNum == v.receiver && u.TransmissionRate == v.rateGroup &&
                  u.insertionTime == v.insertionTime && u.avaliable == v.avaliable)
          << at << "data element " << i << ": to " << u.RXnodeNum << "/" << v.receiver
          << " inserted " << u.insertionTime << "/" << v.insertionTime << " avaliable "
          << u.avaliable << "/" << v.avaliable;
    }
  }
}

// One full simulation of group 0. The receiver list is rebuilt before the statistics are computed
// into slot s, where ExpectSameRunState finds them, so the figures of earlier simulations stay in
// place for the average.
void RunOnce(TestForm& t, const Engine& engine, int s) {
  TForm1& f = *t;
  engine.prepare(f);
  engine.run(f, 0);
  f.BuildVideoReceiverList(0);
  f.ComputeSimulationStatistics(s);
}

}  // namespace

int CompareEngines(const EngineCase& c, const Engine& engineA, const Engine& engineB) {
  return CompareEngines(c, engineA, std::vector<Engine>{engineB});
}

// Runs engineA once per simulation and holds every other engine against that one run, which saves
// repeating a slow reference. Returns the number of simulations compared, counting the one that
// failed.
int CompareEngines(const EngineCase& c, const Engine& engineA, const std::vector<Engine>& others) {
  TestForm a(c.set);
  Setup(a, c);
  std::vector<std::unique_ptr<TestForm>> forms;
  for (const Engine& e : others) {
    // forms[i] belongs to others[i] throughout; the loops below rely on this pairing.
    forms.push_back(std::make_unique<TestForm>(c.set));
    Setup(*forms.back(), c);
    forms.back()->host.ShowsRefreshes = !e.quietHost;
  }
  for (int s = 0; s < c.simulations; ++s) {
    RunOnce(a, engineA, s);
    for (size_t i = 0; i < others.size(); ++i) {
      const Engine& engineB = others[i];
      TestForm& b = *forms[i];
      RunOnce(b, engineB, s);
      const std::string what = c.name + " (" + engineA.name + " / " + engineB.name +
                               "): simulation " + std::to_string(s + 1) + ": ";
      ExpectSameRunState(a, b, what);
      // An engine with tables of its own is checked against the buffers of form a, so engineA must
      // be one that keeps its packets in the form.
      if (engineB.queues) {
        const Simulation* sim = engineB.queues(*b);
        EXPECT_NE(sim, nullptr) << what;
        if (sim) ExpectSameQueues(a, *sim, what);
      } else {
        ExpectSameFormBuffers(a, b, what);
      }
      // Going on would only add noise, since the forms no longer start the next simulation alike.
      // A failure in the second simulation returns 2. HasFailure covers the whole running test, so
      // an earlier failure in it also stops here.
      if (::testing::Test::HasFailure()) return s + 1;
    }
  }
  // Averages need the statistics of all simulations, so this comes after the loop. Each form
  // writes to its own folder, and the comparison of the texts also covers how the figures are
  // formatted.
  a->AverageOverSimulations(0);
  a->WriteResultFile("result.txt");
  for (size_t i = 0; i < others.size(); ++i) {
    TestForm& b = *forms[i];
    b->AverageOverSimulations(0);
    b->WriteResultFile("result.txt");
    EXPECT_EQ(a.folder.Read("result.txt"), b.folder.Read("result.txt"))
        << c.name << " (" << engineA.name << " / " << others[i].name << ")";
  }
  return c.simulations;
}

// ---- generated cases ------------------------------------------------------------

namespace {

// Grows the base network of the set until it has at least nonGW nodes that are not gateways, and
// returns it as text. The seed fixes the placement, so a case can be built again from its name.
std::string GrownTopology(ParameterSet set, unsigned seed, int nonGW, bool mixedRates) {
  TestForm g(set);
  g->RandomEngine.seed(seed);
  g->MemoNodeText.Lines.LoadFromFile(
      ExamplePath(set == ParameterSet::A ? "base-a.txt" : "base-b.txt"));
  g->ParseTopologyText();
  while (g->NumOfNonGWNodes < nonGW) g->PlaceRandomNodes();
  // The rates must be set before the text is built, because the text is what the case keeps.
  if (mixedRates) g->ApplyDistBasedDRs();
  g->BuildTopologyText();
  return g->MemoNodeText.Lines.Text();
}

}  // namespace

// Builds whole rounds: the total is looked at between rounds, not within one. A round has 32 cases
// and 48 simulations, 32 of set A and 16 of set B, so asking for 49 gives 96. Starting at a later
// round yields the same cases a longer sweep would have there.
std::vector<EngineCase> GeneratedCases(int wantedSimulations, bool sweep, unsigned firstRound,
                                       bool mixedRates) {
  std::vector<EngineCase> cases;
  int total = 0;
  for (unsigned round = firstRound; total < wantedSimulations; ++round) {
    for (int variant = 0; variant < 8; ++variant)
      for (ParameterSet set : {ParameterSet::A, ParameterSet::B})
        for (bool saturated : {false, true}) {
          EngineCase c;
          c.set = set;
          c.variant = variant;
          c.saturated = saturated;
          // No two cases of a sweep share a seed: traffic and set add at most 8, less than the 17
          // between variants, and a round stays below its 1000 even with the 500 for mixed rates.
          // Round 1, variant 2, saturated, set B, mixed rates gives 1542.
          c.seed = 1000u * round + 17u * variant + (saturated ? 5u : 0u) +
                   (set == ParameterSet::B ? 3u : 0u) + (mixedRates ? 500u : 0u);
          // Sizes cycle over small to large networks of the set.
          const int sizesA[] = {2, 10, 18, 26, 34, 42};
          const int sizesB[] = {20, 44, 68, 92};
          // Adding the round shifts the sizes, so a variant meets another size in the next round.
          // Variant 3 in round 2 takes entry 5 of set A, 42 nodes, and entry 1 of set B, 44 nodes.
          int nonGW = set == ParameterSet::A ? sizesA[(variant + round) % 6]
                                             : sizesB[(variant + round) % 4];
          // The reference engine takes seconds for a saturated run of a large
          // network: the CI sample keeps those small and short.
          if (!sweep && saturated) {
            // A limit and not a fixed size: in set A 42 becomes 18 while 10 stays 10. In set B the
            // smallest size is 20, so each of these cases has 20.
            nonGW = std::min(nonGW, set == ParameterSet::A ? 18 : 20);
            c.duration = 30;
          }
          // Every multicast rate meets every variant, set and traffic.
          if (mixedRates)
            c.rateItem = static_cast<int>((variant + round + (saturated ? 1u : 0u) +
                                           (set == ParameterSet::B ? 2u : 0u)) %
                                          4u);
          c.simulations = set == ParameterSet::A ? 2 : 1;
          // Comes after the size has been cut, so the network has the size that the name gives.
          c.topology = GrownTopology(set, c.seed, nonGW, mixedRates);
          std::ostringstream name;
          name << "set " << ParameterSetName(set) << " variant " << variant << " nonGW " << nonGW
               << " seed " << c.seed << (saturated ? " saturated" : "");
          if (mixedRates) name << " distance-based rates, multicast rate item " << c.rateItem;
          c.name = name.str();
          cases.push_back(c);
          total += c.simulations;
        }
  }
  return cases;
}

// ---- hand-made cases ------------------------------------------------------------

namespace {

// gw makes the node a gateway, and member puts it into the first multicast group, index 0, which
// is the group the comparisons run.
struct Node {
  int n, x, y;
  bool gw = false, member = false;
};
struct Link {
  int a, b;
  float mbps = 1.0f;
};

// Builds the network on a throwaway form and returns its text, so hand-made cases go through the
// same parsing as the generated ones. The nodes come first because edges refer to them by number,
// and node n has its entry at index n - 1.
std::string Topology(std::initializer_list<Node> nodes, std::initializer_list<Link> links) {
  TestForm t;
  TForm1& f = *t;
  for (const Node& s : nodes) {
    f.AddNode(s.n, s.x, s.y, s.gw ? 1 : 0);
    f.NodeInformation[s.n - 1].IsMemberOfMulticastGroup[0] = s.member;
  }
  for (const Link& l : links) f.CreateEdge(l.a, l.b, l.mbps, 1);
  f.BuildTopologyText();
  return f.MemoNodeText.Lines.Text();
}

// Passes the file on unparsed, with its line ends as they are; Setup does the parsing.
std::string ExampleTopology(const std::string& name) {
  std::ifstream in(ExamplePath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::vector<EngineCase> HandMadeCases() {
  std::vector<EngineCase> cases;
  auto add = [&](EngineCase c) { cases.push_back(std::move(c)); };
  // A network from source 1 with initial K `k`, without and with data traffic.
  auto addBoth = [&](const std::string& name, const std::string& topology, const char* k) {
    for (bool data : {false, true}) {
      EngineCase c;
      c.name = name + (data ? ", data on" : ", data off");
      c.topology = topology;
      c.source = "1";
      c.k = k;
      c.dataTraffic = data;
      add(c);
    }
  };

  // Gateway 6 listed twice in area 1 (reached from 4 and from 5).
  addBoth("gateway listed twice",
          Topology({{1, 100, 100}, {2, 100, 200, true}, {3, 300, 200, true}, {4, 400, 150},
                    {5, 400, 250}, {6, 500, 200, true}, {7, 600, 200, false, true}},
                   {{1, 2}, {3, 4}, {3, 5}, {4, 6}, {5, 6}, {6, 7}}),
          "4");
  // The source is a gateway, hence the UGW; a second area with its own member.
  addBoth("source is the UGW",
          Topology({{1, 100, 100, true}, {2, 200, 100, false, true}, {3, 500, 100, true},
                    {4, 600, 100, false, true}},
                   {{1, 2}, {3, 4}}),
          "1");

  // Every routing switch changes the routing of this network.
  const std::string switches = Topology(
      {{1, 100, 100}, {2, 200, 50}, {3, 200, 150}, {4, 300, 100, false, true},
       {5, 300, 150, false, true}, {6, 300, 200, false, true}, {7, 300, 0, false, true},
       {8, 100, 200, true}, {9, 700, 600, true}, {10, 250, 300}, {12, 250, 200},
       {13, 250, 250, false, true}, {20, 300, 300, true}, {21, 350, 300}, {22, 400, 300, true}},
      {{1, 2}, {1, 3}, {1, 8}, {1, 9}, {2, 4}, {2, 7}, {2, 10}, {9, 10}, {3, 4}, {3, 5}, {3, 6},
       {3, 12}, {12, 13}, {13, 20}, {20, 21}, {21, 22}});
  // Starts at -1, one below the eight variants of the generated cases, so the engines are also
  // compared with that value as the item index.
  for (int variant = -1; variant < 8; ++variant) {
    EngineCase c;
    c.name = "routing switches, variant " + std::to_string(variant);
    c.topology = switches;
    c.variant = variant;
    c.source = "1";
    c.k = "3";
    add(c);
  }

  // Links of four rates whose rate groups the caller has not assigned.
  EngineCase unassigned;
  unassigned.name = "links without assigned rate groups";
  unassigned.topology =
      Topology({{1, 100, 100}, {2, 160, 100}, {3, 220, 100, false, true}, {4, 160, 160, false, true},
                {5, 100, 40, true}},
               {{1, 2, 1.0f}, {2, 3, 2.0f}, {2, 4, 5.5f}, {3, 4, 11.0f}, {1, 5, 1.0f}});
  unassigned.source = "1";
  // Makes Setup skip AssignEdgeRateGroups, although the links have four different rates. The
  // second simulation checks that the engines also agree when starting from what the first one
  // left in the form.
  unassigned.assignRateGroups = false;
  unassigned.simulations = 2;
  add(unassigned);

  // A chain whose links are all of one rate, routed at that multicast rate,
  // so that the stream flows at each of the four rates among data packets.
  const float rates[] = {1.0f, 2.0f, 5.5f, 11.0f};
  for (int rate = 0; rate < 4; ++rate) {
    // The index picks both the link rate and the multicast rate item, which keeps the two in step:
    // index 2 gives links of 5.5 and item 2. The gateway's link has this rate too.
    const float r = rates[rate];
    EngineCase c;
    c.name = "chain of " + std::to_string(rate) + "-group links, multicast rate item " +
             std::to_string(rate);
    c.topology = Topology({{1, 100, 100}, {2, 160, 100}, {3, 220, 100}, {4, 280, 100, false, true},
                           {5, 100, 40, true}},
                          {{1, 2, r}, {2, 3, r}, {3, 4, r}, {1, 5, r}});
    c.rateItem = rate;
    c.source = "1";
    add(c);
  }

  // The small example (links of all four rates) with each multicast rate.
  for (int rate = 0; rate < 4; ++rate)
    for (int variant : {0, 7}) {
      EngineCase c;
      c.name = "small example, variant " + std::to_string(variant) + ", multicast rate item " +
               std::to_string(rate);
      // Source and K are not set here, so the defaults of EngineCase apply, unlike in the cases
      // above that name their source.
      c.topology = ExampleTopology("small-a.txt");
      c.variant = variant;
      c.rateItem = rate;
      add(c);
    }
  return cases;
}

}  // namespace tess::test
