// Experiment bookkeeping and the figures of simulations and topologies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "app/Tables.h"

namespace tess {

class TForm1;
namespace trace {
class Sink;
}

// Where an experiment stands when a simulation starts. Numbers are the ones
// the result files and the progress captions use: the variant is the
// algorithm number of the file name (combo item + 1, 2..8), trial, topology
// and simulation count from 1.
struct ExperimentProgress {
  int variant = 0;
  int trial = 0;
  int topology = 0;
  int simulation = 0;
  int nonGWNodes = 0;
};

// The figures of one simulation, or their mean over the simulations of a
// topology, as the statistics hold them (single precision).
struct Figures {
  float throughput = 0;  // kbit/s
  float delay = 0;       // us
  float jitter = 0;      // us
  float coverage = 0;    // % of the receivers covered
  float delivery = 0;    // % of the video packets the covered receivers received
};

struct TopologyFigures {
  int nonGWNodes = 0;
  Figures mean;                      // what the result file holds for the topology
  std::vector<Figures> simulations;  // every simulation of the topology, in order
};

// One (variant, trial) task as it ended: the result file it wrote and the
// figures behind it, topology by topology.
struct TaskRecord {
  int variant = 0;          // algorithm number of the file name (combo item + 1)
  int trial = 0;            // from 1
  std::string resultFile;   // name of the result file in the working folder
  std::string resultBytes;  // the bytes written to it
  std::vector<TopologyFigures> topologies;
};

// How much of an experiment to run. The defaults are the experiment of the
// window: every trial, every simulation of a topology, the combo items
// "TIA Enh1" (1) to "AllEnhancements" (7). A value of 0 for trials or
// simulations means the parameter block's value; a last item of -1 means
// NumOfAlgorithms - 1. Front ends use the fields to run part of it.
struct ExperimentOptions {
  int trials = 0;            // 0: NumOfTrials
  int simulations = 0;       // 0: NumOfSimulationsPerTopology (at most MAX_SIMULATIONS_PER_TOPOLOGY)
  int firstAlgorithm = 1;    // combo item of the first variant run
  int lastAlgorithm = -1;    // combo item of the last variant run; -1: NumOfAlgorithms - 1
  // Called at the start of every simulation, before it runs (in the parallel
  // mode from the worker threads, one call at a time).
  std::function<void(const ExperimentProgress&)> onSimulationStart;
  // Called when a task has written its result file (in the parallel mode
  // from the worker threads, one call at a time). An error it raises ends
  // the experiment as an error of the task would.
  std::function<void(const TaskRecord&)> onTaskFinished;
  // Asked at the start of every simulation, after its generators are set:
  // the trace the simulation is to make (the form's Trace for its run), or
  // null for none (in the parallel mode from the worker threads).
  std::function<trace::Sink*(const ExperimentProgress&, TForm1&)> traceOf;
  // 0: the one generator of the form runs every task in order. N >= 1: the
  // task mode: the (variant, trial) tasks run on N threads, each on a fresh
  // form of its own whose generator is std::mt19937 seeded with
  // std::seed_seq{seed, variant, trial} (variant = algorithm number 1..8 of
  // the file name, trial from 1), with paired traffic; the result files are
  // the same for every N. A thread runs the variants of one trial side by
  // side, each on its form, and runs what their simulations have in common
  // once (TForm1::RunExperimentTasks).
  int jobs = 0;
  unsigned seed = 1;
  // Set for the tasks of the task mode: the data traffic of every simulation
  // draws from a generator of its own, std::mt19937 seeded with
  // std::seed_seq{seed, trial, topology, simulation} (each from 1), so every
  // variant sees the same ON/OFF traffic in the same simulation.
  bool pairedTraffic = false;
};

struct ExperimentState {
  int TopologyCounter = 0;
  Row<int> NonGWNodeNumOfTopology;  // MAXNODENUM + 1 topologies

  float DelayOfSimulation[MAX_SIMULATIONS_PER_TOPOLOGY] = {};
  float JitterOfSimulation[MAX_SIMULATIONS_PER_TOPOLOGY] = {};
  float ThroughputOfSimulation[MAX_SIMULATIONS_PER_TOPOLOGY] = {};
  float CoverageOfSimulation[MAX_SIMULATIONS_PER_TOPOLOGY] = {};
  float DeliveryRatioOfSimulation[MAX_SIMULATIONS_PER_TOPOLOGY] = {};

  // One entry more than the topologies.
  Row<float> AvgDelayOfTopology;
  Row<float> AvgJitterOfTopology;
  Row<float> AvgThroughputOfTopology;
  Row<float> AvgCoverageOfTopology;
  Row<float> AvgDeliveryRatioOfTopology;
};

}  // namespace tess
