// The clock of the simulation class when its event list is full.
#include "engine/SimulationClock.h"

#include "app/Unit1.h"

namespace tess {

// A full list (engine/EventTimes.h).
void Simulation::AppendToFullList(int t) {
  if (!eventListFullWarned_) {
    eventListFullWarned_ = true;
    f_->ShowMessage("Warning: event time list is full");
  }
  events::PlaceInFullList(times_.data(), numTimes_, t);
}

}  // namespace tess
