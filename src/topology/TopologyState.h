// Tables of the network model: nodes, gateways, edges, their lists and the
// drawing objects of each node and edge. Only the operations of the topology
// model change them; every other subsystem reads them and visits nodes and
// edges through ActiveNodeList and ActiveEdgeList.
#pragma once

#include <memory>
#include <vector>

#include "app/Parameters.h"
#include "app/Tables.h"
#include "controls/Controls.h"

namespace tess {

struct TNodeLocation {
  int XCoord = 0;
  int YCoord = 0;
};

// One edge slot. A freed slot keeps its field values.
struct TEdgeInformation {
  int FirstNodeNum = -1;
  int SecondNodeNum = -1;
  float EdgeValue = -1.0f;  // Mbps
  int EdgeIsland = 0;
  int EdgeRateGroup = -1;   // 0..3 for 1, 2, 5.5, 11 Mbps; set by AssignEdgeRateGroups
};

struct TopologyState {
  // Indexed by node number 0 .. MAXNODENUM (entry 0 unused). The tables are
  // sized by the form from its capacities (TForm1::Cap).
  Row<TNodeLocation> NodeLocations;
  std::vector<std::unique_ptr<TShape>> NodeShapes;
  std::vector<std::unique_ptr<TLabel>> NodeLabels;

  Row<int> ActiveNodeList;  // MAXNODENUM, 0-based, -1 beyond the count at start
  int NumOfActiveNodes = 0;
  Row<int> GWList;  // MAXGWNUM
  int NumOfGWs = 0;
  int NumOfNonGWNodes = 0;
  int MaxNodeNumShown = 150;
  int RandomNode = -1;

  // Edge slots 1..MAXEDGENUM (record 0 and those beyond unused: MAXEDGENUM
  // + 100 records, as the 1100 records of 1000 slots).
  Row<TEdgeInformation> EdgeInformation;
  std::vector<std::unique_ptr<TLabel>> EdgeLabels;  // 0 .. MAXEDGENUM
  Row<int> ActiveEdgeList;  // MAXEDGENUM
  int NumOfActiveEdges = 0;
  Row<int> FreeEdgeSlots;   // MAXEDGENUM
  int NumOfFreeEdgeSlots = 0;
  // FindEdge's last position of the edge to each neighbour of a node (at
  // (node - 1) x MaxNumOfNeighbors + k), checked before it is used; -1 none.
  mutable Row<int> EdgePositions;

  TColor IslandColors[6] = {clBlack, clBlack, clBlack, clBlack, clBlack, clBlack};

  // Editor state.
  bool AddItemPending = false;
  int MouseDownX = 0, MouseDownY = 0;
  bool DeleteItemPending = false;
  int DraggedNode = -1;
  bool NodeAlreadyExisting = false;
  bool FirstEdgeNodeFound = false, SecondEdgeNodeFound = false;
  // Set when a press on a node symbol starts dragging it (the window then
  // begins the drag); cleared by the drop.
  bool NodeDragStarted = false;

  // Topology text reader: 1-based number of the line it examined last (the
  // line that stopped it when it ended with a conversion error).
  int LastParsedLine = 0;
  // Number of throughput table refreshes so far; the table follows every
  // edge creation and deletion.
  long long ThroughputTableRefreshes = 0;

  // Rate controls.
  bool BorderUpDownChanging = false;
};

}  // namespace tess
