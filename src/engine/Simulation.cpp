// The simulation class: one run of the event loop on tables of its own (see
// Simulation.h for what it reads, keeps and gives back).
#include "engine/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "controls/SysUtils.h"

namespace tess {

namespace {
bool InNodeRange(int n) { return n >= 1 && n <= MAXNODENUM_CAP; }
}  // namespace

bool PreviousEngineRequested() {
  static const bool previous = [] {
    const char* v = std::getenv("TESSARAN_ENGINE");
    return v != nullptr && std::string(v) == "previous";
  }();
  return previous;
}

Simulation::Simulation() = default;
Simulation::~Simulation() = default;

void Simulation::SetDataTrafficSource(Mt19937* engine, unsigned long long* drawCount) {
  dataEngine_ = engine;
  dataDrawCount_ = drawCount;
}

std::size_t Simulation::MemoryInUse() const {
  std::size_t bytes = sizeof(*this);
  for (int n = 0; n < kNodes; ++n) {
    for (const VideoQueue& vq : video_[n]) bytes += vq.q.Bytes();
    for (const DataQueue& dq : data_[n]) bytes += sizeof(DataQueue) + dq.q.Bytes();
    bytes += dataInUse_[n].capacity() * sizeof(int);
  }
  bytes += active_.capacity() * sizeof(int) + sources_.capacity() * sizeof(DataSource) +
           otherAreaGWs_.capacity() * sizeof(int) + explicitNodes_.capacity() * sizeof(int) +
           transmissions_.capacity() * sizeof(TActiveTransmission) +
           offerData_.capacity() * sizeof(int) + linkStamp_.capacity() * sizeof(unsigned) +
           linkRate_.capacity();
  return bytes;
}

// ---- draws -----------------------------------------------------------------

int Simulation::FormDraw(int n) { return f_->RandomBelow(n); }

int Simulation::DataDraw(int n) {
  if (n <= 0) return 0;
  ++*dataDrawCount_;
  return static_cast<int>(((*dataEngine_)() >> 1) % static_cast<unsigned>(n));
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
  active_.assign(f.ActiveNodeList, f.ActiveNodeList + std::clamp(f.NumOfActiveNodes, 0,
                                                                  MAXNODENUM_CAP));
  {
    NodeBits seen;
    for (int n : active_) {
      if (!InNodeRange(n) || seen.Has(n))
        throw Exception("The active node list holds node " + IntToStr(n) + " out of place");
      seen.Set(n);
      const TNodeInformation& rec = f.NodeInformation[n - 1];
      const int deg = std::min(rec.NumOfNeighbors, MAX_NEIGHBORS);
      for (int i = 0; i < deg; ++i)
        if (!InNodeRange(rec.NeighborList[i]))
          throw Exception("Node " + IntToStr(n) + " lists neighbour " +
                          IntToStr(rec.NeighborList[i]));
    }
  }

  group_ = group;
  end_ = f.SimulationDuration * 1000000;
  treeTime_ = f.TreeConstructionTime * 1000000;
  videoTime_ = f.VideoStartTime * 1000000;
  videoInterval_ = f.VideoPacketInterval;
  dataInterval_ = f.DataGenerationInterval;
  // Whole percentages (see GenerateDataTraffic of the form).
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
  if (dataEngine_ == nullptr || dataDrawCount_ == nullptr) {
    dataEngine_ = &f.RandomEngine;
    dataDrawCount_ = &f.RandomDrawCount;
  }

  // The form's buffers are empty for the run; the packets are queued here.
  f.EmptyAllBuffers();

  for (int n = 0; n < kNodes; ++n) {
    hot_[n] = Hot{INT_MIN, INT_MIN, INT_MAX, 0, 0, 0, -1, 0, 0, false, false};
    neighbors_[n].Clear();
    receptionTimes_[n] = n >= 1 ? f.NodeInformation[n - 1].VideoPacketReceptionTime : nullptr;
    for (VideoQueue& vq : video_[n]) {
      vq.q.Clear();
      vq.mayHaveExplicit = false;
    }
    for (DataQueue& dq : data_[n]) dq.q.Clear();
    dataInUse_[n].clear();
  }
  holders_.Clear();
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
  for (size_t p = 0; p < active_.size(); ++p) {
    const int n = active_[p];
    Hot& h = hot_[n];
    h.rank = static_cast<int>(p);
    const TNodeInformation& rec = f.NodeInformation[n - 1];
    h.totalTransmissionTime = rec.TotalTransmissionTime;
    const int deg = std::max(0, std::min(rec.NumOfNeighbors, MAX_NEIGHBORS));
    for (int i = 0; i < deg; ++i) neighbors_[n].Set(rec.NeighborList[i]);
    std::vector<DataQueue>& queues = data_[n];
    if (queues.size() < static_cast<size_t>(deg)) queues.resize(static_cast<size_t>(deg));
    for (int i = 0; i < deg; ++i) {
      queues[static_cast<size_t>(i)].receiver = rec.NeighborList[i];
      queues[static_cast<size_t>(i)].rateGroup = linkRate(n, rec.NeighborList[i]);
    }
    if (deg < 1) continue;
    DataSource s{n, deg, rec.NeighborList, -1, rec.DataDestination, rec.IsDataSourceOn};
    if (s.on) {
      // The destination of a source left ON by an earlier run.
      for (int i = 0; i < deg && s.destQueue < 0; ++i)
        if (rec.NeighborList[i] == s.dest) s.destQueue = i;
      if (s.destQueue < 0) {
        // Not a neighbour: its packets have no link, as FindEdge finds none.
        queues.resize(static_cast<size_t>(deg) + 1);
        queues[static_cast<size_t>(deg)].receiver = s.dest;
        queues[static_cast<size_t>(deg)].rateGroup = linkRate(n, s.dest);
        s.destQueue = deg;
      }
    }
    sources_.push_back(s);
  }

  // Transmissions left in progress by an earlier run block as they would have.
  transmissions_.assign(f.ActiveTransmissions,
                        f.ActiveTransmissions + std::clamp(f.NumOfActiveTransmissions, 0,
                                                           ACTIVE_TRANSMISSIONS_CAP));
  earliestEnd_ = INT_MAX;
  for (const TActiveTransmission& a : transmissions_) {
    earliestEnd_ = std::min(earliestEnd_, a.endingTime);
    if (!InNodeRange(a.TXnodeNum) || !InNodeRange(a.RXnodeNum)) continue;
    NodeBits hit = neighbors_[a.RXnodeNum], heard = neighbors_[a.TXnodeNum];
    hit.Set(a.TXnodeNum);
    hit.Set(a.RXnodeNum);
    heard.Set(a.TXnodeNum);
    heard.Set(a.RXnodeNum);
    hit.ForEach([&](int n) { hot_[n].busyUntil = std::max(hot_[n].busyUntil, a.endingTime); });
    heard.ForEach([&](int n) { hot_[n].heardUntil = std::max(hot_[n].heardUntil, a.endingTime); });
  }

  ReadRouting();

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
  for (int n = 1; n < kNodes; ++n) {
    const TMulticastTreeRecord& duty = f.MulticastTree[group_][n - 1];
    Hot& h = hot_[n];
    h.member = f.NodeInformation[n - 1].IsMemberOfMulticastGroup[group_];
    h.forwards = false;
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
      VideoQueue& vq = video_[n][rg];
      vq.forwards = duty.IsForwarder[rg];
      vq.receivers = duty.Receivers[rg];
      vq.numReceivers = std::clamp(duty.NumOfReceivers[rg], 0, MAX_RX_NODES);
      vq.blockable = vq.numReceivers > 0;
      vq.receiverSet.Clear();
      for (int j = 0; j < vq.numReceivers; ++j)
        if (InNodeRange(vq.receivers[j])) vq.receiverSet.Set(vq.receivers[j]);
      h.forwards = h.forwards || (vq.forwards && rg < rateGroups_);
    }
  }
  ugw_ = f.UGW;
  otherAreaGWs_.clear();
  const int areas = std::min(f.NumOfAccessAreas[group_], MAX_ACCESS_AREAS);
  for (int a = 1; a < areas; ++a) {
    const int gws = std::min(f.NumOfAccessAreaGWs[a], MAXGWNUM_CAP);
    for (int i = 0; i < gws; ++i)
      if (InNodeRange(f.AccessAreaGWs[a][i])) otherAreaGWs_.push_back(f.AccessAreaGWs[a][i]);
  }
}

