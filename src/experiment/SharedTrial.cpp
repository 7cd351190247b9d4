// The tasks of one trial of the task mode, run side by side on one thread.
//
// In the task mode the medium's generators of a simulation are seeded from
// the seed, the trial, the topology and the simulation alone, and every
// variant's form loads the same set files and makes the same resets; only the
// routing differs (the variant, and its own generator). A simulation of the
// simulation class reads nothing of the routing's work before the routing is
// built at tree construction time. So the variants whose forms hold the same
// inputs of a run (SameRunInputs: the network, the parameters the engine
// reads, what the last run left in the form, the medium's generators; and
// what the last routing left, unless the routing comes before the stream,
// RoutingComesFirst) run the same simulation up to that instant: it is run
// once, on the form of the first of them. There each variant builds its routing on
// its own form, from the same sending times; the variants whose forms then
// hold the same inputs again (the same forwarding lists, members, UGW and
// gateways of the other access areas) run the same rest of the simulation:
// it is run once more for each such set, on a copy of the run taken at that
// instant (Simulation::Clone) bound to the form of the first of them, and its
// outputs (the reception times, the sending times, the data sources, the
// counters and lists of the run, the captions, the generators) are copied into
// the forms of the others. Their messages reach each variant's host as they
// would have. Each variant's statistics, averages and files are then made on
// its own form, as RunExperimentTrial makes them.
//
// Everything a run reads from the form is compared, not only the routing:
// should two forms differ in anything else, the run is not shared there.
#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/FolderNames.h"
#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/Simulation.h"
#include "experiment/ExperimentSteps.h"

namespace tess {

namespace {

using namespace steps;

// The host of a variant's form: everything goes to the task's host; what a
// run bound to this form says while it stands for other variants' runs too
// goes to their hosts as well.
class ShareHost : public THost {
 public:
  explicit ShareHost(THost& own) : own_(own) {}
  std::vector<THost*> Also;

  void ShowMessage(const std::string& text) override {
    own_.ShowMessage(text);
    for (THost* h : Also) h->ShowMessage(text);
  }
  void ShowRepeatedMessage(const std::string& text, unsigned long long count) override {
    own_.ShowRepeatedMessage(text, count);
    for (THost* h : Also) h->ShowRepeatedMessage(text, count);
  }
  bool ExecuteOpenDialog(TOpenDialog& d) override { return own_.ExecuteOpenDialog(d); }
  bool ExecuteSaveDialog(TSaveDialog& d) override { return own_.ExecuteSaveDialog(d); }
  void Refresh(const TControl& c) override { own_.Refresh(c); }
  bool WantsRefresh() override { return own_.WantsRefresh(); }
  void FormRepainted() override { own_.FormRepainted(); }
  bool StopRequested() override { return own_.StopRequested(); }

