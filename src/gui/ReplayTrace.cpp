/*
 * Turns the rows of a trace into what the replay plays, and compares the traced network with the
 * one a form holds. Rows are taken in file order: most become timeline events at once, while
 * receptions are gathered by receiver and sequence number until a clear or the end of the trace
 * settles them. Packets of the measured stream that stay without a reception become losses. The
 * lists are sorted by time last, because send ends and receptions are appended out of order.
 */
#include "gui/ReplayTrace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/Unit1.h"
#include "trace/TraceReader.h"

namespace tess::gui {

namespace {

// The four rates are exact in binary, so comparing with == is sound. Another rate gives -1, which
// NetworkDifference then reports as a differing rate against a traced group of 0 to 3.
int RateGroupOf(float rate) {
  if (rate == 1.0f) return 0;
  if (rate == 2.0f) return 1;
  if (rate == 5.5f) return 2;
  if (rate == 11.0f) return 3;
  return -1;
}

}  // namespace

namespace {
// Whatever is not data counts as video.
PacketKind KindOf(trace::Kind k) { return k == trace::Kind::Data ? PacketKind::Data : PacketKind::Video; }
}  // namespace

// `out` must come in empty: its lists are appended to. It is not touched before the trace has been
// read and found finished.
bool ReadReplayFile(const std::string& path, ReplayFile& out, std::string& why) {
  trace::Trace t;
  if (!trace::ReadTrace(path, t, why)) {
    // A trace whose last row stops halfway: the file was cut short.
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // Reading the first line may have run into the end of the file, so the state is cleared before
    // the seek. In an empty file the seek fails and `last` keeps its newline, so the file is not
    // taken for one cut short.
    in.clear();
    in.seekg(-1, std::ios::end);
    char last = '\n';
    const std::string name = std::filesystem::path(path).filename().string();
    if (first.rfind("# tessaran trace:", 0) == 0 && in.get(last) && last != '\n') {
      // The line number stands between the path and the next ": ". With path "t.csv" and the
      // message "t.csv:12: bad row" the colon is found at 8, and the two characters from 6 on give
      // "12".
      const std::size_t at = why.rfind(':', why.find(": ", path.size() + 1));
      const std::string line = why.substr(path.size() + 1, at == std::string::npos ? 0 : at - path.size() - 1);
      why = name + " is cut short: its last row (line " + line +
            ") stops halfway. The simulation was stopped or the file was not written whole: trace the "
            "simulation again.";
    } else if (first.rfind("# tessaran trace:", 0) != 0 && std::filesystem::is_regular_file(path)) {
      why += ". A trace is the file that `tessaran-cli simulate --trace` or \"Trace the Next Simulation\" writes.";
    }
    return false;
  }
  const trace::Header& h = t.header;
  ReplayHeader& rh = out.header;
  // The rows can all be readable and still lack the end of the run; such a trace is refused too,
  // with the time of its last row.
  if (!t.Finished()) {
    const int last = t.rows.empty() ? 0 : t.rows.back().time;
    why = std::filesystem::path(path).filename().string() + " is cut short: its rows end at " + std::to_string(last / 1e6).substr(0, 10) +
          " s, before the run's end (the simulation was stopped, or the file was not written whole). "
          "Trace the simulation again.";
    return false;
  }
  rh.version = h.program;
  rh.networkName = h.network;
  rh.networkChecksum = h.networkChecksum;
  rh.parameterSet = h.parameterSet;
  rh.variant = h.variantCaption;
  rh.seed = std::to_string(h.seed);
  rh.state = h.state;
  rh.source = h.source;
  // The highest node number in the header or in a row; arrays indexed by node are sized from it.
  int maxNode = 0;
  for (const trace::NodeRow& n : h.nodes) {
    rh.nodes.push_back({n.node, n.x, n.y, n.type, n.member});
    maxNode = std::max(maxNode, n.node);
  }
  for (const trace::LinkRow& l : h.links) rh.links.push_back({l.a, l.b, l.rateGroup});
  rh.receivers = t.videoReceivers;
  if (t.hasRouting) rh.routings.push_back(t.routing);

  ReplayTimeline& tl = out.timeline;
  tl.events.reserve(t.rows.size() + t.rows.size() / 2);
  for (const trace::Row& r : t.rows) maxNode = std::max(maxNode, r.node);
  tl.maxNode = maxNode;
  // The header gives seconds, the timeline counts microseconds: 100 becomes 100000000.
  tl.duration = static_cast<Micros>(h.IntParameter("SimulationDuration", 100)) * 1000000;

  // The receptions of each stream (before and after the clear): a packet
  // counts at its first arrival, and its delay is the last reception's, as
  // the figures take it.
  struct Reception {
    // -1 in `first` means that nothing has arrived yet.
    Micros first = -1, last = 0, delay = 0;
  };
  std::map<std::pair<int, int>, Reception> stream;  // (receiver, sequence)
  std::set<std::pair<int, int>> received;           // after the last clear
  Micros origin = -1;                               // of the measured stream
  // At a clear the receptions so far are forgotten: those still on the air
  // then never count.
  auto flush = [&](bool measured, Micros clear) {
    for (const auto& [key, r] : stream) {
      // Only a clear drops these; the final flush keeps every reception left.
      if (!measured && r.first > clear) continue;
      ReplayEvent e;
      // Arrivals at 100 and 140 with delays 30 and 70 give one Receive event at 100 with delay 70,
      // and one chart point at 140 with delay 70.
      e.time = r.first;
      e.kind = ReplayEvent::Kind::Receive;
      e.node = key.first;
      e.index = key.second;
      e.delay = r.delay;
      tl.events.push_back(e);
      if (measured) received.insert(key);
      if (measured && key.first >= 0) {
        if (out.delays.size() <= static_cast<std::size_t>(key.first))
          out.delays.resize(static_cast<std::size_t>(key.first) + 1);
        out.delays[static_cast<std::size_t>(key.first)].push_back({r.last, r.delay, key.second});
      }
    }
    stream.clear();
  };
  for (const trace::Row& r : t.rows) {
    ReplayEvent e;
    e.time = r.time;
    e.node = r.node;
    switch (r.event) {
      case trace::Event::Routing:
        // Without a routing in the trace, index 0 would refer to nothing, so the row gives no
        // event.
        if (!t.hasRouting) break;
        e.kind = ReplayEvent::Kind::Route;
        e.index = 0;
        tl.events.push_back(e);
        break;
      case trace::Event::Clear:
        // The flush comes before the Clear event is added: receptions at the very time of the
        // clear then stay ahead of it through the stable sort.
        flush(false, r.time);
        origin = -1;
        e.kind = ReplayEvent::Kind::Clear;
        tl.events.push_back(e);
        break;
      case trace::Event::Send: {
        ReplaySend s;
        s.begin = r.time;
        // Without a recorded end the airtime gives it: begin 1000 and airtime 300 end at 1300. A
        // negative airtime counts as 0.
        s.end = r.end != trace::kEmpty ? r.end : static_cast<Micros>(r.time) + std::max(r.airtime, 0);
        s.sender = r.node;
        s.kind = KindOf(r.kind);
        s.id = r.id == trace::kEmpty ? -1 : r.id;
        s.rateGroup = r.rateGroup;
        // The receivers of all sends lie in one list; a send keeps where its own start and how
        // many they are. The start must be taken before they are appended.
        s.receiversAt = static_cast<int>(tl.receivers.size());
        s.receiverCount = std::max(r.numPeers, 0);
        for (int p : t.Peers(r)) tl.receivers.push_back(p);
        e.kind = ReplayEvent::Kind::SendBegin;
        // The place the send will have in the list, as it is appended only below.
        e.index = static_cast<int>(tl.sends.size());
        tl.events.push_back(e);
        ReplayEvent end = e;
        end.kind = ReplayEvent::Kind::SendEnd;
        end.time = s.end;
        tl.events.push_back(end);
        // The sender's queue of that kind, less the packet on air.
        if (r.length != trace::kEmpty) {
          ReplayEvent q = e;
          q.kind = ReplayEvent::Kind::Queue;
          q.queue = s.kind;
          q.length = r.length;
          tl.events.push_back(q);
        }
        tl.sends.push_back(s);
        break;
      }
      case trace::Event::Queue:
      case trace::Event::Drop:
        e.kind = r.event == trace::Event::Queue ? ReplayEvent::Kind::Queue : ReplayEvent::Kind::Drop;
        e.queue = KindOf(r.kind);
        e.length = r.length == trace::kEmpty ? 0 : r.length;
        tl.events.push_back(e);
        if (r.event == trace::Event::Drop)
          out.losses.push_back({r.time, r.node, r.id == trace::kEmpty ? -1 : r.id, true, e.queue, e.length});
        break;
      case trace::Event::Receive:
      case trace::Event::Wire: {
        // Repeated receptions of a packet at one node meet in one entry: the earliest arrival is
        // kept, the last row's arrival and delay replace those before.
        Reception& rec = stream[{r.node, r.id}];
        const Micros arrival = r.end != trace::kEmpty ? r.end : r.time;
        if (rec.first < 0 || arrival < rec.first) rec.first = arrival;
        rec.last = arrival;
        rec.delay = r.delay == trace::kEmpty ? 0 : r.delay;
        break;
      }
      case trace::Event::On:
      case trace::Event::Off:
        e.kind = r.event == trace::Event::On ? ReplayEvent::Kind::SourceOn : ReplayEvent::Kind::SourceOff;
        tl.events.push_back(e);
        break;
      case trace::Event::Finish:
        // A finish can lengthen the duration the header gave, not shorten it.
        tl.duration = std::max<Micros>(tl.duration, r.time);
        break;
      case trace::Event::Stream:
        // The time of packet 0 of the stream; a clear forgets it, so the last stream after the
        // last clear counts.
        if (r.end != trace::kEmpty) origin = r.end;
        break;
      case trace::Event::End:  // each send's end is known from its start
        break;
    }
  }
  flush(true, 0);
  // The measured stream's packets that a receiver never got, at the time
  // the source made each.
  const int packets = h.IntParameter("VideoDuration", 0) * h.IntParameter("VideoPacketsPerSecond", 0);
  const Micros interval = h.IntParameter("VideoPacketInterval", 0);
  if (origin >= 0 && interval > 0)
    for (int seq = 0; seq < packets && origin + seq * interval < tl.duration; ++seq)
      for (int receiver : rh.receivers)
        if (!received.count({receiver, seq})) out.losses.push_back({origin + seq * interval, receiver, seq, false});
  std::stable_sort(out.losses.begin(), out.losses.end(),
                   [](const ReplayLoss& a, const ReplayLoss& b) { return a.time < b.time; });
  // Stable, so that events of one moment keep the order they were added in, such as a send's start
  // before the queue length it leaves. The window's searches in the losses and delays need those
  // lists sorted as well.
  std::stable_sort(tl.events.begin(), tl.events.end(),
                   [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
  for (std::vector<DelayPoint>& d : out.delays)
    std::stable_sort(d.begin(), d.end(), [](const DelayPoint& a, const DelayPoint& b) { return a.arrival < b.arrival; });
  if (tl.duration <= 0 && !tl.events.empty()) tl.duration = tl.events.back().time;
  return true;
}

// Nodes are compared before links, and each from both sides, so that something missing here and
// something extra here are both found.
std::string NetworkDifference(const ReplayHeader& header, const TForm1& f) {
  std::set<int> here;
  for (int i = 0; i < f.NumOfActiveNodes && i < f.Cap.nodes; ++i) here.insert(f.ActiveNodeList[i]);
  std::set<int> traced;
  for (const ReplayNode& n : header.nodes) traced.insert(n.node);
  for (const ReplayNode& n : header.nodes) {
    const std::string node = "node " + std::to_string(n.node);
    if (!here.count(n.node)) return node + " is in the trace only";
    const TNodeLocation& at = f.NodeLocations[n.node];
    if (at.XCoord != n.x || at.YCoord != n.y)
      return node + " is at (" + std::to_string(n.x) + ", " + std::to_string(n.y) + ") in the trace, at (" +
             std::to_string(at.XCoord) + ", " + std::to_string(at.YCoord) + ") here";
    // This table counts from 0, while the locations above are indexed by the node number itself.
    const bool gateway = f.NodeInformation[n.node - 1].NodeType == 1;
    if (gateway != (n.type == 1))
      return node + (n.type == 1 ? " is a gateway in the trace, not here" : " is a gateway here, not in the trace");
  }
  for (int n : here)
    if (!traced.count(n)) return "node " + std::to_string(n) + " is here only";
  std::map<std::pair<int, int>, int> links;
  // A link has no direction: 7-3 and 3-7 both get the key (3, 7).
  for (const ReplayLink& l : header.links) links[{std::min(l.a, l.b), std::max(l.a, l.b)}] = l.rateGroup;
  std::size_t matched = 0;
  for (int i = 0; i < f.NumOfActiveEdges && i < f.Cap.edges; ++i) {
    const TEdgeInformation& e = f.EdgeInformation[f.ActiveEdgeList[i]];
    const std::pair<int, int> key{std::min(e.FirstNodeNum, e.SecondNodeNum), std::max(e.FirstNodeNum, e.SecondNodeNum)};
    const std::string link = "the link " + std::to_string(key.first) + "-" + std::to_string(key.second);
    auto it = links.find(key);
    if (it == links.end()) return link + " is here only";
    if (it->second != RateGroupOf(e.EdgeValue)) return link + " has another rate here";
    ++matched;
  }
  // Each link of the form was found in the trace by now, so only a differing count calls for the
  // search for links the form lacks.
  if (matched != links.size())
    for (const auto& [key, rate] : links) {
      bool found = false;
      for (int i = 0; i < f.NumOfActiveEdges && i < f.Cap.edges && !found; ++i) {
        const TEdgeInformation& e = f.EdgeInformation[f.ActiveEdgeList[i]];
        found = std::min(e.FirstNodeNum, e.SecondNodeNum) == key.first &&
                std::max(e.FirstNodeNum, e.SecondNodeNum) == key.second;
      }
      if (!found)
        return "the link " + std::to_string(key.first) + "-" + std::to_string(key.second) + " is in the trace only";
    }
  return {};
}

}  // namespace tess::gui