void Simulation::Finish(bool complete) {
  TForm1& f = *f_;
  for (int n : active_) f.NodeInformation[n - 1].TotalTransmissionTime = hot_[n].totalTransmissionTime;
  for (const DataSource& s : sources_) {
    f.NodeInformation[s.node - 1].IsDataSourceOn = s.on;
    f.NodeInformation[s.node - 1].DataDestination = s.dest;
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
  f.NumOfActiveTransmissions = static_cast<int>(transmissions_.size());
  std::copy(transmissions_.begin(), transmissions_.end(), f.ActiveTransmissions);
  f.NumOfNodesWhichHasDataToSendAndAvailableToTransmit = numCandidates_;
  std::copy(candidates_, candidates_ + numCandidates_,
            f.ListOfNodesWhichHasDataToSendAndAvailableToTransmit);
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
  Begin(group);
  try {
    int now = 0;
    while (now < end_) {
      ++events_;
      lastPass_ = now;
      if (now == treeTime_) {
        // The routing reads the sending times of the run so far.
        for (int n : active_)
          f.NodeInformation[n - 1].TotalTransmissionTime = hot_[n].totalTransmissionTime;
        f.BuildRoutingWithCoverageLoop(group, now);
        ReadRouting();
        lastTreeConstructionTime_ = f.TreeConstructionTime;
        StartVideoStream(StrToInt(f.Edit1.Text), f.TreeConstructionTime, now);
      }
      if (now == videoTime_) {
        ClearAllVideoBuffers();
        lastTreeConstructionTime_ = f.VideoStartTime;
        StartVideoStream(StrToInt(f.Edit1.Text), f.VideoStartTime, now);
      }
      RemoveEndedTransmissions(now);
      if (dataTraffic_) GenerateDataTraffic(now);
      if (nextVideoGenerationTime_ <= now && videoTraffic_)
        GenerateNextVideoPacket(StrToInt(f.Edit1.Text), lastTreeConstructionTime_, now);
      BuildCandidateList(now);
      while (numCandidates_ > 0) SendAndBlock(candidates_[FormDraw(numCandidates_)], now);
      now = NextTimeValue();
      if (now < 0) break;  // nothing is left to happen: the run ends here
      ShowProgress(now);
    }
  } catch (...) {
    Finish(false);
    throw;
  }
  Finish(true);
}

// ---- traffic -------------------------------------------------------------------

void Simulation::StartVideoStream(int source, int T, int now) {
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

void Simulation::GenerateNextVideoPacket(int source, int T, int now) {
  nextVideoGenerationTime_ += videoInterval_;
  AppendTimeValue(nextVideoGenerationTime_);
  PutSourceVideoPacket(source, false, videoPacketCounter_ * videoInterval_ + T * 1000000, now);
  ++videoPacketCounter_;
}

// The source's copies go into its buffer without the conflict check: a copy
// made while a transmission that it conflicts with is under way follows its
// own time until that transmission has ended (Simulation.h).
void Simulation::PutSourceVideoPacket(int source, bool avaliable, int timeToBeReAvaliable,
                                      int now) {
  if (!InNodeRange(source)) return;
  Hot& h = hot_[source];
  for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
    VideoQueue& vq = video_[source][rg];
    if (!vq.forwards) continue;
    if (h.videoCount < videoCapacity_) {
      const int time = avaliable ? -1 : timeToBeReAvaliable;
      int explicitUntil = INT_MIN;
      if (vq.blockable) {
        const int mark = std::max(h.busyUntil, ReceiverMark(vq));
        if (mark > now && mark > time) {
          explicitUntil = mark;
          if (!vq.mayHaveExplicit) {
            vq.mayHaveExplicit = true;
            if (std::find(explicitNodes_.begin(), explicitNodes_.end(), source) ==
                explicitNodes_.end())
              explicitNodes_.push_back(source);
          }
        }
      }
      vq.q.PushBack({h.videoSeq++, now, videoPacketCounter_, time, explicitUntil});
      if (h.videoCount++ == 0 && h.dataCount == 0 && h.rank >= 0) holders_.Set(h.rank);
      h.availableFrom = std::min(h.availableFrom, time);
      if (h.videoCount == videoCapacity_) f_->ShowMessage("Warning: VIDEO buffer is full");
    }
    if (!avaliable) AppendTimeValue(timeToBeReAvaliable);
  }
  // A source that is itself the UGW hands its packets to the other areas at
  // once (see PutSourceVideoPacket of the form).
  if (source == ugw_) HandToOtherAreas(videoPacketCounter_, avaliable ? now : timeToBeReAvaliable, now);
}

void Simulation::GenerateDataTraffic(int now) {
  while (now >= nextDataGenerationTime_) {
    nextDataGenerationTime_ += dataInterval_;
    for (DataSource& s : sources_) {
      const int r = DataDraw(100);
      if (s.on) {
        if (r < stayOn_)
          CreateDataPacket(s.node, s.destQueue, now);
        else
          s.on = false;
      } else if (r < turnOn_) {
        const int i = DataDraw(s.numNeighbors);
        s.dest = s.neighbors[i];
        s.destQueue = i;
        CreateDataPacket(s.node, i, now);
        s.on = true;
      }
    }
  }
  if (nextDataSlotTime_ <= INT_MAX - dataInterval_) nextDataSlotTime_ += dataInterval_;
}

// A packet for a link without a rate is never made and uses no number.
void Simulation::CreateDataPacket(int n, int queue, int now) {
  DataQueue& dq = data_[n][static_cast<size_t>(queue)];
  if (dq.rateGroup < 0 || dq.rateGroup >= rateGroups_) return;
  Hot& h = hot_[n];
  if (h.dataCount < dataCapacity_) {
    if (dq.q.Empty()) dataInUse_[n].push_back(queue);
    dq.q.PushBack({h.dataSeq++, now});
    if (h.dataCount++ == 0 && h.videoCount == 0 && h.rank >= 0) holders_.Set(h.rank);
    h.availableFrom = std::min(h.availableFrom, std::max(h.busyUntil, hot_[dq.receiver].heardUntil));
    if (h.dataCount == dataCapacity_) f_->ShowMessage("Warning: DATA buffer is full");
  }
  ++nextDataPacketID_;
}

void Simulation::ClearAllVideoBuffers() {
  for (int n : active_) {
    Hot& h = hot_[n];
    for (VideoQueue& vq : video_[n]) {
      vq.q.Clear();
      vq.mayHaveExplicit = false;
    }
    h.videoCount = 0;
    if (h.dataCount == 0) {
      holders_.Reset(h.rank);
      h.availableFrom = INT_MAX;
    }
    int* times = receptionTimes_[n];
    for (int i = 0; i < receptionSlots_; ++i) times[i] = -1;
  }
  explicitNodes_.erase(std::remove_if(explicitNodes_.begin(), explicitNodes_.end(),
                                      [&](int n) { return hot_[n].rank >= 0; }),
                       explicitNodes_.end());
}

// ---- the radio model -------------------------------------------------------------

int Simulation::ReceiverMark(const VideoQueue& vq) const {
  int mark = INT_MIN;
  for (int j = 0; j < vq.numReceivers; ++j) {
    const int r = vq.receivers[j];
    if (InNodeRange(r)) mark = std::max(mark, hot_[r].heardUntil);
  }
  return mark;
}

bool Simulation::PacketAvailable(const VideoQueue& vq, const VideoPacket& p, int mark,
                                 int t) const {
  if (p.explicitUntil > t) return p.time <= t;
  return p.time <= t && (!vq.blockable || mark <= t);
}

void Simulation::RemoveEndedTransmissions(int now) {
  if (earliestEnd_ > now) return;
  size_t i = 0;
  int earliest = INT_MAX;
  while (i < transmissions_.size()) {
    if (transmissions_[i].endingTime <= now) {
      transmissions_[i] = transmissions_.back();
      transmissions_.pop_back();
    } else {
      earliest = std::min(earliest, transmissions_[i].endingTime);
      ++i;
    }
  }
  earliestEnd_ = earliest;
}

bool Simulation::AppendTransmission(int tx, int rx, int endingTime) {
  if (transmissions_.size() >= static_cast<size_t>(ACTIVE_TRANSMISSIONS_CAP)) {
    if (!transmissionsFullWarned_) {
      transmissionsFullWarned_ = true;
      f_->ShowMessage("Warning: too many transmissions in progress");
    }
    return false;
  }
  transmissions_.push_back({tx, rx, endingTime});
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
  if (!vq.blockable)
    for (const TActiveTransmission& a : transmissions_)
      if (InNodeRange(a.RXnodeNum) && neighbors_[a.RXnodeNum].Has(m)) time = std::max(time, a.endingTime);
  vq.q.PushBack({h.videoSeq++, now, k, time, INT_MIN});
  if (h.videoCount++ == 0 && h.dataCount == 0 && h.rank >= 0) holders_.Set(h.rank);
  h.availableFrom = std::min(h.availableFrom, time);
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

void Simulation::HandToOtherAreas(int k, int end, int now) {
  for (int gw : otherAreaGWs_) HandOverVideoPacket(gw, k, end, now, false);
}

// What the node may send was worked out when it became a candidate (its
// offer): the oldest available copy of each rate group and the data queues
// whose first packet may go.
int Simulation::SendThePacket(int node, int now) {
  Hot& h = hot_[node];
  Offer& o = offer_[node];
  int videoRg = -1, videoAt = -1;
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
    if (!(o.video & (1u << rg))) continue;
    const VideoPacket& p = video_[node][rg].q[o.firstVideo[rg]];
    if (videoRg < 0 || p.seq < video_[node][videoRg].q[videoAt].seq) videoRg = rg, videoAt = o.firstVideo[rg];
  }
  int dataQueue = -1;
  for (int j = 0; j < o.numData; ++j) {
    const int qi = offerData_[static_cast<size_t>(o.dataBegin + j)];
    if (dataQueue < 0 ||
        data_[node][static_cast<size_t>(qi)].q.Front().seq <
            data_[node][static_cast<size_t>(dataQueue)].q.Front().seq)
      dataQueue = qi;
  }
  bool sendVideo = videoRg >= 0;
  if (videoRg >= 0 && dataQueue >= 0)
    sendVideo = video_[node][videoRg].q[videoAt].insertionTime >=
                data_[node][static_cast<size_t>(dataQueue)].q.Front().insertionTime;

  if (videoRg < 0 && dataQueue < 0) {
    TForm1& f = *f_;
    f.ShowMessage("there should be a coding error/nSendThePacket func could not find any avaliable "
                  "data to send");
    f.ShowMessage("selectedNodeToTransmit: " + IntToStr(node));
    f.ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtDataBuffer: " +
                  IntToStr(0));
    f.ShowMessage("NodeInformation[selectedNodeToTransmit-1].NumOfAvaliableElementsAtVideoBuffer: " +
                  IntToStr(0));
    return -1;
  }

  if (!sendVideo) {
    DataQueue& dq = data_[node][static_cast<size_t>(dataQueue)];
    const int duration = airtime_[dq.rateGroup];
    h.totalTransmissionTime += duration;
    AppendTransmission(node, dq.receiver, now + duration);
    dq.q.PopFront();
    if (dq.q.Empty()) {
      std::vector<int>& inUse = dataInUse_[node];
      *std::find(inUse.begin(), inUse.end(), dataQueue) = inUse.back();
      inUse.pop_back();
    }
    if (--h.dataCount == 0 && h.videoCount == 0) {
      holders_.Reset(h.rank);
      h.availableFrom = INT_MAX;
    }
    return duration;
  }

  VideoQueue& vq = video_[node][videoRg];
  const int k = vq.q[videoAt].k;
  const int duration = airtime_[videoRg];
  const int end = now + duration;
  h.totalTransmissionTime += duration;
  for (int j = 0; j < vq.numReceivers; ++j) {
    const int rx = vq.receivers[j];
    if (!InNodeRange(rx)) continue;
    HandOverVideoPacket(rx, k, end, now, true);
    if (hot_[rx].member && k >= 0 && k < VIDEO_RECEPTION_SLOTS) receptionTimes_[rx][k] = end;
    AppendTransmission(node, rx, end);
    if (rx == ugw_) HandToOtherAreas(k, end, now);
  }
  // The oldest copy of the packet at this rate, which need not be the one sent.
  for (int i = 0; i < vq.q.Size(); ++i)
    if (vq.q[i].k == k) {
      vq.q.Erase(i);
      break;
    }
  if (--h.videoCount == 0 && h.dataCount == 0) {
    holders_.Reset(h.rank);
    h.availableFrom = INT_MAX;
  }
  return duration;
}

