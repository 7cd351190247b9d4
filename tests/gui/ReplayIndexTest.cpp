// The replay's index: the state at a time from a checkpoint and the events
// after it is the state that every event up to that time leaves, wherever
// the checkpoints fall and from whatever state the replay moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gui/ReplayIndex.h"

namespace tess::gui {
namespace {

// A timeline of random sends, queue changes, drops, receptions and a clear,
// several events at some times.
ReplayTimeline RandomTimeline(unsigned seed, int events) {
  std::mt19937 g(seed);
  ReplayTimeline tl;
  tl.maxNode = 9;
  Micros t = 0;
  std::vector<std::pair<Micros, ReplayEvent>> ends;
  for (int i = 0; i < events; ++i) {
    if (g() % 3 != 0) t += static_cast<Micros>(g() % 500);
    ReplayEvent e;
    e.time = t;
    e.node = static_cast<int>(g() % 9) + 1;
    switch (g() % 6) {
      case 0: {
        ReplaySend s;
        s.begin = t;
        s.end = t + 1 + static_cast<Micros>(g() % 3000);
        s.sender = e.node;
        s.kind = g() % 2 ? PacketKind::Video : PacketKind::Data;
        s.receiversAt = static_cast<int>(tl.receivers.size());
        s.receiverCount = 1 + static_cast<int>(g() % 3);
        for (int r = 0; r < s.receiverCount; ++r) tl.receivers.push_back(static_cast<int>(g() % 9) + 1);
        e.kind = ReplayEvent::Kind::SendBegin;
        e.index = static_cast<int>(tl.sends.size());
        ReplayEvent end = e;
        end.kind = ReplayEvent::Kind::SendEnd;
        end.time = s.end;
        ends.emplace_back(s.end, end);
        tl.sends.push_back(s);
        break;
      }
      case 1:
      case 2:
        e.kind = g() % 7 == 0 ? ReplayEvent::Kind::Drop : ReplayEvent::Kind::Queue;
        e.queue = g() % 2 ? PacketKind::Video : PacketKind::Data;
        e.length = static_cast<int>(g() % 40);
        break;
      case 3:
        e.kind = ReplayEvent::Kind::Receive;
        break;
      case 4:
        e.kind = g() % 2 ? ReplayEvent::Kind::SourceOn : ReplayEvent::Kind::SourceOff;
        break;
      default:
        e.kind = i == events / 2 ? ReplayEvent::Kind::Clear : ReplayEvent::Kind::Receive;
        break;
    }
    tl.events.push_back(e);
  }
  for (auto& [at, e] : ends) tl.events.push_back(e);
  std::stable_sort(tl.events.begin(), tl.events.end(),
                   [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
  tl.duration = tl.events.back().time + 10;
  return tl;
}

// What every event at or before t leaves, applied one by one from the start.
struct Expected {
  std::vector<int> active, video, data, received;
  long long drops = 0;
};
Expected Straight(const ReplayTimeline& tl, Micros t) {
  Expected x;
  x.video.assign(10, 0);
  x.data.assign(10, 0);
  x.received.assign(10, 0);
  for (const ReplayEvent& e : tl.events) {
    if (e.time > t) break;
    const auto n = static_cast<std::size_t>(e.node);
    switch (e.kind) {
      case ReplayEvent::Kind::SendBegin: x.active.push_back(e.index); break;
      case ReplayEvent::Kind::SendEnd: std::erase(x.active, e.index); break;
      case ReplayEvent::Kind::Drop: ++x.drops; [[fallthrough]];
      case ReplayEvent::Kind::Queue: (e.queue == PacketKind::Video ? x.video : x.data)[n] = e.length; break;
      case ReplayEvent::Kind::Receive: ++x.received[n]; break;
      case ReplayEvent::Kind::Clear:
        std::fill(x.video.begin(), x.video.end(), 0);
        std::fill(x.received.begin(), x.received.end(), 0);
        break;
      default: break;
    }
  }
  return x;
}

void ExpectState(const ReplayState& s, const Expected& x, Micros t) {
  EXPECT_EQ(s.time, t);
  std::vector<int> active = s.active, want = x.active;
  std::sort(active.begin(), active.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(active, want) << "at " << t;
  EXPECT_EQ(s.videoQueue, x.video) << "at " << t;
  EXPECT_EQ(s.dataQueue, x.data) << "at " << t;
  EXPECT_EQ(s.received, x.received) << "at " << t;
  EXPECT_EQ(s.drops, x.drops) << "at " << t;
}

TEST(ReplayIndex, StateAtAnyTimeIsWhatTheEventsUpToThenLeave) {
  const ReplayTimeline tl = RandomTimeline(7, 3000);
  // Checkpoints of 1 event, of a few, and one for the whole trace.
  for (std::size_t every : {std::size_t{1}, std::size_t{37}, std::size_t{100000}}) {
    SCOPED_TRACE(every);
    const ReplayIndex index(tl, every);
    std::mt19937 g(11);
    ReplayState moving;
    std::vector<Micros> times{0, tl.events.front().time, tl.events.back().time, tl.duration};
    for (int i = 0; i < 60; ++i) times.push_back(static_cast<Micros>(g() % static_cast<unsigned>(tl.duration)));
    // Exactly at event times too (the events of that time are applied).
    for (int i = 0; i < 20; ++i) times.push_back(tl.events[g() % tl.events.size()].time);
    for (Micros t : times) {
      const Expected x = Straight(tl, t);
      ExpectState(index.At(t), x, t);
      // Moving the one state back and forth gives the same.
      index.Move(moving, t);
      ExpectState(moving, x, t);
    }
    // Small steps forward, as playing does.
    ReplayState play = index.At(0);
    for (Micros t = 0; t < tl.duration; t += 997) {
      index.Move(play, t);
      ExpectState(play, Straight(tl, t), t);
    }
  }
}

TEST(ReplayIndex, JumpsFindTheNextEventAndSend) {
  const ReplayTimeline tl = RandomTimeline(3, 800);
  const ReplayIndex index(tl, 50);
  for (Micros t : {Micros{-1}, Micros{0}, tl.events[400].time, tl.events.back().time}) {
    Micros event = -1, send = -1;
    for (const ReplayEvent& e : tl.events) {
      if (e.time <= t) continue;
      if (event < 0) event = e.time;
      if (send < 0 && e.kind == ReplayEvent::Kind::SendBegin && e.node == 4) send = e.time;
    }
    EXPECT_EQ(index.NextEvent(t), event) << t;
    EXPECT_EQ(index.NextSendOf(4, t), send) << t;
  }
  EXPECT_EQ(index.NextSendOf(99, 0), -1);  // no such node
}

}  // namespace
}  // namespace tess::gui
