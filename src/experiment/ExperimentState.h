// Experiment bookkeeping and the figures of simulations and topologies.
#pragma once

#include <functional>

#include "app/Parameters.h"

namespace tess {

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

// How much of an experiment to run. The defaults are the experiment of the
// window: every trial, every simulation of a topology, the combo items
// "TIA Enh1" (1) to "AllEnhancements" (7). A value of 0 for trials or
// simulations means the parameter block's value; a last item of -1 means
// NumOfAlgorithms - 1. Front ends use the fields to run part of it.
struct ExperimentOptions {
  int trials = 0;            // 0: NumOfTrials
  int simulations = 0;       // 0: NumOfSimulationsPerTopology (at most NUM_SIMULATIONS_CAP)
  int firstAlgorithm = 1;    // combo item of the first variant run
  int lastAlgorithm = -1;    // combo item of the last variant run; -1: NumOfAlgorithms - 1
  // Called at the start of every simulation, before it runs.
  std::function<void(const ExperimentProgress&)> onSimulationStart;
};

struct ExperimentState {
  int TopologyCounter = 0;
  int NonGWNodeNumOfTopology[MAX_TOPOLOGIES_CAP] = {};

  float DelayOfSimulation[NUM_SIMULATIONS_CAP] = {};
  float JitterOfSimulation[NUM_SIMULATIONS_CAP] = {};
  float ThroughputOfSimulation[NUM_SIMULATIONS_CAP] = {};
  float CoverageOfSimulation[NUM_SIMULATIONS_CAP] = {};

  float AvgDelayOfTopology[MAX_TOPOLOGIES_CAP + 1] = {};
  float AvgJitterOfTopology[MAX_TOPOLOGIES_CAP + 1] = {};
  float AvgThroughputOfTopology[MAX_TOPOLOGIES_CAP + 1] = {};
  float AvgCoverageOfTopology[MAX_TOPOLOGIES_CAP + 1] = {};
};

}  // namespace tess
