// Access areas, route trees and the multicast forwarding table.
#pragma once

#include <cstdint>

#include "app/Parameters.h"
#include "app/Tables.h"
#include "controls/Controls.h"

namespace tess {

// One node's place in one access area's route tree.
struct TRouteTreeRecord {
  Row<int> ParentNode;  // MaxNumOfParentNodes
  int NumOfParentNodes = 0;
  int HopCount = -1;  // absolute; -1 = not in the tree
  Row<int> Childs[NUM_RATE_GROUPS];  // MaxNumOfChildNodes each
  int NumOfChilds[NUM_RATE_GROUPS] = {0, 0, 0, 0};
  Row<int> UncoveredChilds[NUM_RATE_GROUPS];
  int NumOfUncoveredChilds[NUM_RATE_GROUPS] = {0, 0, 0, 0};
};

// A node's forwarding duty for one multicast group.
struct TMulticastTreeRecord {
  bool IsForwarder[NUM_RATE_GROUPS] = {false, false, false, false};
  Row<int> Receivers[NUM_RATE_GROUPS];  // MaxNumOfReceivers each
  int NumOfReceivers[NUM_RATE_GROUPS] = {0, 0, 0, 0};
};

// The tables are sized by the form from its capacities (TForm1::Cap): areas
// MaxNumOfAccessAreas, nodes MAXNODENUM, gateways MAXGWNUM, levels MaxK + 1
// (with h0 = 0 and K = MaxK a tree reaches level index MaxK), level members
// MaxNumOfLevelMembers.
struct RoutingState {
  Table<TRouteTreeRecord> RouteTree;   // [area][node - 1]
  Table<bool> IsInAccessArea;          // [area][node - 1]
  Table<bool> AccessAreaNodeSet;       // [area][node - 1]
  Table<int> AccessAreaGWs;            // [area][i]
  Row<int> NumOfAccessAreaGWs;         // [area]
  Table3<int> LevelMembers;            // [area][level][i]
  Table<int> NumOfLevelMembers;        // [area][level]
  Row<int> MaxNodeLevelNumber;         // [area]
  Row<TColor> AccessAreaColors;        // [area]

  Row<bool> IsCovered;        // [node - 1]
  Row<int> AccessAreaOfNode;  // [node - 1]
  Row<float> NodeIdleRatio;   // [node - 1]
  bool IsGWFoundInAccessArea = false;
  Row<int> AvailableGWs;      // MAXGWNUM
  int NumOfAvailableGWs = 0;
  Row<int> UncoveredReceivers;  // [i], MAXNODENUM
  int NumOfUncoveredReceivers = 0;
  int UGW = -1;
  int UGWHopCount = 0;
  int NumOfAccessAreas[NUM_MULTICAST_GROUPS];
  int MergedAccessAreaIndex = -1;

  // Forwarder selection.
  Table<TMulticastTreeRecord> MulticastTree;  // [group][node - 1]
  Row<int> NumOfNodesToCover;                 // [level]
  Row<bool> IsAvailable;                      // [node], node numbers 0 .. MAXNODENUM
  bool KeepForwardersApart = true;

  // Outcome of the last routing run beyond the tables above.
  // Nodes that needed the stream and that no forwarder of the level above
  // could reach in the multicast rate group (their links to every parent are
  // of other rate groups, or their parents left the area): the selection
  // leaves them without a forwarder.
  Row<int> UnservedNodes;  // MAXNODENUM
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
  int NodeWords = 0;               // words of a node mark: (MAXNODENUM + 63) / 64
  Table<std::uint64_t> AreaNodesUsed;  // [area][word]
  Table<int> LevelMembersUsed;         // [area][level]
  Table<std::uint64_t> DutiesUsed;     // [group][word]

  static void MarkNode(std::uint64_t* words, int n) {
    words[(n - 1) >> 6] |= std::uint64_t{1} << ((n - 1) & 63);
  }
  static void MarkAllNodes(std::uint64_t* words, int nodes) {
    for (int w = 0; w < (nodes + 63) / 64; ++w) {
      const int bits = nodes - 64 * w;
      words[w] = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    }
  }
  // Calls f(i) for the node index i (node i + 1) of every mark, in increasing
  // order, and clears the marks.
  template <class F>
  void TakeMarks(std::uint64_t* words, F&& f) const {
    for (int w = 0; w < NodeWords; ++w) {
      for (std::uint64_t x = words[w]; x != 0; x &= x - 1) f(w * 64 + __builtin_ctzll(x));
      words[w] = 0;
    }
  }
};

}  // namespace tess
