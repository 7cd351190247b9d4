// Small hand-drawn meshes for the routing tests, and the checks every routing
// run must pass.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestForm.h"

namespace tess::test {

struct MeshNode {
  int n, x, y;
  bool gw = false;
  bool member = false;  // of group 0
};

struct MeshLink {
  int a, b;
  float rate = 1.0f;  // Mbps
};

// Adds the nodes and links, then gives every link its rate group.
inline void Draw(TForm1& f, std::initializer_list<MeshNode> nodes,
                 std::initializer_list<MeshLink> links) {
  for (const MeshNode& s : nodes) {
    ASSERT_TRUE(f.AddNode(s.n, s.x, s.y, s.gw ? 1 : 0));
    f.NodeInformation[s.n - 1].IsMemberOfMulticastGroup[0] = s.member;
  }
  for (const MeshLink& l : links) f.CreateEdge(l.a, l.b, l.rate, 1);
  f.AssignEdgeRateGroups();
}

inline std::vector<int> Entries(const int* list, int count) { return {list, list + count}; }
inline std::vector<int> Level(TForm1& f, int a, int l) {
  return Entries(f.LevelMembers[a][l], f.NumOfLevelMembers[a][l]);
}
inline std::vector<int> Parents(TForm1& f, int a, int n) {
  const TRouteTreeRecord& r = f.RouteTree[a][n - 1];
  return Entries(r.ParentNode, r.NumOfParentNodes);
}
inline std::vector<int> Children(TForm1& f, int a, int n, int r) {
  const TRouteTreeRecord& rec = f.RouteTree[a][n - 1];
  return Entries(rec.Childs[r], rec.NumOfChilds[r]);
}
inline std::vector<int> Uncovered(TForm1& f, int a, int n, int r) {
  const TRouteTreeRecord& rec = f.RouteTree[a][n - 1];
  return Entries(rec.UncoveredChilds[r], rec.NumOfUncoveredChilds[r]);
}
inline std::vector<int> AreaGWs(TForm1& f, int a) {
  return Entries(f.AccessAreaGWs[a], f.NumOfAccessAreaGWs[a]);
}
inline std::vector<int> Receivers(TForm1& f, int n) {
  const TMulticastTreeRecord& d = f.MulticastTree[0][n - 1];
  return Entries(d.Receivers[0], d.NumOfReceivers[0]);
}
inline std::vector<int> Forwarders(TForm1& f) {
  std::vector<int> v;
  for (int n = 1; n <= MAXNODENUM_CAP; ++n)
    if (f.MulticastTree[0][n - 1].IsForwarder[0]) v.push_back(n);
  return v;
}

// Checks a finished routing run:
// - a node is in at most one area, and IsInAccessArea, AccessAreaOfNode and
//   IsCovered agree;
// - every node of an area sits on the level of its hop count, and every
//   non-root node has a parent one hop closer (parents that left the area by
//   a release are skipped: the design lets a child keep them);
// - every covered member of group 0 is reached from the source through the
//   forwarders' receiver lists and the wired hand-over from the UGW to the
//   gateways of the other areas -- or hangs below a node the selection
//   recorded as unserved, and such a node has no parent left in its area on
//   a link of the multicast rate group.
std::vector<std::string> RoutingViolations(TForm1& f);

}  // namespace tess::test