// ---- candidates and blocking ------------------------------------------------------

// Whether node n may send at `now`; its offer when it may, else the earliest
// time it might (a lower bound: later transmissions can only delay it).
bool Simulation::Evaluate(int n, int now) {
  Hot& h = hot_[n];
  Offer& o = offer_[n];
  o.video = 0;
  o.unblockable = 0;
  o.numData = 0;
  o.dataBegin = static_cast<int>(offerData_.size());
  o.receivers.Clear();
  int next = INT_MAX;
  if (h.videoCount > 0) {
    for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
      VideoQueue& vq = video_[n][rg];
      const int size = vq.q.Size();
      if (size == 0) continue;
      const int mark = vq.blockable ? std::max(h.busyUntil, ReceiverMark(vq)) : INT_MIN;
      int found = -1;
      if (mark <= now) {
        for (int i = 0; i < size; ++i) {
          const int t = vq.q[i].time;
          if (t <= now) {
            found = i;
            break;
          }
          next = std::min(next, t);
        }
      } else {
        next = std::min(next, mark);
        if (vq.mayHaveExplicit) {
          bool any = false;
          for (int i = 0; i < size; ++i) {
            const VideoPacket& p = vq.q[i];
            if (p.explicitUntil <= now) continue;
            any = true;
            if (p.time <= now) {
              found = i;
              break;
            }
            next = std::min(next, p.time);
          }
          if (!any) vq.mayHaveExplicit = false;
        }
      }
      if (found >= 0) {
        o.video |= static_cast<std::uint8_t>(1u << rg);
        o.firstVideo[rg] = found;
        if (vq.blockable)
          o.receivers.Add(vq.receiverSet);
        else
          o.unblockable |= static_cast<std::uint8_t>(1u << rg);
      }
    }
  }
  if (h.dataCount > 0) {
    for (int qi : dataInUse_[n]) {
      const DataQueue& dq = data_[n][static_cast<size_t>(qi)];
      const int mark = std::max(h.busyUntil, hot_[dq.receiver].heardUntil);
      if (mark <= now) {
        offerData_.push_back(qi);
        ++o.numData;
        o.receivers.Set(dq.receiver);
      } else {
        next = std::min(next, mark);
      }
    }
  }
  if (o.video != 0 || o.numData > 0) return true;
  h.availableFrom = next;
  return false;
}

