// Per-node simulation records, packet buffers and the engine's lists.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "app/Parameters.h"
#include "app/Tables.h"

namespace tess {

class Simulation;
namespace trace {
class Sink;
}

// An array of size() elements that takes its memory only when an element is
// first written (or asked for to be written): until then every element reads
// as its start value. The packet buffers of a node are 260 kB; the simulation
// class never writes them, so they cost nothing in the product, and a task of
// the parallel experiment needs a few MB. Its size is the buffer's capacity
// (the form sets it from VideoBufferSize and DataBufferSize).
template <class T>
class LazyArray {
 public:
  LazyArray() = default;
  LazyArray(const LazyArray& o) { *this = o; }
  LazyArray& operator=(const LazyArray& o) {
    if (this != &o) {
      if (!o.p_ || n_ != o.n_) p_.reset();
      n_ = o.n_;
      if (o.p_) {
        if (!p_) p_.reset(new T[static_cast<size_t>(n_)]);
        std::copy(o.p_.get(), o.p_.get() + n_, p_.get());
      }
    }
    return *this;
  }
  T& operator[](int i) {
    if (!p_) p_.reset(new T[static_cast<size_t>(n_)]());
    return p_[i];
  }
  const T& operator[](int i) const { return p_ ? p_[i] : Start(); }
  T* data() {
    if (!p_) p_.reset(new T[static_cast<size_t>(n_)]());
    return p_.get();
  }
  // Every element back to its start value; the memory is given back.
  void Reset() { p_.reset(); }
  // n elements, each at its start value.
  void Resize(int n) {
    p_.reset();
    n_ = std::max(n, 0);
  }
  bool Made() const { return p_ != nullptr; }
  int size() const { return n_; }

 private:
  static const T& Start() {
    static const T start{};
    return start;
  }
  std::unique_ptr<T[]> p_;
  int n_ = 0;
};

// A queued video packet. The receivers of a forwarded copy are always one of
// the Receivers lists of MulticastTree (or a list the caller keeps alive for
// as long as the packet is queued), so the element refers to that list
// instead of holding a private copy of 80 slots: the form stays ~30 MB where
// a copy per element would need ~260 MB, and behaviour is the same because
// the lists do not change while a simulation runs.
struct TVideoBufferElement {
  const int* RXnodes = nullptr;  // NumOfRXnodes valid entries
  int multicastID = -1;
  int videoPacketID = -1;
  int NumOfRXnodes = 0;
  int TransmissionRate = -1;
  int timeToBeReAvaliable = -1;
  int insertionTime = -1;
  bool avaliable = true;
};

struct TDataBufferElement {
  int dataPacketID = -1;
  int RXnodeNum = -1;
  int TransmissionRate = -1;
  int timeToBeReAvaliable = -1;
  int insertionTime = -1;
  bool avaliable = true;
};

// The per-node record. Its first fields belong to the network model and the
// multicast membership; the rest to the engine. A run of the simulation
// class writes the sending time (read by the routing's idle ratios, also at
// tree construction time), the reception times (in place: read by the
// statistics) and the data sources (read back by the next run); it keeps its
// packets in its own queues (Simulation::QueuedPackets), so the buffers stay
// empty here: only the step-by-step reference engine of the tests fills them.
struct TNodeInformation {
  Row<int> NeighborList;  // MaxNumOfNeighbors
  int NumOfNeighbors = 0;
  int NodeType = -1;  // -1 never used, 0 node, 1 GW
  bool IsMemberOfMulticastGroup[NUM_MULTICAST_GROUPS] = {};
  int TotalTransmissionTime = 0;
  LazyArray<TVideoBufferElement> VideoBuffer;
  int NumOfElementsAtVideoBuffer = 0;
  int NumOfAvaliableElementsAtVideoBuffer = 0;
  LazyArray<TDataBufferElement> DataBuffer;
  int NumOfElementsAtDataBuffer = 0;
  int NumOfAvaliableElementsAtDataBuffer = 0;
  Row<int> VideoPacketReceptionTime;  // MaxNumOfReceptionTimes
  bool IsDataSourceOn = false;
  int DataDestination = -1;
};

struct TActiveTransmission {
  int TXnodeNum = -1;
  int RXnodeNum = -1;
  int endingTime = 0;
};

// A set of node numbers (or slots) 0 .. 64 words() - 1, one bit each. Sets
// of up to kWords words (192 numbers: today's 150 node numbers) hold their
// words in place, in `w`, so that the loops made for one to three words read
// them as plain members; a wider set holds all its words on the heap (`w` is
// then unused) and is read through Words().
struct NodeBits {
  static constexpr int kWords = 3;
  unsigned long long w[kWords] = {};

