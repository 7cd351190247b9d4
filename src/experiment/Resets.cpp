// What is reset between trials and between simulations.
#include "app/Unit1.h"

namespace tess {

void TForm1::ClearMulticastTrees() {
  for (int g = 0; g < NumOfMulticastGroups; ++g)
    for (int n = 0; n < MAXNODENUM; ++n)
      for (int rg = 0; rg < NumOfRateGroups; ++rg) {
        MulticastTree[g][n].IsForwarder[rg] = false;
        MulticastTree[g][n].NumOfReceivers[rg] = 0;
      }
}

void TForm1::ResetSimulationCounters() {
  for (int n = 0; n < MAXNODENUM; ++n) IsCovered[n] = false;
  for (int g = 0; g < NumOfMulticastGroups; ++g) NumOfAccessAreas[g] = 0;
  NumOfActiveTransmissions = 0;
  NextDataPacketID = 1;
  NextDataGenerationTime = 0;
  for (int p = 0; p < NumOfActiveNodes; ++p)
    NodeInformation[ActiveNodeList[p] - 1].TotalTransmissionTime = 0;
}

void TForm1::PrepareSimulation() {
  ClearMulticastTrees();
  ResetAllBuffers();
  ResetSimulationCounters();
}

// The start values the form gets at start-up: the routing tables, the merged
// area and the engine counters.
void TForm1::ResetRunState() {
  ResetRoutingStartState();
  MergedAccessAreaIndex = -1;
  ResetEngineCounters();
}

}  // namespace tess
