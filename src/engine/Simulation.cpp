// The simulation class: one run of the event loop on tables of its own (see
// Simulation.h for what it reads, keeps and gives back).
#include "engine/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "engine/EventTimes.h"
#include "controls/SysUtils.h"
#include "engine/PercentDraws.h"

namespace tess {

namespace {
bool InNodeRange(int n) { return n >= 1 && n <= MAXNODENUM_CAP; }

// Set operations on slots without range checks, on the first W words (the
// words beyond hold no slot in use).
inline bool Has(const NodeBits& a, int n) { return (a.w[n >> 6] >> (n & 63)) & 1u; }
// The same for a slot in use by a loop made for W words (n < 64 W).
template <int W>
inline bool In(const NodeBits& a, int n) {
  if constexpr (W == 1)
    return (a.w[0] >> n) & 1u;
  else
    return Has(a, n);
}
template <int W>
inline void Or(NodeBits& a, const NodeBits& b) {
  for (int i = 0; i < W; ++i) a.w[i] |= b.w[i];
}
template <int W>
inline void Copy(NodeBits& a, const NodeBits& b) {
  for (int i = 0; i < W; ++i) a.w[i] = b.w[i];
}
template <int W>
inline void Clear(NodeBits& a) {
  for (int i = 0; i < W; ++i) a.w[i] = 0;
}
template <int W>
inline bool Meet(const NodeBits& a, const NodeBits& b) {
  unsigned long long any = 0;
  for (int i = 0; i < W; ++i) any |= a.w[i] & b.w[i];
  return any != 0;
}
// Whether a holds a slot that b does not.
template <int W>
inline bool Beyond(const NodeBits& a, const NodeBits& b) {
  unsigned long long any = 0;
  for (int i = 0; i < W; ++i) any |= a.w[i] & ~b.w[i];
  return any != 0;
}
template <int W, class F>
inline void ForEach(const NodeBits& a, F&& f) {
  for (int i = 0; i < W; ++i)
    for (unsigned long long x = a.w[i]; x != 0; x &= x - 1) f(i * 64 + __builtin_ctzll(x));
}
inline bool Meet3(const NodeBits& a, const NodeBits& b) { return Meet<NodeBits::kWords>(a, b); }

// x % d for a 32-bit x and 0 < d, from the inverse ~0 / d + 1 (the remainder
// by multiplication: exact for every 32-bit x and d).
inline std::uint64_t Inverse(unsigned d) { return ~std::uint64_t{0} / d + 1; }
inline unsigned Remainder(std::uint32_t x, std::uint64_t inverse, unsigned d) {
  const std::uint64_t low = inverse * x;
#if defined(__SIZEOF_INT128__)
  // The high word of the product low * d, from one multiplication where the
  // compiler has a 128-bit type (a shorter wait for the remainder).
  __extension__ using Wide = unsigned __int128;
  return static_cast<unsigned>((static_cast<Wide>(low) * d) >> 64);
#else
  // The high word of the 96-bit product low * d, from its two 32-bit halves.
  const std::uint64_t upper = (low >> 32) * d + (((low & 0xffffffffu) * d) >> 32);
  return static_cast<unsigned>(upper >> 32);
#endif
}
// The sources' ON bits a word at a time, from any source on (the sets have a
// word beyond their last source's for that). Bits i .. i + 63:
inline std::uint64_t ReadBits(const std::uint64_t* w, int i) {
  const int q = i >> 6, r = i & 63;
  return (w[q] >> r) | ((w[q + 1] << 1) << (63 - r));
}
// and the same bits or-ed with those of x.
inline void OrBits(std::uint64_t* w, int i, std::uint64_t x) {
  const int q = i >> 6, r = i & 63;
  w[q] |= x << r;
  w[q + 1] |= (x >> 1) >> (63 - r);
}
struct Inverses {
  std::uint64_t of[CANDIDATES_CAP + 1];
  Inverses() {
    of[0] = 0;
    for (unsigned d = 1; d <= CANDIDATES_CAP; ++d) of[d] = Inverse(d);
  }
};
const Inverses kInverses;
}  // namespace

Simulation::Simulation() = default;
Simulation::~Simulation() = default;


std::size_t Simulation::MemoryInUse() const {
  std::size_t bytes = sizeof(*this);
  for (int n = 0; n < kSlots; ++n) {
    for (const VideoQueue& vq : video_[n]) bytes += vq.q.Bytes() + vq.rx.capacity() * sizeof(int);
    for (const DataQueue& dq : data_[n]) bytes += sizeof(DataQueue) + dq.q.Bytes();
  }
  bytes += sources_.capacity() * sizeof(DataSource) + otherAreaGWs_.capacity() * sizeof(int) +
           explicitNodes_.capacity() * sizeof(int) + sends_.capacity() * sizeof(Send) +
           linkStamp_.capacity() * sizeof(unsigned) + linkRate_.capacity();
  return bytes;
}

// SenderBelow(numCandidates_) of the form, its remainder by multiplication.
int Simulation::CandidateDraw() {
  ++*senderDrawCount_;
  const unsigned n = static_cast<unsigned>(numCandidates_);
  return static_cast<int>(Remainder((*senderEngine_)() >> 1, kInverses.of[n], n));
}

// A place for one more send under way. A node's send blocks its packets
// until it ends, so at most one send a node is under way (Begin makes room
// for that many); a send without receivers makes no records and no entry.
inline Simulation::Send& Simulation::NewSend() {
  if (__builtin_expect(static_cast<size_t>(numSends_) == sends_.size(), 0))
    sends_.resize(2 * sends_.size() + 16);
  return sends_[static_cast<size_t>(numSends_++)];
}

// The end of a send. The sends of one pass mostly end at the same instant
// (one airtime a rate group), so the last end this call found listed or
// stored is remembered until the clock takes an entry of that instant (a
// full list keeps a copy of every instant it holds): it is not looked for
// again while it is listed.
inline void Simulation::AddTimeValueIfAbsent(int t) {
  if (t == lastListedEnd_) return;
  if (!events::Holds(times_, numTimes_, t)) {
    if (numTimes_ >= TIME_VALUES_CAP) {
      AppendToFullList(t);
      return;
    }
    times_[numTimes_++] = t;
  }
  lastListedEnd_ = t;
}

// ---- start and end of a run --------------------------------------------------

void Simulation::Begin(int group) {
  TForm1& f = *f_;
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
  numActive_ = std::clamp(f.NumOfActiveNodes, 0, MAXNODENUM_CAP);
  std::fill(std::begin(slotOf_), std::end(slotOf_), -1);
  for (int p = 0; p < numActive_; ++p) {
    const int n = f.ActiveNodeList[p];
    if (!InNodeRange(n) || slotOf_[n] >= 0)
      throw Exception("The active node list holds node " + IntToStr(n) + " out of place");
    slotOf_[n] = p;
    nodeOf_[p] = n;
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    const int deg = std::min(rec.NumOfNeighbors, MAX_NEIGHBORS);
    for (int i = 0; i < deg; ++i)
      if (!InNodeRange(rec.NeighborList[i]))
        throw Exception("Node " + IntToStr(n) + " lists neighbour " +
                        IntToStr(rec.NeighborList[i]));
  }
  // The other node numbers, which can only receive.
  for (int n = 1, s = numActive_; n < kNodes; ++n)
    if (slotOf_[n] < 0) {
      slotOf_[n] = s;
      nodeOf_[s++] = n;
    }

  group_ = group;
  words_ = NodeBits::kWords;  // SetWords narrows it once the network is read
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
  videoCapacity_ = std::min(f.VideoBufferSize, VIDEO_BUFFER_CAP);
  dataCapacity_ = std::min(f.DataBufferSize, DATA_BUFFER_CAP);
  rateGroups_ = f.NumOfRateGroups;
  receptionSlots_ = std::min(f.VideoDuration * f.VideoPacketsPerSecond, VIDEO_RECEPTION_SLOTS);
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) airtime_[rg] = f.TransmissionDurationOfRate[rg];
  dataTraffic_ = f.DataTrafficEnabled;
  videoTraffic_ = f.VideoTrafficEnabled;
  // The medium's generators, as TrafficBelow and SenderBelow draw (read for
  // every run: one object serves many forms).
  dataEngine_ = f.OwnTrafficGenerator ? &f.TrafficEngine : &f.RandomEngine;
  dataDrawCount_ = f.OwnTrafficGenerator ? &f.TrafficDrawCount : &f.RandomDrawCount;
  senderEngine_ = f.OwnTrafficGenerator ? &f.SenderEngine : &f.RandomEngine;
  senderDrawCount_ = f.OwnTrafficGenerator ? &f.SenderDrawCount : &f.RandomDrawCount;
  maskBlock_ = 0;  // the thresholds may be others now
  sourceText_.clear();
  sourceNode_ = 0;

