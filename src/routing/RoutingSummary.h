// What the last routing run left in the tables, gathered once for every
// reader that reports it: the command line's route report and the window's
// drawing of the trees. Nothing here routes again; it reads the tables.
#pragma once

#include <string>
#include <vector>

namespace tess {

class TForm1;

struct RoutingTreeLink {
  int parent = -1, child = -1;
  int level = 0;  // the child's level in its area
};

struct RoutingAreaSummary {
  int area = 0;
  bool empty = true;
  std::vector<int> gateways;             // AccessAreaGWs, as admitted
  std::vector<std::vector<int>> levels;  // LevelMembers, level 0 first
  std::vector<RoutingTreeLink> links;    // parent -> child, level by level
};

struct RoutingForwarder {
  int node = -1;
  int area = -1;
  int hopCount = -1;
  std::vector<int> receivers;  // the one-hop receivers of its forwarded copy
};

struct RoutingSummary {
  int finalK = 0;
  int ugw = -1;  // -1: none
  int ugwHopCount = 0;
  std::vector<RoutingAreaSummary> areas;     // 0 .. NumOfAccessAreas - 1
  std::vector<RoutingForwarder> forwarders;  // by node number
  std::vector<int> unserved;   // needed the stream, no forwarder above reached them
  std::vector<int> uncovered;  // receivers that no tree holds
  std::string coverage;        // the coverage figure as the engine computes it, as text
  int covered = 0, receivers = 0;
};

// Reads the routing of multicast group 0 from the tables (the coverage
// figure is computed by the engine's own function, which refreshes its
// receiver list).
RoutingSummary SummariseRouting(TForm1& form);

// The routing of a simulation at tree construction time in which no node has
// sent yet: every transmission time 0, then the routing with the coverage
// loop, with the source, K, variant and rate of the form's controls. A
// refused input shows its message; the result tells whether a routing was
// built (a refused source builds none).
bool RouteAsAtTreeConstruction(TForm1& form);

}  // namespace tess
