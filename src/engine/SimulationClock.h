// The clock of the simulation class: its event list (engine/EventTimes.h
// gives the rules) and the data slot offered beside it.
#pragma once

#include <climits>

#include "app/Unit1.h"
#include "engine/EventTimes.h"
#include "engine/Simulation.h"

namespace tess {

// The end of a send. The sends of one pass mostly end at the same instant
// (one airtime a rate group), so the last end this call found listed or
// stored is remembered until the clock takes an entry of that instant (a
// full list keeps a copy of every instant it holds): it is not looked for
// again while it is listed.
inline void Simulation::AddTimeValueIfAbsent(int t) {
  if (t == lastListedEnd_) return;
  if (!events::Holds(times_.data(), numTimes_, t)) {
    if (numTimes_ >= timesCap_) {
      AppendToFullList(t);
      return;
    }
    times_[numTimes_++] = t;
  }
  lastListedEnd_ = t;
}

inline void Simulation::AppendTimeValue(int t) {
  if (__builtin_expect(numTimes_ < timesCap_, 1)) {
    times_[numTimes_++] = t;
    return;
  }
  AppendToFullList(t);
}

inline int Simulation::NextTimeValue() {
  const int mi = events::Earliest(times_.data(), numTimes_);
  const int m = mi < 0 ? end_ + videoInterval_ + 1 : times_[mi];
  if (dataTraffic_ && nextDataSlotTime_ < m) return nextDataSlotTime_;
  if (mi < 0) {
    f_->ShowMessage("NumOfTimeValuesToBeJumped<0, hence returning -1");
    return -1;
  }
  events::Remove(times_.data(), numTimes_, mi);
  if (m == lastListedEnd_) lastListedEnd_ = INT_MIN;
  return m;
}

}  // namespace tess
