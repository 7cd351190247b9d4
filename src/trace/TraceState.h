// The generators' state of one simulation of a batch, as a trace's `state`
// line writes it, and how a form takes it so that the simulation runs alone
// as it ran in its batch.
//
// In the task mode the routing draws from a generator seeded with
// std::seed_seq{seed, variant, trial}, which the simulations of the task
// before this one have drawn from (routing-draws), and the data traffic and
// the choice of the sender from generators seeded for the simulation alone
// ({seed, trial, topology, simulation} and the same with 2). Run in order,
// every draw comes from the one generator of the form, from its start:
// "draws=D" is its state after D draws.
#pragma once

#include <string>

namespace tess {
class TForm1;
}

namespace tess::trace {

struct BatchState {
  bool taskMode = false;
  unsigned seed = 1;
  int variant = 0, trial = 0, topology = 0, simulation = 0;
  unsigned long long draws = 0;  // routing draws (task mode) or every draw (in order)
};

// "seed=S,variant=V,trial=T,topology=P,simulation=N,routing-draws=D" or
// "draws=D"; false with the reason otherwise.
bool ParseBatchState(const std::string& text, BatchState& out, std::string& problem);
// The form's generators as the state says (after PrepareSimulation).
void ApplyBatchState(TForm1& form, const BatchState& s);

}  // namespace tess::trace