  // The form's buffers are empty for the run; the packets are queued here.
  for (int p = 0; p < numActive_; ++p) {
    TNodeInformation& rec = f.NodeInformation[nodeOf_[p] - 1];
    rec.NumOfElementsAtVideoBuffer = rec.NumOfAvaliableElementsAtVideoBuffer = 0;
    rec.NumOfElementsAtDataBuffer = rec.NumOfAvaliableElementsAtDataBuffer = 0;
  }

  for (int s = 0; s < kSlots; ++s) {
    hot_[s] = Hot{0, 0, 0, 0, 0, 0, 0, 0, false, false};
    neighbors_[s].Clear();
    receptionTimes_[s] = f.NodeInformation[nodeOf_[s] - 1].VideoPacketReceptionTime;
    for (VideoQueue& vq : video_[s]) vq.q.Clear();
    for (DataQueue& dq : data_[s]) dq.q.Clear();
    dataTo_[s].Clear();
  }
  std::memset(queueOf_, 0xff, sizeof queueOf_);
  holders_.Clear();
  videoHolders_.Clear();
  special_.Clear();
  explicitNodes_.clear();

  // Link rates: FindEdge takes the first edge of ActiveEdgeList that joins
  // the pair, so the edges are entered last to first.
  if (linkStamp_.empty()) {
    linkStamp_.assign(static_cast<size_t>(kNodes) * kNodes, 0u);
    linkRate_.assign(static_cast<size_t>(kNodes) * kNodes, 0);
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
    for (const size_t at : {static_cast<size_t>(a) * kNodes + b, static_cast<size_t>(b) * kNodes + a}) {
      linkStamp_[at] = linkGeneration_;
      linkRate_[at] = static_cast<signed char>(rate);
    }
  }
  auto linkRate = [&](int a, int b) {
    if (!InNodeRange(a) || !InNodeRange(b)) return -2;
    const size_t at = static_cast<size_t>(a) * kNodes + b;
    return linkStamp_[at] == linkGeneration_ ? static_cast<int>(linkRate_[at]) : -2;
  };

