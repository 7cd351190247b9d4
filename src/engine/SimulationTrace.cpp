// The rows of a trace that read more of the run's tables than the change
// itself: the data sources that a slot turned ON or OFF, and the gateways of
// the other access areas that the UGW hands a video packet to. Called only
// when the run has a trace.
#include "app/Unit1.h"
#include "engine/Simulation.h"

namespace tess {

// Word `word` of the sources' ON bits becomes `after` at this slot.
void Simulation::TraceSources(int word, std::uint64_t after, int now) {
  for (std::uint64_t x = sourceOn_[word] ^ after; x != 0; x &= x - 1) {
    const int i = word * 64 + __builtin_ctzll(x);
    const DataSource& s = sources_[static_cast<size_t>(i)];
    const bool on = (after >> (i & 63)) & 1u;
    trace_->Source(now, nodeOf_[s.slot], on, on ? s.Destination() : -1);
  }
}

// HandToOtherAreas writes the packet's reception time at every gateway that
// forwards it: `now` for a packet made at the UGW this instant, else `end`.
void Simulation::TraceWired(int k, int end, int now, bool madeNow) {
  const int ugw = ugw_ >= 0 ? nodeOf_[ugw_] : 0;
  for (const int gw : otherAreaGWs_)
    if (hot_[gw].forwards) trace_->Receive(now, nodeOf_[gw], k, -1, madeNow ? now : end, ugw, true);
}

}  // namespace tess