// The active nodes, in list order, that may send one of their packets now.
void Simulation::BuildCandidateList(int now) {
  numCandidates_ = 0;
  offerData_.clear();
  holders_.ForEach([&](int rank) {
    const int n = active_[static_cast<size_t>(rank)];
    if (hot_[n].availableFrom > now) return;
    if (Evaluate(n, now)) candidates_[numCandidates_++] = n;
  });
}

void Simulation::RemoveCandidate(int node) {
  for (int i = 0; i < numCandidates_; ++i)
    if (candidates_[i] == node) {
      candidates_[i] = candidates_[numCandidates_ - 1];
      --numCandidates_;
      return;
    }
}

// One send of the pass, the blocking it causes, and the candidates that lose
// their last packet that may go.
void Simulation::SendAndBlock(int sel, int now) {
  sendFirst_ = static_cast<int>(transmissions_.size());
  const int d = SendThePacket(sel, now);
  if (d > 0) AddTimeValueIfAbsent(now + d);
  Block(sel, now + d);
}

void Simulation::Block(int tx, int end) {
  const int first = sendFirst_;
  const int last = static_cast<int>(transmissions_.size());
  if (first >= last) {
    RemoveCandidate(tx);
    return;
  }
  // The nodes whose packets are blocked whole, and the receivers packets for
  // which are blocked.
  NodeBits hit, heard = neighbors_[tx];
  hit.Set(tx);
  heard.Set(tx);
  for (int i = first; i < last; ++i) {
    const int rx = transmissions_[static_cast<size_t>(i)].RXnodeNum;
    hit.Add(neighbors_[rx]);
    hit.Set(rx);
    heard.Set(rx);
  }
  hit.ForEach([&](int n) { hot_[n].busyUntil = std::max(hot_[n].busyUntil, end); });
  heard.ForEach([&](int n) { hot_[n].heardUntil = std::max(hot_[n].heardUntil, end); });
  earliestEnd_ = std::min(earliestEnd_, end);

  // The source's copies that follow their own time.
  for (size_t s = 0; s < explicitNodes_.size();) {
    const int n = explicitNodes_[s];
    bool any = false;
    for (VideoQueue& vq : video_[n]) {
      if (!vq.mayHaveExplicit) continue;
      const bool conflict = hit.Has(n) || vq.receiverSet.Meets(heard);
      bool live = false;
      for (int i = 0; i < vq.q.Size(); ++i) {
        VideoPacket& p = vq.q[i];
        if (p.explicitUntil <= lastPass_) continue;
        live = true;
        if (conflict) p.time = std::max(p.time, end);
      }
      vq.mayHaveExplicit = live;
      any = any || live;
    }
    if (any) {
      ++s;
    } else {
      explicitNodes_[s] = explicitNodes_.back();
      explicitNodes_.pop_back();
    }
  }

  // The candidates that can no longer send, then the list pruned as the
  // step-by-step engine does (from the front, the last entry into a removed
  // entry's place).
  RemoveCandidate(tx);
  bool anyGone = false;
  for (int c = 0; c < numCandidates_; ++c) {
    const int n = candidates_[c];
    Offer& o = offer_[n];
    const bool nodeHit = hit.Has(n);
    if (!nodeHit && !o.receivers.Meets(heard)) continue;
    if (nodeHit) {
      o.video &= o.unblockable;
      o.numData = 0;
    } else {
      for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
        if ((o.video & ~o.unblockable & (1u << rg)) && video_[n][rg].receiverSet.Meets(heard))
          o.video &= static_cast<std::uint8_t>(~(1u << rg));
      int kept = 0;
      for (int j = 0; j < o.numData; ++j) {
        const int qi = offerData_[static_cast<size_t>(o.dataBegin + j)];
        if (!heard.Has(data_[n][static_cast<size_t>(qi)].receiver))
          offerData_[static_cast<size_t>(o.dataBegin + kept++)] = qi;
      }
      o.numData = kept;
    }
    if (o.video == 0 && o.numData == 0) {
      gone_[n] = true;
      anyGone = true;
    }
  }
  if (!anyGone) return;
  int i = 0;
  while (i < numCandidates_) {
    const int n = candidates_[i];
    if (gone_[n]) {
      gone_[n] = false;
      candidates_[i] = candidates_[numCandidates_ - 1];
      --numCandidates_;
    } else {
      ++i;
    }
  }
}