 private:
  THost& own_;
};

struct Member {
  int item = 0;  // combo item of the variant
  std::unique_ptr<ShareHost> host;
  std::unique_ptr<TForm1> form;
  ExperimentOptions options;
  TrialStart start;
  TaskRecord record;
};

// The error that ended the members `who`.
struct Failure {
  std::vector<size_t> who;
  std::exception_ptr error;
};

template <class T>
bool SameList(const T* a, const T* b, int n) {
  return n <= 0 || std::equal(a, a + n, b);
}

// The first n entries of a list of the form into another form's.
template <class From, class To>
void CopyList(const From& from, To& to, int n) {
  if (n > 0) std::copy(&from[0], &from[0] + n, &to[0]);
}

// The gateways of access areas 1 .. n - 1 that the UGW hands a packet to
// and that do something with it: in the order of their first listing, as a
// run reads them (Simulation::ReadRouting), those with a forwarding duty in
// one of the rate groups in use (a gateway without one takes nothing:
// HandOverVideoPacket and HandToOtherAreas leave it as it is). The forms'
// duties are compared apart.
std::vector<int> ForwardingGateways(const TForm1& f, int g) {
  std::vector<int> gateways;
  std::vector<char> listed(static_cast<size_t>(f.Cap.nodes) + 1, 0);
  const int areas = std::min(f.NumOfAccessAreas[g], f.Cap.areas);
  for (int area = 1; area < areas; ++area)
    for (int i = 0; i < std::min(f.NumOfAccessAreaGWs[area], f.Cap.gateways); ++i) {
      const int gw = f.AccessAreaGWs[area][i];
      if (gw < 1 || gw > f.Cap.nodes || listed[static_cast<size_t>(gw)]) continue;
      listed[static_cast<size_t>(gw)] = 1;
      bool forwards = false;
      for (int rg = 0; rg < std::min(f.NumOfRateGroups, NUM_RATE_GROUPS); ++rg)
        forwards = forwards || f.MulticastTree[g][gw - 1].IsForwarder[rg];
      if (forwards) gateways.push_back(gw);
    }
  return gateways;
}

// What of the form a comparison of two forms leaves out.
enum class Leave {
  Nothing,
  // The routing's work (forwarding lists, members, UGW, other areas'
  // gateways) and the stream's counters, which a run whose routing comes
  // first (RoutingComesFirst) reads again at its routing instant before any
  // use.
  Routing,
  // The medium's generators and the stream's counters: at a routing instant
  // the run is moved with its generators, and starts the stream afresh.
  Generators,
};

// Whether a run of the simulation class for `group` reads the same from both
// forms: the parameters it reads, the source, the network with its link
// rates, the per-node records (neighbours, sending times, data sources,
// members), the transmissions and counters left by the last run, the
// routing's forwarding lists, UGW and other areas' gateways, and the
// medium's generators, leaving out what `leave` says.
bool SameRunInputs(const TForm1& a, const TForm1& b, int group, Leave leave) {
  const bool generators = leave != Leave::Generators;
  const bool routing = leave != Leave::Routing;
  const bool counters = leave == Leave::Nothing;
  auto block = [](const TForm1& f) {
    return std::make_tuple(f.SimulationDuration, f.TreeConstructionTime, f.VideoStartTime,
                           f.VideoPacketInterval, f.VideoDuration, f.VideoPacketsPerSecond,
                           f.PacketSizeKbit, f.DataTrafficEnabled, f.VideoTrafficEnabled,
                           f.DataGenerationInterval, f.OnToOnProbability, f.OffToOnProbability,
                           f.VideoBufferSize, f.DataBufferSize, f.NumOfRateGroups,
                           f.InstantThroughputStartPacket, f.NumOfMulticastGroups);
  };
  if (!(a.Cap == b.Cap) || block(a) != block(b) || a.Edit1.Text != b.Edit1.Text ||
      a.OwnTrafficGenerator != b.OwnTrafficGenerator)
    return false;
  if (!SameList(&a.TransmissionDurationOfRate[0], &b.TransmissionDurationOfRate[0], NUM_RATE_GROUPS))
    return false;
  if (generators) {
    // (Their counts are not read: a run only adds its draws to them.)
    if (!(a.TrafficEngine == b.TrafficEngine) || !(a.SenderEngine == b.SenderEngine))
      return false;
    if (!a.OwnTrafficGenerator && !(a.RandomEngine == b.RandomEngine)) return false;
  }

  // The network.
  if (a.NumOfActiveNodes != b.NumOfActiveNodes ||
      !SameList(&a.ActiveNodeList[0], &b.ActiveNodeList[0], std::min(a.NumOfActiveNodes, a.Cap.nodes)))
    return false;
  if (a.NumOfActiveEdges != b.NumOfActiveEdges) return false;
  for (int i = 0; i < std::min(a.NumOfActiveEdges, a.Cap.edges); ++i) {
    if (a.ActiveEdgeList[i] != b.ActiveEdgeList[i]) return false;
    const TEdgeInformation& x = a.EdgeInformation[a.ActiveEdgeList[i]];
    const TEdgeInformation& y = b.EdgeInformation[b.ActiveEdgeList[i]];
    if (x.FirstNodeNum != y.FirstNodeNum || x.SecondNodeNum != y.SecondNodeNum ||
        x.EdgeRateGroup != y.EdgeRateGroup)
      return false;
  }

  // Every node's record and forwarding duty.
  const int g = std::clamp(group, 0, NUM_MULTICAST_GROUPS - 1);
  for (int n = 0; n < a.Cap.nodes; ++n) {
    const TNodeInformation& x = a.NodeInformation[n];
    const TNodeInformation& y = b.NodeInformation[n];
    if (x.NumOfNeighbors != y.NumOfNeighbors ||
        !SameList(&x.NeighborList[0], &y.NeighborList[0], std::clamp(x.NumOfNeighbors, 0, a.Cap.neighbors)) ||
        x.TotalTransmissionTime != y.TotalTransmissionTime ||
        x.IsDataSourceOn != y.IsDataSourceOn || x.DataDestination != y.DataDestination ||
        (routing && x.IsMemberOfMulticastGroup[g] != y.IsMemberOfMulticastGroup[g]))
      return false;
    if (!routing) continue;
    const TMulticastTreeRecord& p = a.MulticastTree[g][n];
    const TMulticastTreeRecord& q = b.MulticastTree[g][n];
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
      if (p.IsForwarder[rg] != q.IsForwarder[rg] || p.NumOfReceivers[rg] != q.NumOfReceivers[rg] ||
          !SameList(&p.Receivers[rg][0], &q.Receivers[rg][0],
                    std::clamp(p.NumOfReceivers[rg], 0, a.Cap.receivers)))
        return false;
  }

  // What the last run left, and the routing's gateways.
  if (a.NumOfActiveTransmissions != b.NumOfActiveTransmissions) return false;
  for (int i = 0; i < std::clamp(a.NumOfActiveTransmissions, 0, a.Cap.transmissions); ++i) {
    const TActiveTransmission& x = a.ActiveTransmissions[i];
    const TActiveTransmission& y = b.ActiveTransmissions[i];
    if (x.TXnodeNum != y.TXnodeNum || x.RXnodeNum != y.RXnodeNum || x.endingTime != y.endingTime)
      return false;
  }
  if (a.NextDataPacketID != b.NextDataPacketID ||
      a.NextDataGenerationTime != b.NextDataGenerationTime)
    return false;
  if (counters && (a.VideoPacketCounter != b.VideoPacketCounter ||
                   a.LastTreeConstructionTime != b.LastTreeConstructionTime))
    return false;
  if (!routing) return true;
  return a.UGW == b.UGW && ForwardingGateways(a, g) == ForwardingGateways(b, g);
}

// The nodes that were members of `group` in the form at some instant of a
// run: it writes reception times of those and of its active nodes only.
using NodeMarks = std::vector<char>;
void MarkMembers(const TForm1& f, int group, NodeMarks& marks) {
  const int g = std::clamp(group, 0, NUM_MULTICAST_GROUPS - 1);
  marks.resize(static_cast<size_t>(f.Cap.nodes), 0);
  for (int n = 0; n < f.Cap.nodes; ++n)
    if (f.NodeInformation[n].IsMemberOfMulticastGroup[g]) marks[static_cast<size_t>(n)] = 1;
}

// Whether a run on the form reaches its first routing instant before it
// starts the stream: it has no video packet before that instant, and the
// routing's work and the stream's counters that it read at its start are
// used only by video packets (the forwarding lists, members, UGW and other
// areas' gateways) or by the stream (its counters), all of which the instant
// reads and sets again (ReadRouting, StartVideoStream). The run up to that
// instant is then the same whatever the form held of them. (The loop's sets
// are as wide as the nodes the run names need, routing's included: a wider
// set computes the same.) The instant is reached: it is in the event list
// from the start, and the clock takes the listed instants in time order.
bool RoutingComesFirst(const TForm1& f) {
  const long long tree = 1000000LL * f.TreeConstructionTime;
  const long long end = 1000000LL * f.SimulationDuration;
  const long long video = 1000000LL * f.VideoStartTime;
  return tree >= 0 && tree < end && tree < video && end <= INT_MAX && video <= INT_MAX;
}

// What a run wrote into `from` (it ran there for both), into `to`; `members`
// holds the nodes that were members during the run, drawsFrom the counts of
// the medium's draws in `from` when the run began (in the task mode, where
// sharing happens, the medium has generators of its own).
struct DrawCounts {
  unsigned long long traffic = 0, sender = 0;
};
DrawCounts CountsOf(const TForm1& f) { return {f.TrafficDrawCount, f.SenderDrawCount}; }

void CopyRunOutputs(const TForm1& from, const DrawCounts& drawsFrom, TForm1& to,
                    const NodeMarks& members) {
  const int slots = from.Cap.receptionTimes;
  for (int n = 0; n < std::min<int>(from.Cap.nodes, static_cast<int>(members.size())); ++n)
    if (members[static_cast<size_t>(n)])
      CopyList(from.NodeInformation[n].VideoPacketReceptionTime,
               to.NodeInformation[n].VideoPacketReceptionTime, slots);
  for (int p = 0; p < std::clamp(from.NumOfActiveNodes, 0, from.Cap.nodes); ++p) {
    const int n = from.ActiveNodeList[p];
    if (n < 1 || n > from.Cap.nodes) continue;
    const TNodeInformation& x = from.NodeInformation[n - 1];
    TNodeInformation& y = to.NodeInformation[n - 1];
    CopyList(x.VideoPacketReceptionTime, y.VideoPacketReceptionTime, slots);
    y.TotalTransmissionTime = x.TotalTransmissionTime;
    y.IsDataSourceOn = x.IsDataSourceOn;
    y.DataDestination = x.DataDestination;
    y.NumOfElementsAtVideoBuffer = x.NumOfElementsAtVideoBuffer;
    y.NumOfAvaliableElementsAtVideoBuffer = x.NumOfAvaliableElementsAtVideoBuffer;
    y.NumOfElementsAtDataBuffer = x.NumOfElementsAtDataBuffer;
    y.NumOfAvaliableElementsAtDataBuffer = x.NumOfAvaliableElementsAtDataBuffer;
  }
  to.VideoPacketCounter = from.VideoPacketCounter;
  to.NextVideoGenerationTime = from.NextVideoGenerationTime;
  to.LastTreeConstructionTime = from.LastTreeConstructionTime;
  to.NextDataPacketID = from.NextDataPacketID;
  to.NextDataGenerationTime = from.NextDataGenerationTime;
  to.NextDataSlotTime = from.NextDataSlotTime;
  to.SimulationEventCount = from.SimulationEventCount;
  to.EventListFullWarned = from.EventListFullWarned;
  to.TransmissionsFullWarned = from.TransmissionsFullWarned;
  to.NumOfTimeValuesToBeJumped = from.NumOfTimeValuesToBeJumped;
  CopyList(from.TimeValuesToBeJumped, to.TimeValuesToBeJumped,
           std::clamp(from.NumOfTimeValuesToBeJumped, 0, from.Cap.timeValues));
  to.NumOfActiveTransmissions = from.NumOfActiveTransmissions;
  CopyList(from.ActiveTransmissions, to.ActiveTransmissions,
           std::clamp(from.NumOfActiveTransmissions, 0, from.Cap.transmissions));
  to.NumOfNodesWhichHasDataToSendAndAvailableToTransmit =
      from.NumOfNodesWhichHasDataToSendAndAvailableToTransmit;
  CopyList(from.ListOfNodesWhichHasDataToSendAndAvailableToTransmit,
           to.ListOfNodesWhichHasDataToSendAndAvailableToTransmit,
           std::clamp(from.NumOfNodesWhichHasDataToSendAndAvailableToTransmit, 0, from.Cap.candidates));
  to.ProgressCaption = from.ProgressCaption;
  to.ProgressBarSimulation.Max = from.ProgressBarSimulation.Max;
  to.ProgressBarSimulation.Position = from.ProgressBarSimulation.Position;
  if (to.LabelSimulationProgress.Caption != from.LabelSimulationProgress.Caption)
    to.LabelSimulationProgress.SetCaption(from.LabelSimulationProgress.Caption);
  if (to.Label8.Caption != from.Label8.Caption) to.Label8.SetCaption(from.Label8.Caption);
  if (from.MemoForLOG.Lines.Count() == 0) to.MemoForLOG.Lines.Clear();
  to.TrafficEngine = from.TrafficEngine;
  to.SenderEngine = from.SenderEngine;
  // The counts take the run's draws (`from` holds them since `drawsFrom`).
  to.TrafficDrawCount += from.TrafficDrawCount - drawsFrom.traffic;
  to.SenderDrawCount += from.SenderDrawCount - drawsFrom.sender;
}

bool Shareable(const TForm1& f) { return f.OwnTrafficGenerator && f.Trace == nullptr; }

// One simulation of every member, sharing what their forms allow.
class SharedSimulation {
 public:
  SharedSimulation(std::vector<Member>& members, Simulation& first)
      : m_(members), first_(first) {}