  sources_.clear();
  std::fill(std::begin(sourceOn_), std::end(sourceOn_), 0);
  for (int p = 0; p < numActive_; ++p) {
    const int n = nodeOf_[p];
    Hot& h = hot_[p];
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    h.totalTransmissionTime = rec.TotalTransmissionTime;
    const int deg = std::max(0, std::min(rec.NumOfNeighbors, MAX_NEIGHBORS));
    std::vector<DataQueue>& queues = data_[p];
    if (queues.size() < static_cast<size_t>(deg)) queues.resize(static_cast<size_t>(deg));
    for (int i = 0; i < deg; ++i) {
      const int m = slotOf_[rec.NeighborList[i]];
      neighbors_[p].Set(m);
      queues[static_cast<size_t>(i)].receiver = m;
      queues[static_cast<size_t>(i)].rateGroup = linkRate(n, rec.NeighborList[i]);
      if (queueOf_[p][m] == 0xff) queueOf_[p][m] = static_cast<unsigned char>(i);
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
        if (extra.receiver >= 0) queueOf_[p][extra.receiver] = static_cast<unsigned char>(deg);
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
  const int numRecords = std::clamp(f.NumOfActiveTransmissions, 0, ACTIVE_TRANSMISSIONS_CAP);
  numRecords_ = 0;
  for (int i = 0; i < numRecords; ++i) {
    const TActiveTransmission& a = f.ActiveTransmissions[i];
    Send send{a.endingTime, a.TXnodeNum, a.RXnodeNum, nullptr, 0, 1, {}, {}};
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

  if (sends_.size() < static_cast<size_t>(numSends_ + kSlots + 1))
    sends_.resize(static_cast<size_t>(numSends_ + kSlots + 1));
  ReadRouting();
  SetWords();

  videoPacketCounter_ = f.VideoPacketCounter;
  lastTreeConstructionTime_ = f.LastTreeConstructionTime;
  nextDataPacketID_ = f.NextDataPacketID;
  nextDataGenerationTime_ = f.NextDataGenerationTime;
  events_ = 0;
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
}

// The forwarding duties of the group, its members, the UGW and the gateways
// of the other access areas: fixed from tree construction time on.
void Simulation::ReadRouting() {
  TForm1& f = *f_;
  for (int s = 0; s < kSlots; ++s) {
    const int n = nodeOf_[s];
    const TMulticastTreeRecord& duty = f.MulticastTree[group_][n - 1];
    Hot& h = hot_[s];
    h.member = f.NodeInformation[n - 1].IsMemberOfMulticastGroup[group_];
    h.forwards = false;
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
      VideoQueue& vq = video_[s][rg];
      vq.forwards = duty.IsForwarder[rg];
      vq.receivers = duty.Receivers[rg];
      vq.numReceivers = std::clamp(duty.NumOfReceivers[rg], 0, MAX_RX_NODES);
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
  NodeBits listed;
  const int areas = std::min(f.NumOfAccessAreas[group_], MAX_ACCESS_AREAS);
  for (int a = 1; a < areas; ++a) {
    const int gws = std::min(f.NumOfAccessAreaGWs[a], MAXGWNUM_CAP);
    for (int i = 0; i < gws; ++i) {
      const int gw = f.AccessAreaGWs[a][i];
      if (!InNodeRange(gw) || listed.Has(gw)) continue;
      listed.Set(gw);
      otherAreaGWs_.push_back(slotOf_[gw]);
    }
  }
}

void Simulation::Finish(bool complete) {
  TForm1& f = *f_;
  for (int p = 0; p < numActive_; ++p)
    f.NodeInformation[nodeOf_[p] - 1].TotalTransmissionTime = hot_[p].totalTransmissionTime;
  for (size_t i = 0; i < sources_.size(); ++i) {
    TNodeInformation& rec = f.NodeInformation[nodeOf_[sources_[i].slot] - 1];
    rec.IsDataSourceOn = (sourceOn_[i >> 6] >> (i & 63)) & 1u;
    rec.DataDestination = sources_[i].Destination();
  }
  f.VideoPacketCounter = videoPacketCounter_;
  f.NextVideoGenerationTime = nextVideoGenerationTime_;
  f.LastTreeConstructionTime = lastTreeConstructionTime_;
  f.NextDataPacketID = nextDataPacketID_;
  f.NextDataGenerationTime = nextDataGenerationTime_;
  f.NextDataSlotTime = nextDataSlotTime_;
  f.SimulationEventCount = events_;
  f.EventListFullWarned = eventListFullWarned_;
  f.TransmissionsFullWarned = transmissionsFullWarned_;
  f.NumOfTimeValuesToBeJumped = numTimes_;
  std::copy(times_, times_ + numTimes_, f.TimeValuesToBeJumped);
  int records = 0;
  for (int i = 0; i < numSends_; ++i) {
    const Send& send = sends_[static_cast<size_t>(i)];
    ForEachRecord(send, [&](int rx) { f.ActiveTransmissions[records++] = {send.tx, rx, send.end}; });
  }
  f.NumOfActiveTransmissions = records;
  f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit = numCandidates_;
  for (int c = 0; c < numCandidates_; ++c)
    f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit[c] = nodeOf_[candidates_[c]];
  // The captions as the last event left them.
  if (instantPending_) {
    f.Label8.SetCaption("instantThrVal: " + FloatToStr(instantThroughput_));
    f.Label8.Refresh();
    instantPending_ = false;
  }
  if (progressShown_) {
    f.ProgressCaption.clear();
    f.ProgressCaption += IntToStr(progressPosition_);
    f.ProgressCaption += '/';
    f.ProgressCaption += IntToStr(f.ProgressBarSimulation.Max);
    if (f.LabelSimulationProgress.Caption != f.ProgressCaption) {
      f.LabelSimulationProgress.SetCaption(f.ProgressCaption);
      f.LabelSimulationProgress.Refresh();
      f.LabelTrialNum.Refresh();
    }
  }
  if (complete) f.MemoForLOG.Lines.Clear();
}

// ---- the run -----------------------------------------------------------------

void Simulation::Run(TForm1& form, int group) {
  f_ = &form;
  TForm1& f = form;
  f.CheckStop();
  // The links' rates hold for the whole run from its start (the routing
  // refreshes the same groups at tree construction time).
  f.AssignEdgeRateGroups();
  Begin(group);
  try {
    int now = 0;
    while (now < end_) {
      ++events_;
      lastPass_ = now;
      if (now == treeTime_) {
        // The routing reads the sending times of the run so far.
        for (int p = 0; p < numActive_; ++p)
          f.NodeInformation[nodeOf_[p] - 1].TotalTransmissionTime = hot_[p].totalTransmissionTime;
        f.BuildRoutingWithCoverageLoop(group, now);
        ReadRouting();
        SetWords();
        lastTreeConstructionTime_ = f.TreeConstructionTime;
        StartVideoStream(f.TreeConstructionTime, now);
      }
      if (now == videoTime_) {
        ClearAllVideoBuffers();
        lastTreeConstructionTime_ = f.VideoStartTime;
        StartVideoStream(f.VideoStartTime, now);
      }
      switch (words_) {
        case 1:
          now = Passes<1>(now);
          break;
        case 2:
          now = Passes<2>(now);
          break;
        default:
          now = Passes<3>(now);
      }
      if (now < 0) break;  // nothing is left to happen: the run ends here
    }
  } catch (...) {
    Finish(false);
    throw;
  }
  Finish(true);
}

// The passes from `now` on, up to the end of the run, the routing's build or
// the stream's start (which Run's loop makes before the pass of that
// instant): the slot sets keep their words meanwhile. Returns the next clock
// value, negative when nothing is left to happen.
template <int W>
int Simulation::Passes(int now) {
  for (;;) {
    now = Pass<W>(now);
    if (now < 0 || now >= end_ || now == treeTime_ || now == videoTime_) return now;
    ++events_;
    lastPass_ = now;
  }
}

// The rest of a pass at `now` after the routing and the stream starts: the
// sends that ended, the data slots and the video packet that are due, and
// every send the radio model allows. Returns the next clock value.
template <int W>
inline __attribute__((always_inline)) int Simulation::Pass(int now) {
  EndSends<W>(now);
  if (dataTraffic_) GenerateDataTraffic(now);
  if (nextVideoGenerationTime_ <= now && videoTraffic_)
    GenerateNextVideoPacket(lastTreeConstructionTime_, now);
  BuildCandidateList<W>(now);
  while (numCandidates_ > 0) SendAndBlock<W>(CandidateDraw(), now);
  const int next = NextTimeValue();
  if (next >= 0) ShowProgress(next);
  return next;
}

// The words the slot sets need: the active nodes and every other node the
// routing or the transmissions left in progress name.
void Simulation::SetWords() {
  int top = numActive_ - 1;
  auto note = [&](int slot) { top = std::max(top, slot); };
  for (int s = 0; s < kSlots; ++s)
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
  const int words = std::clamp(top / 64 + 1, 1, NodeBits::kWords);
  if (words > words_) {
    // The loop wrote only words_ words of the sets it made: the others are
    // cleared before they are read.
    for (int i = 0; i < numSends_; ++i)
      for (int w = words_; w < NodeBits::kWords; ++w)
        sends_[static_cast<size_t>(i)].hit.w[w] = sends_[static_cast<size_t>(i)].heard.w[w] = 0;
    for (int w = words_; w < NodeBits::kWords; ++w) busy_.w[w] = heard_.w[w] = 0;
  }
  words_ = words;
}

// ---- traffic -------------------------------------------------------------------

// The source node of Edit1 (read at each use, as a number; the text is
// converted again only when it changed).
int Simulation::SourceSlot() {
  const std::string& text = f_->Edit1.Text;
  if (sourceText_.empty() || text != sourceText_) {
    sourceNode_ = StrToInt(text);
    sourceText_ = text;
  }
  return InNodeRange(sourceNode_) ? slotOf_[sourceNode_] : -1;
}

void Simulation::StartVideoStream(int T, int now) {
  const int source = SourceSlot();
  videoPacketCounter_ = 0;
  nextVideoGenerationTime_ = T * 1000000 + videoInterval_;
  AppendTimeValue(nextVideoGenerationTime_);
  // Packet 0 may be sent at once, packet 1 one interval later.
  for (int pass = 0; pass < 2; ++pass) {
    if (videoPacketCounter_ == 0)
      PutSourceVideoPacket(source, true, -1, now);
    else
      PutSourceVideoPacket(source, false, videoPacketCounter_ * videoInterval_ + T * 1000000, now);
    ++videoPacketCounter_;
  }
}

void Simulation::GenerateNextVideoPacket(int T, int now) {
  const int source = SourceSlot();
  nextVideoGenerationTime_ += videoInterval_;
  AppendTimeValue(nextVideoGenerationTime_);
  PutSourceVideoPacket(source, false, videoPacketCounter_ * videoInterval_ + T * 1000000, now);
  ++videoPacketCounter_;
}

// The node's bits of the video queues that hold packets.
void Simulation::NoteQueues(int n) {
  const Hot& h = hot_[n];
  if ((h.unblockableQueues | h.explicitQueues) != 0)
    special_.Set(n);
  else
    special_.Reset(n);
}

// A copy put into node n's queue of rate group rg without the conflict check
// (the source's own packets, and a packet at the other areas' gateways as it
// is at a source that is the UGW): made while a transmission that it
// conflicts with is under way, it follows its own time until that
// transmission has ended (Simulation.h).
void Simulation::PutUnchecked(int n, int rg, int k, int time, int now) {
  Hot& h = hot_[n];
  if (h.videoCount >= videoCapacity_) return;
  VideoQueue& vq = video_[n][rg];
  int explicitUntil = INT_MIN;
  if (vq.blockable) {
    const int mark = ConflictingSendsEnd(n, vq, now);
    if (mark > now && mark > time) {
      explicitUntil = mark;
      if (h.explicitQueues == 0) explicitNodes_.push_back(n);
      h.explicitQueues |= static_cast<std::uint8_t>(1u << rg);
    }
  }
  vq.q.PushBack({h.videoSeq++, now, k, time, explicitUntil});
  h.videoQueues |= static_cast<std::uint8_t>(1u << rg);
  videoHolders_.Set(n);
  if (!vq.blockable) h.unblockableQueues |= static_cast<std::uint8_t>(1u << rg);
  NoteQueues(n);
  if (h.videoCount++ == 0 && h.dataCount == 0 && n < numActive_) holders_.Set(n);
  if (h.videoCount == videoCapacity_) f_->ShowMessage("Warning: VIDEO buffer is full");
}

void Simulation::PutSourceVideoPacket(int source, bool avaliable, int timeToBeReAvaliable,
                                      int now) {
  if (source < 0) return;
  for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
    if (!video_[source][rg].forwards) continue;
    PutUnchecked(source, rg, videoPacketCounter_, avaliable ? -1 : timeToBeReAvaliable, now);
    if (!avaliable) AppendTimeValue(timeToBeReAvaliable);
  }
  // A source that is itself the UGW never sends its packets to the UGW, so
  // they would never reach the other access areas: they are at the UGW from
  // the moment they are made, and the wired side hands each packet to the
  // other areas' gateways, to be sent on from its availability time (which
  // is also a generation time of the stream, so the clock stops there); a
  // packet available at once is there as it is at the source.
  if (source == ugw_)
    HandToOtherAreas(videoPacketCounter_, avaliable ? now : timeToBeReAvaliable, now, avaliable);
}

// A packet for the source's destination. A packet for a link without a rate
// is never made and uses no number; one for a full buffer is lost. The
// node's counts are read before anything is stored (a store into a queue
// could be a store into them, for all the compiler knows) and the buffer size
// comes in as a value; the numbers used are counted by the caller. After the
// push the queue's receiver and the node are in the sets of those holding
// packets: their bits are set without looking whether they were (a bit is
// set exactly while its queue, or the node's buffers, hold a packet).
inline bool Simulation::CreateDataPacket(const DataSource& s, int now, int capacity) {
  DataQueue* const dq = s.queue;
  if (static_cast<unsigned>(dq->rateGroup) >= static_cast<unsigned>(rateGroups_)) return false;
  const int n = s.slot;
  Hot& h = *s.hot;
  const int count = h.dataCount, seq = h.dataSeq;
  if (count >= capacity) return true;
  const int rx = dq->receiver;
  h.dataCount = count + 1;
  h.dataSeq = seq + 1;
  dataTo_[n].w[rx >> 6] |= std::uint64_t{1} << (rx & 63);
  holders_.w[n >> 6] |= std::uint64_t{1} << (n & 63);
  dq->q.PushBack({seq, now});
  if (__builtin_expect(count + 1 == capacity, 0)) f_->ShowMessage("Warning: DATA buffer is full");
  return true;
}

// The queue of a source's destination. Its rate is read when a packet is
// made (the packet's store reads the same queue), not when the destination
// is drawn.
Simulation::DataQueue* Simulation::DestinationQueue(const DataSource& s) const {
  return s.queues + s.destQueue;
}

// The slots that are due at `now`, and the clock's offer of the next one.
inline void Simulation::GenerateDataTraffic(int now) {
  if (now >= nextDataGenerationTime_) DataSlots(now);
  if (nextDataSlotTime_ <= INT_MAX - dataInterval_) nextDataSlotTime_ += dataInterval_;
}

// Each slot draws for every source in list order first; the packets of the
// slot are made after its draws (making a packet draws nothing). A source
// compares the draw's remainder by 100 with its threshold: an ON one stays ON
// and sends below stayOn_, an OFF one turns ON below turnOn_ and draws its
// destination at once. So the sources that send in a slot are exactly those
// that are ON after it, and between two sources that turn ON the sources take
// consecutive draws: the draws are read from the generator's block as bit
// masks of up to 64 outputs (which pass either threshold), and the new ON
// state of a whole stretch of sources follows from them with a few word
// operations, up to the next OFF source whose draw turns it ON.
void Simulation::DataSlots(int now) {
  DataSource* const sources = sources_.data();
  const int numSources = static_cast<int>(sources_.size());
  const int sourceWords = (numSources + 63) / 64;
  // The present block's outputs from the next draw on (at least one), with
  // the block's threshold tests, made once for all its outputs when the first
  // slot reads from it; `at` is the next draw's place in the block.
  auto block = [&](Mt19937::Cursor& draw, std::size_t& left, int& at) {
    const std::uint32_t* out = draw.Block(left);
    at = static_cast<int>(Mt19937::state_size - left);
    if (draw.BlockId() != maskBlock_) {
      PercentBelowMaskWords(out - at, static_cast<int>(Mt19937::state_size), turnOn_, stayOn_,
                            turnMask_, stayMask_);
      maskBlock_ = draw.BlockId();
    }
    return out;
  };
  while (now >= nextDataGenerationTime_) {
    nextDataGenerationTime_ += dataInterval_;
    unsigned long long draws = static_cast<unsigned long long>(numSources);
    // The state after the slot, built stretch by stretch from the state before.
    std::uint64_t after[NodeBits::kWords + 1] = {};
    {
      Mt19937::Cursor draw(*dataEngine_);
      int i = 0;
      if (numSources > 0 && numSources <= 64) {
        // Up to 64 sources, whose draws (with those of the destinations)
        // mostly lie within the next 64 outputs: the ON bits are one word,
        // and after t sources have turned ON, source k takes the draw at
        // place k + t from the next one, so each stretch is settled on the
        // masks as they are, shifted by t. A slot that runs past the 64
        // outputs or the block's end goes on below from the first source
        // not settled.
        std::size_t left = 0;
        int at = 0;
        const std::uint32_t* const out = block(draw, left, at);
        const int window = static_cast<int>(std::min(left, std::size_t{64}));
        const std::uint64_t turns = ReadBits(turnMask_, at), stays = ReadBits(stayMask_, at);
        const std::uint64_t on = sourceOn_[0];
        std::uint64_t rest = ~std::uint64_t{0} >> (64 - numSources);  // sources not settled
        std::uint64_t onAfter = 0;
        int t = 0;
        for (;;) {
          if (numSources + t >= window) {
            // The draws of the sources left (and a destination) may lie
            // beyond the masks: the general steps take over.
            i = rest == 0 ? numSources : __builtin_ctzll(rest);
            break;
          }
          const std::uint64_t turning = (turns >> t) & ~on & rest;
          const std::uint64_t keep = on & (stays >> t);
          if (turning == 0) {
            onAfter |= keep & rest;
            i = numSources;
            break;
          }
          const int j = __builtin_ctzll(turning);
          const std::uint64_t upTo = turning ^ (turning - 1);  // sources 0 .. j
          onAfter |= (keep | turning) & rest & upTo;
          rest &= ~upTo;
          DataSource& s = sources[j];
          const int q =
              static_cast<int>(Remainder(out[j + t + 1] >> 1, s.neighborsInverse, s.numNeighbors));
          s.destQueue = q;  // DataDestination is read from it when the run ends
          s.queue = DestinationQueue(s);
          ++t;
        }
        after[0] = onAfter;
        draws += static_cast<unsigned long long>(t);
        draw.Skip(static_cast<std::size_t>(i + t));
      }
      std::uint64_t turns = 0, stays = 0;  // bit k: the k-th next draw passes
      int window = 0;                      // draws the masks cover from the next one
      while (i < numSources) {
        if (window <= 0) {
          // Masks for the next draws, up to 64 and the end of the block (more
          // are read if they run out).
          std::size_t left = 0;
          int at = 0;
          block(draw, left, at);
          window = static_cast<int>(std::min(left, std::size_t{64}));
          const std::uint64_t first = ~std::uint64_t{0} >> (64 - window);
          turns = ReadBits(turnMask_, at) & first;
          stays = ReadBits(stayMask_, at) & first;
        }
        // Sources i .. i + n - 1 take the next n draws, one each, unless one
        // of them turns ON and draws its destination.
        const int n = std::min(window, numSources - i);
        const std::uint64_t wasOn = ReadBits(sourceOn_, i) & (~std::uint64_t{0} >> (64 - n));
        const std::uint64_t turning = turns & ~wasOn & (~std::uint64_t{0} >> (64 - n));
        if (turning == 0) {
          OrBits(after, i, wasOn & stays);
          draw.Skip(static_cast<std::size_t>(n));
          i += n;
          window -= n;
          turns = (turns >> (n - 1)) >> 1;
          stays = (stays >> (n - 1)) >> 1;
          continue;
        }
        // Source i + j turns ON after the sources before it took their draws,
        // and draws its destination (which may end the block or the masks).
        const int j = __builtin_ctzll(turning);
        const std::uint64_t upTo = turning ^ (turning - 1);  // bits 0 .. j
        OrBits(after, i, ((wasOn & stays) | turning) & upTo);
        draw.Skip(static_cast<std::size_t>(j) + 1);
        i += j + 1;
        DataSource& s = sources[i - 1];
        ++draws;
        const int q = static_cast<int>(Remainder(draw() >> 1, s.neighborsInverse, s.numNeighbors));
        s.destQueue = q;  // DataDestination is read from it when the run ends
        s.queue = DestinationQueue(s);
        window -= j + 2;
        turns = (turns >> j) >> 2;
        stays = (stays >> j) >> 2;
      }
    }
    *dataDrawCount_ += draws;
    const int capacity = dataCapacity_;
    int numbered = 0;
    // The sources ON after the slot, word w, each making its packet.
    auto packets = [&](int w) {
      sourceOn_[w] = after[w];
      for (std::uint64_t x = after[w]; x != 0; x &= x - 1)
        numbered += CreateDataPacket(sources[w * 64 + __builtin_ctzll(x)], now, capacity);
    };
    if (sourceWords == 1) {
      packets(0);  // one word: its index is known here
    } else {
      for (int w = 0; w < sourceWords; ++w) packets(w);
    }
    nextDataPacketID_ += numbered;
  }
}

void Simulation::ClearAllVideoBuffers() {
  // The bound is read once: the times could be any ints, this object's too,
  // for all the compiler knows, and a bound read at every step keeps the
  // clear from being done a vector at a time.
  const int slots = std::max(receptionSlots_, 0);
  for (int p = 0; p < numActive_; ++p) {
    Hot& h = hot_[p];
    for (VideoQueue& vq : video_[p]) vq.q.Clear();
    h.videoCount = 0;
    h.videoQueues = h.unblockableQueues = h.explicitQueues = 0;
    videoHolders_.Reset(p);
    special_.Reset(p);
    if (h.dataCount == 0) holders_.Reset(p);
    std::fill_n(receptionTimes_[p], slots, -1);
  }
  explicitNodes_.erase(std::remove_if(explicitNodes_.begin(), explicitNodes_.end(),
                                      [&](int n) { return n < numActive_; }),
                       explicitNodes_.end());
}

// ---- the radio model -------------------------------------------------------------

// The latest end of the sends under way that a packet of the node's queue
// conflicts with (INT_MIN: none).
int Simulation::ConflictingSendsEnd(int node, const VideoQueue& vq, int now) const {
  int end = INT_MIN;
  if (!vq.blockable) return end;
  for (int i = 0; i < numSends_; ++i) {
    const Send& s = sends_[static_cast<size_t>(i)];
    if (s.end > now && (Has(s.hit, node) || Meet3(vq.receiverSet, s.heard))) end = std::max(end, s.end);
  }
  return end;
}

bool Simulation::PacketAvailable(const VideoQueue& vq, const VideoPacket& p, bool blocked,
                                 int t) const {
  if (p.explicitUntil > t) return p.time <= t;
  return p.time <= t && !(vq.blockable && blocked);
}

// f(rx) for the receiver node number of every record of the send.
template <class F>
void Simulation::ForEachRecord(const Send& s, F&& f) const {
  if (s.receivers == nullptr) {
    if (s.records > 0) f(s.rx);
    return;
  }
  int left = s.records;
  for (int j = 0; j < s.numReceivers && left > 0; ++j)
    if (InNodeRange(s.receivers[j])) {
      f(s.receivers[j]);
      --left;
    }
}

// The sends that have ended no longer block; their records end.
template <int W>
void Simulation::EndSends(int now) {
  if (earliestSendEnd_ > now) return;
  Clear<W>(busy_);
  Clear<W>(heard_);
  int earliest = INT_MAX;
  Send* const sends = sends_.data();
  int i = 0;
  while (i < numSends_) {
    Send& s = sends[i];
    if (s.end <= now) {
      numRecords_ -= s.records;
      s = sends[--numSends_];
      continue;
    }
    Or<W>(busy_, s.hit);
    Or<W>(heard_, s.heard);
    earliest = std::min(earliest, s.end);
    ++i;
  }
  earliestSendEnd_ = earliest;
}


// One more transmission record, unless the form's list of them is full.
inline bool Simulation::RecordTransmission() {
  if (numRecords_ >= ACTIVE_TRANSMISSIONS_CAP) {
    if (!transmissionsFullWarned_) {
      transmissionsFullWarned_ = true;
      f_->ShowMessage("Warning: too many transmissions in progress");
    }
    return false;
  }
  ++numRecords_;
  return true;
}

// A copy for node m in rate group rg, checked against the transmissions in
// progress and held until `hold`. A copy without receivers is blocked only
// here, by the transmissions whose receiver would hear m.
void Simulation::EnqueueVideo(int m, int rg, int k, int hold, int now) {
  Hot& h = hot_[m];
  if (h.videoCount >= videoCapacity_) return;
  VideoQueue& vq = video_[m][rg];
  int time = hold;
  if (!vq.blockable) {
    for (int i = 0; i < numSends_; ++i) {
      const Send& s = sends_[static_cast<size_t>(i)];
      if (s.end > time)
        ForEachRecord(s, [&](int rx) {
          if (InNodeRange(rx) && Has(neighbors_[slotOf_[rx]], m)) time = std::max(time, s.end);
        });
    }
    h.unblockableQueues |= static_cast<std::uint8_t>(1u << rg);
    special_.Set(m);
  }
  vq.q.PushBack({h.videoSeq++, now, k, time, INT_MIN});
  h.videoQueues |= static_cast<std::uint8_t>(1u << rg);
  videoHolders_.Set(m);
  if (h.videoCount++ == 0 && h.dataCount == 0 && m < numActive_) holders_.Set(m);
  if (h.videoCount == videoCapacity_) f_->ShowMessage("Warning: VIDEO buffer is full");
}

void Simulation::ShowInstantThroughput(int node, int k) {
  if (k <= f_->InstantThroughputStartPacket || k >= VIDEO_RECEPTION_SLOTS) return;
  const int* times = receptionTimes_[node];
  const int span = times[k] - times[0];
  if (span == 0) return;
  instantThroughput_ =
      static_cast<float>(k * f_->PacketSizeKbit) * 1000000.0f / static_cast<float>(span);
  instantPending_ = true;
  if (f_->Host.WantsRefresh()) {
    f_->Label8.SetCaption("instantThrVal: " + FloatToStr(instantThroughput_));
    f_->Label8.Refresh();
    instantPending_ = false;
  }
}

void Simulation::HandOverVideoPacket(int m, int k, int end, int now, bool showThroughput) {
  Hot& h = hot_[m];
  if (!h.forwards) return;
  for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
    if (!video_[m][rg].forwards) continue;
    EnqueueVideo(m, rg, k, end, now);
    if (k >= 0 && k < VIDEO_RECEPTION_SLOTS) receptionTimes_[m][k] = end;
    if (showThroughput && h.member) ShowInstantThroughput(m, k);
  }
}

// The wired side from the UGW: every gateway of access areas 1 .. n - 1 gets
// the packet at once, without airtime, transmission record or membership test
// (a gateway that two parents took is listed once, ReadRouting). A packet that
// the source, being the UGW itself, makes ready to send this instant
// (`madeNow`, packet 0 of a stream) is at the gateways as it is at the source:
// their copies are put there available and are not held back by the sends
// under way. (At 20 s the stream starts once per stored copy of that time; a
// copy held back by the gateway's own send of packet 0 from the pass before
// would cost its receivers one airtime.)
void Simulation::HandToOtherAreas(int k, int end, int now, bool madeNow) {
  for (int gw : otherAreaGWs_) {
    if (!madeNow) {
      HandOverVideoPacket(gw, k, end, now, false);
      continue;
    }
    for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
      if (!video_[gw][rg].forwards) continue;
      PutUnchecked(gw, rg, k, -1, now);
      if (k >= 0 && k < VIDEO_RECEPTION_SLOTS) receptionTimes_[gw][k] = now;
    }
  }
}

// What the node sends: the oldest of the packets it may send now, a data
// packet only when it entered the buffer later than the oldest video packet
// it may send. Fills current_ with the send's records, the nodes they block
// as senders (each receiver and its neighbours; Block adds the sender) and
// the receivers they block (the sender's neighbours and each receiver; Block
// adds the sender).
template <int W>
int Simulation::SendThePacket(int node, int now) {
  Hot& h = hot_[node];
  int videoRg = -1, videoAt = -1, videoSeq = INT_MAX;
  for (unsigned queues = h.videoQueues; queues != 0; queues &= queues - 1) {
    const int rg = __builtin_ctz(queues);
    const int at = FirstVideoOf<W>(node, rg, now);
    if (at < 0) continue;
    const int seq = video_[node][rg].q[at].seq;
    if (seq < videoSeq) videoRg = rg, videoAt = at, videoSeq = seq;
  }
  int dataQueue = -1, dataSeq = INT_MAX;
  if (h.dataCount > 0 && !In<W>(busy_, node))
    for (int w = 0; w < W; ++w)
      for (unsigned long long x = dataTo_[node].w[w] & ~heard_.w[w]; x != 0; x &= x - 1) {
        const int qi = queueOf_[node][w * 64 + __builtin_ctzll(x)];
        const int seq = data_[node][static_cast<size_t>(qi)].q.Front().seq;
        if (seq < dataSeq) dataQueue = qi, dataSeq = seq;
      }
  bool sendVideo = videoRg >= 0;
  if (videoRg >= 0 && dataQueue >= 0)
    sendVideo = video_[node][videoRg].q[videoAt].insertionTime >=
                data_[node][static_cast<size_t>(dataQueue)].q.Front().insertionTime;
  Send& send = current_;
  send.tx = nodeOf_[node];
  send.records = 0;

  if (videoRg < 0 && dataQueue < 0) {
    TForm1& f = *f_;
    f.ShowMessage("there should be a coding error/nSendThePacket func could not find any avaliable "
                  "data to send");
    f.ShowMessage("selectedNodeToTransmit: " + IntToStr(nodeOf_[node]));
    f.ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtDataBuffer: " +
                  IntToStr(0));
    f.ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtVideoBuffer: " +
                  IntToStr(0));
    return -1;
  }

  if (!sendVideo) {
    DataQueue& dq = data_[node][static_cast<size_t>(dataQueue)];
    const int rx = dq.receiver;
    const int duration = airtime_[dq.rateGroup];
    h.totalTransmissionTime += duration;
    send.end = now + duration;
    send.rx = nodeOf_[rx];
    send.receivers = nullptr;
    if (RecordTransmission()) {
      send.records = 1;
      Copy<W>(send.hit, neighbors_[rx]);
      send.hit.Set(rx);
      Copy<W>(send.heard, neighbors_[node]);
      send.heard.Set(rx);
    }
    dq.q.PopFront();
    if (dq.q.Empty()) dataTo_[node].Reset(rx);
    if (--h.dataCount == 0 && h.videoCount == 0) holders_.Reset(node);
    return duration;
  }

  VideoQueue& vq = video_[node][videoRg];
  const int k = vq.q[videoAt].k;
  const int duration = airtime_[videoRg];
  const int end = now + duration;
  h.totalTransmissionTime += duration;
  send.end = end;
  send.rx = -1;
  send.receivers = vq.receivers;
  send.numReceivers = vq.numReceivers;
  // The sets in the loop's words only (SetWords clears the others when it
  // needs more), as the data sends make theirs.
  Clear<W>(send.hit);
  Copy<W>(send.heard, neighbors_[node]);
  for (const int rx : vq.rx) {
    HandOverVideoPacket(rx, k, end, now, true);
    if (hot_[rx].member && k >= 0 && k < VIDEO_RECEPTION_SLOTS) receptionTimes_[rx][k] = end;
    if (RecordTransmission()) {
      ++send.records;
      Or<W>(send.hit, neighbors_[rx]);
      send.hit.Set(rx);
      send.heard.Set(rx);
    }
    if (rx == ugw_) HandToOtherAreas(k, end, now, false);
  }
  // The oldest copy of the packet at this rate, which need not be the one sent.
  for (int i = 0; i < vq.q.Size(); ++i)
    if (vq.q[i].k == k) {
      vq.q.Erase(i);
      break;
    }
  if (vq.q.Empty()) {
    const auto keep = static_cast<std::uint8_t>(~(1u << videoRg));
    h.videoQueues &= keep;
    h.unblockableQueues &= keep;
    h.explicitQueues &= keep;
    if (h.videoQueues == 0) videoHolders_.Reset(node);
    NoteQueues(node);
  }
  if (--h.videoCount == 0 && h.dataCount == 0) holders_.Reset(node);
  return duration;
}