// ---- the clock ---------------------------------------------------------------------

void Simulation::AppendTimeValue(int t) {
  if (numTimes_ < TIME_VALUES_CAP) {
    times_[numTimes_++] = t;
    return;
  }
  if (!eventListFullWarned_) {
    eventListFullWarned_ = true;
    f_->ShowMessage("Warning: event time list is full");
  }
  for (int i = 0; i < numTimes_; ++i)
    if (times_[i] == t) return;
  for (int i = 0; i < numTimes_; ++i)
    for (int j = i + 1; j < numTimes_; ++j)
      if (times_[i] == times_[j]) {
        times_[j] = t;
        return;
      }
}

void Simulation::AddTimeValueIfAbsent(int t) {
  for (int i = 0; i < numTimes_; ++i)
    if (times_[i] == t) return;
  AppendTimeValue(t);
}

int Simulation::NextTimeValue() {
  int m = end_ + videoInterval_ + 1;
  int mi = 0;
  if (numTimes_ > 0) {
    m = times_[0];
    for (int i = 1; i < numTimes_; ++i)
      if (times_[i] < m) {
        m = times_[i];
        mi = i;
      }
  }
  if (dataTraffic_ && nextDataSlotTime_ < m) return nextDataSlotTime_;
  if (numTimes_ < 1) {
    f_->ShowMessage("NumOfTimeValuesToBeJumped<0, hence returning -1");
    return -1;
  }
  --numTimes_;
  times_[mi] = times_[numTimes_];
  return m;
}

