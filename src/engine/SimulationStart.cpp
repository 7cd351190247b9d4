// The start of a run of the simulation class: the parameters, the network
// (slots, neighbour sets, link rates, data queues and sources), the
// transmissions an earlier run left in progress, and the routing's forwarding
// duties read into the class's tables; the words the slot sets need.
#include "engine/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/SimulationClock.h"
#include "engine/SimulationSend.h"
#include "engine/SimulationSets.h"

namespace tess {

Simulation::Simulation() = default;
Simulation::~Simulation() = default;

// The tables for the form's capacities (kept while they stay the same).
void Simulation::SizeTables(const TForm1& f) {
  const int slots = std::max(f.Cap.nodes, 1);
  if (slots != slots_) {
    slots_ = slots;
    nodes_ = slots + 1;
    const NodeBits empty(slots);
    setWords_ = empty.words();
    nodeOf_.assign(static_cast<size_t>(slots), 0);
    slotOf_.assign(static_cast<size_t>(nodes_), -1);
    hot_.assign(static_cast<size_t>(slots), Hot{});
    neighbors_.assign(static_cast<size_t>(slots), empty);
    receptionTimes_.assign(static_cast<size_t>(slots), nullptr);
    video_.clear();
    video_.resize(static_cast<size_t>(slots));
    for (auto& queues : video_)
      for (VideoQueue& vq : queues) vq.receiverSet = empty;
    data_.clear();
    data_.resize(static_cast<size_t>(slots));
    dataTo_.assign(static_cast<size_t>(slots), empty);
    queueOf_.assign(static_cast<size_t>(slots) * static_cast<size_t>(slots), 0xff);
    sourceOn_.assign(static_cast<size_t>(setWords_) + 1, 0);
    sourceAfter_.assign(static_cast<size_t>(setWords_) + 1, 0);
    holders_ = special_ = videoHolders_ = busy_ = heard_ = empty;
    current_.hit = current_.heard = empty;
    sends_.clear();
    linkStamp_.clear();
    linkRate_.clear();
    candidates_.assign(static_cast<size_t>(slots) + 1, 0);
    inverses_.assign(static_cast<size_t>(slots) + 1, 0);
    for (int d = 1; d <= slots; ++d) inverses_[static_cast<size_t>(d)] = Inverse(static_cast<unsigned>(d));
  }
  timesCap_ = std::max(f.Cap.timeValues, 0);
  if (times_.size() < static_cast<size_t>(timesCap_)) times_.resize(static_cast<size_t>(timesCap_));
  recordsCap_ = std::max(f.Cap.transmissions, 0);
  neighborsCap_ = std::max(f.Cap.neighbors, 0);
  receiversCap_ = std::max(f.Cap.receivers, 0);
  receptionCap_ = std::max(f.Cap.receptionTimes, 0);
}

void Simulation::GrowSends(int n) {
  const size_t from = sends_.size();
  if (static_cast<size_t>(n) <= from) return;
  sends_.resize(static_cast<size_t>(n));
  for (size_t i = from; i < sends_.size(); ++i) {
    sends_[i].hit = sends_[i].heard = busy_;  // the run's width
    sends_[i].hit.Clear();
    sends_[i].heard.Clear();
  }
}

void Simulation::Begin(int group) {
  TForm1& f = *f_;
  SizeTables(f);
  if (group < 0 || group >= NUM_MULTICAST_GROUPS)
    throw Exception("A simulation runs multicast group 1 to " + IntToStr(NUM_MULTICAST_GROUPS) +
                    ", not " + IntToStr(group + 1));
  if (f.NumOfRateGroups < 0 || f.NumOfRateGroups > NUM_RATE_GROUPS)
    throw Exception("NumOfRateGroups must lie between 0 and " + IntToStr(NUM_RATE_GROUPS));
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
    if (f.TransmissionDurationOfRate[rg] <= 0)
      throw Exception("The airtime of rate group " + IntToStr(rg) + " must be positive");
  if (f.DataTrafficEnabled && f.DataGenerationInterval <= 0)
    throw Exception("DataGenerationInterval must be positive");
  if (f.VideoTrafficEnabled && f.VideoPacketInterval <= 0)
    throw Exception("VideoPacketInterval must be positive");
  numActive_ = std::clamp(f.NumOfActiveNodes, 0, slots_);
  // The candidates of one instant are active nodes: the list the form
  // keeps of them holds MaxNumOfCandidates.
  if (numActive_ > f.Cap.candidates)
    throw Exception("The network has " + IntToStr(numActive_) +
                    " active nodes, more than the candidate list of a simulation holds (" +
                    IntToStr(f.Cap.candidates) + "); raise MaxNumOfCandidates");
  std::fill(std::begin(slotOf_), std::end(slotOf_), -1);
  for (int p = 0; p < numActive_; ++p) {
    const int n = f.ActiveNodeList[p];
    if (!InNodeRange(n) || slotOf_[n] >= 0)
      throw Exception("The active node list holds node " + IntToStr(n) + " out of place");
    slotOf_[n] = p;
    nodeOf_[p] = n;
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    const int deg = std::min(rec.NumOfNeighbors, neighborsCap_);
    for (int i = 0; i < deg; ++i)
      if (!InNodeRange(rec.NeighborList[i]))
        throw Exception("Node " + IntToStr(n) + " lists neighbour " +
                        IntToStr(rec.NeighborList[i]));
  }
  // The other node numbers, which can only receive.
  for (int n = 1, s = numActive_; n < nodes_; ++n)
    if (slotOf_[n] < 0) {
      slotOf_[n] = s;
      nodeOf_[s++] = n;
    }

  group_ = group;
  words_ = setWords_;  // SetWords narrows it once the network is read
  end_ = f.SimulationDuration * 1000000;
  treeTime_ = f.TreeConstructionTime * 1000000;
  videoTime_ = f.VideoStartTime * 1000000;
  videoInterval_ = f.VideoPacketInterval;
  dataInterval_ = f.DataGenerationInterval;
  // The probabilities are whole percentages: an ON source sends on a draw
  // below 40 (30 in set B), an OFF source turns ON below 7. The products of
  // the single-precision probabilities lie a hair above the percentage
  // (0.4f x 100 = 40.0000006), which would let a draw of 40 pass as well.
  stayOn_ = static_cast<int>(std::lround(100.0 * f.OnToOnProbability));
  turnOn_ = static_cast<int>(std::lround(100.0 * f.OffToOnProbability));
  // The buffers never hold more than the form's arrays could.
  videoCapacity_ = std::min(f.VideoBufferSize, f.Cap.videoBuffer);
  dataCapacity_ = std::min(f.DataBufferSize, f.Cap.dataBuffer);
  rateGroups_ = f.NumOfRateGroups;
  receptionSlots_ = std::min(f.VideoDuration * f.VideoPacketsPerSecond, receptionCap_);
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) airtime_[rg] = f.TransmissionDurationOfRate[rg];
  dataTraffic_ = f.DataTrafficEnabled;
  videoTraffic_ = f.VideoTrafficEnabled;
  // The medium's generators, as TrafficBelow and SenderBelow draw (read for
  // every run: one object serves many forms).
  dataEngine_ = f.OwnTrafficGenerator ? &f.TrafficEngine : &f.RandomEngine;
  dataDrawCount_ = f.OwnTrafficGenerator ? &f.TrafficDrawCount : &f.RandomDrawCount;
  senderEngine_ = f.OwnTrafficGenerator ? &f.SenderEngine : &f.RandomEngine;
  senderDrawCount_ = f.OwnTrafficGenerator ? &f.SenderDrawCount : &f.RandomDrawCount;
  dataDrawsAtStart_ = *dataDrawCount_;
  senderDrawsAtStart_ = *senderDrawCount_;
  maskBlock_ = 0;  // the thresholds may be others now
  sourceText_.clear();
  sourceNode_ = 0;

