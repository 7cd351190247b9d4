// The state of a traced simulation at any time, for the replay view.
//
// A trace is a list of events in time order. The state at time t is what
// every event at or before t left: the sends in progress, each node's queue
// lengths, the video packets each receiver has received, the routing in
// force, the data sources that are ON. The index keeps a copy of that state
// every `every` events (a checkpoint); the state at t is the checkpoint just
// before t with the events from there to t applied, so that a jump anywhere
// in a long trace costs at most `every` events, and a step forward costs only
// the events it passes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tess::gui {

using Micros = std::int64_t;

enum class PacketKind : std::uint8_t { Video, Data };

// One send: from its start to its end (start + airtime).
struct ReplaySend {
  Micros begin = 0, end = 0;
  int sender = -1;
  int receiversAt = 0, receiverCount = 0;  // in ReplayTimeline::receivers
  PacketKind kind = PacketKind::Video;
  long long id = -1;  // the video sequence number or the data packet's number
  int rateGroup = -1;
};

struct ReplayEvent {
  // Clear: the video queues are emptied and the receptions forgotten (the
  // measured stream starts).
  enum class Kind : std::uint8_t { SendBegin, SendEnd, Queue, Drop, Receive, Route, SourceOn, SourceOff, Clear };
  Micros time = 0;
  Kind kind = Kind::SendBegin;
  PacketKind queue = PacketKind::Video;  // Queue, Drop: which buffer
  int node = -1;                         // sender, queueing node, receiver, data source
  int index = -1;   // SendBegin, SendEnd: the send; Route: the routing; Receive: the sequence
  int length = 0;   // Queue, Drop: the buffer's length after the event
  Micros delay = 0;  // Receive: the packet's delay
};

// What the index is built from: the events in time order (sends refer to
// `sends`), and the number of the highest node.
struct ReplayTimeline {
  std::vector<ReplaySend> sends;
  std::vector<int> receivers;  // the sends' receivers, one after the other
  std::vector<ReplayEvent> events;
  int maxNode = 0;
  Micros duration = 0;  // the simulated time the trace covers

  std::span<const int> ReceiversOf(const ReplaySend& s) const {
    return std::span<const int>(receivers).subspan(static_cast<std::size_t>(s.receiversAt),
                                                   static_cast<std::size_t>(s.receiverCount));
  }
};

struct ReplayState {
  Micros time = -1;       // the state after every event at or before this time
  std::size_t next = 0;   // the first event not applied
  std::vector<int> active;          // the sends in progress, by index, in start order
  std::vector<int> videoQueue;      // by node number (0 unused)
  std::vector<int> dataQueue;
  std::vector<int> received;        // video packets received, by node number
  std::vector<std::uint8_t> sourceOn;
  int routing = -1;                 // the routing in force (-1: none built yet)
  long long drops = 0;              // packets dropped so far
};

class ReplayIndex {
 public:
  explicit ReplayIndex(ReplayTimeline timeline, std::size_t every = 4096);

  const ReplayTimeline& Timeline() const { return timeline_; }
  // The state at t, computed afresh from the nearest checkpoint.
  ReplayState At(Micros t) const;
  // Brings `state` to time t: forward by the events between, or from the
  // nearest checkpoint when that is shorter (or t lies before it).
  void Move(ReplayState& state, Micros t) const;

  // The time of the first event after t, of the first send of `node`
  // starting after t; -1 when there is none.
  Micros NextEvent(Micros t) const;
  Micros NextSendOf(int node, Micros t) const;

  // The longest queue (video and data together) any node had.
  int PeakQueue() const { return peakQueue_; }
  std::size_t CheckpointCount() const { return checkpoints_.size(); }

 private:
  void Apply(ReplayState& s, const ReplayEvent& e) const;
  // The index of the first event later than t.
  std::size_t After(Micros t) const;

  ReplayTimeline timeline_;
  std::size_t every_;
  std::vector<ReplayState> checkpoints_;  // checkpoint k: the first k * every_ events applied
  std::vector<std::vector<std::size_t>> sendsOf_;  // by node: SendBegin events, in order
  int peakQueue_ = 0;
};

}  // namespace tess::gui