// ---- candidates and blocking ------------------------------------------------------
//
// Within a pass the unions busy_ and heard_ hold every send under way, those
// of the pass included, and a packet queued during the pass is held beyond
// it: whether a node may send is read from them at any moment of the pass.

// The position of the oldest copy in the node's queue of rate group rg that
// may be sent now, -1 when none may.
//
// The candidate test and the pruning ask it for every video queue of a
// node, so its common steps are made where it is asked; the copies that go
// on their own time are looked for apart.
template <int W>
inline int Simulation::FirstVideo(int n, int rg, int now) {
  VideoQueue& vq = video_[n][rg];
  if (!vq.blockable || !(In<W>(busy_, n) || Meet<W>(vq.receiverSet, heard_))) {
    const int size = vq.q.Size();
    for (int i = 0; i < size; ++i)
      if (vq.q[i].time <= now) return i;
    return -1;
  }
  if (!(hot_[n].explicitQueues & (1u << rg))) return -1;
  return FirstOnItsOwnTime(n, rg, now);
}

// FirstVideo as the candidate test and the send ask for it: made where it is
// asked in the loop of one-word sets, and called in the loops of more words,
// whose longer set tests it would only make bigger.
template <int W>
inline int Simulation::FirstVideoOf(int n, int rg, int now) {
  if constexpr (W == 1)
    return FirstVideo<W>(n, rg, now);
  else
    return FirstVideoCalled<W>(n, rg, now);
}
template <int W>
__attribute__((noinline)) int Simulation::FirstVideoCalled(int n, int rg, int now) {
  return FirstVideo<W>(n, rg, now);
}

