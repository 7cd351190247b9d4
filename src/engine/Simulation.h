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
// two marks a node: until when its packets are blocked as a sender
// (busyUntil) and until when packets for it as a receiver are (heardUntil).
// A queued packet may be sent at `now` when neither mark of its node and
// receivers lies beyond `now` and its own time has come (held copies,
// availability times of the source's packets). A packet that was queued
// with the conflict check may take every mark, also those of transmissions
// that ended before it came: they lie in the past. The source's packets are
// put into its buffer without that check, so a packet made while a
// conflicting transmission is under way follows its own time, raised by the
// transmissions that begin after it, until that one has ended. A video copy
// without receivers is blocked only when it is queued.
//
// Generators: every choice draws from the form's generator, in the order of
// the step-by-step engine. The data sources may draw from another generator
// (SetDataTrafficSource); by default they draw from the form's.
//
// One object serves any number of runs, one at a time: its tables grow to
// what the largest run needed and are kept, so a thread that runs many
// simulations allocates only in its first ones.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "app/Parameters.h"
#include "engine/EngineState.h"
#include "engine/Mt19937.h"

namespace tess {

class TForm1;

class Simulation {
 public:
  Simulation();
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // RunSimulation(group) of the form.
  void Run(TForm1& form, int group);

  // The data sources' draws (ON/OFF and destination) come from `engine`,
  // counted in `drawCount`; nullptr for both: the form's generator and
  // RandomDrawCount. Kept until changed.
  void SetDataTrafficSource(Mt19937* engine, unsigned long long* drawCount);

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

 private:
  // A first-in first-out queue on storage that is kept when it empties.
  template <class T>
  class Fifo {
   public:
    int Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T& operator[](int i) { return buf_[(head_ + static_cast<unsigned>(i)) & mask_]; }
    const T& operator[](int i) const { return buf_[(head_ + static_cast<unsigned>(i)) & mask_]; }
    T& Front() { return buf_[head_]; }
    void PushBack(const T& v) {
      if (static_cast<unsigned>(size_) == buf_.size()) Grow();
      buf_[(head_ + static_cast<unsigned>(size_)) & mask_] = v;
      ++size_;
    }
    void PopFront() {
      head_ = (head_ + 1) & mask_;
      --size_;
    }
    // Removes element i, keeping the order of the others.
    void Erase(int i) {
      for (int j = i; j > 0; --j) (*this)[j] = (*this)[j - 1];
      PopFront();
    }
    void Clear() { head_ = 0, size_ = 0; }
    std::size_t Bytes() const { return buf_.capacity() * sizeof(T); }

   private:
    void Grow() {
      std::vector<T> bigger(buf_.empty() ? 8 : buf_.size() * 2);
      for (int i = 0; i < size_; ++i) bigger[static_cast<size_t>(i)] = (*this)[i];
      buf_.swap(bigger);
      head_ = 0;
      mask_ = static_cast<unsigned>(buf_.size()) - 1;
    }
    std::vector<T> buf_;
    unsigned head_ = 0, mask_ = 0;
    int size_ = 0;
  };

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
    bool blockable = false;  // has receivers
    bool mayHaveExplicit = false;
    const int* receivers = nullptr;
    int numReceivers = 0;
    NodeBits receiverSet;
    Fifo<VideoPacket> q;
  };
  // The data packets a node holds for one neighbour.
  struct DataQueue {
    int receiver = -1;
    int rateGroup = -2;
    Fifo<DataPacket> q;
  };
  // The per-node fields the loop reads at every pass.
  struct Hot {
    int busyUntil;
    int heardUntil;
    int availableFrom;  // a lower bound of the first time a queued packet may be sent
    int videoCount;
    int dataCount;
    int totalTransmissionTime;
    int rank;  // position in ActiveNodeList, -1 for other node numbers
    int videoSeq;
    int dataSeq;
    bool member;
    bool forwards;
  };
  // A node with neighbours, as its data source sees it.
  struct DataSource {
    int node;
    int numNeighbors;
    const int* neighbors;
    int destQueue;  // index into the node's data queues, -1 none
    int dest;
    bool on;
  };
  // What a candidate may send at the pass under way.
  struct Offer {
    std::uint8_t video;       // rate groups with a packet that may be sent
    std::uint8_t unblockable; // of them, those without receivers
    int firstVideo[NUM_RATE_GROUPS];
    int numData;
    int dataBegin;            // first entry in offerData_
    NodeBits receivers;       // every receiver of the blockable offers
  };