  // The form's buffers are empty for the run; the packets are queued here.
  for (int p = 0; p < numActive_; ++p) {
    TNodeInformation& rec = f.NodeInformation[nodeOf_[p] - 1];
    rec.NumOfElementsAtVideoBuffer = rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.NumOfElementsAtDataBuffer = rec.NumOfAvaliableElementsAtDataBuffer = 0;
  }

  for (int s = 0; s < slots_; ++s) {
    hot_[s] = Hot{0, 0, 0, 0, 0, 0, 0, 0, false, false};
    neighbors_[s].Clear();
    receptionTimes_[s] = f.NodeInformation[nodeOf_[s] - 1].VideoPacketReceptionTime;
    for (VideoQueue& vq : video_[s]) vq.q.Clear();
    for (DataQueue& dq : data_[s]) dq.q.Clear();
    dataTo_[s].Clear();
  }
  std::fill(queueOf_.begin(), queueOf_.end(), static_cast<unsigned char>(0xff));
  holders_.Clear();
  videoHolders_.Clear();
  special_.Clear();
  explicitNodes_.clear();

  // Link rates: FindEdge takes the first edge of ActiveEdgeList that joins
  // the pair, so the edges are entered last to first.
  if (linkStamp_.empty()) {
    linkStamp_.assign(static_cast<size_t>(nodes_) * nodes_, 0u);
    linkRate_.assign(static_cast<size_t>(nodes_) * nodes_, 0);
  }
  if (++linkGeneration_ == 0) {
    std::fill(linkStamp_.begin(), linkStamp_.end(), 0u);
    linkGeneration_ = 1;
  }
  for (int i = f.NumOfActiveEdges - 1; i >= 0; --i) {
    const TEdgeInformation& e = f.EdgeInformation[f.ActiveEdgeList[i]];
    const int a = e.FirstNodeNum, b = e.SecondNodeNum;
    if (!InNodeRange(a) || !InNodeRange(b)) continue;
    const int rate = std::clamp(e.EdgeRateGroup, -128, 127);
    for (const size_t at : {static_cast<size_t>(a) * nodes_ + b, static_cast<size_t>(b) * nodes_ + a}) {
      linkStamp_[at] = linkGeneration_;
      linkRate_[at] = static_cast<signed char>(rate);
    }
  }
  auto linkRate = [&](int a, int b) {
    if (!InNodeRange(a) || !InNodeRange(b)) return -2;
    const size_t at = static_cast<size_t>(a) * nodes_ + b;
    return linkStamp_[at] == linkGeneration_ ? static_cast<int>(linkRate_[at]) : -2;
  };