  void Run() {
    // The variants whose forms hold the same inputs of a run start it once.
    std::vector<std::vector<size_t>> classes;
    draws_.clear();
    for (const Member& m : m_) draws_.push_back(CountsOf(*m.form));
    for (size_t i = 0; i < m_.size(); ++i) {
      // Run begins with the links' rates; every form gets them as its run would.
      m_[i].form->AssignEdgeRateGroups();
      // A medium that draws from the routing's generator is no one's to
      // share, and a traced simulation is its variant's alone.
      if (!Shareable(*m_[i].form)) {
        classes.push_back({i});
        continue;
      }
      const Leave leave = RoutingComesFirst(*m_[i].form) ? Leave::Routing : Leave::Nothing;
      auto same = std::find_if(classes.begin(), classes.end(), [&](const std::vector<size_t>& c) {
        return Shareable(*m_[c[0]].form) && SameRunInputs(*m_[c[0]].form, *m_[i].form, 0, leave);
      });
      if (same == classes.end())
        classes.push_back({i});
      else
        same->push_back(i);
    }
    for (size_t c = 0; c < classes.size(); ++c) {
      std::unique_ptr<Simulation> own;
      Simulation* engine = &first_;
      if (c > 0) {
        own = std::make_unique<Simulation>();
        engine = own.get();
      }
      const std::vector<size_t>& who = classes[c];
      // Those whose forms differ in the routing's work from the first one's
      // share the run only up to its routing instant.
      std::vector<size_t> alike = {who[0]};
      for (size_t k = 1; k < who.size(); ++k)
        if (SameRunInputs(*m_[who[0]].form, *m_[who[k]].form, 0, Leave::Nothing))
          alike.push_back(who[k]);
      NodeMarks members;
      MarkMembers(*m_[who[0]].form, 0, members);
      const Simulation::Phase phase =
          Bound(who, [&] { return engine->Start(*m_[who[0]].form, 0); });
      if (phase == Simulation::Phase::Ended && alike.size() < who.size())
        // RoutingComesFirst said the run reaches its routing instant.
        throw Failure{who, std::make_exception_ptr(Exception(
                               "A simulation ended before its tree construction time, which "
                               "its parameters place before its end"))};
      Go(who, *engine, phase, members);
    }
  }

