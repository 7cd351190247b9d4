/*
 * Replays the rows of a parsed trace to rebuild queue levels and reception times, then reduces
 * them to figures and prints these as text or CSV. Summarise makes one pass over the rows, closes
 * the queue levels at the end of the simulated time, and then works through the video receivers.
 * Levels are step functions that hold between rows, so the rows must be in time order. SummaryText
 * and SummaryCsv compute no figures of their own beyond units and rounding. An absent value
 * travels as kEmpty until it is printed.
 */
#include "trace/TraceSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "app/Parameters.h"
#include "controls/SysUtils.h"

namespace tess::trace {

namespace {

// A node's packets of one kind over the simulated time.
struct Level {
  int length = 0;
  int since = 0;
  int peak = 0;
  double area = 0;  // packets x us
  // Adds the old length times the time it was held before taking the new one. A length of 2 held
  // from 100 to 400 us adds 600 to the area, whatever length follows. `now` must not go backwards,
  // or the area shrinks.
  void Set(int now, int to) {
    area += static_cast<double>(length) * (now - since);
    since = now;
    length = to;
    peak = std::max(peak, to);
  }
};

// Needs its input in ascending order. Adding 99 before dividing rounds the rank up: with 10 values
// p50 gives 599 / 100 = 5, the fifth value, and p95 gives 1049 / 100 = 10, the last.
int Percentile(const std::vector<int>& sorted, int p) {
  if (sorted.empty()) return kEmpty;
  const size_t n = sorted.size();
  size_t rank = (static_cast<size_t>(p) * n + 99) / 100;  // nearest rank, from 1
  rank = std::clamp<size_t>(rank, 1, n);
  return sorted[rank - 1];
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string Field(int v) { return v == kEmpty ? "" : std::to_string(v); }

// Microseconds to milliseconds with one decimal: 15000 becomes "15.0". The text tables show a dash
// for an absent value, where Field leaves the CSV cell empty.
std::string Ms(int v) { return v == kEmpty ? "-" : Fixed(v / 1000.0, 1); }

}  // namespace

Summary Summarise(const Trace& t) {
  Summary s;
  const Header& h = t.header;
  s.durationUs = h.IntParameter("SimulationDuration", 0) * 1000000;
  const int videoStart = h.IntParameter("VideoStartTime", 0) * 1000000;
  const int interval = h.IntParameter("VideoPacketInterval", 0);
  const int packetKbit = h.IntParameter("PacketSizeKbit", 0);
  // The number of measured packets per receiver, capped at the reception slots. Ids from N up are
  // ignored below, and N is also the base of the delivery figure.
  const int N =
      std::min(h.IntParameter("VideoDuration", 0) * h.IntParameter("VideoPacketsPerSecond", 0),
               VIDEO_RECEPTION_SLOTS);

  std::unordered_map<int, size_t> at;  // node -> index in s.nodes
  for (const NodeRow& n : h.nodes) {
    at.emplace(n.node, s.nodes.size());
    s.nodes.push_back({});
    s.nodes.back().node = n.node;
  }
  // Null for a node the header does not list; rows naming such a node then add nothing to the node
  // figures.
  auto node = [&](int n) -> NodeSummary* {
    const auto it = at.find(n);
    return it == at.end() ? nullptr : &s.nodes[it->second];
  };
  // Parallel to s.nodes: `at` gives the index for all three, so s.nodes must not grow or be
  // reordered from here on.
  std::vector<Level> video(s.nodes.size()), data(s.nodes.size());
  auto level = [&](int n, Kind k) -> Level* {
    const auto it = at.find(n);
    if (it == at.end()) return nullptr;
    return k == Kind::Video ? &video[it->second] : &data[it->second];
  };

  // The reception times as the statistics read them: the last one written
  // for each measured packet after the last clear.
  std::unordered_map<int, std::vector<int>> times;
  // -1 marks a packet that has not arrived. Each video receiver gets its entry here, even one
  // without any reception, so the lookup further down finds a full-length vector.
  for (int r : t.videoReceivers) times[r].assign(static_cast<size_t>(std::max(N, 0)), -1);

  for (const Row& r : t.rows) {
    switch (r.event) {
      case Event::Send:
        if (NodeSummary* n = node(r.node)) {
          (r.kind == Kind::Video ? n->videoSends : n->dataSends) += 1;
          n->airtimeUs += r.airtime;
        }
        // A send row also carries the length its queue has after the packet left, so it updates
        // the level just as a queue row does.
        [[fallthrough]];
      case Event::Queue:
        if (Level* l = level(r.node, r.kind); l && r.length != kEmpty) l->Set(r.time, r.length);
        break;
      case Event::Drop:
        if (NodeSummary* n = node(r.node))
          (r.kind == Kind::Video ? n->videoDrops : n->dataDrops) += 1;
        break;
      case Event::Clear:
        // Empties the video levels but keeps their area and peak, so the time before the clear
        // still counts in the queue figures. The data levels go on unchanged.
        for (Level& l : video) l.Set(r.time, 0);
        for (auto& [receiver, v] : times) std::fill(v.begin(), v.end(), -1);
        break;
      case Event::Receive:
      case Event::Wire:
        // A later row for the same packet overwrites the earlier one. The stored time is the
        // arrival in `end`, not the time of the row.
        if (auto it = times.find(r.node); it != times.end() && r.id >= 0 && r.id < N)
          it->second[static_cast<size_t>(r.id)] = r.end;
        break;
      default:
        break;
    }
  }
  for (size_t i = 0; i < s.nodes.size(); ++i) {
    NodeSummary& n = s.nodes[i];
    // Setting the unchanged length at the end adds the stretch since the last row to the area;
    // without it a queue that stays filled to the end would be undercounted.
    video[i].Set(s.durationUs, video[i].length);
    data[i].Set(s.durationUs, data[i].length);
    n.peakVideo = video[i].peak;
    n.peakData = data[i].peak;
    if (s.durationUs > 0) {
      n.meanVideo = video[i].area / s.durationUs;
      n.meanData = data[i].area / s.durationUs;
      n.airtimeShare = 100.0 * static_cast<double>(n.airtimeUs) / s.durationUs;
    }
  }

  // The figures, as the statistics compute them.
  std::vector<int> uncovered = t.routing.uncovered;
  // The binary search for each receiver below needs this order.
  std::sort(uncovered.begin(), uncovered.end());
  int counted = 0, withPackets = 0;
  long long received = 0;
  float delaySum = 0, jitterSum = 0, throughputSum = 0;
  for (int receiver : t.videoReceivers) {
    ReceiverSummary rs;
    rs.node = receiver;
    rs.covered = t.hasRouting && !std::binary_search(uncovered.begin(), uncovered.end(), receiver);
    const std::vector<int>& v = times[receiver];
    float sumD = 0, sumJ = 0;
    int n = 0, previousDelay = 0, firstTime = -1, lastTime = -1;
    std::vector<int> delays;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
      if (v[static_cast<size_t>(i)] == -1) continue;
      // Arrival minus the packet's nominal generation time. With a start of 10000000 us, an
      // interval of 20000 and packet 3 arriving at 10075000, the delay is 10075000 - 10060000 =
      // 15000 us.
      const int D = v[static_cast<size_t>(i)] - (videoStart + i * interval);
      delays.push_back(D);
      sumD += D;
      // Compares with the previous packet that arrived, so a lost packet in between is passed
      // over. The first arrival has nothing to compare with.
      if (n > 0) sumJ += std::abs(D - previousDelay);
      previousDelay = D;
      if (n == 0) firstTime = v[static_cast<size_t>(i)];
      lastTime = v[static_cast<size_t>(i)];
      ++n;
    }
    rs.packets = n;
    if (n > 0) {
      rs.delay = sumD / n;
      // The n - 1 differences are divided by n: delays of 10, 14 and 11 give (4 + 3) / 3, about
      // 2.33.
      rs.jitter = sumJ / n;
    }
    // Counts the packets after the first over the time from first to last arrival; kbit times
    // 1000000 over us gives kbit/s. Eleven packets of 12 kbit over 100000 us give 1200. One
    // packet, or a span of zero, leaves 0 and avoids the division.
    if (n >= 2 && lastTime != firstTime)
      rs.throughput = (static_cast<float>((n - 1) * packetKbit) * 1000000.0f) /
                      static_cast<float>(lastTime - firstTime);
    // The sums above are already taken in packet order, which the jitter depends on, so the delays
    // may be sorted now.
    std::sort(delays.begin(), delays.end());
    rs.p50 = Percentile(delays, 50);
    rs.p95 = Percentile(delays, 95);
    rs.p99 = Percentile(delays, 99);
    rs.maxDelay = delays.empty() ? kEmpty : delays.back();
    // An uncovered receiver keeps its own row but stays out of the overall figures. A covered one
    // without packets still counts for throughput, coverage and delivery, but not for the delay
    // and jitter means.
    if (rs.covered) {
      ++counted;
      received += n;
      if (n > 0) {
        ++withPackets;
        delaySum += rs.delay;
        jitterSum += rs.jitter;
      }
      throughputSum += rs.throughput;
    }
    s.receivers.push_back(rs);
  }
  const int receivers = static_cast<int>(t.videoReceivers.size());
  s.delay = withPackets > 0 ? delaySum / withPackets : 0.0f;
  s.jitter = withPackets > 0 ? jitterSum / withPackets : 0.0f;
  s.throughput = counted > 0 ? throughputSum / counted : 0.0f;
  // Whole-number division comes before the conversion: 2 of 3 receivers give 66, not 66.7. A group
  // without receivers counts as fully covered.
  s.coverage = receivers > 0 ? static_cast<float>(counted * 100 / receivers) : 100.0f;
  // Received packets over those expected by the covered receivers: 1900 of 1000 x 2 give 95 %.
  // With receivers but none covered it is 0.
  s.delivery = counted > 0 ? static_cast<float>(received) * 100.0f / static_cast<float>(N * counted)
                           : (receivers > 0 ? 0.0f : 100.0f);
  return s;
}

std::string SummaryText(const Trace& t, const Summary& s) {
  const Header& h = t.header;
  std::string out;
  out += "network: " + h.network + " (checksum " + h.networkChecksum + ")\n";
  out += "variant: " + std::to_string(h.variant) + " (" + h.variantCaption + "), parameter set " +
         h.parameterSet + ", source " + std::to_string(h.source) + "\n";
  if (h.trial > 0)
    out += "batch: trial " + std::to_string(h.trial) + ", topology " + std::to_string(h.topology) +
           ", simulation " + std::to_string(h.simulation) + "\n";
  out += "state: " + h.state + "\n";
  if (t.hasRouting) {
    out += "routing: final K " + std::to_string(t.routing.finalK) + ", UGW " +
           (t.routing.ugw >= 0 ? std::to_string(t.routing.ugw) : std::string("none")) + ", " +
           std::to_string(t.routing.forwarders.size()) + " forwarders\n";
  }
  out += "figures: delay " + FloatToStr(s.delay) + " us, jitter " + FloatToStr(s.jitter) +
         " us, throughput " + FloatToStr(s.throughput) + " kbit/s, coverage " +
         FloatToStr(s.coverage) + " %, delivery " + FloatToStr(s.delivery) + " %\n\n";

  std::vector<std::vector<std::string>> rows;
  rows.push_back({"node", "video sends", "data sends", "airtime %", "video queue peak",
                  "video queue mean", "data queue peak", "data queue mean", "video drops",
                  "data drops"});
  for (const NodeSummary& n : s.nodes)
    rows.push_back({std::to_string(n.node), std::to_string(n.videoSends),
                    std::to_string(n.dataSends), Fixed(n.airtimeShare, 2),
                    std::to_string(n.peakVideo), Fixed(n.meanVideo, 2), std::to_string(n.peakData),
                    Fixed(n.meanData, 2), std::to_string(n.videoDrops),
                    std::to_string(n.dataDrops)});
  // Right-aligns each column to its widest cell. The first row is the heading and sets the number
  // of columns, so `r` must not be empty and no row may have more cells than it.
  auto table = [&](const std::vector<std::vector<std::string>>& r) {
    std::vector<size_t> width(r[0].size(), 0);
    for (const auto& row : r)
      for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    for (const auto& row : r) {
      std::string line;
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) line += "  ";
        line += std::string(width[c] - row[c].size(), ' ') + row[c];
      }
      out += line + "\n";
    }
  };
  out +=
      "per node (airtime: % of the simulated time on air; queues: packets, mean over the "
      "simulated time)\n";
  table(rows);
  rows.clear();
  rows.push_back({"receiver", "covered", "packets", "delay ms", "p50 ms", "p95 ms", "p99 ms",
                  "max ms", "jitter ms"});
  for (const ReceiverSummary& r : s.receivers)
    rows.push_back({std::to_string(r.node), r.covered ? "yes" : "no", std::to_string(r.packets),
                    r.packets ? Fixed(r.delay / 1000.0, 1) : "-", Ms(r.p50), Ms(r.p95), Ms(r.p99),
                    Ms(r.maxDelay), r.packets ? Fixed(r.jitter / 1000.0, 1) : "-"});
  out += "\nper receiver (measured video packets; delay: mean, as the figures count it)\n";
  table(rows);
  return out;
}