// The position of the oldest copy of a blocked queue that may go on its own
// time, -1 when none may; a queue left without such copies is no longer
// looked at for them.
int Simulation::FirstOnItsOwnTime(int n, int rg, int now) {
  VideoQueue& vq = video_[n][rg];
  const int size = vq.q.Size();
  Hot& h = hot_[n];
  // Blocked, but a copy of the source may go on its own time.
  bool any = false;
  for (int i = 0; i < size; ++i) {
    const VideoPacket& p = vq.q[i];
    if (p.explicitUntil <= now) continue;
    any = true;
    if (p.time <= now) return i;
  }
  if (!any) {
    h.explicitQueues &= static_cast<std::uint8_t>(~(1u << rg));
    NoteQueues(n);
  }
  return -1;
}

// Whether node n may send one of its packets now. A data packet may go when
// the node is not blocked as a sender and one of the receivers it holds
// packets for is free (dataTo_ is empty for a node without data packets);
// the node's record is read only for its video.
template <int W>
inline bool Simulation::Available(int n, int now) {
  if (!In<W>(busy_, n) && Beyond<W>(dataTo_[n], heard_)) return true;
  if (!In<W>(videoHolders_, n)) return false;
  // A node blocked as a sender may send only a copy without receivers or one
  // on its own time (two bit tests with one-word sets; the queues' own tests
  // cost less than the word index of more).
  if constexpr (W == 1)
    if (In<W>(busy_, n) && !In<W>(special_, n)) return false;
  const Hot& h = hot_[n];
  for (unsigned queues = h.videoQueues; queues != 0; queues &= queues - 1)
    if (FirstVideoOf<W>(n, __builtin_ctz(queues), now) >= 0) return true;
  return false;
}