  sources_.clear();
  std::fill(sourceOn_.begin(), sourceOn_.end(), 0);
  for (int p = 0; p < numActive_; ++p) {
    const int n = nodeOf_[p];
    Hot& h = hot_[p];
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    h.totalTransmissionTime = rec.TotalTransmissionTime;
    const int deg = std::max(0, std::min(rec.NumOfNeighbors, neighborsCap_));
    std::vector<DataQueue>& queues = data_[p];
    if (queues.size() < static_cast<size_t>(deg)) queues.resize(static_cast<size_t>(deg));
    for (int i = 0; i < deg; ++i) {
      const int m = slotOf_[rec.NeighborList[i]];
      neighbors_[p].Set(m);
      queues[static_cast<size_t>(i)].receiver = m;
      queues[static_cast<size_t>(i)].rateGroup = linkRate(n, rec.NeighborList[i]);
      if (QueueOf(p)[m] == 0xff) QueueOf(p)[m] = static_cast<unsigned char>(i);
    }
    if (deg < 1) continue;
    DataSource s{nullptr, &h, p, static_cast<unsigned>(deg), Inverse(static_cast<unsigned>(deg)),
                 nullptr, rec.NeighborList, -1, rec.DataDestination};
    if (rec.IsDataSourceOn) {
      const size_t at = sources_.size();
      sourceOn_[at >> 6] |= std::uint64_t{1} << (at & 63);
      // The destination of a source left ON by an earlier run.
      for (int i = 0; i < deg && s.destQueue < 0; ++i)
        if (rec.NeighborList[i] == s.dest) s.destQueue = i;
      if (s.destQueue < 0) {
        // Not a neighbour: a packet for it has the rate of an edge to it, if any.
        queues.resize(static_cast<size_t>(deg) + 1);
        DataQueue& extra = queues[static_cast<size_t>(deg)];
        extra.rateGroup = linkRate(n, s.dest);
        extra.receiver = InNodeRange(s.dest) ? slotOf_[s.dest] : -1;
        if (extra.receiver < 0) extra.rateGroup = -2;
        s.destQueue = deg;
        if (extra.receiver >= 0) QueueOf(p)[extra.receiver] = static_cast<unsigned char>(deg);
      }
    }
    s.queues = queues.data();  // the queues are not resized again during the run
    if (s.destQueue >= 0) s.queue = DestinationQueue(s);
    sources_.push_back(s);
  }

