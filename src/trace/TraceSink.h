// What the engine tells a trace of its run, one call per change of the
// network's state. The simulation class holds a pointer to a sink that is
// null when no trace is taken; every call sits behind that test, so a run
// without a trace does the same work as before, and a run with one reads
// the engine's state without changing it. Node numbers are the network's
// (1 .. 150), times are microseconds of the simulation clock.
#pragma once

namespace tess {

class TForm1;

namespace trace {

enum class Kind : unsigned char { None = 0, Video = 1, Data = 2 };

class Sink {
 public:
  virtual ~Sink() = default;
  // A run of multicast group `group` starts: the network, the parameter
  // block and the generators are as the run reads them.
  virtual void Begin(TForm1& form, int group) = 0;
  // The run ended at `endUs` (the simulation's duration when `complete`;
  // an incomplete run, stopped or failed, makes no trace).
  virtual void Finish(int endUs, bool complete) = 0;
  // The routing was built at `now` (tree construction time): the trees, UGW
  // and forwarders are in the form's tables.
  virtual void Routing(TForm1& form, int now) = 0;
  // The video source starts numbering its packets from 0; their delays count
  // from `originUs` (the stream's first generation time).
  virtual void Stream(int now, int source, int originUs) = 0;
  // The start of the measured stream: every video queue is emptied and the
  // reception times are cleared.
  virtual void Clear(int now) = 0;
  // A send begins: `id` is the video packet's number (video) or -1 (data:
  // the sink knows the packet from the queue it leaves, `queue`, the data
  // queue's index at the sender); `length` is the sender's packets of that
  // kind after it left; the receivers are node numbers (those out of range
  // are skipped).
  virtual void Send(int now, int sender, Kind kind, int id, int queue, int rateGroup, int airtime,
                    int length, const int* receivers, int numReceivers) = 0;
  // A packet put into a node's queue (video: the rate group's, `availableAt`
  // the time it may be sent from; data: the queue of index `queue`, for
  // `receiver`) or lost because the node's buffer of that kind is full.
  virtual void Queue(int now, int node, Kind kind, int id, int queue, int rateGroup, int length,
                     int receiver, int availableAt) = 0;
  virtual void Drop(int now, int node, Kind kind, int id, int queue, int rateGroup, int length,
                    int receiver) = 0;
  // The reception time of video packet `seq` at `receiver` is written as
  // `arrival` (sent by `sender`; `wired`: handed over by the UGW to a gateway
  // of another access area).
  virtual void Receive(int now, int receiver, int seq, int rateGroup, int arrival, int sender,
                       bool wired) = 0;
  // A data source turned ON (with its destination) or OFF at a data slot.
  virtual void Source(int now, int node, bool on, int destination) = 0;
};

}  // namespace trace
}  // namespace tess