 private:
  // Calls `step` of the run bound to the form of who[0], which stands for all
  // of `who`.
  template <class F>
  Simulation::Phase Bound(const std::vector<size_t>& who, F&& step) {
    ShareHost& host = *m_[who[0]].host;
    host.Also.clear();
    for (size_t k = 1; k < who.size(); ++k) host.Also.push_back(&HostOf(who[k]));
    try {
      const Simulation::Phase phase = step();
      host.Also.clear();
      return phase;
    } catch (...) {
      host.Also.clear();
      throw Failure{who, std::current_exception()};
    }
  }

  THost& HostOf(size_t i) { return *m_[i].host; }

  // The run of `who`, bound to the form of who[0], from `phase` to its end.
  void Go(const std::vector<size_t>& who, Simulation& engine, Simulation::Phase phase,
          NodeMarks members) {
    TForm1& bound = *m_[who[0]].form;
    if (phase == Simulation::Phase::Ended) {
      for (size_t k = 1; k < who.size(); ++k)
        CopyRunOutputs(bound, draws_[who[0]], *m_[who[k]].form, members);
      return;
    }
    // Tree construction time: every variant builds its routing on its own
    // form from the sending times of the run.
    for (size_t k = 0; k < who.size(); ++k) {
      TForm1& f = *m_[who[k]].form;
      if (k > 0) {
        for (int p = 0; p < std::clamp(bound.NumOfActiveNodes, 0, bound.Cap.nodes); ++p) {
          const int n = bound.ActiveNodeList[p];
          if (n >= 1 && n <= bound.Cap.nodes)
            f.NodeInformation[n - 1].TotalTransmissionTime =
                bound.NodeInformation[n - 1].TotalTransmissionTime;
        }
        // The progress as the run shows it (it goes on on one of these forms).
        f.ProgressBarSimulation.Max = bound.ProgressBarSimulation.Max;
        f.ProgressBarSimulation.Position = bound.ProgressBarSimulation.Position;
      }
      try {
        f.BuildRoutingWithCoverageLoop(engine.Group(), engine.Now());
      } catch (...) {
        // The run of this variant ends as Run ends it.
        const std::exception_ptr error = std::current_exception();
        std::unique_ptr<Simulation> its = engine.Clone();
        its->MoveTo(f);
        try {
          its->Abandon();
        } catch (...) {
        }
        throw Failure{{who[k]}, error};
      }
    }
    // The variants whose forms now hold the same inputs run the rest once.
    std::vector<std::vector<size_t>> parts;
    for (size_t i : who) {
      auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<size_t>& p) {
        return SameRunInputs(*m_[p[0]].form, *m_[i].form, engine.Group(), Leave::Generators);
      });
      if (same == parts.end())
        parts.push_back({i});
      else
        same->push_back(i);
    }
    // A copy of the run as it stands for every part but the last, which goes
    // on with this one; each moves to the form of its first variant.
    std::vector<std::unique_ptr<Simulation>> copies;
    for (size_t p = 0; p + 1 < parts.size(); ++p) {
      copies.push_back(engine.Clone());
      copies.back()->MoveTo(*m_[parts[p][0]].form);
    }
    engine.MoveTo(*m_[parts.back()[0]].form);
    for (size_t p = 0; p < parts.size(); ++p) {
      Simulation& run = p + 1 < parts.size() ? *copies[p] : engine;
      const std::vector<size_t>& part = parts[p];
      NodeMarks marks = members;
      MarkMembers(*m_[part[0]].form, engine.Group(), marks);
      const Simulation::Phase next = Bound(part, [&] {
        run.AfterRouting();
        return run.Advance();
      });
      Go(part, run, next, marks);
    }
  }

