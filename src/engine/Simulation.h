// One simulation as an object of its own: the engine of RunSimulation.
//
// A run takes the network (the active nodes, their neighbour lists, the link
// rates), the routing built at tree construction time (the forwarding duties
// of the group, the UGW and the gateways of the access areas) and the
// parameter block as read-only inputs, and keeps its working state in its
// own tables, laid out for the event loop: the hot per-node fields side by
// side, the queued packets apart from them, one queue per node and link (data)
// or per node and rate group (video), and only nodes that take part visited.
// It gives back to the form what the window shows and what later operations
// read: the reception times (the statistics), each node's sending time (the
// routing's idle ratios, also at tree construction time), the data sources,
// the counters and lists of the run, the transmissions in progress, the
// progress controls and captions. The form's packet buffers are left empty:
// the queued packets live here (QueuedPackets lists them).
//
// Blocking. A transmission tx -> rx blocks every queued packet of the nodes
// {tx, rx} and the neighbours of rx (the receiver would hear them), and every
// packet whose receivers meet {tx, rx} and the neighbours of tx (they would
// hear the sender), until it ends. Instead of marking packets, a run keeps
// for each send under way the set of nodes it blocks as senders and the set
// of receivers it blocks, and at every pass their unions over the sends that
// have not ended: a queued packet may be sent at `now` when its node is in
// neither union, none of its receivers is in the second, and its own time
// has come (held copies, availability times of the source's packets). Sends
// that ended before a packet was queued do not count then, and the conflict
// check of a queued packet is exactly the sends under way, so the unions give
// the packets' state without visiting them. The source's packets are put into
// its buffer without that check, so a packet made while a conflicting send is
// under way follows its own time, raised by the sends that begin after it,
// until that send has ended. A video copy without receivers is blocked only
// when it is queued.
//
// Generators: every choice draws in the order of the step-by-step reference
// engine (the tests' oracle, which this class gives the same runs as): the
// data sources as the form's TrafficBelow, the choice of the sender as its
// SenderBelow (the form's generator, or the medium's own ones when the form
// has them), the routing from the form's generator.
//
// One object serves any number of runs, one at a time: its tables grow to
// what the largest run needed and are kept, so a thread that runs many
// simulations allocates only in its first ones.
//
// Its files, one concern each: SimulationStart.cpp (reading the inputs of a
// run), SimulationPass.cpp (the loop and the pass), SimulationClock.h/.cpp
// (the event list), SimulationDataSources.cpp (the ON/OFF sources and their
// packets), SimulationVideoSource.cpp (the stream), Fifo.h (the packet
// queue), SimulationQueues.cpp (the video copies put into queues),
// SimulationBlocking.h/.cpp (which packets may go now), SimulationSend.h (one
// send and what it blocks), SimulationResults.cpp (what a run gives back),
// SimulationSets.h (the slot sets and the remainder), SimulationShare.cpp
// (copies of a run, moved to another form). The loop's templates
// live in headers so that the pass is made in one piece.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "engine/EngineState.h"
#include "engine/Fifo.h"
#include "engine/Mt19937.h"
#include "trace/TraceSink.h"

namespace tess {

class TForm1;

class Simulation {
 public:
  Simulation();
  ~Simulation();
  Simulation& operator=(const Simulation&) = delete;
  // A copy of the run as it stands, with tables of its own, still bound to
  // the same form (SimulationShare.cpp).
  std::unique_ptr<Simulation> Clone() const;

  // RunSimulation(group) of the form: Start, then at every tree construction
  // instant the form's BuildRoutingWithCoverageLoop and AfterRouting, each
  // time followed by Advance, up to the end.
  void Run(TForm1& form, int group);

  // The run in its phases, for a caller that builds the routing itself (the
  // variants of a trial that share the first seconds of a simulation). Start
  // begins a run on `form` and runs it up to the first tree construction
  // instant: the nodes' sending times are then in the form, the routing is not
  // built yet (Phase::Routing); or to its end (Phase::Ended). After the
  // caller built the routing on the bound form, AfterRouting reads it and
  // starts the stream, and Advance goes on to the next such instant or the
  // end. An error of any phase ends the run as Run's would (the run is then
  // over); Abandon ends it so when the caller's routing failed.
  enum class Phase { Routing, Ended };
  Phase Start(TForm1& form, int group);
  void AfterRouting();
  Phase Advance();
  void Abandon();
  int Now() const { return now_; }
  int Group() const { return group_; }
  // Binds the run to another form: the reception times, neighbour lists and
  // forwarding lists are read and written there from now on, and the medium's
  // generators (their state copied there) drawn there. The two forms hold the
  // same network, parameters and forwarding lists; the caller answers for that.
  void MoveTo(TForm1& form);