// The active nodes, in list order, that may send one of their packets now:
// of those that hold a packet, the ones not blocked as senders, and those with
// a copy that no sender's block reaches.
template <int W>
void Simulation::BuildCandidateList(int now) {
  int count = 0;
  for (int w = 0; w < W; ++w)
    for (unsigned long long x = holders_.w[w] & (~busy_.w[w] | special_.w[w]); x != 0; x &= x - 1) {
      const int n = w * 64 + __builtin_ctzll(x);
      if (Available<W>(n, now)) candidates_[count++] = n;
    }
  numCandidates_ = count;
}

// One send of the pass (by the candidate at `index`), the blocking it causes,
// and the candidates left without a packet that may go, removed as the
// step-by-step engine does (from the front, the last entry into a removed
// entry's place). A node that holds data packets only sends the oldest
// packet whose receiver is free (its own SendThePacket, written out here).
// It runs a few times a pass, so it is part of the pass's own loop.
template <int W>
inline __attribute__((always_inline)) void Simulation::SendAndBlock(int index, int now) {
  const int sel = candidates_[index];
  candidates_[index] = candidates_[--numCandidates_];
  Hot& h = hot_[sel];
  Send* send = nullptr;
  // The sender joins its send's sets, which then block the others.
  auto enter = [&](Send& s) {
    s.hit.Set(sel);
    s.heard.Set(sel);
    Or<W>(busy_, s.hit);
    Or<W>(heard_, s.heard);
  };
  if (!In<W>(videoHolders_, sel)) {
    DataQueue* queues = data_[sel].data();
    const unsigned char* queueOf = queueOf_[sel];
    DataQueue* dq = nullptr;
    int rx = -1;  // the queue's receiver, known from its bit without reading the queue
    int best = INT_MAX;
    for (int w = 0; w < W; ++w)
      for (unsigned long long x = dataTo_[sel].w[w] & ~heard_.w[w]; x != 0; x &= x - 1) {
        const int r = w * 64 + __builtin_ctzll(x);
        DataQueue* q = queues + queueOf[r];
        const int seq = q->q.Front().seq;
        if (seq < best) best = seq, dq = q, rx = r;
      }
    const int duration = airtime_[dq->rateGroup];
    const int end = now + duration;
    h.totalTransmissionTime += duration;
    dq->q.PopFront();
    if (dq->q.Empty()) dataTo_[sel].Reset(rx);
    if (--h.dataCount == 0) holders_.Reset(sel);
    const bool recorded = RecordTransmission();
    AddTimeValueIfAbsent(end);
    if (!recorded) return;
    send = &NewSend();
    send->end = end;
    send->tx = nodeOf_[sel];
    send->rx = nodeOf_[rx];
    send->receivers = nullptr;
    send->numReceivers = 0;
    send->records = 1;
    if constexpr (W == 1) {
      // One word: the sets are made in registers and stored once, so the
      // pruning below does not wait on a chain of updates in memory.
      const std::uint64_t both = (1ull << rx) | (1ull << sel);
      const std::uint64_t hit = neighbors_[rx].w[0] | both;
      const std::uint64_t heard = neighbors_[sel].w[0] | both;
      send->hit.w[0] = hit;
      send->heard.w[0] = heard;
      busy_.w[0] |= hit;
      heard_.w[0] |= heard;
    } else {
      Copy<W>(send->hit, neighbors_[rx]);
      Copy<W>(send->heard, neighbors_[sel]);
      send->hit.Set(rx);
      send->heard.Set(rx);
      enter(*send);
    }
  } else {
    const int d = SendThePacket<W>(sel, now);
    if (d > 0) AddTimeValueIfAbsent(now + d);
    if (current_.records == 0) return;
    send = &NewSend();
    *send = current_;
    enter(*send);
  }
  Block<W>(*send, now);

  int i = 0;
  while (i < numCandidates_) {
    if (Available<W>(candidates_[i], now)) {
      ++i;
    } else {
      candidates_[i] = candidates_[numCandidates_ - 1];
      --numCandidates_;
    }
  }
}

