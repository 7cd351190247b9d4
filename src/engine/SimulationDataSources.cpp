// The ON/OFF data sources of the simulation class: the draws of the data
// slots that are due, read from the generator's block as bit masks, and the
// packets of the sources ON after each slot.
#include "engine/Simulation.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "app/Unit1.h"
#include "engine/PercentDraws.h"
#include "engine/SimulationSets.h"

namespace tess {

// A packet for the source's destination. A packet for a link without a rate
// is never made and uses no number; one for a full buffer is lost. The
// node's counts are read before anything is stored (a store into a queue
// could be a store into them, for all the compiler knows) and the buffer size
// comes in as a value; the numbers used are counted by the caller. W is as
// in the loop: 1 for slots in one word (the node's bit is put into `held`
// for holders_), up to NodeBits::kWords for sets that hold their words in
// place, 0 for wider ones. After the
// push the queue's receiver and the node are in the sets of those holding
// packets: their bits are set without looking whether they were (a bit is
// set exactly while its queue, or the node's buffers, hold a packet).
template <int W>
inline bool Simulation::CreateDataPacket(const DataSource& s, int now, int capacity,
                                         std::uint64_t& held) {
  DataQueue* const dq = s.queue;
  if (static_cast<unsigned>(dq->rateGroup) >= static_cast<unsigned>(rateGroups_)) return false;
  const int n = s.slot;
  Hot& h = *s.hot;
  const int count = h.dataCount, seq = h.dataSeq;
  if (count >= capacity) {
    if (trace_) [[unlikely]] trace_->Drop(now, nodeOf_[n], trace::Kind::Data, -1, s.destQueue,
        dq->rateGroup, count, nodeOf_[dq->receiver]);
    return true;
  }
  const int rx = dq->receiver;
  h.dataCount = count + 1;
  h.dataSeq = seq + 1;
  if constexpr (W == 1) {  // one word: the node's bit joins holders_ after the slot
    Put<1>(dataTo_[n], rx);
    held |= std::uint64_t{1} << n;
  } else if constexpr (W > 0) {  // the sets hold their words in place
    Put<W>(dataTo_[n], rx);
    Put<W>(holders_, n);
  } else {
    dataTo_[n].Set(rx);
    holders_.Set(n);
  }
  dq->q.PushBack({seq, now});
  if (trace_) [[unlikely]] trace_->Queue(now, nodeOf_[n], trace::Kind::Data, -1, s.destQueue,
      dq->rateGroup, count + 1, nodeOf_[rx], now);
  if (__builtin_expect(count + 1 == capacity, 0)) CountMessage(1);
  return true;
}

// The queue of a source's destination. Its rate is read when a packet is
// made (the packet's store reads the same queue), not when the destination
// is drawn.
Simulation::DataQueue* Simulation::DestinationQueue(const DataSource& s) const {
  return s.queues + s.destQueue;
}

// Each slot draws for every source in list order first; the packets of the
// slot are made after its draws (making a packet draws nothing). A source
// compares the draw's remainder by 100 with its threshold: an ON one stays ON
// and sends below stayOn_, an OFF one turns ON below turnOn_ and draws its
// destination at once. So the sources that send in a slot are exactly those
// that are ON after it, and between two sources that turn ON the sources take
// consecutive draws: the draws are read from the generator's block as bit
// masks of up to 64 outputs (which pass either threshold), and the new ON
// state of a whole stretch of sources follows from them with a few word
// operations, up to the next OFF source whose draw turns it ON.
void Simulation::DataSlots(int now) {
  DataSource* const sources = sources_.data();
  const int numSources = static_cast<int>(sources_.size());
  const int sourceWords = (numSources + 63) / 64;
  // The present block's outputs from the next draw on (at least one), with
  // the block's threshold tests, made once for all its outputs when the first
  // slot reads from it; `at` is the next draw's place in the block.
  auto block = [&](Mt19937::Cursor& draw, std::size_t& left, int& at) {
    const std::uint32_t* out = draw.Block(left);
    at = static_cast<int>(Mt19937::state_size - left);
    if (draw.BlockId() != maskBlock_) {
      PercentBelowMaskWords(out - at, static_cast<int>(Mt19937::state_size), turnOn_, stayOn_,
                            turnMask_, stayMask_);
      maskBlock_ = draw.BlockId();
    }
    return out;
  };
  while (now >= nextDataGenerationTime_) {
    nextDataGenerationTime_ += dataInterval_;
    unsigned long long draws = static_cast<unsigned long long>(numSources);
    // The state after the slot, built stretch by stretch from the state before.
    // (On the stack for up to NodeBits::kWords words of sources.)
    std::uint64_t inPlace[NodeBits::kWords + 1] = {};
    std::uint64_t* const after = sourceWords <= NodeBits::kWords ? inPlace : sourceAfter_.data();
    if (after != inPlace) std::fill_n(after, sourceWords + 1, std::uint64_t{0});
    {
      Mt19937::Cursor draw(*dataEngine_);
      int i = 0;
      if (numSources > 0 && numSources <= 64) {
        // Up to 64 sources, whose draws (with those of the destinations)
        // mostly lie within the next 64 outputs: the ON bits are one word,
        // and after t sources have turned ON, source k takes the draw at
        // place k + t from the next one, so each stretch is settled on the
        // masks as they are, shifted by t. A slot that runs past the 64
        // outputs or the block's end goes on below from the first source
        // not settled.
        std::size_t left = 0;
        int at = 0;
        const std::uint32_t* const out = block(draw, left, at);
        const int window = static_cast<int>(std::min(left, std::size_t{64}));
        const std::uint64_t turns = ReadBits(turnMask_, at), stays = ReadBits(stayMask_, at);
        const std::uint64_t on = sourceOn_[0];
        std::uint64_t rest = ~std::uint64_t{0} >> (64 - numSources);  // sources not settled
        std::uint64_t onAfter = 0;
        int t = 0;
        for (;;) {
          if (numSources + t >= window) {
            // The draws of the sources left (and a destination) may lie
            // beyond the masks: the general steps take over.
            i = rest == 0 ? numSources : __builtin_ctzll(rest);
            break;
          }
          const std::uint64_t turning = (turns >> t) & ~on & rest;
          const std::uint64_t keep = on & (stays >> t);
          if (turning == 0) {
            onAfter |= keep & rest;
            i = numSources;
            break;
          }
          const int j = __builtin_ctzll(turning);
          const std::uint64_t upTo = turning ^ (turning - 1);  // sources 0 .. j
          onAfter |= (keep | turning) & rest & upTo;
          rest &= ~upTo;
          DataSource& s = sources[j];
          const int q =
              static_cast<int>(Remainder(out[j + t + 1] >> 1, s.neighborsInverse, s.numNeighbors));
          s.destQueue = q;  // DataDestination is read from it when the run ends
          s.queue = DestinationQueue(s);
          ++t;
        }
        after[0] = onAfter;
        draws += static_cast<unsigned long long>(t);
        draw.Skip(static_cast<std::size_t>(i + t));
      }
      std::uint64_t turns = 0, stays = 0;  // bit k: the k-th next draw passes
      int window = 0;                      // draws the masks cover from the next one
      while (i < numSources) {
        if (window <= 0) {
          // Masks for the next draws, up to 64 and the end of the block (more
          // are read if they run out).
          std::size_t left = 0;
          int at = 0;
          block(draw, left, at);
          window = static_cast<int>(std::min(left, std::size_t{64}));
          const std::uint64_t first = ~std::uint64_t{0} >> (64 - window);
          turns = ReadBits(turnMask_, at) & first;
          stays = ReadBits(stayMask_, at) & first;
        }
        // Sources i .. i + n - 1 take the next n draws, one each, unless one
        // of them turns ON and draws its destination.
        const int n = std::min(window, numSources - i);
        const std::uint64_t wasOn = ReadBits(sourceOn_.data(), i) & (~std::uint64_t{0} >> (64 - n));
        const std::uint64_t turning = turns & ~wasOn & (~std::uint64_t{0} >> (64 - n));
        if (turning == 0) {
          OrBits(after, i, wasOn & stays);
          draw.Skip(static_cast<std::size_t>(n));
          i += n;
          window -= n;
          turns = (turns >> (n - 1)) >> 1;
          stays = (stays >> (n - 1)) >> 1;
          continue;
        }
        // Source i + j turns ON after the sources before it took their draws,
        // and draws its destination (which may end the block or the masks).
        const int j = __builtin_ctzll(turning);
        const std::uint64_t upTo = turning ^ (turning - 1);  // bits 0 .. j
        OrBits(after, i, ((wasOn & stays) | turning) & upTo);
        draw.Skip(static_cast<std::size_t>(j) + 1);
        i += j + 1;
        DataSource& s = sources[i - 1];
        ++draws;
        const int q = static_cast<int>(Remainder(draw() >> 1, s.neighborsInverse, s.numNeighbors));
        s.destQueue = q;  // DataDestination is read from it when the run ends
        s.queue = DestinationQueue(s);
        window -= j + 2;
        turns = (turns >> j) >> 2;
        stays = (stays >> j) >> 2;
      }
    }
    *dataDrawCount_ += draws;
    const int capacity = dataCapacity_;
    int numbered = 0;
    // The sources ON after the slot, word w, each making its packet.
    auto packets = [&](int w, auto words) {
      constexpr int W = decltype(words)::value;
      if (trace_) [[unlikely]] TraceSources(w, after[w], now);
      sourceOn_[w] = after[w];
      std::uint64_t held = 0;
      for (std::uint64_t x = after[w]; x != 0; x &= x - 1)
        numbered += CreateDataPacket<W>(sources[w * 64 + __builtin_ctzll(x)], now, capacity, held);
      if constexpr (W == 1) holders_.w[0] |= held;
    };
    if (sourceWords == 1 && words_ == 1) {
      packets(0, std::integral_constant<int, 1>{});  // one word: its index is known here
    } else if (setWords_ <= NodeBits::kWords) {
      for (int w = 0; w < sourceWords; ++w) packets(w, std::integral_constant<int, NodeBits::kWords>{});
    } else {
      for (int w = 0; w < sourceWords; ++w) packets(w, std::integral_constant<int, 0>{});
    }
    nextDataPacketID_ += numbered;
  }
}

}  // namespace tess
