// Blocking in the simulation class, the steps apart from the loop's: the
// copies that may go on their own time, and the sends a queue conflicts with.
#include "engine/SimulationBlocking.h"

#include <algorithm>
#include <climits>

namespace tess {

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
    h.explicitQueues &= static_cast<std::uint16_t>(~(1u << rg));
    NoteQueues(n);
  }
  return -1;
}

// The latest end of the sends under way that a packet of the node's queue
// conflicts with (INT_MIN: none).
int Simulation::ConflictingSendsEnd(int node, const VideoQueue& vq, int now) const {
  int end = INT_MIN;
  if (!vq.blockable) return end;
  const Send* const sends = sends_.data();
  if (setWords_ <= NodeBits::kWords) {  // the sets hold their words in place
    for (int i = 0; i < numSends_; ++i) {
      const Send& s = sends[i];
      if (s.end > now && (In<NodeBits::kWords>(s.hit, node) ||
                          Meet<NodeBits::kWords>(vq.receiverSet, s.heard)))
        end = std::max(end, s.end);
    }
    return end;
  }
  for (int i = 0; i < numSends_; ++i) {
    const Send& s = sends[i];
    if (s.end > now && (Has(s.hit, node) || MeetAll(vq.receiverSet, s.heard))) end = std::max(end, s.end);
  }
  return end;
}

bool Simulation::PacketAvailable(const VideoQueue& vq, const VideoPacket& p, bool blocked,
                                 int t) const {
  if (p.explicitUntil > t) return p.time <= t;
  return p.time <= t && !(vq.blockable && blocked);
}

}  // namespace tess