// A send (with records, its sets already in busy_ and heard_) blocks from
// now until it ends.
template <int W>
inline void Simulation::Block(Send& send, int now) {
  earliestSendEnd_ = std::min(earliestSendEnd_, send.end);
  if (!explicitNodes_.empty()) HoldExplicitCopies<W>(send, now);
}

// The source's copies that follow their own time wait for the end of a send
// they conflict with.
template <int W>
void Simulation::HoldExplicitCopies(const Send& send, int now) {
  for (size_t s = 0; s < explicitNodes_.size();) {
    const int n = explicitNodes_[s];
    Hot& h = hot_[n];
    for (unsigned queues = h.explicitQueues; queues != 0; queues &= queues - 1) {
      const int rg = __builtin_ctz(queues);
      VideoQueue& vq = video_[n][rg];
      const bool conflict = In<W>(send.hit, n) || Meet<W>(vq.receiverSet, send.heard);
      bool live = false;
      for (int i = 0; i < vq.q.Size(); ++i) {
        VideoPacket& p = vq.q[i];
        if (p.explicitUntil <= now) continue;
        live = true;
        if (conflict) p.time = std::max(p.time, send.end);
      }
      if (!live) h.explicitQueues &= static_cast<std::uint8_t>(~(1u << rg));
    }
    NoteQueues(n);
    if (h.explicitQueues != 0) {
      ++s;
    } else {
      explicitNodes_[s] = explicitNodes_.back();
      explicitNodes_.pop_back();
    }
  }
}

