// Island records, the island-connection pairs and the croppable-node lists.
#pragma once

#include <string>

#include "app/Parameters.h"
#include "app/Tables.h"

namespace tess {

struct TIslandInformation {
  int NumOfIslandNodes = 0;  // weight in the overall average
  Row<int> IslandMembers;  // MAXNODENUM
  int NumOfIslandMembers = 0;
  float IslandAirtimeSum = 0.0f;
  float IslandAvgThroughput = 1.0f;
};

// Link rate of a node towards an island and the island member it would join.
struct TIslandConnectionPair {
  int Rate = -2;
  int NodeToConnect = -2;
};

struct IslandState {
  TIslandInformation IslandInformation[3];
  int IslandLinkRates[4] = {1, 12, 54, -1};  // the three rates, then -1
  // RN_I1/NodeToConnect_I1, RN_I2/NodeToConnect_I2, RN_I3/NodeToConnect_I3.
  TIslandConnectionPair RandomNodeIslandPairs[3];
  Table<int> CroppableNodes;  // [island][i], MAXNODENUM each
  int NumOfCroppableNodes[3] = {0, 0, 0};
  Row<bool> IsVisited;  // [node], node numbers 0 .. MAXNODENUM

  // What the last refresh of the throughput table read and wrote: a refresh
  // with the same inputs onto the same cells would write them again.
  struct ThroughputTableInputs {
    int linkRates[3];
    int nodes[3];
    unsigned airtime[3];  // the floats' bits: -0 and 0 are written differently
    unsigned average[3];
    bool operator==(const ThroughputTableInputs&) const = default;
  };
  bool ThroughputTableFilled = false;
  ThroughputTableInputs ThroughputTableLastInputs{};
  std::string ThroughputTableLastCells[27][13];
};

}  // namespace tess
