/*
 * Rebuilds the state of a trace at any time by applying events to stored copies. The constructor
 * walks the event list once with a running state and saves a copy at regular distances; At and
 * Move turn a time into a number of events with After and apply events up to that number. All of
 * this relies on the events being sorted by time. The queries leave the index unchanged.
 */
#include "gui/ReplayIndex.h"

#include <algorithm>

namespace tess::gui {

ReplayIndex::ReplayIndex(ReplayTimeline timeline, std::size_t every)
    : timeline_(std::move(timeline)), every_(std::max<std::size_t>(every, 1)) {
  // Node numbers index the vectors directly: maxNode 5 gives 6 slots, a negative one still gives
  // 1.
  const auto nodes = static_cast<std::size_t>(std::max(timeline_.maxNode, 0)) + 1;
  sendsOf_.resize(nodes);
  ReplayState s;
  s.videoQueue.assign(nodes, 0);
  s.dataQueue.assign(nodes, 0);
  s.received.assign(nodes, 0);
  s.sourceOn.assign(nodes, 0);
  const std::vector<ReplayEvent>& events = timeline_.events;
  checkpoints_.reserve(events.size() / every_ + 1);
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Copied before event i is applied, so checkpoint k has next == k * every_, where At resumes.
    if (i % every_ == 0) checkpoints_.push_back(s);
    const ReplayEvent& e = events[i];
    Apply(s, e);
    if (e.kind == ReplayEvent::Kind::SendBegin && e.node >= 0 && static_cast<std::size_t>(e.node) < nodes)
      sendsOf_[static_cast<std::size_t>(e.node)].push_back(i);
    if (e.node >= 0 && static_cast<std::size_t>(e.node) < nodes)
      peakQueue_ = std::max(peakQueue_, s.videoQueue[static_cast<std::size_t>(e.node)] +
                                            s.dataQueue[static_cast<std::size_t>(e.node)]);
  }
  // An empty trace still needs one state, or size() - 1 in At would wrap around.
  if (checkpoints_.empty()) checkpoints_.push_back(s);
}

// An event whose node is out of range skips the per-node part but still advances `next`, which
// must stay the position in the event list.
void ReplayIndex::Apply(ReplayState& s, const ReplayEvent& e) const {
  const auto node = static_cast<std::size_t>(e.node);
  const bool known = e.node >= 0 && node < s.videoQueue.size();
  switch (e.kind) {
    case ReplayEvent::Kind::SendBegin:
      s.active.push_back(e.index);
      break;
    case ReplayEvent::Kind::SendEnd: {
      auto it = std::find(s.active.begin(), s.active.end(), e.index);
      if (it != s.active.end()) s.active.erase(it);
      break;
    }
    case ReplayEvent::Kind::Drop:
      ++s.drops;
      [[fallthrough]];
    case ReplayEvent::Kind::Queue:
      // The length is absolute, not a change, so a drop sets it too.
      if (known) (e.queue == PacketKind::Video ? s.videoQueue : s.dataQueue)[node] = e.length;
      break;
    case ReplayEvent::Kind::Receive:
      if (known) ++s.received[node];
      break;
    case ReplayEvent::Kind::Route:
      s.routing = e.index;
      break;
    case ReplayEvent::Kind::Clear:
      std::fill(s.videoQueue.begin(), s.videoQueue.end(), 0);
      std::fill(s.received.begin(), s.received.end(), 0);
      break;
    case ReplayEvent::Kind::SourceOn:
    case ReplayEvent::Kind::SourceOff:
      if (known) s.sourceOn[node] = e.kind == ReplayEvent::Kind::SourceOn ? 1 : 0;
      break;
  }
  s.next += 1;
}

// Events at exactly t count as passed: with times 10, 20, 20, 30, After(20) is 3.
std::size_t ReplayIndex::After(Micros t) const {
  const std::vector<ReplayEvent>& ev = timeline_.events;
  return static_cast<std::size_t>(
      std::upper_bound(ev.begin(), ev.end(), t, [](Micros v, const ReplayEvent& e) { return v < e.time; }) -
      ev.begin());
}

ReplayState ReplayIndex::At(Micros t) const {
  const std::size_t until = After(t);
  // The limit matters at the end: 8192 events with every_ 4096 make 2 checkpoints, but 8192 / 4096
  // is 2, so checkpoint 1 is used.
  ReplayState s = checkpoints_[std::min(until / every_, checkpoints_.size() - 1)];
  for (std::size_t i = s.next; i < until; ++i) Apply(s, timeline_.events[i]);
  s.time = t;
  return s;
}

void ReplayIndex::Move(ReplayState& state, Micros t) const {
  const std::size_t until = After(t);
  // Forward from where the state is when it lies between the checkpoint
  // before t and t: that passes fewer events than a fresh start would.
  const std::size_t checkpoint = std::min(until / every_, checkpoints_.size() - 1);
  // A default state has time -1 and empty vectors, so it must start from a checkpoint.
  const bool forward = state.time >= 0 && state.next <= until && state.next >= checkpoint * every_;
  if (!forward) {
    state = At(t);
    return;
  }
  for (std::size_t i = state.next; i < until; ++i) Apply(state, timeline_.events[i]);
  state.time = t;
}

Micros ReplayIndex::NextEvent(Micros t) const {
  const std::size_t i = After(t);
  return i < timeline_.events.size() ? timeline_.events[i].time : -1;
}

Micros ReplayIndex::NextSendOf(int node, Micros t) const {
  if (node < 0 || static_cast<std::size_t>(node) >= sendsOf_.size()) return -1;
  const std::vector<std::size_t>& list = sendsOf_[static_cast<std::size_t>(node)];
  const std::size_t from = After(t);
  // The list holds ascending event indices: for sends at 2, 7, 9 and `from` 7, event 7 is found.
  auto it = std::lower_bound(list.begin(), list.end(), from);
  return it != list.end() ? timeline_.events[*it].time : -1;
}


}  // namespace tess::gui
