// Access areas, route trees and the multicast forwarding table.
#pragma once

#include "app/Parameters.h"
#include "controls/Controls.h"

namespace tess {

// One node's place in one access area's route tree.
struct TRouteTreeRecord {
  int ParentNode[MAX_PARENTS];
  int NumOfParentNodes = 0;
  int HopCount = -1;  // absolute; -1 = not in the tree
  int Childs[NUM_RATE_GROUPS][MAX_CHILDS];
  int NumOfChilds[NUM_RATE_GROUPS] = {0, 0, 0, 0};
  int UncoveredChilds[NUM_RATE_GROUPS][MAX_CHILDS];
  int NumOfUncoveredChilds[NUM_RATE_GROUPS] = {0, 0, 0, 0};
};

// A node's forwarding duty for one multicast group.
struct TMulticastTreeRecord {
  bool IsForwarder[NUM_RATE_GROUPS] = {false, false, false, false};
  int Receivers[NUM_RATE_GROUPS][MAX_RX_NODES];
  int NumOfReceivers[NUM_RATE_GROUPS] = {0, 0, 0, 0};
};

struct RoutingState {
  TRouteTreeRecord RouteTree[MAX_ACCESS_AREAS][MAXNODENUM_CAP];
  bool IsInAccessArea[MAX_ACCESS_AREAS][MAXNODENUM_CAP];
  bool AccessAreaNodeSet[MAX_ACCESS_AREAS][MAXNODENUM_CAP];
  int AccessAreaGWs[MAX_ACCESS_AREAS][MAXGWNUM_CAP];
  int NumOfAccessAreaGWs[MAX_ACCESS_AREAS];
  int LevelMembers[MAX_ACCESS_AREAS][LEVEL_ROWS][MAX_LEVEL_MEMBERS];
  int NumOfLevelMembers[MAX_ACCESS_AREAS][LEVEL_ROWS];
  int MaxNodeLevelNumber[MAX_ACCESS_AREAS];
  TColor AccessAreaColors[MAX_ACCESS_AREAS];

  bool IsCovered[MAXNODENUM_CAP];
  int AccessAreaOfNode[MAXNODENUM_CAP];
  float NodeIdleRatio[MAXNODENUM_CAP];
  bool IsGWFoundInAccessArea = false;
  int AvailableGWs[MAXGWNUM_CAP];
  int NumOfAvailableGWs = 0;
  int UncoveredReceivers[MAXNODENUM_CAP];
  int NumOfUncoveredReceivers = 0;
  int UGW = -1;
  int UGWHopCount = 0;
  int NumOfAccessAreas[NUM_MULTICAST_GROUPS];
  int MergedAccessAreaIndex = -1;

  // Forwarder selection.
  TMulticastTreeRecord MulticastTree[NUM_MULTICAST_GROUPS][MAXNODENUM_CAP];
  int NumOfNodesToCover[LEVEL_ROWS];
  bool IsAvailable[MAXNODENUM_CAP + 1];
  bool KeepForwardersApart = true;

  // Outcome of the last routing run beyond the tables above.
  // Nodes that needed the stream and that no forwarder of the level above
  // could reach in the multicast rate group (their links to every parent are
  // of other rate groups, or their parents left the area): the selection
  // leaves them without a forwarder.
  int UnservedNodes[MAXNODENUM_CAP];
  int NumOfUnservedNodes = 0;
  // The run refused its input (a source that is no node); a larger K cannot
  // change that, so the coverage loop stops.
  bool RoutingRunRefused = false;
};

}  // namespace tess
