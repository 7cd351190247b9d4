/*
 * Fills the parameter block of a build set and derives the table sizes from a block. Set A's
 * values are the base and set B overrides a few of them. Sizes are read from the block given, not
 * from the constants, so a block with changed members gets sizes to match.
 */
#include "app/Parameters.h"

namespace tess {

SimulationParameters ParametersOf(ParameterSet set) {
  SimulationParameters p{};
  p.SimulationDuration = 100;
  p.TreeConstructionTime = 10;
  p.VideoStartTime = 20;
  p.VideoPacketInterval = 100000;
  p.VideoDuration = 80;
  p.VideoPacketsPerSecond = 10;
  p.PacketSizeKbit = 12;
  p.DataTrafficEnabled = true;
  p.VideoTrafficEnabled = true;
  p.DataGenerationInterval = 13000;
  p.OnToOnProbability = 0.4f;
  p.OffToOnProbability = 0.07f;
  p.VideoBufferSize = VIDEO_BUFFER_CAP;
  p.DataBufferSize = DATA_BUFFER_CAP;
  p.NumOfRateGroups = NUM_RATE_GROUPS;
  p.InstantThroughputStartPacket = 40;
  p.MaxK = MAX_K_CAP;
  p.IdleRatioScale = 1.0f;
  p.MaxNumOfAccessAreas = MAX_ACCESS_AREAS;
  p.MAXGWNUM = MAXGWNUM_CAP;
  p.MaxNumOfLevelMembers = MAX_LEVEL_MEMBERS;
  p.MAXNODENUM = MAXNODENUM_CAP;
  p.MAXEDGENUM = MAXEDGENUM_CAP;
  p.NumOfMulticastGroups = NUM_MULTICAST_GROUPS;
  p.AreaTopBorder = 20;
  p.AreaBottomBorder = 638;
  p.AreaLeftBorder = 22;
  p.AreaRightBorder = 1148;
  p.MinDRRangeFactor = 0.15f;
  p.NumOfSimulationsPerTopology = NUM_SIMULATIONS_CAP;
  p.NumOfTrials = 10;
  p.NumOfAlgorithms = 8;
  p.MaxNumOfNonGWNodes = 42;
  p.NonGWNodeStep = 4;
  p.MaxNumOfNeighbors = MAX_NEIGHBORS;
  p.MaxNumOfReceivers = MAX_RX_NODES;
  p.MaxNumOfReceptionTimes = VIDEO_RECEPTION_SLOTS;
  p.MaxNumOfParentNodes = MAX_PARENTS;
  p.MaxNumOfChildNodes = MAX_CHILDS;
  p.MaxNumOfActiveTransmissions = ACTIVE_TRANSMISSIONS_CAP;
  p.MaxNumOfTimeValues = TIME_VALUES_CAP;
  p.MaxNumOfCandidates = CANDIDATES_CAP;
  // Set B differs only in these two values and in the topology count derived from them below.
  if (set == ParameterSet::B) {
    p.OnToOnProbability = 0.3f;
    p.MaxNumOfNonGWNodes = 92;
  }
  // Must follow the override above. Integer division rounds down: set A gives 42 / 4 + 1 = 11, set
  // B 92 / 4 + 1 = 24.
  p.MaxNumOfTopologiesPerTrial = p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1;
  return p;
}

Capacities CapacitiesOf(const SimulationParameters& p) {
  Capacities c{};
  c.nodes = p.MAXNODENUM;
  c.edges = p.MAXEDGENUM;
  c.gateways = p.MAXGWNUM;
  c.areas = p.MaxNumOfAccessAreas;
  // Levels run from 0 to MaxK inclusive, so MaxK = 20 needs 21.
  c.levels = p.MaxK + 1;
  c.levelMembers = p.MaxNumOfLevelMembers;
  c.neighbors = p.MaxNumOfNeighbors;
  c.receivers = p.MaxNumOfReceivers;
  c.receptionTimes = p.MaxNumOfReceptionTimes;
  c.parents = p.MaxNumOfParentNodes;
  c.childs = p.MaxNumOfChildNodes;
  c.transmissions = p.MaxNumOfActiveTransmissions;
  c.timeValues = p.MaxNumOfTimeValues;
  c.candidates = p.MaxNumOfCandidates;
  c.videoBuffer = p.VideoBufferSize;
  c.dataBuffer = p.DataBufferSize;
  // Taken from the node capacity, not from MaxNumOfTopologiesPerTrial, so another node step does
  // not change the table sizes.
  c.topologies = p.MAXNODENUM + 1;
  return c;
}

// Ignores members that size no table, such as durations and probabilities; sets A and B therefore
// compare as the same.
bool SameCapacities(const SimulationParameters& a, const SimulationParameters& b) {
  return CapacitiesOf(a) == CapacitiesOf(b);
}

const char* ParameterSetName(ParameterSet set) { return set == ParameterSet::B ? "B" : "A"; }

}  // namespace tess
