// The routing run: access area 0 around the source, the UGW, the secondary
// areas grown from the remaining gateways (one-root build, then the rebuild
// from the gateways that build admitted), the optional merge of the secondary
// areas, and the forwarder selection of every area. Also the release of a
// node from its area (stealing, surplus gateways) and the coverage loop that
// raises K until every receiver is covered.
#include <vector>
#include <algorithm>
#include <cstring>

#include "app/Unit1.h"

namespace tess {

void TForm1::ReleaseNode(int v, bool force) {
  if (!IsNodeNumber(v)) return;
  const int A = AccessAreaOfNode[v - 1];
  if (A < 0 || A >= Cap.areas) return;  // in no area: nothing to release
  TRouteTreeRecord& rec = RouteTree[A][v - 1];
  if (!force && rec.NumOfParentNodes >= 2) return;

  if (IsGatewayNode(v)) {
    int& count = NumOfAccessAreaGWs[A];
    for (int k = 0; k < count;) {
      if (AccessAreaGWs[A][k] == v) {
        AccessAreaGWs[A][k] = AccessAreaGWs[A][count - 1];
        AccessAreaGWs[A][count - 1] = -1;
        --count;
      } else {
        ++k;
      }
    }
    ReturnToGWPool(v);
  }
  FillNodeShape(v, clWhite);
  AccessAreaOfNode[v - 1] = -1;

  const int deepest = std::min(MaxNodeLevelNumber[A], Cap.levels - 1);
  for (int l = 0; l <= deepest; ++l) {
    int& count = NumOfLevelMembers[A][l];
    for (int k = 0; k < count;) {
      if (LevelMembers[A][l][k] == v) {
        LevelMembers[A][l][k] = LevelMembers[A][l][count - 1];
        --count;
      } else {
        ++k;
      }
    }
  }
  if (MaxNodeLevelNumber[A] > Cap.levels - 1) MaxNodeLevelNumber[A] = Cap.levels - 1;
  while (MaxNodeLevelNumber[A] >= 0 && NumOfLevelMembers[A][MaxNodeLevelNumber[A]] == 0)
    --MaxNodeLevelNumber[A];

  IsInAccessArea[A][v - 1] = false;
  IsCovered[v - 1] = false;

  for (int k = 0; k < rec.NumOfParentNodes; ++k) {
    const int p = rec.ParentNode[k];
    if (IsNodeNumber(p)) {
      RemoveChild(RouteTree[A][p - 1], v);
      RemoveUncoveredChild(RouteTree[A][p - 1], v);
    }
    rec.ParentNode[k] = -1;
  }
  rec.NumOfParentNodes = 0;

  std::vector<int> children(static_cast<size_t>(NUM_RATE_GROUPS) * static_cast<size_t>(Cap.childs));
  int numChildren = 0;
  for (int r = 0; r < NUM_RATE_GROUPS; ++r)
    for (int k = 0; k < rec.NumOfChilds[r]; ++k) children[numChildren++] = rec.Childs[r][k];
  rec.HopCount = -1;  // the child lists stay as they are

  // A child that has left A meanwhile (released or taken by another area) is
  // not A's to release.
  for (int k = 0; k < numChildren; ++k) {
    const int c = children[k];
    if (IsNodeNumber(c) && AccessAreaOfNode[c - 1] == A) ReleaseNode(c, false);
  }
}

// Whether releasing gateway gw from area a would take the UGW with it: the
// release goes on to every child that has one parent, so it reaches the UGW
// when the UGW hangs on gw through nodes that each have one parent.
bool TForm1::ReleaseTakesUGW(int a, int gw) const {
  int v = UGW;
  for (int steps = 0; IsNodeNumber(v) && steps <= Cap.nodes; ++steps) {
    if (v == gw) return true;
    if (AccessAreaOfNode[v - 1] != a) return false;
    const TRouteTreeRecord& rec = RouteTree[a][v - 1];
    if (rec.NumOfParentNodes != 1) return false;
    v = rec.ParentNode[0];
  }
  return false;
}

// The UGW stays, and so does a gateway whose release would take the UGW with
// it (the UGW hangs on it alone): without the UGW in area 0 no packet would
// leave the source's area, and the members of the other areas would be
// covered by trees that nothing feeds.
void TForm1::HandBackSurplusGWs(int a) {
  if (a < 0 || a >= Cap.areas) return;
  for (int k = 0; k < NumOfAccessAreaGWs[a];) {
    const int gw = AccessAreaGWs[a][k];
    if (gw == UGW || ReleaseTakesUGW(a, gw)) {
      ++k;
      continue;
    }
    const int before = NumOfAccessAreaGWs[a];
    ReleaseNode(gw, true);
    // An entry whose gateway is not in this area any more is not removed by
    // the release; drop it here so that the walk always moves on.
    if (NumOfAccessAreaGWs[a] >= before && k < NumOfAccessAreaGWs[a] && AccessAreaGWs[a][k] == gw) {
      AccessAreaGWs[a][k] = AccessAreaGWs[a][NumOfAccessAreaGWs[a] - 1];
      AccessAreaGWs[a][NumOfAccessAreaGWs[a] - 1] = -1;
      --NumOfAccessAreaGWs[a];
    }
  }
}

void TForm1::BuildMulticastRouting(int g, int K, int T) {
  RoutingRunRefused = false;
  NoUGWInRouting = false;
  NumOfUnservedNodes = 0;
  // The source is read before anything changes: a text that is not a number
  // raises the conversion error, and a number that is no node of the network
  // is refused with a message; in both cases the tables stay as they were.
  const int source = StrToInt(Edit1.Text);
  if (source < 1 || source > MAXNODENUM || source > Cap.nodes || !IsActiveNode(source)) {
    ShowMessage("ERROR!!!\nSource Node-" + Edit1.Text +
                " is not existing at the network\nplease try a different source node number");
    RoutingRunRefused = true;
    return;
  }
  if (g < 0 || g >= NUM_MULTICAST_GROUPS) {
    RoutingRunRefused = true;
    return;
  }

  // 1-3. Empty every area and its level tables; nodes take their plain colours.
  MaxNumOfAccessAreas = Cap.areas;
  for (int a = 0; a < Cap.areas; ++a) ResetAccessArea(a);
  RecolourNodes();
  for (int a = 0; a < Cap.areas; ++a) {
    for (int l = 0; l < Cap.levels; ++l) {
      // The entries from LevelMembersUsed on hold -1 already.
      std::fill(LevelMembers[a][l], LevelMembers[a][l] + LevelMembersUsed[a][l], -1);
      LevelMembersUsed[a][l] = 0;
      NumOfLevelMembers[a][l] = 0;
    }
    MaxNodeLevelNumber[a] = 0;
  }

  // 4. The previous UGW is an ordinary gateway again.
  if (UGW >= 1 && UGW <= Cap.nodes) NodeInformation[UGW - 1].IsMemberOfMulticastGroup[g] = false;

  // 5-6. Gateway pool, receivers, link rate groups.
  FillGWPool();
  CollectUncoveredReceivers(g);
  AssignEdgeRateGroups();

  // 7-9. Area 0 and its UGW.
  BuildRouteTree(0, source, 0, K, CurrentRoutingVariant().oneGWArea0, g);
  int areas = 1;
  if (!ChooseUGW(0, g, T)) {
    // No UGW: nothing may be measured from the one of an earlier routing.
    UGW = -1;
    UGWHopCount = 0;
    NoUGWInRouting = true;
    if (!HoldNoUGWMessage)
      ShowMessage("ERROR!!!\nAccess Area-" + IntToStr(0) + " has no GW to be assigned as UGW");
  }
  if (CurrentRoutingVariant().handBack) HandBackSurplusGWs(0);

  // 10. Secondary areas, each grown from the available gateway nearest to the
  // root of the area before. Without a UGW there is no place to measure from.
  int prev = UGW;
  const int lastArea = std::min(MaxNumOfAccessAreas, Cap.areas) - 1;
  if (UGWHopCount < K && IsNodeNumber(prev)) {
    while (NumOfUncoveredReceivers > 0 && NumOfAvailableGWs > 0 && areas - 1 < lastArea) {
      const int i = areas;
      prev = NextAreaRoot(prev);
      if (prev < 0) break;
      BuildRouteTree(i, prev, UGWHopCount, K, CurrentRoutingVariant().oneGWSecondary, g);
      SnapshotAccessAreaNodeSet(i);
      const int numGWs = NumOfAccessAreaGWs[i];
      const std::vector<int> gws(AccessAreaGWs[i], AccessAreaGWs[i] + numGWs);
      ResetAccessArea(i);
      BuildMultiRootRouteTree(i, gws.data(), numGWs, UGWHopCount, K,
                              CurrentRoutingVariant().oneGWSecondary, g);
      ++areas;
    }
  }

  // 11.
  NumOfAccessAreas[g] = areas;

  // 12. Without merging every area selects its own forwarders.
  if (areas < 2 || !CurrentRoutingVariant().merge) {
    if (RateGroupChosenForSelection())
      for (int a = 0; a < areas; ++a) SelectForwarders(a, 0, 0);
    return;
  }

  // 13. Merge the secondary areas into one, built from all their gateways.
  // With all 20 areas in use the merged area takes the last index, which the
  // merge empties first like the others.
  const int M = std::min(areas, Cap.areas - 1);
  MergedAccessAreaIndex = M;
  std::vector<char> merged(static_cast<size_t>(Cap.nodes), 0);
  for (int a = 1; a < areas; ++a)
    for (int n = 0; n < Cap.nodes; ++n) merged[static_cast<size_t>(n)] = merged[static_cast<size_t>(n)] || IsInAccessArea[a][n];
  for (int n = 0; n < Cap.nodes; ++n) AccessAreaNodeSet[M][n] = merged[static_cast<size_t>(n)] != 0;
  std::vector<int> roots(static_cast<size_t>(Cap.areas) * static_cast<size_t>(Cap.gateways));
  int numRoots = 0;
  for (int a = 1; a < areas; ++a)
    for (int k = 0; k < NumOfAccessAreaGWs[a]; ++k) roots[numRoots++] = AccessAreaGWs[a][k];
  for (int a = 1; a <= M; ++a) ResetAccessArea(a);
  BuildMultiRootRouteTree(M, roots.data(), numRoots, UGWHopCount, K,
                          CurrentRoutingVariant().oneGWSecondary, g);
  NumOfAccessAreas[g] = M + 1;
  if (RateGroupChosenForSelection()) {
    SelectForwarders(0, 0, 0);
    SelectForwarders(M, 0, 0);
  }
}

// Forwarders are chosen in the rate group of the rate box; text typed into the
// box instead of a chosen item leaves no rate group, and then no forwarder is
// selected at all. The trees are built all the same, and their coverage still
// grows with K, so the coverage loop goes on.
bool TForm1::RateGroupChosenForSelection() {
  if (MulticastRateGroup() >= 0) return true;
  ShowMessage("ERROR!!!\nMulticast rate \"" + ComboBoxFixRateSelection.Text +
              "\" is not one of the listed rates\nno forwarder is selected");
  return false;
}

// ---- the coverage loop ---------------------------------------------------------

// Only the nodes given a duty since the last clear can hold one.
void TForm1::ClearForwardingDuties() {
  for (int g = 0; g < NUM_MULTICAST_GROUPS; ++g)
    TakeMarks(DutiesUsed[g], [&](int i) {
      TMulticastTreeRecord& rec = MulticastTree[g][i];
      for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
        rec.IsForwarder[r] = false;
        rec.NumOfReceivers[r] = 0;
      }
    });
}

