// What a run of the simulation class gives back: the form's fields that the
// window shows and later operations read (sending times, data sources,
// counters, event and candidate lists, transmissions in progress, captions),
// the packets still queued, and the memory the tables hold.
#include "engine/Simulation.h"

#include <algorithm>

#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/SimulationSend.h"
#include "engine/SimulationSets.h"

namespace tess {

std::size_t Simulation::MemoryInUse() const {
  std::size_t bytes = sizeof(*this);
  for (int n = 0; n < slots_; ++n) {
    for (const VideoQueue& vq : video_[n]) bytes += vq.q.Bytes() + vq.rx.capacity() * sizeof(int);
    for (const DataQueue& dq : data_[n]) bytes += sizeof(DataQueue) + dq.q.Bytes();
  }
  bytes += sources_.capacity() * sizeof(DataSource) + otherAreaGWs_.capacity() * sizeof(int) +
           explicitNodes_.capacity() * sizeof(int) + sends_.capacity() * sizeof(Send) +
           linkStamp_.capacity() * sizeof(unsigned) + linkRate_.capacity();
  return bytes;
}

// Advance calls this with true when the clock has run out, Abandon with false when an exception
// broke the run off. Either way the state reached so far goes to the form; `complete` decides just
// the time given to the trace and whether the log is cleared.
void Simulation::Finish(bool complete) {
  TForm1& f = *f_;
  // Slots are turned into node numbers, which start at 1 while the form's records start at 0.
  for (int p = 0; p < numActive_; ++p)
    f.NodeInformation[nodeOf_[p] - 1].TotalTransmissionTime = hot_[p].totalTransmissionTime;
  for (size_t i = 0; i < sources_.size(); ++i) {
    TNodeInformation& rec = f.NodeInformation[nodeOf_[sources_[i].slot] - 1];
    // Source i is bit i & 63 of word i >> 6: source 70 is bit 6 of word 1.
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
  std::copy(times_.begin(), times_.begin() + numTimes_, f.TimeValuesToBeJumped.begin());
  // The form holds one record per receiver: a send to three receivers fills three entries with the
  // same sender and end.
  int records = 0;
  for (int i = 0; i < numSends_; ++i) {
    const Send& send = sends_[static_cast<size_t>(i)];
    ForEachRecord(send, [&](int rx) { f.ActiveTransmissions[records++] = {send.tx, rx, send.end}; });
  }
  f.NumOfActiveTransmissions = records;
  // A pass sends until no candidate is left, so entries remain here when an exception cut the
  // sending short.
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
  ShowCountedMessages();
  // Abandon has already moved now_ to end_, so a run broken off is dated by the last pass begun.
  if (trace_) [[unlikely]] trace_->Finish(complete ? end_ : lastPass_, complete);
  if (complete) f.MemoForLOG.Lines.Clear();
}

// A kind joins messageOrder_ at its first occurrence and is merely counted after that. Calls with
// 1, 0, 1 give the order 1, 0 and the counts 2 for kind 1 and 1 for kind 0.
void Simulation::CountMessage(int which) {
  if (messageCount_[which]++ == 0) messageOrder_[numMessagesCame_++] = which;
}

void Simulation::ShowCountedMessages() {
  const int came = numMessagesCame_;
  numMessagesCame_ = 0;  // given once, however the run ends
  for (int i = 0; i < came; ++i) {
    const int which = messageOrder_[i];
    const unsigned long long count = messageCount_[which];
    // CountMessage lists a kind when its count is 0; a count left standing would keep the kind's
    // next message from being shown.
    messageCount_[which] = 0;
    if (count == 1)
      f_->ShowMessage(kCountedMessages[which]);
    else
      f_->Host.ShowRepeatedMessage(kCountedMessages[which], count);
  }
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

void Simulation::QueuedPackets(int node, std::vector<QueuedVideo>& video,
                               std::vector<QueuedData>& data) const {
  // Cleared before the test below, so an unknown node, or a call before the first run, yields
  // empty lists.
  video.clear();
  data.clear();
  if (!InNodeRange(node) || f_ == nullptr) return;
  const int n = slotOf_[node];
  // Availability is judged at the last pass, as now_ may be negative or at end_ once the run is
  // over.
  const int t = lastPass_;
  struct Seq {
    int seq, queue, index;
  };
  // A node numbers its packets across its queues, so sorting by seq restores the order of arrival.
  // With seq 0 and 3 in queue 0 and seq 1 in queue 2, the order is 0, 1, 3.
  std::vector<Seq> order;
  for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg)
    for (int i = 0; i < video_[n][rg].q.Size(); ++i) order.push_back({video_[n][rg].q[i].seq, rg, i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const VideoQueue& vq = video_[n][s.queue];
    const VideoPacket& p = vq.q[s.index];
    const bool blocked = Has(busy_, n) || MeetAll(vq.receiverSet, heard_);
    video.push_back({p.k, s.queue, p.insertionTime, PacketAvailable(vq, p, blocked, t),
                     vq.receivers, vq.numReceivers});
  }
  // Data packets have a counter of their own, so their numbers can't be compared with the video
  // ones and are sorted apart.
  order.clear();
  for (size_t qi = 0; qi < data_[n].size(); ++qi)
    for (int i = 0; i < data_[n][qi].q.Size(); ++i)
      order.push_back({data_[n][qi].q[i].seq, static_cast<int>(qi), i});
  std::sort(order.begin(), order.end(), [](const Seq& a, const Seq& b) { return a.seq < b.seq; });
  for (const Seq& s : order) {
    const DataQueue& dq = data_[n][static_cast<size_t>(s.queue)];
    const DataPacket& p = dq.q[s.index];
    // A data packet carries no hold time, unlike a video packet, so the two sets alone decide.
    data.push_back({nodeOf_[dq.receiver], dq.rateGroup, p.insertionTime,
                    !Has(busy_, n) && !Has(heard_, dq.receiver)});
  }
}

}  // namespace tess