// ---- the clock ---------------------------------------------------------------------

inline void Simulation::AppendTimeValue(int t) {
  if (__builtin_expect(numTimes_ < TIME_VALUES_CAP, 1)) {
    times_[numTimes_++] = t;
    return;
  }
  AppendToFullList(t);
}

// A full list (engine/EventTimes.h).
void Simulation::AppendToFullList(int t) {
  if (!eventListFullWarned_) {
    eventListFullWarned_ = true;
    f_->ShowMessage("Warning: event time list is full");
  }
  events::PlaceInFullList(times_, numTimes_, t);
}

inline int Simulation::NextTimeValue() {
  const int mi = events::Earliest(times_, numTimes_);
  const int m = mi < 0 ? end_ + videoInterval_ + 1 : times_[mi];
  if (dataTraffic_ && nextDataSlotTime_ < m) return nextDataSlotTime_;
  if (mi < 0) {
    f_->ShowMessage("NumOfTimeValuesToBeJumped<0, hence returning -1");
    return -1;
  }
  events::Remove(times_, numTimes_, mi);
  if (m == lastListedEnd_) lastListedEnd_ = INT_MIN;
  return m;
}

inline void Simulation::ShowProgress(int now) {
  TProgressBar& bar = f_->ProgressBarSimulation;
  bar.Position = std::clamp(now, bar.Min, bar.Max);
  progressShown_ = true;
  progressPosition_ = bar.Position;
  if (f_->Host.WantsRefresh()) RefreshProgress();
}

// The progress captions, when the host shows them now.
void Simulation::RefreshProgress() {
  TForm1& f = *f_;
  const TProgressBar& bar = f.ProgressBarSimulation;
  if (instantPending_) {
    f.Label8.SetCaption("instantThrVal: " + FloatToStr(instantThroughput_));
    f.Label8.Refresh();
    instantPending_ = false;
  }
  f.ProgressCaption.clear();
  f.ProgressCaption += IntToStr(bar.Position);
  f.ProgressCaption += '/';
  f.ProgressCaption += IntToStr(bar.Max);
  f.LabelSimulationProgress.SetCaption(f.ProgressCaption);
  f.LabelSimulationProgress.Refresh();
  f.LabelTrialNum.Refresh();
}

// ---- what a run leaves -----------------------------------------------------------------

void Simulation::QueuedPackets(int node, std::vector<QueuedVideo>& video,
                               std::vector<QueuedData>& data) const {
  video.clear();
  data.clear();
  if (!InNodeRange(node) || f_ == nullptr) return;
  const int n = slotOf_[node];
  const int t = lastPass_;
  struct Seq {
    int seq, queue, index;
  };
  std::vector<Seq> order;
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
    for (int i = 0; i < video_[n][rg].q.Size(); ++i) order.push_back({video_[n][rg].q[i].seq, rg, i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const VideoQueue& vq = video_[n][s.queue];
    const VideoPacket& p = vq.q[s.index];
    const bool blocked = Has(busy_, n) || Meet3(vq.receiverSet, heard_);
    video.push_back({p.k, s.queue, p.insertionTime, PacketAvailable(vq, p, blocked, t),
                     vq.receivers, vq.numReceivers});
  }
  order.clear();
  for (size_t qi = 0; qi < data_[n].size(); ++qi)
    for (int i = 0; i < data_[n][qi].q.Size(); ++i)
      order.push_back({data_[n][qi].q[i].seq, static_cast<int>(qi), i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const DataQueue& dq = data_[n][static_cast<size_t>(s.queue)];
    const DataPacket& p = dq.q[s.index];
    data.push_back({nodeOf_[dq.receiver], dq.rateGroup, p.insertionTime,
                    !Has(busy_, n) && !Has(heard_, dq.receiver)});
  }
}

}  // namespace tess