  NodeBits() = default;
  // A set that holds the numbers 0 .. bits - 1 (at least kWords words).
  explicit NodeBits(int bits) { Resize(bits); }
  NodeBits(const NodeBits& o) { *this = o; }
  NodeBits& operator=(const NodeBits& o) {
    if (__builtin_expect(more_ == nullptr && o.more_ == nullptr, 1)) {
      w[0] = o.w[0], w[1] = o.w[1], w[2] = o.w[2];
    } else if (this != &o) {
      if (words() != o.words()) Width(o.words());
      std::copy(o.more_, o.more_ + 1 + o.words(), more_);
    }
    return *this;
  }
  ~NodeBits() { delete[] more_; }
  // Room for the numbers 0 .. bits - 1; the set is emptied.
  void Resize(int bits) {
    Width(std::max(kWords, (bits + 63) / 64));
    Clear();
  }
  // The words of the set, and their count.
  unsigned long long* Words() { return __builtin_expect(more_ != nullptr, 0) ? more_ + 1 : w; }
  const unsigned long long* Words() const {
    return __builtin_expect(more_ != nullptr, 0) ? more_ + 1 : w;
  }
  int words() const { return more_ ? static_cast<int>(more_[0]) : kWords; }
  bool InRange(int n) const { return n >= 0 && n < words() * 64; }
  void Set(int n) { Words()[n >> 6] |= 1ull << (n & 63); }
  bool Has(int n) const { return InRange(n) && ((Words()[n >> 6] >> (n & 63)) & 1u); }
  void Clear() { std::fill_n(Words(), words(), 0ull); }
  void Reset(int n) { Words()[n >> 6] &= ~(1ull << (n & 63)); }
  void Add(const NodeBits& o) {
    unsigned long long* x = Words();
    const unsigned long long* y = o.Words();
    for (int i = 0; i < std::min(words(), o.words()); ++i) x[i] |= y[i];
  }
  void Keep(const NodeBits& o) {
    unsigned long long* x = Words();
    const unsigned long long* y = o.Words();
    for (int i = 0; i < words(); ++i) x[i] &= i < o.words() ? y[i] : 0;
  }
  // Calls f(n) for every n in the set, in increasing order.
  template <class F>
  void ForEach(F&& f) const {
    const unsigned long long* x = Words();
    for (int i = 0; i < words(); ++i)
      for (unsigned long long b = x[i]; b != 0; b &= b - 1) f(i * 64 + __builtin_ctzll(b));
  }
  bool Meets(const NodeBits& o) const {
    const unsigned long long* x = Words();
    const unsigned long long* y = o.Words();
    for (int i = 0; i < std::min(words(), o.words()); ++i)
      if (x[i] & y[i]) return true;
    return false;
  }

 private:
  // Sets of more than kWords words: more_[0] holds the count, the words follow.
  void Width(int words) {
    delete[] more_;
    more_ = nullptr;
    if (words > kWords) {
      more_ = new unsigned long long[static_cast<size_t>(words) + 1]();
      more_[0] = static_cast<unsigned long long>(words);
    }
  }
  unsigned long long* more_ = nullptr;
};

// The engine's members of the form. The simulation class reads the counters,
// the airtimes and the transmissions left in progress when a run starts, and
// writes back every member below when it ends (the event and candidate lists
// and the transmissions in progress as the run left them): the window shows
// the progress and captions, the command line prints CurrentK and
// SimulationEventCount, the experiment resets the counters, and the tests
// compare all of them with the reference engine's.
struct EngineState {
  // The tables are sized by the form from its capacities (TForm1::Cap).
  Row<TNodeInformation> NodeInformation;  // node n at n - 1

  // The engine of RunSimulation: the simulation class (engine/Simulation.h),
  // made at the first run unless one is given (a thread may give each form it
  // runs the same one).
  std::shared_ptr<Simulation> SimulationEngine;
  // The trace of the next runs (trace/TraceSink.h), none when null.
  trace::Sink* Trace = nullptr;

  // Traffic generation.
  int VideoPacketCounter = 0;
  int NextVideoGenerationTime = 0;
  int LastTreeConstructionTime = 0;
  int NextDataPacketID = 1;
  int NextDataGenerationTime = 0;
  int NextDataSlotTime = 0;

  // Radio model.
  int TransmissionDurationOfRate[NUM_RATE_GROUPS];  // airtime (us) per rate group, set by FormCreate
  Row<TActiveTransmission> ActiveTransmissions;  // MaxNumOfActiveTransmissions
  int NumOfActiveTransmissions = 0;

  // Run loop.
  Row<int> TimeValuesToBeJumped;  // MaxNumOfTimeValues
  int NumOfTimeValuesToBeJumped = 0;
  Row<int> ListOfNodesWhichHasDataToSendAndAvailableToTransmit;  // MaxNumOfCandidates
  int NumOfNodesWhichHasDataToSendAndAvailableToTransmit = 0;
  int CurrentK = 0;
  Row<int> VideoReceiverList;  // MAXNODENUM
  int NumOfVideoReceivers = 0;

  // Passes of the run loop in the last simulation (one per event time taken
  // from the clock, copies of a time included).
  unsigned long long SimulationEventCount = 0;
  // A list that reached its capacity during the running simulation has shown
  // its warning; each warning is shown once per simulation.
  bool EventListFullWarned = false;
  bool TransmissionsFullWarned = false;
  // Text of the progress label, rebuilt in place at every event.
  std::string ProgressCaption;
};

}  // namespace tess
