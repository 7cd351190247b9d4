// Cases on which two engines must give the same simulations, and the
// comparison itself. A case describes a whole run: the network (a topology
// text), the controls and parameters, and how many simulations to compare.
// An engine is what takes the place of PrepareSimulation and RunSimulation,
// so any engine that runs on the form can be judged by the same cases.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/TestForm.h"

namespace tess::test {

struct EngineCase {
  std::string name;
  ParameterSet set = ParameterSet::A;
  std::string topology;   // topology text, as a file holds it
  int variant = 0;        // ComboBoxAlgorithmSet item
  int rateItem = 0;       // ComboBoxFixRateSelection item (the multicast rate)
  std::string source = "12";
  std::string k = "1";
  bool dataTraffic = true;
  bool saturated = false;  // sources that stay ON, small buffers
  bool assignRateGroups = true;  // the caller assigns the links' rate groups
  int simulations = 1;
  int duration = 100;      // SimulationDuration, seconds
  unsigned seed = 1;       // generator seed of the run
  bool ownTraffic = false;  // the data traffic draws from a generator of its own (task mode)
  // Raised capacities: node numbers 1 .. nodes (with the edges, levels,
  // candidates and event times that go with them) and an area of width x
  // height px; 0: the set's.
  int nodes = 0, width = 0, height = 0;
};
// The capacities and area of a case with raised capacities.
void RaiseCapacities(TForm1& f, const EngineCase& c);

struct Engine {
  std::string name;
  std::function<void(TForm1&)> prepare;
  std::function<void(TForm1&, int group)> run;
  // Set for an engine that keeps the queued packets in its own tables rather
  // than in the form's buffers: they are compared from there.
  std::function<const Simulation*(TForm1&)> queues;
  // The host shows no refresh while a run goes (the captions are built at
  // its end).
  bool quietHost = false;
};
Engine ReferenceEngine();
// RunSimulation of the form: the simulation class; with quietHost its
// captions are built at the end of a run only.
Engine ProductionEngine(bool quietHost = false);

// Runs the case on both engines, each on its own form, and after every
// simulation compares the whole observable state of the two forms: every
// buffer element of every node (the unused tail of the arrays too; the
// queued packets in buffer order, with their availability, for an engine
// that keeps them itself), counts, reception times, transmission times, data
// sources, transmissions in progress (as the set they are), event and
// candidate lists, the generators (draw counts and states), messages,
// captions and statistics; at the end both forms' result files. Stops at the
// first simulation that differs; returns the number compared.
int CompareEngines(const EngineCase& c, const Engine& a, const Engine& b);
// The same for several engines against the first, which runs once.
int CompareEngines(const EngineCase& c, const Engine& a, const std::vector<Engine>& others);

// Generated cases: the set's base network grown by random placement, every
// variant with both parameter sets, sparse and saturated traffic, networks of
// growing size, each with its own seed; rounds of 16 cases (32 simulations
// in set A's two per case plus set B's one: 48 in all) from `firstRound` on
// until `wantedSimulations` are reached. With `mixedRates` every link takes
// the rate of its length (the borders of the rate chart; links beyond the
// longest range keep no rate) and the multicast rate cycles through the four
// items. `sweep` keeps saturated runs at full size and length.
std::vector<EngineCase> GeneratedCases(int wantedSimulations, bool sweep, unsigned firstRound,
                                       bool mixedRates);

// Small hand-made networks: each of the engine's mended cases, a network on
// which every routing switch shows (with every variant), links without
// assigned rate groups, chains routed at each multicast rate, and the small
// example with each multicast rate.
std::vector<EngineCase> HandMadeCases();

}  // namespace tess::test