  std::vector<Member>& m_;
  Simulation& first_;
  std::vector<DrawCounts> draws_;  // each form's counts before the run
};

// Calls step(member) for every member in order; an error ends the trial.
template <class F>
void Each(std::vector<Member>& members, F&& step) {
  for (size_t i = 0; i < members.size(); ++i) {
    try {
      step(members[i]);
    } catch (...) {
      throw Failure{{i}, std::current_exception()};
    }
  }
}

}  // namespace

void TForm1::RunExperimentTasks(const std::vector<int>& items, int t,
                                const std::vector<ExperimentOptions>& options,
                                const std::vector<THost*>& hosts,
                                std::vector<std::exception_ptr>& errors) const {
  std::vector<Member> members(items.size());
  errors.assign(items.size(), nullptr);
  if (items.empty()) return;
  // The thread's simulation tables, made once and used by every trial it runs.
  thread_local Simulation first;
  size_t done = 0;  // members whose task is finished
  try {
    for (size_t i = 0; i < items.size(); ++i) {
      Member& m = members[i];
      m.item = items[i];
      m.host = std::make_unique<ShareHost>(*hosts[i]);
      try {
        m.form = TaskForm(*this, m.item, t, options[i], *m.host, m.options);
      } catch (...) {
        throw Failure{{i}, std::current_exception()};
      }
    }
    Each(members, [&](Member& m) { BeginTrial(*m.form, m.item, t, m.start, m.record); });
    TForm1& lead = *members[0].form;
    int count = 0;
    do {
      Each(members, [&](Member& m) { count = LoadTrialTopology(*m.form, t, m.start); });
      for (int s = 0; s < lead.NumOfSimulationsPerTopology; ++s) {
        // The forms' traces are the simulation's alone, however its runs end.
        struct Traced {
          std::vector<Member>& members;
          ~Traced() {
            for (Member& m : members)
              if (m.form) m.form->Trace = nullptr;
          }
        } traced{members};
        Each(members, [&](Member& m) { StartSimulation(*m.form, m.item + 1, t, s, m.options); });
        SharedSimulation(members, first).Run();
        Each(members, [&](Member& m) { EndSimulation(*m.form, s); });
      }
      Each(members, [&](Member& m) { FinishTopology(*m.form, m.record); });
      count += lead.NonGWNodeStep;
    } while (count <= lead.MaxNumOfNonGWNodes);
    Each(members, [&](Member& m) {
      FinishTask(*m.form, m.record, names::ResultFile(t + 1, m.item + 1), m.options);
      ++done;
    });
  } catch (const Failure& failure) {
    // The tasks it ended take its error; the others of the trial that were
    // not finished are stopped by it.
    for (size_t i : failure.who) errors[i] = failure.error;
    for (size_t i = done; i < errors.size(); ++i)
      if (!errors[i]) errors[i] = std::make_exception_ptr(EAbort());
  } catch (...) {
    // Of no one variant (memory): every task not finished takes it.
    for (size_t i = done; i < errors.size(); ++i) errors[i] = std::current_exception();
  }
}

}  // namespace tess
