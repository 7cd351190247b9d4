/*
 * Builds the trace in memory as text: a header, then one CSV row per event the engine reports.
 * Begin resets the writer, fills the header and must come first; the event calls then append rows,
 * and Finish closes the run. A send produces two rows, so its end waits in ends_ until a row at or
 * after that time is written, which keeps the rows in time order as long as the calls arrive in
 * time order. Data packets get their numbers here, through queues of ids that mirror the engine's
 * data queues.
 */
#include "trace/TraceWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "app/Unit1.h"
#include "routing/RoutingSummary.h"
#include "study/Members.h"
#include "trace/RoutingJson.h"

namespace tess::trace {

namespace {

// A header value on one line.
std::string OneLine(std::string s) {
  // A line break inside a value would start a new header line and split the entry.
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// A CSV field in quotes, its quotes doubled.
void Quoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

// Writes the form that ParseBatchState reads. The draw count is the one at the moment of the call,
// so it must be taken before the run draws anything, as Begin does.
std::string StateText(const TForm1& f, const Identity& id) {
  const std::string draws = std::to_string(f.RandomDrawCount);
  if (!f.OwnTrafficGenerator) return "draws=" + draws;
  return "seed=" + std::to_string(id.seed) +
         ",variant=" + std::to_string(f.ComboBoxAlgorithmSet.ItemIndex + 1) +
         ",trial=" + std::to_string(id.trial) + ",topology=" + std::to_string(id.topology) +
         ",simulation=" + std::to_string(id.simulation) + ",routing-draws=" + draws;
}

std::string HeaderText(const Header& h) {
  std::string out;
  auto line = [&](const char* key, const std::string& value) {
    out += "# ";
    out += key;
    out += ": ";
    out += OneLine(value);
    out += '\n';
  };
  line("tessaran trace", std::to_string(h.version));
  line("program", h.program);
  line("network", h.network);
  line("network_checksum", h.networkChecksum);
  line("parameter_set", h.parameterSet);
  for (const auto& [name, value] : h.parameters) line("parameter", name + "=" + value);
  line("variant", std::to_string(h.variant));
  line("variant_caption", h.variantCaption);
  line("source", std::to_string(h.source));
  line("initial_k", h.initialK);
  line("multicast_rate", std::to_string(h.multicastRate));
  line("data_traffic", h.dataTraffic ? "on" : "off");
  line("seed", std::to_string(h.seed));
  // A run outside a batch has all three numbers at zero and gets none of these lines.
  if (h.trial > 0 || h.topology > 0 || h.simulation > 0) {
    line("trial", std::to_string(h.trial));
    line("topology", std::to_string(h.topology));
    line("simulation", std::to_string(h.simulation));
  }
  line("state", h.state);
  for (const NodeRow& n : h.nodes)
    line("node", std::to_string(n.node) + "," + std::to_string(n.x) + "," + std::to_string(n.y) +
                     "," + std::to_string(n.type) + "," + (n.member ? "1" : "0"));
  for (const LinkRow& l : h.links)
    line("link",
         std::to_string(l.a) + "," + std::to_string(l.b) + "," + std::to_string(l.rateGroup));
  out += kColumns;
  out += '\n';
  return out;
}

Writer::Writer(Identity id) : id_(std::move(id)) {}

// kEmpty writes nothing, which leaves the field blank between its commas. Sixteen characters hold
// any 32-bit value with its sign.
void Writer::Int(int v) {
  if (v == kEmpty) return;
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

// Writes the ends due up to and including `time` first, so a send that ends at the moment of
// another event appears before it.
void Writer::Row(int time, Event e, const Fields& f, const int* peers, int numPeers) {
  FlushEnds(time, true);
  WriteRow(time, e, f, peers, numPeers);
}

void Writer::WriteRow(int time, Event e, const Fields& f, const int* peers, int numPeers) {
  Int(time);
  out_ += ',';
  out_ += EventName(e);
  out_ += ',';
  Int(f.node);
  out_ += ',';
  out_ += KindName(f.kind);
  out_ += ',';
  Int(f.id);
  out_ += ',';
  Int(f.rateGroup);
  out_ += ',';
  Int(f.airtime);
  out_ += ',';
  Int(f.length);
  out_ += ',';
  Int(f.end);
  out_ += ',';
  Int(f.delay);
  out_ += ',';
  // Peers are separated by spaces because they share the one last CSV field.
  for (int i = 0; i < numPeers; ++i) {
    if (i) out_ += ' ';
    Int(peers[i]);
  }
  out_ += '\n';
}

// The ends of the sends up to `upTo`, in time order (sends that end at the
// same time in the order they began).
void Writer::FlushEnds(int upTo, bool inclusive) {
  while (!ends_.empty() && (ends_.top().end < upTo || (inclusive && ends_.top().end == upTo))) {
    // A copy, because pop destroys the top element while its fields are still needed.
    PendingEnd p = ends_.top();
    ends_.pop();
    Fields f;
    f.node = p.sender;
    f.kind = p.kind;
    f.id = p.id;
    f.rateGroup = p.rateGroup;
    f.airtime = p.airtime;
    // Written directly: a pending end is never later than the row being written.
    WriteRow(p.end, Event::End, f, p.receivers.data(), static_cast<int>(p.receivers.size()));
  }
}

// One key per node and queue: node 3, queue 5 gives 773. Queue indexes must stay within 0 to 255,
// or two nodes would share a list.
std::deque<int>& Writer::DataIds(int node, int queue) { return dataIds_[node * 256 + queue]; }

void Writer::Begin(TForm1& f, int group) {
  nodeNumbers_ = f.Cap.nodes;
  out_.clear();
  complete_ = false;
  ends_ = {};
  dataIds_.clear();
  order_ = 0;
  group_ = group;
  videoInterval_ = f.VideoPacketInterval;
  // Seconds to microseconds; this origin serves the delays until Stream sets another.
  origin_ = f.LastTreeConstructionTime * 1000000;
  // Numbering continues from the form's counter, and from here on the writer advances its own
  // copy.
  nextDataId_ = f.NextDataPacketID;

  Header& h = header_;
  h = Header{};
  h.program = std::string("tessaran ") + TESSARAN_VERSION;
  h.network = id_.network;
  h.networkChecksum = id_.networkChecksum;
  h.parameterSet = ParameterSetName(f.BuildSet);
  for (const study::Member& m : study::Members())
    h.parameters.emplace_back(m.name, study::TextOf(study::ValueOf(f, m)));
  h.variant = f.ComboBoxAlgorithmSet.ItemIndex + 1;
  h.variantCaption = f.ComboBoxAlgorithmSet.Text;
  h.source = std::atoi(f.Edit1.Text.c_str());
  h.initialK = f.Edit2.Text;
  h.multicastRate = f.ComboBoxFixRateSelection.ItemIndex;
  h.dataTraffic = f.DataTrafficEnabled;
  h.seed = id_.seed;
  h.trial = id_.trial;
  h.topology = id_.topology;
  h.simulation = id_.simulation;
  h.state = StateText(f, id_);
  for (int p = 0; p < std::min(f.NumOfActiveNodes, f.Cap.nodes); ++p) {
    const int n = f.ActiveNodeList[p];
    if (n < 1 || n > f.Cap.nodes) continue;
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    h.nodes.push_back(
        {n, f.NodeLocations[n].XCoord, f.NodeLocations[n].YCoord, rec.NodeType,
         group >= 0 && group < NUM_MULTICAST_GROUPS && rec.IsMemberOfMulticastGroup[group]});
  }
  for (int i = 0; i < std::min(f.NumOfActiveEdges, f.Cap.edges); ++i) {
    const TEdgeInformation& e = f.EdgeInformation[f.ActiveEdgeList[i]];
    h.links.push_back({e.FirstNodeNum, e.SecondNodeNum, e.EdgeRateGroup});
  }
  // Replaces the whole text, so it has to come before the first row, including the source rows
  // below.
  out_ = HeaderText(h);
  // Sources an earlier run left ON.
  for (const NodeRow& n : h.nodes) {
    const TNodeInformation& rec = f.NodeInformation[n.node - 1];
    if (rec.IsDataSourceOn) Source(0, n.node, true, rec.DataDestination);
  }
}

void Writer::Finish(int endUs, bool complete) {
  // Leaves out ends at exactly endUs; for a complete run the finish row writes those just before
  // itself. Ends later than endUs are not written, and an incomplete run gets no finish row.
  FlushEnds(endUs, false);
  if (!complete) return;
  Row(endUs, Event::Finish, Fields{});
  complete_ = true;
}

void Writer::Routing(TForm1& f, int now) {
  // The summary's coverage figure rebuilds the form's receiver list: the
  // list is given back as it was, so the trace changes nothing.
  const int numReceivers = f.NumOfVideoReceivers;
  // Saved before SummariseRouting runs, while `video` is read after it: the trace gets the rebuilt
  // list and the form gets the old one back.
  std::vector<int> receivers(f.VideoReceiverList.data(),
                             f.VideoReceiverList + std::clamp(numReceivers, 0, f.Cap.nodes));
  const RoutingSummary r = SummariseRouting(f);
  std::vector<int> video(
      f.VideoReceiverList.data(),
      f.VideoReceiverList + std::clamp(f.NumOfVideoReceivers, 0, f.Cap.nodes));
  std::copy(receivers.begin(), receivers.end(), f.VideoReceiverList.data());
  f.NumOfVideoReceivers = numReceivers;

  // This row is put together by hand because its last field is quoted JSON instead of peers, so it
  // must flush the pending ends itself.
  FlushEnds(now, true);
  Fields fl;
  fl.node = r.ugw >= 0 ? r.ugw : kEmpty;
  fl.id = r.finalK;
  Int(now);
  out_ += ',';
  out_ += EventName(Event::Routing);
  out_ += ',';
  Int(fl.node);
  out_ += ",,";
  Int(fl.id);
  // Six commas leave rate group, airtime, length, end and delay blank and lead to the last field.
  out_ += ",,,,,,";
  Quoted(out_, RoutingJson(r, video));
  out_ += '\n';
}

void Writer::Stream(int now, int source, int originUs) {
  // Must be set before the first reception of the stream, since Receive counts delays from it.
  origin_ = originUs;
  Fields f;
  f.node = source > 0 ? source : kEmpty;
  f.kind = Kind::Video;
  f.end = originUs;
  Row(now, Event::Stream, f);
}

void Writer::Clear(int now) {
  // Leaves dataIds_ alone: the clear concerns video, and data packets still queued keep their
  // numbers.
  Fields f;
  f.kind = Kind::Video;
  Row(now, Event::Clear, f);
}

void Writer::Send(int now, int sender, Kind kind, int id, int queue, int rateGroup, int airtime,
                  int length, const int* receivers, int numReceivers) {
  if (kind == Kind::Data) {
    // Takes the number that Queue stored for the oldest packet of this sender's queue, which holds
    // if packets leave in the order they came. With no number stored the id stays blank.
    std::deque<int>& ids = DataIds(sender, queue);
    id = kEmpty;
    if (!ids.empty()) {
      id = ids.front();
      ids.pop_front();
    }
  }
  scratch_.clear();
  for (int i = 0; i < numReceivers; ++i)
    if (receivers[i] >= 1 && receivers[i] <= nodeNumbers_) scratch_.push_back(receivers[i]);
  Fields f;
  f.node = sender;
  f.kind = kind;
  f.id = id;
  f.rateGroup = rateGroup;
  f.airtime = airtime;
  f.length = length;
  f.end = now + airtime;
  Row(now, Event::Send, f, scratch_.data(), static_cast<int>(scratch_.size()));
  // Pushed after the send row is written: with an airtime of 0, Row would otherwise flush the end
  // ahead of its own send. The running order_ tells apart sends that end together.
  ends_.push({now + airtime, order_++, sender, kind, id, rateGroup, airtime, scratch_});
}

void Writer::Queue(int now, int node, Kind kind, int id, int queue, int rateGroup, int length,
                   int receiver, int availableAt) {
  Fields f;
  f.node = node;
  f.kind = kind;
  f.rateGroup = rateGroup;
  f.length = length;
  if (kind == Kind::Data) {
    // Numbers the packet and remembers the number under its node and queue until Send takes it
    // out.
    id = nextDataId_++;
    DataIds(node, queue).push_back(id);
    f.id = id;
    Row(now, Event::Queue, f, &receiver, 1);
    return;
  }
  f.id = id;
  // A packet that could have been sent earlier is shown as available from now, so this time never
  // precedes the row's own.
  f.end = std::max(availableAt, now);
  Row(now, Event::Queue, f);
}

void Writer::Drop(int now, int node, Kind kind, int id, int /*queue*/, int rateGroup, int length,
                  int receiver) {
  Fields f;
  f.node = node;
  f.kind = kind;
  f.rateGroup = rateGroup;
  f.length = length;
  if (kind == Kind::Data) {
    // No id is stored in DataIds, as the packet never enters a queue and no send will ask for it.
    f.id = nextDataId_++;  // the lost packet used its number
    Row(now, Event::Drop, f, &receiver, 1);
    return;
  }
  f.id = id;
  Row(now, Event::Drop, f);
}

void Writer::Receive(int now, int receiver, int seq, int rateGroup, int arrival, int sender,
                     bool wired) {
  Fields f;
  f.node = receiver;
  f.kind = Kind::Video;
  f.id = seq;
  f.rateGroup = wired ? kEmpty : rateGroup;
  f.end = arrival;
  // Generation time is the origin plus seq intervals: origin 10000000, interval 20000 and seq 3
  // give 10060000, so an arrival at 10075000 has a delay of 15000 us.
  f.delay = arrival - (origin_ + seq * videoInterval_);
  Row(now, wired ? Event::Wire : Event::Receive, f, &sender, 1);
}

void Writer::Source(int now, int node, bool on, int destination) {
  Fields f;
  f.node = node;
  f.kind = Kind::Data;
  // Turning ON names the destination as the row's peer; an OFF row leaves that field blank and
  // ignores `destination`.
  if (on)
    Row(now, Event::On, f, &destination, 1);
  else
    Row(now, Event::Off, f);
}

}  // namespace tess::trace