  // Transmissions left in progress by an earlier run block as they would
  // have, each as a send of its own.
  numSends_ = 0;
  busy_.Clear();
  heard_.Clear();
  earliestSendEnd_ = INT_MAX;
  const int numRecords = std::clamp(f.NumOfActiveTransmissions, 0, recordsCap_);
  numRecords_ = 0;
  for (int i = 0; i < numRecords; ++i) {
    const TActiveTransmission& a = f.ActiveTransmissions[i];
    Send send{a.endingTime, a.TXnodeNum, a.RXnodeNum, nullptr, 0, 1, busy_, busy_};
    send.hit.Clear();
    send.heard.Clear();
    if (InNodeRange(a.TXnodeNum) && InNodeRange(a.RXnodeNum)) {
      const int tx = slotOf_[a.TXnodeNum], rx = slotOf_[a.RXnodeNum];
      send.hit = neighbors_[rx];
      send.heard = neighbors_[tx];
      send.hit.Set(tx);
      send.hit.Set(rx);
      send.heard.Set(tx);
      send.heard.Set(rx);
    }
    busy_.Add(send.hit);
    heard_.Add(send.heard);
    earliestSendEnd_ = std::min(earliestSendEnd_, send.end);
    NewSend() = send;
    ++numRecords_;
  }

  if (sends_.size() < static_cast<size_t>(numSends_ + slots_ + 1)) GrowSends(numSends_ + slots_ + 1);
  ReadRouting();
  SetWords();

  videoPacketCounter_ = f.VideoPacketCounter;
  lastTreeConstructionTime_ = f.LastTreeConstructionTime;
  nextDataPacketID_ = f.NextDataPacketID;
  nextDataGenerationTime_ = f.NextDataGenerationTime;
  events_ = 0;
  std::fill(std::begin(messageCount_), std::end(messageCount_), 0ull);
  numMessagesCame_ = 0;
  eventListFullWarned_ = false;
  transmissionsFullWarned_ = false;
  lastPass_ = INT_MIN;
  numCandidates_ = 0;
  instantPending_ = false;
  progressShown_ = false;

  // A fresh clock and the two fixed instants: the routing and the start of
  // the measured stream.
  numTimes_ = 0;
  lastListedEnd_ = INT_MIN;
  nextDataSlotTime_ = 0;
  f.ProgressBarSimulation.Max = end_;
  f.ProgressBarSimulation.Position = 0;
  nextVideoGenerationTime_ = end_;  // no periodic video before the stream starts
  AppendTimeValue(treeTime_);
  AppendTimeValue(videoTime_);
  trace_ = f.Trace;
  if (trace_) [[unlikely]] trace_->Begin(f, group);
}

