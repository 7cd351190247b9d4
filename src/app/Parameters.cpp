/*
 * Produces the parameter block of a build set by filling in the values of set A, overriding those
 * that differ in set B, and deriving the topology count last.
 */
#include "app/Parameters.h"

namespace tess {

SimulationParameters ParametersOf(ParameterSet set) {
  // The empty braces zero the whole block, so a field added without a value here starts at 0 or
  // false.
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
  if (set == ParameterSet::B) {
    p.OnToOnProbability = 0.3f;
    p.MaxNumOfNonGWNodes = 92;
  }
  // This has to follow the override for set B. Integer division gives 42 / 4 + 1 = 11 for A and 92
  // / 4 + 1 = 24 for B.
  p.MaxNumOfTopologiesPerTrial = p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1;
  return p;
}

const char* ParameterSetName(ParameterSet set) { return set == ParameterSet::B ? "B" : "A"; }

}  // namespace tess