void TForm1::BuildRoutingWithCoverageLoop(int group, int now) {
  const int initialK = StrToInt(Edit2.Text);
  HoldNoUGWMessage = true;
  BuildMulticastRouting(0, initialK, now);
  bool noUGWBefore = NoUGWInRouting;
  CurrentK = initialK;
  float c = CoveragePercentage(group);
  // A refused run (no such source) does not improve with K.
  while (!RoutingRunRefused && c < 100.0f && CurrentK < MaxK) {
    // Every K up to 0 grows no hop beyond the roots, so a negative K typed in
    // the box goes on at 0: rebuilding the same routing once per step from
    // far below would take for ever.
    CurrentK = CurrentK < 0 ? 0 : CurrentK + 1;
    ClearForwardingDuties();
    std::fill(std::begin(IsCovered), std::end(IsCovered), false);
    std::fill(std::begin(NumOfAccessAreas), std::end(NumOfAccessAreas), 0);
    noUGWBefore = noUGWBefore || NoUGWInRouting;
    BuildMulticastRouting(0, CurrentK, now);
    c = CoveragePercentage(group);
  }
  HoldNoUGWMessage = false;
  // Once a routing. The final one without a UGW failed when it left members
  // uncovered: the UGW is what carries the stream to the other access areas.
  // When access area 0's trees hold every receiver, no UGW is needed, and one
  // that a larger K found mended the routing: warnings.
  if (NoUGWInRouting && c < 100.0f)
    ShowMessage("ERROR!!!\nAccess Area-" + IntToStr(0) + " has no GW to be assigned as UGW");
  else if (NoUGWInRouting)
    ShowMessage("Warning: Access Area-0 has no GW to be assigned as UGW; its trees cover every "
                "receiver");
  else if (noUGWBefore)
    ShowMessage("Warning: Access Area-0 had no GW to be assigned as UGW at a smaller K; a "
                "larger K found one");
}

}  // namespace tess