// The forwarding duties of the group, its members, the UGW and the gateways
// of the other access areas: fixed from tree construction time on.
void Simulation::ReadRouting() {
  TForm1& f = *f_;
  for (int s = 0; s < slots_; ++s) {
    const int n = nodeOf_[s];
    const TMulticastTreeRecord& duty = f.MulticastTree[group_][n - 1];
    Hot& h = hot_[s];
    h.member = f.NodeInformation[n - 1].IsMemberOfMulticastGroup[group_];
    h.forwards = false;
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
      VideoQueue& vq = video_[s][rg];
      vq.forwards = duty.IsForwarder[rg];
      vq.receivers = duty.Receivers[rg];
      vq.numReceivers = std::clamp(duty.NumOfReceivers[rg], 0, receiversCap_);
      vq.blockable = vq.numReceivers > 0;
      vq.rx.clear();
      vq.receiverSet.Clear();
      for (int j = 0; j < vq.numReceivers; ++j)
        if (InNodeRange(vq.receivers[j])) {
          vq.rx.push_back(slotOf_[vq.receivers[j]]);
          vq.receiverSet.Set(slotOf_[vq.receivers[j]]);
        }
      h.forwards = h.forwards || (vq.forwards && rg < rateGroups_);
    }
  }
  ugw_ = InNodeRange(f.UGW) ? slotOf_[f.UGW] : -1;
  // A gateway that two parents took is listed twice in its area: it gets
  // each packet once, in the order of its first listing.
  otherAreaGWs_.clear();
  NodeBits listed(nodes_);
  const int areas = std::min(f.NumOfAccessAreas[group_], f.Cap.areas);
  for (int a = 1; a < areas; ++a) {
    const int gws = std::min(f.NumOfAccessAreaGWs[a], f.Cap.gateways);
    for (int i = 0; i < gws; ++i) {
      const int gw = f.AccessAreaGWs[a][i];
      if (!InNodeRange(gw) || listed.Has(gw)) continue;
      listed.Set(gw);
      otherAreaGWs_.push_back(slotOf_[gw]);
    }
  }
}

// The words the slot sets need: the active nodes and every other node the
// routing or the transmissions left in progress name.
void Simulation::SetWords() {
  int top = numActive_ - 1;
  auto note = [&](int slot) { top = std::max(top, slot); };
  for (int s = 0; s < slots_; ++s)
    for (const VideoQueue& vq : video_[s])
      if (vq.forwards || !vq.q.Empty()) {
        note(s);
        for (int r : vq.rx) note(r);
      }
  if (ugw_ >= 0) note(ugw_);
  for (int gw : otherAreaGWs_) note(gw);
  for (int i = 0; i < numSends_; ++i) {
    const Send& send = sends_[static_cast<size_t>(i)];
    if (InNodeRange(send.tx)) note(slotOf_[send.tx]);
    ForEachRecord(send, [&](int rx) {
      if (InNodeRange(rx)) note(slotOf_[rx]);
    });
  }
  for (int p = 0; p < numActive_; ++p)
    for (const DataQueue& dq : data_[p]) note(dq.receiver);
  // Up to NodeBits::kWords words, a loop made for that many; beyond, the
  // loop of any width on every word of the sets.
  int words = std::clamp(top / 64 + 1, 1, setWords_);
  if (setWords_ > NodeBits::kWords) words = setWords_;  // wide sets: their words are on the heap
  if (words > words_) {
    // The loop wrote only words_ words of the sets it made: the others are
    // cleared before they are read.
    for (int i = 0; i < numSends_; ++i)
      for (int w = words_; w < setWords_; ++w)
        sends_[static_cast<size_t>(i)].hit.w[w] = sends_[static_cast<size_t>(i)].heard.w[w] = 0;
    for (int w = words_; w < setWords_; ++w) busy_.w[w] = heard_.w[w] = 0;
  }
  words_ = words;
}

}  // namespace tess