  // The packets a node still holds after the last run, oldest first, each
  // with whether it could be sent at the last event time of the run.
  struct QueuedVideo {
    int videoPacketID;
    int rateGroup;
    int insertionTime;
    bool avaliable;
    const int* receivers;
    int numReceivers;
  };
  struct QueuedData {
    int receiver;
    int rateGroup;
    int insertionTime;
    bool avaliable;
  };
  void QueuedPackets(int node, std::vector<QueuedVideo>& video,
                     std::vector<QueuedData>& data) const;

  // Bytes the tables hold now (they are kept from run to run).
  std::size_t MemoryInUse() const;

  // The model's messages that a run may raise at every packet (a buffer that
  // fills again whenever a packet has left it): each is counted instead, and
  // given once when the run ends or is stopped, in the order they first
  // came: as the message itself when it came once, else through
  // THost::ShowRepeatedMessage with its count. Every other message of a run
  // comes at most once a run and is shown when it comes.
  static constexpr int kNumCountedMessages = 2;
  static constexpr const char* kCountedMessages[kNumCountedMessages] = {
      "Warning: VIDEO buffer is full", "Warning: DATA buffer is full"};

  // A stop asked of the host (THost::StopRequested) is looked for once every
  // kStopCheckPasses passes of the loop, and ends the run with EAbort: a
  // pass takes microseconds, so a stop takes effect well within a second at
  // any point of a run.
  static constexpr unsigned long long kStopCheckPasses = 1024;

 private:
  // Every member as it is; Clone then points what points into the object at
  // the copy's own tables.
  Simulation(const Simulation&) = default;

  struct VideoPacket {
    int seq;            // order of arrival in the node's video buffer
    int insertionTime;
    int k;              // videoPacketID
    int time;           // not before (held copies, the source's availability times)
    int explicitUntil;  // queued without the conflict check: follows `time` until then
  };
  struct DataPacket {
    int seq;
    int insertionTime;
  };
  // The copies a node forwards in one rate group.
  struct VideoQueue {
    bool forwards = false;
    bool blockable = false;          // has receivers
    const int* receivers = nullptr;  // the forwarding list (node numbers)
    int numReceivers = 0;
    std::vector<int> rx;             // its receivers in node range, as slots
    NodeBits receiverSet;            // the same as a set
    Fifo<VideoPacket> q;
  };
  // The data packets a node holds for one neighbour.
  struct alignas(32) DataQueue {
    int receiver = -1;  // slot
    int rateGroup = -2;
    Fifo<DataPacket> q;
  };
  // The per-node fields the loop reads at every pass.
  struct Hot {
    int videoCount;
    int dataCount;
    int totalTransmissionTime;
    int videoSeq;
    int dataSeq;
    std::uint16_t videoQueues;       // rate groups whose video queue holds a packet
    std::uint16_t unblockableQueues;  // of them, those without receivers
    std::uint16_t explicitQueues;     // of them, those that may hold a source packet on its own time
    bool member;
    bool forwards;
  };
  // A send under way: its transmission records (one per receiver: the data
  // packet's receiver, or the first `records` receivers in node range of the
  // video packet's list), the nodes it blocks as senders and the receivers it
  // blocks, until `end`.
  struct Send {
    int end;
    int tx;                 // node numbers
    int rx;                 // data; -1 for video
    const int* receivers;   // video
    int numReceivers;
    int records;
    NodeBits hit;
    NodeBits heard;
  };
  // A node with neighbours, as its data source sees it: one record to a
  // cache line, with what a slot's push reads first.
  struct alignas(64) DataSource {
    DataQueue* queue;                // the destination's queue, none before one is known
    Hot* hot;                        // the node's fields (hot_[slot])
    int slot;
    unsigned numNeighbors;
    std::uint64_t neighborsInverse;  // for the remainder by numNeighbors
    DataQueue* queues;               // the node's data queues
    const int* neighbors;            // NeighborList (node numbers)
    int destQueue;                   // index of `queue` among them, -1 none
    int dest;                        // DataDestination as the run found it
    // DataDestination: the neighbour drawn last, else the one found.
    int Destination() const {
      return destQueue >= 0 && static_cast<unsigned>(destQueue) < numNeighbors ? neighbors[destQueue]
                                                                                : dest;
    }
  };
  // Nodes are kept in slots: the active nodes first, in ActiveNodeList order
  // (so that a set of slots lists them in that order), then the other node
  // numbers, which only receive. slots_ slots for the form's MAXNODENUM node
  // numbers (1 .. nodes_ - 1); the tables are sized for them at the start of
  // a run and kept.
  int slots_ = 0;
  int nodes_ = 1;

