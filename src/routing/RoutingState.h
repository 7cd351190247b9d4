// Access areas, route trees and the multicast forwarding table.
#pragma once

#include <cstdint>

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
  // The last build found no gateway for access area 0 to take as UGW (UGW is
  // then -1). Inside the coverage loop the message waits for the loop's end:
  // a larger K that finds one makes it a warning, the final build without one
  // an error.
  bool NoUGWInRouting = false;
  bool HoldNoUGWMessage = false;

  // What the routing wrote since a table was last emptied, so that emptying
  // it visits only that. Node n is at bit n - 1 (word (n - 1) / 64).
  // - AreaNodesUsed[a]: the nodes that entered area a (EnterRoot, TakeChild,
  //   and the parents TakeChild gave a child). Any other node's record of the
  //   area holds the values ResetAccessArea leaves, it is not in the area and
  //   the area is not its AccessAreaOfNode.
  // - LevelMembersUsed[a][l]: the entries of LevelMembers[a][l] from this
  //   index on hold -1.
  // - DutiesUsed[g]: the nodes given a forwarding duty in group g; any other
  //   node's record of the group is no forwarder and has no receivers.
  // A new form counts every record as used. Code that writes these tables
  // other than through the routing's own steps marks what it writes.
  static constexpr int kNodeWords = (MAXNODENUM_CAP + 63) / 64;
  std::uint64_t AreaNodesUsed[MAX_ACCESS_AREAS][kNodeWords];
  int LevelMembersUsed[MAX_ACCESS_AREAS][LEVEL_ROWS];
  std::uint64_t DutiesUsed[NUM_MULTICAST_GROUPS][kNodeWords];

  RoutingState() {
    for (auto& area : AreaNodesUsed) MarkAllNodes(area);
    for (auto& area : LevelMembersUsed)
      for (int& used : area) used = MAX_LEVEL_MEMBERS;
    for (auto& group : DutiesUsed) MarkAllNodes(group);
  }
  static void MarkNode(std::uint64_t* words, int n) {
    words[(n - 1) >> 6] |= std::uint64_t{1} << ((n - 1) & 63);
  }
  static void MarkAllNodes(std::uint64_t* words) {
    for (int w = 0; w < kNodeWords; ++w) {
      const int bits = MAXNODENUM_CAP - 64 * w;
      words[w] = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    }
  }
  // Calls f(i) for the node index i (node i + 1) of every mark, in increasing
  // order, and clears the marks.
  template <class F>
  static void TakeMarks(std::uint64_t* words, F&& f) {
    for (int w = 0; w < kNodeWords; ++w) {
      for (std::uint64_t x = words[w]; x != 0; x &= x - 1) f(w * 64 + __builtin_ctzll(x));
      words[w] = 0;
    }
  }
};

}  // namespace tess
