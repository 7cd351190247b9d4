// Experiment bookkeeping and the figures of simulations and topologies.
#pragma once

#include "app/Parameters.h"

namespace tess {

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