  // The steps of a run. The loop's steps are made for W words of slot sets
  // (W = 1: up to 64 slots in use, as in set A; 2 for set B; 3 for up to 192,
  // with sets of 3 words); W = 0 is the loop of any width, for wider sets
  // (MAXNODENUM above 192), on all their words.
  void Begin(int group);
  void SizeTables(const TForm1& f);
  bool InNodeRange(int n) const { return n >= 1 && n < nodes_; }
  // The words of the slot sets a loop made for W words visits.
  template <int W>
  int Words() const {
    if constexpr (W > 0)
      return W;
    else
      return words_;
  }
  void Finish(bool complete);
  void ReadRouting();
  void SetWords();
  template <int W>
  int Passes(int now);
  template <int W>
  int Pass(int now);
  int SourceSlot();
  void StartVideoStream(int T, int now);
  void GenerateNextVideoPacket(int T, int now);
  void PutSourceVideoPacket(int source, bool avaliable, int timeToBeReAvaliable, int now);
  void GenerateDataTraffic(int now);
  void DataSlots(int now);
  DataQueue* DestinationQueue(const DataSource& s) const;
  template <int W>
  bool CreateDataPacket(const DataSource& s, int now, int capacity, std::uint64_t& held);
  void ClearAllVideoBuffers();
  template <int W>
  void EndSends(int now);
  template <int W>
  void BuildCandidateList(int now);
  template <int W>
  bool Available(int n, int now);
  template <int W>
  bool ReceiversHeard(const VideoQueue& vq) const;
  template <int W>
  bool DataReceiverFree(int n) const;
  template <int W>
  int FirstVideo(int n, int rg, int now);
  template <int W>
  int FirstVideoOf(int n, int rg, int now);
  template <int W>
  int FirstVideoCalled(int n, int rg, int now);
  int FirstOnItsOwnTime(int n, int rg, int now);
  template <int W>
  void SendAndBlock(int index, int now);
  template <int W>
  int SendThePacket(int node, int now);
  template <int W>
  void Block(Send& send, int now);
  template <int W>
  void HoldExplicitCopies(const Send& send, int now);
  Send& NewSend();
  void GrowSends(int n);  // room for n sends, their sets as wide as the run's
  void HandOverVideoPacket(int m, int k, int end, int now, bool showThroughput);
  void HandToOtherAreas(int k, int end, int now, bool madeNow);
  void PutUnchecked(int n, int rg, int k, int time, int now);
  void EnqueueVideo(int m, int rg, int k, int hold, int now);
  bool RecordTransmission();
  void NoteQueues(int n);
  void AppendTimeValue(int t);
  void AppendToFullList(int t);
  void AddTimeValueIfAbsent(int t);
  int NextTimeValue();
  void ShowInstantThroughput(int node, int k);
  void ShowProgress(int now);
  void RefreshProgress();
  int ConflictingSendsEnd(int node, const VideoQueue& vq, int now) const;
  bool PacketAvailable(const VideoQueue& vq, const VideoPacket& p, bool blocked, int t) const;
  template <class F>
  void ForEachRecord(const Send& s, F&& f) const;
  int CandidateDraw();
  void StopIfAsked();
  // A counted message (an index of kCountedMessages) came once more.
  void CountMessage(int which);
  void ShowCountedMessages();
  // The trace's rows that read more of the run's tables (SimulationTrace.cpp).
  void TraceSources(int word, std::uint64_t after, int now);
  void TraceWired(int k, int end, int now, bool madeNow);

  TForm1* f_ = nullptr;
  trace::Sink* trace_ = nullptr;  // the form's trace of the run, null when none
  int group_ = 0;
  int now_ = 0;          // the clock between the phases of a run
  bool inPass_ = false;  // the pass at now_ has begun (its routing is being built)

  // Parameters of the run.
  int end_ = 0, treeTime_ = 0, videoTime_ = 0;
  int videoInterval_ = 0, dataInterval_ = 0;
  int stayOn_ = 0, turnOn_ = 0;
  int videoCapacity_ = 0, dataCapacity_ = 0;
  int rateGroups_ = 0;
  int receptionSlots_ = 0;
  int airtime_[NUM_RATE_GROUPS] = {};
  bool dataTraffic_ = false, videoTraffic_ = false;