  static constexpr int kNodes = MAXNODENUM_CAP + 1;  // node numbers 1 .. 150

  // The steps of a run.
  void Begin(int group);
  void Finish(bool complete);
  void ReadRouting();
  void StartVideoStream(int source, int T, int now);
  void GenerateNextVideoPacket(int source, int T, int now);
  void PutSourceVideoPacket(int source, bool avaliable, int timeToBeReAvaliable, int now);
  void GenerateDataTraffic(int now);
  void CreateDataPacket(int n, int queue, int now);
  void ClearAllVideoBuffers();
  void RemoveEndedTransmissions(int now);
  void BuildCandidateList(int now);
  bool Evaluate(int n, int now);
  void SendAndBlock(int sel, int now);
  int SendThePacket(int node, int now);
  void HandOverVideoPacket(int m, int k, int end, int now, bool showThroughput);
  void HandToOtherAreas(int k, int end, int now);
  void EnqueueVideo(int m, int rg, int k, int hold, int now);
  bool AppendTransmission(int tx, int rx, int endingTime);
  void Block(int tx, int end);
  void RemoveCandidate(int node);
  void AppendTimeValue(int t);
  void AddTimeValueIfAbsent(int t);
  int NextTimeValue();
  void ShowInstantThroughput(int node, int k);
  void ShowProgress(int now);
  int ReceiverMark(const VideoQueue& vq) const;
  bool PacketAvailable(const VideoQueue& vq, const VideoPacket& p, int mark, int t) const;
  int DataDraw(int n);
  int FormDraw(int n);

  TForm1* f_ = nullptr;
  int group_ = 0;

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
  std::vector<int> active_;  // ActiveNodeList
  Hot hot_[kNodes];
  NodeBits neighbors_[kNodes];
  int* receptionTimes_[kNodes] = {};
  VideoQueue video_[kNodes][NUM_RATE_GROUPS];
  std::vector<DataQueue> data_[kNodes];     // one per neighbour (index as in NeighborList)
  std::vector<int> dataInUse_[kNodes];      // the queues of data_ that hold packets
  std::vector<DataSource> sources_;
  NodeBits holders_;  // by rank: nodes whose buffers hold a packet
  int ugw_ = -1;
  std::vector<int> otherAreaGWs_;  // gateways of access areas 1 .. n - 1, in order
  std::vector<int> explicitNodes_;  // source nodes with packets that may follow their own time

  // Generators.
  Mt19937* dataEngine_ = nullptr;
  unsigned long long* dataDrawCount_ = nullptr;

  // Counters of the run (written back to the form).
  int videoPacketCounter_ = 0, nextVideoGenerationTime_ = 0, lastTreeConstructionTime_ = 0;
  int nextDataPacketID_ = 0, nextDataGenerationTime_ = 0, nextDataSlotTime_ = 0;
  unsigned long long events_ = 0;
  bool eventListFullWarned_ = false, transmissionsFullWarned_ = false;
  int lastPass_ = INT_MIN;

  // Transmissions in progress, as the form keeps them.
  std::vector<TActiveTransmission> transmissions_;
  int earliestEnd_ = INT_MAX;
  int sendRecords_ = 0;  // records appended by the send under way
  int sendFirst_ = 0;

  // Event times and candidates.
  int times_[TIME_VALUES_CAP] = {};
  int numTimes_ = 0;
  int candidates_[CANDIDATES_CAP + 1] = {};
  int numCandidates_ = 0;
  Offer offer_[kNodes];
  std::vector<int> offerData_;
  bool gone_[kNodes] = {};

  // Rate group of the link a - b (FindEdge's edge), valid where the stamp is
  // the run's.
  std::vector<unsigned> linkStamp_;
  std::vector<signed char> linkRate_;
  unsigned linkGeneration_ = 0;

  // Captions, built only when the host would show them, and at the end.
  bool instantPending_ = false;
  float instantThroughput_ = 0;
  bool progressShown_ = false;
  int progressPosition_ = 0;
};

// Whether the environment asks for the previous engine (TESSARAN_ENGINE=previous),
// read once: the default of every form's UsePreviousEngine.
bool PreviousEngineRequested();

}  // namespace tess
