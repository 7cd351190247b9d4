// The send of the simulation class: the chosen candidate's one packet (the
// oldest it may send), its transmission records, the nodes and receivers it
// blocks until it ends, and the candidates it leaves without a packet that
// may go. The loop's templates are here, to be made where the pass is
// (SimulationPass.cpp).
#pragma once

#include <climits>
#include <cstdint>

#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "engine/Simulation.h"
#include "engine/SimulationBlocking.h"
#include "engine/SimulationClock.h"
#include "engine/SimulationSets.h"

namespace tess {

// A place for one more send under way. A node's send blocks its packets
// until it ends, so at most one send a node is under way (Begin makes room
// for that many); a send without receivers makes no records and no entry.
inline Simulation::Send& Simulation::NewSend() {
  if (__builtin_expect(static_cast<size_t>(numSends_) == sends_.size(), 0))
    GrowSends(static_cast<int>(2 * sends_.size() + 16));
  return sends_[static_cast<size_t>(numSends_++)];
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

// One more transmission record, unless the form's list of them is full.
inline bool Simulation::RecordTransmission() {
  if (numRecords_ >= recordsCap_) {
    if (!transmissionsFullWarned_) {
      transmissionsFullWarned_ = true;
      f_->ShowMessage("Warning: too many transmissions in progress");
    }
    return false;
  }
  ++numRecords_;
  return true;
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
    for (int w = 0; w < Words<W>(); ++w)
      for (unsigned long long x = Bits<W>(dataTo_[node])[w] & ~Bits<W>(heard_)[w]; x != 0; x &= x - 1) {
        const int qi = QueueOf(node)[w * 64 + __builtin_ctzll(x)];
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
      Put<W>(send.hit, rx);
      Copy<W>(send.heard, neighbors_[node]);
      Put<W>(send.heard, rx);
    }
    dq.q.PopFront();
    if (dq.q.Empty()) Drop<W>(dataTo_[node], rx);
    if (--h.dataCount == 0 && h.videoCount == 0) Drop<W>(holders_, node);
    if (trace_) [[unlikely]] trace_->Send(now, nodeOf_[node], trace::Kind::Data, -1, dataQueue,
        dq.rateGroup, duration, h.dataCount, &nodeOf_[rx], 1);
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
  if (trace_) [[unlikely]] trace_->Send(now, nodeOf_[node], trace::Kind::Video, k, videoRg,
      videoRg, duration, h.videoCount - 1, vq.receivers, vq.numReceivers);
  for (const int rx : vq.rx) {
    if (trace_) [[unlikely]] trace_->Receive(now, nodeOf_[rx], k, videoRg, end, nodeOf_[node],
        false);
    HandOverVideoPacket(rx, k, end, now, true);
    if (hot_[rx].member && k >= 0 && k < receptionCap_) receptionTimes_[rx][k] = end;
    if (RecordTransmission()) {
      ++send.records;
      Or<W>(send.hit, neighbors_[rx]);
      Put<W>(send.hit, rx);
      Put<W>(send.heard, rx);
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
    const auto keep = static_cast<std::uint16_t>(~(1u << videoRg));
    h.videoQueues &= keep;
    h.unblockableQueues &= keep;
    h.explicitQueues &= keep;
    if (h.videoQueues == 0) Drop<W>(videoHolders_, node);
    NoteQueues(node);
  }
  if (--h.videoCount == 0 && h.dataCount == 0) Drop<W>(holders_, node);
  return duration;
}

// One send of the pass (by the candidate at `index`), the blocking it causes,
// and the candidates left without a packet that may go, removed as the
// step-by-step reference engine does (from the front, the last entry into a
// removed entry's place). A node that holds data packets only sends the
// oldest packet whose receiver is free (SendThePacket's data send, written
// out here).
// It runs a few times a pass, so it is part of the pass's own loop.
template <int W>
inline __attribute__((always_inline)) void Simulation::SendAndBlock(int index, int now) {
  const int sel = candidates_[index];
  candidates_[index] = candidates_[--numCandidates_];
  Hot& h = hot_[sel];
  Send* send = nullptr;
  // The sender joins its send's sets, which then block the others.
  auto enter = [&](Send& s) {
    Put<W>(s.hit, sel);
    Put<W>(s.heard, sel);
    Or<W>(busy_, s.hit);
    Or<W>(heard_, s.heard);
  };
  if (!In<W>(videoHolders_, sel)) {
    DataQueue* queues = data_[sel].data();
    const unsigned char* queueOf = QueueOf(sel);
    DataQueue* dq = nullptr;
    int rx = -1;  // the queue's receiver, known from its bit without reading the queue
    int best = INT_MAX;
    for (int w = 0; w < Words<W>(); ++w)
      for (unsigned long long x = Bits<W>(dataTo_[sel])[w] & ~Bits<W>(heard_)[w]; x != 0; x &= x - 1) {
        const int r = w * 64 + __builtin_ctzll(x);
        DataQueue* q = queues + queueOf[r];
        const int seq = q->q.Front().seq;
        if (seq < best) best = seq, dq = q, rx = r;
      }
    const int duration = airtime_[dq->rateGroup];
    const int end = now + duration;
    h.totalTransmissionTime += duration;
    dq->q.PopFront();
    if (dq->q.Empty()) Drop<W>(dataTo_[sel], rx);
    if (--h.dataCount == 0) Drop<W>(holders_, sel);
    if (trace_) [[unlikely]] trace_->Send(now, nodeOf_[sel], trace::Kind::Data, -1,
        static_cast<int>(dq - queues), dq->rateGroup, duration, h.dataCount, &nodeOf_[rx], 1);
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
      Put<W>(send->hit, rx);
      Put<W>(send->heard, rx);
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

  int* const candidates = candidates_.data();
  int i = 0;
  while (i < numCandidates_) {
    if (Available<W>(candidates[i], now)) {
      ++i;
    } else {
      candidates[i] = candidates[numCandidates_ - 1];
      --numCandidates_;
    }
  }
}

}  // namespace tess