  // The network of the run.
  int numActive_ = 0;
  int words_ = 3;  // words of the slot sets in use
  int setWords_ = NodeBits::kWords;  // words of every slot set (slots_ slots)
  std::vector<int> nodeOf_;   // node number of a slot
  std::vector<int> slotOf_;   // slot of a node number
  std::vector<Hot> hot_;
  std::vector<NodeBits> neighbors_;
  std::vector<int*> receptionTimes_;
  std::vector<std::array<VideoQueue, NUM_RATE_GROUPS>> video_;
  std::vector<std::vector<DataQueue>> data_;  // one per neighbour (index as in NeighborList)
  std::vector<NodeBits> dataTo_;              // receivers of the data queues that hold packets
  // Data queue of slot a for receiver b (at a * slots_ + b); 255 none.
  std::vector<unsigned char> queueOf_;
  const unsigned char* QueueOf(int a) const { return queueOf_.data() + static_cast<size_t>(a) * slots_; }
  unsigned char* QueueOf(int a) { return queueOf_.data() + static_cast<size_t>(a) * slots_; }
  std::vector<DataSource> sources_;
  // IsDataSourceOn of each source (bit i: sources_[i]), with a word beyond the
  // last source's so that any 64 bits in a row can be read.
  std::vector<std::uint64_t> sourceOn_;
  std::vector<std::uint64_t> sourceAfter_;  // the data slots' new ON bits, as many words
  NodeBits holders_;   // active nodes whose buffers hold a packet
  NodeBits special_;   // of them, those with a copy without receivers or on its own time
  NodeBits videoHolders_;  // nodes whose video queues hold a packet (videoQueues != 0)
  int ugw_ = -1;       // slot
  std::vector<int> otherAreaGWs_;   // gateways of access areas 1 .. n - 1, in order (slots)
  std::vector<int> explicitNodes_;  // slots with packets that may follow their own time
  std::string sourceText_;          // Edit1's text and its value, read once
  int sourceNode_ = 0;

  // The data slots' threshold tests of every output of the data generator's
  // present block (maskBlock_, 0 none; reset for every run): bit k of
  // turnMask_ (stayMask_) tells whether output k passes turnOn_ (stayOn_).
  // A word beyond the block's last so that any 64 bits in a row can be read.
  static constexpr int kBlockWords = (Mt19937::state_size + 63) / 64;
  std::uint64_t maskBlock_ = 0;
  std::uint64_t turnMask_[kBlockWords + 1] = {};
  std::uint64_t stayMask_[kBlockWords + 1] = {};

  // Generators of the run: the data sources' and the sender's.
  Mt19937* dataEngine_ = nullptr;
  unsigned long long* dataDrawCount_ = nullptr;
  Mt19937* senderEngine_ = nullptr;
  unsigned long long* senderDrawCount_ = nullptr;
  // The counts when the run began on its form (MoveTo carries the run's
  // draws to another form's counts).
  unsigned long long dataDrawsAtStart_ = 0, senderDrawsAtStart_ = 0;

  // Counters of the run (written back to the form).
  int videoPacketCounter_ = 0, nextVideoGenerationTime_ = 0, lastTreeConstructionTime_ = 0;
  int nextDataPacketID_ = 0, nextDataGenerationTime_ = 0, nextDataSlotTime_ = 0;
  unsigned long long events_ = 0;
  bool eventListFullWarned_ = false, transmissionsFullWarned_ = false;
  int lastPass_ = INT_MIN;

  // The sends under way (their records are the form's transmissions in
  // progress) with the unions of what they block.
  std::vector<Send> sends_;  // the first numSends_ are under way
  int numSends_ = 0;
  int numRecords_ = 0;
  int earliestSendEnd_ = INT_MAX;
  NodeBits busy_;   // nodes that may not send a packet with receivers
  NodeBits heard_;  // receivers no packet may be sent to
  Send current_{};  // the send under way in SendThePacket

  // Event times and candidates.
  std::vector<int> times_;  // MaxNumOfTimeValues
  int timesCap_ = 0;
  int numTimes_ = 0;
  int lastListedEnd_ = INT_MIN;  // a send's end found or stored by AddTimeValueIfAbsent
  std::vector<int> candidates_;  // slots; MaxNumOfCandidates + 1
  int numCandidates_ = 0;
  // The inverses of the remainder by 1 .. the slots (the draw among the
  // candidates), entry 0 unused.
  std::vector<std::uint64_t> inverses_;
  // The form's capacities of the run.
  int recordsCap_ = 0;  // MaxNumOfActiveTransmissions
  int neighborsCap_ = 0, receiversCap_ = 0, receptionCap_ = 0;


  // Rate group of the link a - b (FindEdge's edge), valid where the stamp is
  // the run's.
  std::vector<unsigned> linkStamp_;
  std::vector<signed char> linkRate_;
  unsigned linkGeneration_ = 0;

  // The counted messages of the run: how often each came, and the order in
  // which they first came.
  unsigned long long messageCount_[kNumCountedMessages] = {};
  int messageOrder_[kNumCountedMessages] = {};
  int numMessagesCame_ = 0;

  // Captions, built only when the host would show them, and at the end.
  bool instantPending_ = false;
  float instantThroughput_ = 0;
  bool progressShown_ = false;
  int progressPosition_ = 0;
};

}  // namespace tess
