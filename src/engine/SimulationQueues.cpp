// The video queues of the simulation class: copies put in by the source and
// by the wired side (without the conflict check), copies handed to a
// receiver (checked and held until the packet has fully arrived), the
// reception times and the instant throughput, and the clear at the start of
// the measured stream.
#include "engine/Simulation.h"

#include <algorithm>
#include <climits>

#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/SimulationBlocking.h"
#include "engine/SimulationSend.h"
#include "engine/SimulationSets.h"

namespace tess {

// A copy put into node n's queue of rate group rg without the conflict check
// (the source's own packets, and a packet at the other areas' gateways as it
// is at a source that is the UGW): made while a transmission that it
// conflicts with is under way, it follows its own time until that
// transmission has ended (Simulation.h).
void Simulation::PutUnchecked(int n, int rg, int k, int time, int now) {
  Hot& h = hot_[n];
  if (h.videoCount >= videoCapacity_) {
    if (trace_) [[unlikely]] trace_->Drop(now, nodeOf_[n], trace::Kind::Video, k, rg, rg,
        h.videoCount, 0);
    return;
  }
  VideoQueue& vq = video_[n][rg];
  int explicitUntil = INT_MIN;
  if (vq.blockable) {
    const int mark = ConflictingSendsEnd(n, vq, now);
    if (mark > now && mark > time) {
      explicitUntil = mark;
      if (h.explicitQueues == 0) explicitNodes_.push_back(n);
      h.explicitQueues |= static_cast<std::uint16_t>(1u << rg);
    }
  }
  vq.q.PushBack({h.videoSeq++, now, k, time, explicitUntil});
  h.videoQueues |= static_cast<std::uint16_t>(1u << rg);
  videoHolders_.Set(n);
  if (!vq.blockable) h.unblockableQueues |= static_cast<std::uint16_t>(1u << rg);
  NoteQueues(n);
  if (h.videoCount++ == 0 && h.dataCount == 0 && n < numActive_) holders_.Set(n);
  if (trace_) [[unlikely]] trace_->Queue(now, nodeOf_[n], trace::Kind::Video, k, rg, rg,
      h.videoCount, 0, time);
  if (h.videoCount == videoCapacity_) CountMessage(0);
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

// A copy for node m in rate group rg, checked against the transmissions in
// progress and held until `hold`. A copy without receivers is blocked only
// here, by the transmissions whose receiver would hear m.
void Simulation::EnqueueVideo(int m, int rg, int k, int hold, int now) {
  Hot& h = hot_[m];
  if (h.videoCount >= videoCapacity_) {
    if (trace_) [[unlikely]] trace_->Drop(now, nodeOf_[m], trace::Kind::Video, k, rg, rg,
        h.videoCount, 0);
    return;
  }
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
    h.unblockableQueues |= static_cast<std::uint16_t>(1u << rg);
    special_.Set(m);
  }
  vq.q.PushBack({h.videoSeq++, now, k, time, INT_MIN});
  h.videoQueues |= static_cast<std::uint16_t>(1u << rg);
  videoHolders_.Set(m);
  if (h.videoCount++ == 0 && h.dataCount == 0 && m < numActive_) holders_.Set(m);
  if (trace_) [[unlikely]] trace_->Queue(now, nodeOf_[m], trace::Kind::Video, k, rg, rg,
      h.videoCount, 0, time);
  if (h.videoCount == videoCapacity_) CountMessage(0);
}

void Simulation::ShowInstantThroughput(int node, int k) {
  if (k <= f_->InstantThroughputStartPacket || k >= receptionCap_) return;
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
  const std::array<VideoQueue, NUM_RATE_GROUPS>& queues = video_[m];
  int* const times = k >= 0 && k < receptionCap_ ? receptionTimes_[m] + k : nullptr;
  for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
    if (!queues[rg].forwards) continue;
    EnqueueVideo(m, rg, k, end, now);
    if (times) *times = end;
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
  if (trace_) [[unlikely]] TraceWired(k, end, now, madeNow);
  for (int gw : otherAreaGWs_) {
    if (!madeNow) {
      HandOverVideoPacket(gw, k, end, now, false);
      continue;
    }
    for (int rg = rateGroups_ - 1; rg >= 0; --rg) {
      if (!video_[gw][rg].forwards) continue;
      PutUnchecked(gw, rg, k, -1, now);
      if (k >= 0 && k < receptionCap_) receptionTimes_[gw][k] = now;
    }
  }
}

}  // namespace tess
