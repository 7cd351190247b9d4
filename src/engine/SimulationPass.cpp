// The run of the simulation class: the loop over event times, the routing's
// build and the stream's starts at their instants, and the pass at each
// event time (the sends that ended, the data slots and the video packet that
// are due, every send the radio model allows, the next clock value), made for
// the words of the slot sets in use.
#include "engine/Simulation.h"

#include <algorithm>
#include <climits>

#include "app/Unit1.h"
#include "engine/SimulationBlocking.h"
#include "engine/SimulationClock.h"
#include "engine/SimulationSend.h"
#include "engine/SimulationSets.h"

namespace tess {

// SenderBelow(numCandidates_) of the form, its remainder by multiplication.
int Simulation::CandidateDraw() {
  ++*senderDrawCount_;
  const unsigned n = static_cast<unsigned>(numCandidates_);
  const std::uint64_t inverse = __builtin_expect(n <= SmallInverses::kMax, 1)
                                    ? kSmallInverses.of[n]
                                    : inverses_[static_cast<size_t>(n)];
  return static_cast<int>(Remainder((*senderEngine_)() >> 1, inverse, n));
}

// Ends the run with EAbort when the host was asked to stop: out of the loop's
// way, so that the pass is made as it would be without the look.
__attribute__((noinline, cold)) void Simulation::StopIfAsked() { f_->CheckStop(); }

// The slots that are due at `now`, and the clock's offer of the next one.
inline void Simulation::GenerateDataTraffic(int now) {
  if (now >= nextDataGenerationTime_) DataSlots(now);
  if (nextDataSlotTime_ <= INT_MAX - dataInterval_) nextDataSlotTime_ += dataInterval_;
}

inline void Simulation::ShowProgress(int now) {
  TProgressBar& bar = f_->ProgressBarSimulation;
  bar.Position = std::clamp(now, bar.Min, bar.Max);
  progressShown_ = true;
  progressPosition_ = bar.Position;
  if (f_->Host.WantsRefresh()) RefreshProgress();
}

void Simulation::Run(TForm1& form, int group) {
  for (Phase p = Start(form, group); p == Phase::Routing; p = Advance()) {
    try {
      f_->BuildRoutingWithCoverageLoop(group_, now_);
    } catch (...) {
      Abandon();
      throw;
    }
    AfterRouting();
  }
}

Simulation::Phase Simulation::Start(TForm1& form, int group) {
  f_ = &form;
  TForm1& f = form;
  f.CheckStop();
  // The links' rates hold for the whole run from its start (the routing
  // refreshes the same groups at tree construction time).
  f.AssignEdgeRateGroups();
  Begin(group);
  now_ = 0;
  inPass_ = false;
  return Advance();
}

Simulation::Phase Simulation::Advance() {
  try {
    while (now_ < end_) {
      if (!inPass_) {
        ++events_;
        lastPass_ = now_;
        if (now_ == treeTime_) {
          // The routing reads the sending times of the run so far.
          for (int p = 0; p < numActive_; ++p)
            f_->NodeInformation[nodeOf_[p] - 1].TotalTransmissionTime = hot_[p].totalTransmissionTime;
          inPass_ = true;
          return Phase::Routing;
        }
      }
      inPass_ = false;
      if (now_ == videoTime_) {
        ClearAllVideoBuffers();
        if (trace_) [[unlikely]] trace_->Clear(now_);
        lastTreeConstructionTime_ = f_->VideoStartTime;
        StartVideoStream(f_->VideoStartTime, now_);
      }
      switch (words_) {
        case 1:
          now_ = Passes<1>(now_);
          break;
        case 2:
          now_ = Passes<2>(now_);
          break;
        case 3:
          now_ = Passes<3>(now_);
          break;
        default:
          now_ = Passes<0>(now_);
      }
      if (now_ < 0) break;  // nothing is left to happen: the run ends here
    }
  } catch (...) {
    Abandon();
    throw;
  }
  Finish(true);
  return Phase::Ended;
}

// The rest of the tree construction instant, once the routing is built.
void Simulation::AfterRouting() {
  try {
    ReadRouting();
    SetWords();
    if (trace_) [[unlikely]] trace_->Routing(*f_, now_);
    lastTreeConstructionTime_ = f_->TreeConstructionTime;
    StartVideoStream(f_->TreeConstructionTime, now_);
  } catch (...) {
    Abandon();
    throw;
  }
}

void Simulation::Abandon() {
  inPass_ = false;
  now_ = end_;
  Finish(false);
}

// The passes from `now` on, up to the end of the run, the routing's build or
// the stream's start (which Run's loop makes before the pass of that
// instant): the slot sets keep their words meanwhile. Returns the next clock
// value, negative when nothing is left to happen.
template <int W>
int Simulation::Passes(int now) {
  for (;;) {
    now = Pass<W>(now);
    if (now < 0 || now >= end_ || now == treeTime_ || now == videoTime_) return now;
    if (__builtin_expect(++events_ % kStopCheckPasses == 0, 0)) StopIfAsked();
    lastPass_ = now;
  }
}

// The rest of a pass at `now` after the routing and the stream starts: the
// sends that ended, the data slots and the video packet that are due, and
// every send the radio model allows. Returns the next clock value.
template <int W>
inline __attribute__((always_inline)) int Simulation::Pass(int now) {
  EndSends<W>(now);
  if (dataTraffic_) GenerateDataTraffic(now);
  if (nextVideoGenerationTime_ <= now && videoTraffic_)
    GenerateNextVideoPacket(lastTreeConstructionTime_, now);
  BuildCandidateList<W>(now);
  while (numCandidates_ > 0) SendAndBlock<W>(CandidateDraw(), now);
  const int next = NextTimeValue();
  if (next >= 0) ShowProgress(next);
  return next;
}

}  // namespace tess