void Simulation::ShowProgress(int now) {
  TProgressBar& bar = f_->ProgressBarSimulation;
  bar.Position = std::clamp(now, bar.Min, bar.Max);
  progressShown_ = true;
  progressPosition_ = bar.Position;
  if (!f_->Host.WantsRefresh()) return;
  TForm1& f = *f_;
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
  if (!InNodeRange(node)) return;
  const Hot& h = hot_[node];
  const int t = lastPass_;
  struct Seq {
    int seq, queue, index;
  };
  std::vector<Seq> order;
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
    for (int i = 0; i < video_[node][rg].q.Size(); ++i)
      order.push_back({video_[node][rg].q[i].seq, rg, i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const VideoQueue& vq = video_[node][s.queue];
    const VideoPacket& p = vq.q[s.index];
    const int mark = vq.blockable ? std::max(h.busyUntil, ReceiverMark(vq)) : INT_MIN;
    video.push_back({p.k, s.queue, p.insertionTime, PacketAvailable(vq, p, mark, t), vq.receivers,
                     vq.numReceivers});
  }
  order.clear();
  for (size_t qi = 0; qi < data_[node].size(); ++qi)
    for (int i = 0; i < data_[node][qi].q.Size(); ++i)
      order.push_back({data_[node][qi].q[i].seq, static_cast<int>(qi), i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const DataQueue& dq = data_[node][static_cast<size_t>(s.queue)];
    const DataPacket& p = dq.q[s.index];
    data.push_back({dq.receiver, dq.rateGroup, p.insertionTime,
                    std::max(h.busyUntil, hot_[dq.receiver].heardUntil) <= t});
  }
}

}  // namespace tess
