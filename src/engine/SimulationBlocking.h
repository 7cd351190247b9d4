// Blocking in the simulation class: which queued packets may be sent now.
// Within a pass the unions busy_ and heard_ hold every send under way, those
// of the pass included, and a packet queued during the pass is held beyond
// it: whether a node may send is read from them at any moment of the pass.
// The sends that ended leave the unions; the source's copies that follow
// their own time wait for the sends they conflict with. The loop's templates
// are here, to be made where the pass is (SimulationPass.cpp).
#pragma once

#include <algorithm>
#include <climits>

#include "engine/Simulation.h"
#include "engine/SimulationSets.h"

namespace tess {

// The node's bits of the video queues that hold packets.
inline void Simulation::NoteQueues(int n) {
  const Hot& h = hot_[n];
  if ((h.unblockableQueues | h.explicitQueues) != 0)
    special_.Set(n);
  else
    special_.Reset(n);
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

// The position of the oldest copy in the node's queue of rate group rg that
// may be sent now, -1 when none may.
//
// The candidate test and the pruning ask it for every video queue of a
// node, so its common steps are made where it is asked; the copies that go
// on their own time are looked for apart.
template <int W>
inline int Simulation::FirstVideo(int n, int rg, int now) {
  VideoQueue& vq = video_[n][rg];
  if (!vq.blockable || !(In<W>(busy_, n) || ReceiversHeard<W>(vq))) {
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

// Whether node n may send one of its packets now. A data packet may go when
// the node is not blocked as a sender and one of the receivers it holds
// packets for is free (dataTo_ is empty for a node without data packets);
// the node's record is read only for its video.
// Whether a receiver of the queue is blocked (wide sets: from its list of
// receivers, which is shorter than the words of a set).
template <int W>
inline bool Simulation::ReceiversHeard(const VideoQueue& vq) const {
  if constexpr (W == 0) {
    for (const int r : vq.rx)
      if (Has(heard_, r)) return true;
    return false;
  } else {
    return Meet<W>(vq.receiverSet, heard_);
  }
}

// Whether node n holds a data packet for a receiver that is not blocked
// (wide sets: from its queues, which are as many as its neighbours).
template <int W>
inline bool Simulation::DataReceiverFree(int n) const {
  if constexpr (W == 0) {
    if (hot_[n].dataCount == 0) return false;
    for (const DataQueue& dq : data_[n])
      if (!dq.q.Empty() && dq.receiver >= 0 && !Has(heard_, dq.receiver)) return true;
    return false;
  } else {
    return Beyond<W>(dataTo_[n], heard_);
  }
}

template <int W>
inline bool Simulation::Available(int n, int now) {
  if (!In<W>(busy_, n) && DataReceiverFree<W>(n)) return true;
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
  int* const candidates = candidates_.data();
  const unsigned long long* const holders = Bits<W>(holders_);
  const unsigned long long* const busy = Bits<W>(busy_);
  const unsigned long long* const special = Bits<W>(special_);
  for (int w = 0; w < Words<W>(); ++w)
    for (unsigned long long x = holders[w] & (~busy[w] | special[w]); x != 0; x &= x - 1) {
      const int n = w * 64 + __builtin_ctzll(x);
      if (Available<W>(n, now)) candidates[count++] = n;
    }
  numCandidates_ = count;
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
      if (!live) h.explicitQueues &= static_cast<std::uint16_t>(~(1u << rg));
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

}  // namespace tess