// Keeps delays in microseconds and writes covered as 1 or 0. A receiver without packets gets empty
// percentile and maximum cells, while its delay, jitter and throughput are written as 0.
std::string SummaryCsv(const Summary& s) {
  std::string out =
      "node,video_sends,data_sends,airtime_us,airtime_percent,video_queue_peak,video_queue_mean,"
      "data_queue_peak,data_queue_mean,video_drops,data_drops\n";
  for (const NodeSummary& n : s.nodes)
    out += std::to_string(n.node) + "," + std::to_string(n.videoSends) + "," +
           std::to_string(n.dataSends) + "," + std::to_string(n.airtimeUs) + "," +
           Fixed(n.airtimeShare, 4) + "," + std::to_string(n.peakVideo) + "," +
           Fixed(n.meanVideo, 4) + "," + std::to_string(n.peakData) + "," + Fixed(n.meanData, 4) +
           "," + std::to_string(n.videoDrops) + "," + std::to_string(n.dataDrops) + "\n";
  out +=
      "\nreceiver,covered,packets,delay_us,p50_us,p95_us,p99_us,max_us,jitter_us,throughput_kbps\n";
  for (const ReceiverSummary& r : s.receivers)
    out += std::to_string(r.node) + "," + (r.covered ? "1" : "0") + "," +
           std::to_string(r.packets) + "," + FloatToStr(r.delay) + "," + Field(r.p50) + "," +
           Field(r.p95) + "," + Field(r.p99) + "," + Field(r.maxDelay) + "," +
           FloatToStr(r.jitter) + "," + FloatToStr(r.throughput) + "\n";
  return out;
}

}  // namespace tess::trace
