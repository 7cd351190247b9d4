/*
 * Reads a form's routing tables after a run and returns one line of text for each broken rule, so
 * an empty vector means the tables agree. Four passes share the list `out` through `bad`: area
 * membership, tree levels, unserved nodes, and a flood that follows the stream from the source. A
 * broken rule does not stop the passes, so one call reports them together. Node numbers count from
 * 1 and the tables from 0, hence the `n - 1`.
 */
#include "RoutingNet.h"

#include <algorithm>

namespace tess::test {

std::vector<std::string> RoutingViolations(TForm1& f) {
  std::vector<std::string> out;
  auto bad = [&](const std::string& s) { out.push_back(s); };
  const int areas = std::min(f.NumOfAccessAreas[0], MAX_ACCESS_AREAS);

  for (int n = 1; n <= MAXNODENUM_CAP; ++n) {
    // -1 stays when no area claims the node, which is also what AccessAreaOfNode must hold then.
    int in = 0, where = -1;
    for (int a = 0; a < MAX_ACCESS_AREAS; ++a)
      if (f.IsInAccessArea[a][n - 1]) ++in, where = a;
    if (in > 1) bad("node " + std::to_string(n) + " is in " + std::to_string(in) + " areas");
    if (f.AccessAreaOfNode[n - 1] != where)
      bad("node " + std::to_string(n) + ": AccessAreaOfNode disagrees with IsInAccessArea");
    if (f.IsCovered[n - 1] != (in > 0))
      bad("node " + std::to_string(n) + ": IsCovered disagrees with IsInAccessArea");
  }

  for (int a = 0; a < areas; ++a) {
    // Level 0 is hop 0 in area 0 and the UGW's hop count elsewhere. With UGWHopCount 1, a node on
    // level 2 of area 1 must have hop count 3.
    const int h0 = a == 0 ? 0 : f.UGWHopCount;
    // An area emptied by a merge has MaxNodeLevelNumber -1, so this loop skips it.
    for (int l = 0; l <= f.MaxNodeLevelNumber[a] && l < LEVEL_ROWS; ++l) {
      for (int k = 0; k < f.NumOfLevelMembers[a][l]; ++k) {
        const int n = f.LevelMembers[a][l][k];
        const std::string tag = "area " + std::to_string(a) + " node " + std::to_string(n);
        if (!f.IsInAccessArea[a][n - 1]) bad(tag + ": listed on a level but not in the area");
        const TRouteTreeRecord& rec = f.RouteTree[a][n - 1];
        if (rec.HopCount - h0 != l) bad(tag + ": hop count does not match its level");
        if (l == 0) continue;
        if (rec.NumOfParentNodes < 1) bad(tag + ": no parent");
        for (int p = 0; p < rec.NumOfParentNodes; ++p) {
          const int parent = rec.ParentNode[p];
          if (!f.IsInAccessArea[a][parent - 1]) continue;  // released meanwhile
          if (f.RouteTree[a][parent - 1].HopCount + 1 != rec.HopCount)
            bad(tag + ": parent " + std::to_string(parent) + " is not one hop closer");
        }
      }
    }
  }

  // A node the selection gave up on must be out of reach in the rate group:
  // no parent left in its area joins it by a link of that group.
  const int rate = f.ComboBoxFixRateSelection.ItemIndex;
  for (int i = 0; i < f.NumOfUnservedNodes; ++i) {
    const int u = f.UnservedNodes[i];
    const int a = f.AccessAreaOfNode[u - 1];
    if (a < 0) continue;
    const TRouteTreeRecord& rec = f.RouteTree[a][u - 1];
    for (int p = 0; p < rec.NumOfParentNodes; ++p) {
      const int parent = rec.ParentNode[p];
      if (f.IsInAccessArea[a][parent - 1] && f.EdgeRateGroupOf(parent, u) == rate)
        bad("unserved node " + std::to_string(u) + " has parent " + std::to_string(parent) +
            " on a link of the rate group");
    }
  }

  // Who receives the stream.
  std::vector<bool> reached(MAXNODENUM_CAP + 1, false);
  const int source = StrToInt(f.Edit1.Text);
  if (source >= 1 && source <= MAXNODENUM_CAP) reached[source] = true;
  // Unserved nodes start as reached, so that the nodes below them are not reported as well.
  for (int i = 0; i < f.NumOfUnservedNodes; ++i) reached[f.UnservedNodes[i]] = true;
  // Repeats until a pass adds nobody. If 5 serves 3, node 3 is marked after its turn and hands on
  // in the next pass. Marks are not taken back, so the loop ends.
  for (bool grew = true; grew;) {
    grew = false;
    auto reach = [&](int n) {
      if (n >= 1 && n <= MAXNODENUM_CAP && !reached[n]) reached[n] = grew = true;
    };
    for (int n = 1; n <= MAXNODENUM_CAP; ++n) {
      if (!reached[n]) continue;
      const TMulticastTreeRecord& d = f.MulticastTree[0][n - 1];
      if (d.IsForwarder[0])
        for (int k = 0; k < d.NumOfReceivers[0]; ++k) reach(d.Receivers[0][k]);
      if (n == f.UGW)
        for (int a = 1; a < areas; ++a)
          for (int k = 0; k < f.NumOfAccessAreaGWs[a]; ++k) reach(f.AccessAreaGWs[a][k]);
    }
  }
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    const int n = f.ActiveNodeList[i];
    if (f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0] && f.IsCovered[n - 1] && !reached[n])
      bad("covered member " + std::to_string(n) + " is reached by no forwarder");
  }
  return out;
}

}  // namespace tess::test
