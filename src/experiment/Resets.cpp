// What is reset between trials and between simulations.
#include <algorithm>
#include <cstdint>

#include "app/Unit1.h"

namespace tess {

// Only the nodes given a duty since the last clear can hold one (DutiesUsed);
// a record keeps its mark while it holds a duty of a rate group beyond
// NumOfRateGroups, which stays.
void TForm1::ClearMulticastTrees() {
  const int groups = std::min(NumOfMulticastGroups, NUM_MULTICAST_GROUPS);
  const int nodes = Cap.nodes;
  const int rateGroups = std::min(NumOfRateGroups, NUM_RATE_GROUPS);
  for (int g = 0; g < groups; ++g) {
    std::uint64_t* used = DutiesUsed[g];
    for (int w = 0; w < NodeWords; ++w)
      for (std::uint64_t x = used[w]; x != 0; x &= x - 1) {
        const int n = w * 64 + __builtin_ctzll(x);
        if (n >= nodes) continue;
        TMulticastTreeRecord& rec = MulticastTree[g][n];
        bool holds = false;
        for (int rg = 0; rg < NUM_RATE_GROUPS; ++rg) {
          if (rg < rateGroups) {
            rec.IsForwarder[rg] = false;
            rec.NumOfReceivers[rg] = 0;
          }
          holds = holds || rec.IsForwarder[rg] || rec.NumOfReceivers[rg] != 0;
        }
        if (!holds) used[w] &= ~(std::uint64_t{1} << (n & 63));
      }
  }
}

void TForm1::ResetSimulationCounters() {
  for (int n = 0; n < Cap.nodes; ++n) IsCovered[n] = false;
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
