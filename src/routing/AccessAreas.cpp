// Access areas and their breadth-first route trees: the child lists of one
// route-tree record, the gateway pool, the reset of an area, the one-root and
// multi-root constructions with their step ExpandNode, the choice of the UGW
// and of the root of the next secondary area.
//
// Indexing: RouteTree, IsInAccessArea, AccessAreaNodeSet, IsCovered,
// AccessAreaOfNode, NodeIdleRatio and NodeInformation are indexed by node
// number - 1; NodeShapes and NodeLocations by node number.
//
// Every list of the area tables has a fixed capacity. A construction step
// never writes past one: a neighbour whose admission would overflow a list
// (its parent's children of that rate group, its own parents, its level, the
// gateways of the area, the deepest level) is not taken from that parent, so
// the lists that are kept stay consistent with each other.
#include <vector>
#include <algorithm>
#include <limits>

#include "app/Unit1.h"

namespace tess {

namespace {

bool Contains(const int* list, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return true;
  return false;
}

// Removes every occurrence of value; the last entry moves into a freed place,
// which is looked at again.
void RemoveAll(int* list, int& count, int value) {
  for (int i = 0; i < count;) {
    if (list[i] == value) {
      list[i] = list[count - 1];
      --count;
    } else {
      ++i;
    }
  }
}

}  // namespace

// ---- variant switches and small lookups -------------------------------------

TForm1::RoutingVariant TForm1::RoutingVariantOf(int itemIndex) {
  // stealing, oneGW area 0, oneGW secondary, hand back, merge, single parent
  switch (itemIndex) {
    case 0: return {false, false, false, false, false, false};  // Original Paper
    case 1: return {true, false, false, false, false, false};   // TIA Enh1
    case 2: return {false, false, true, true, false, false};    // TIA Enh2
    case 3: return {true, false, true, true, false, false};     // Enhanced TIA
    case 4: return {false, false, false, false, false, true};   // LCRT Enh1
    case 5: return {false, false, false, false, true, false};   // LCRT Enh2
    case 6: return {false, false, false, false, true, true};    // Enhanced LCRT
    case 7: return {true, false, true, true, true, true};       // AllEnhancements
    default: return {true, false, true, false, false, false};   // no item chosen
  }
}

TForm1::RoutingVariant TForm1::CurrentRoutingVariant() const {
  return RoutingVariantOf(ComboBoxAlgorithmSet.ItemIndex);
}

int TForm1::MulticastRateGroup() const {
  const int r = ComboBoxFixRateSelection.ItemIndex;
  return (r >= 0 && r < NUM_RATE_GROUPS) ? r : -1;
}

bool TForm1::IsNodeNumber(int n) const { return n >= 1 && n <= Cap.nodes; }

bool TForm1::IsGatewayNode(int n) const {
  return IsNodeNumber(n) && NodeInformation[n - 1].NodeType == 1;
}

bool TForm1::IsMemberOf(int n, int g) const {
  return IsNodeNumber(n) && g >= 0 && g < NUM_MULTICAST_GROUPS &&
         NodeInformation[n - 1].IsMemberOfMulticastGroup[g];
}

int TForm1::EdgeRateGroupOf(int p, int v) const {
  const int pos = FindEdge(p, v);
  if (pos < 0) return -1;
  const int slot = ActiveEdgeList[pos];
  if (slot < 1 || slot >= (Cap.edges + 100)) return -1;
  const int r = EdgeInformation[slot].EdgeRateGroup;
  return (r >= 0 && r < NUM_RATE_GROUPS) ? r : -1;
}

void TForm1::FillNodeShape(int n, TColor colour) {
  if (!IsNodeNumber(n) || !NodeShapes[n]) return;
  NodeShapes[n]->Brush.Color = colour;
}

// ---- child lists of one record ----------------------------------------------

void TForm1::AddChild(TRouteTreeRecord& rec, int c, int r) {
  if (r < 0 || r >= NUM_RATE_GROUPS) return;
  int& count = rec.NumOfChilds[r];
  if (Contains(rec.Childs[r], count, c) || count >= Cap.childs) return;
  rec.Childs[r][count++] = c;
}

void TForm1::RemoveChild(TRouteTreeRecord& rec, int c) {
  for (int r = 0; r < NUM_RATE_GROUPS; ++r) RemoveAll(rec.Childs[r], rec.NumOfChilds[r], c);
}

void TForm1::AddUncoveredChild(TRouteTreeRecord& rec, int c, int r) {
  if (r < 0 || r >= NUM_RATE_GROUPS) return;
  int& count = rec.NumOfUncoveredChilds[r];
  if (Contains(rec.UncoveredChilds[r], count, c) || count >= Cap.childs) return;
  rec.UncoveredChilds[r][count++] = c;
}

void TForm1::RemoveUncoveredChild(TRouteTreeRecord& rec, int c) {
  for (int r = 0; r < NUM_RATE_GROUPS; ++r)
    RemoveAll(rec.UncoveredChilds[r], rec.NumOfUncoveredChilds[r], c);
}

// ---- gateway pool -------------------------------------------------------------

void TForm1::FillGWPool() {
  NumOfAvailableGWs = std::clamp(NumOfGWs, 0, Cap.gateways);
  for (int i = 0; i < NumOfAvailableGWs; ++i) AvailableGWs[i] = GWList[i];
}

bool TForm1::TakeFromGWPool(int g) {
  for (int i = 0; i < NumOfAvailableGWs; ++i) {
    if (AvailableGWs[i] == g) {
      AvailableGWs[i] = AvailableGWs[NumOfAvailableGWs - 1];
      --NumOfAvailableGWs;
      return true;
    }
  }
  return false;
}

// The pool has room for every gateway of GWList. Returns are not checked for
// duplicates, so a full pool holds a repeated entry whenever g is missing from
// it: that repeat makes room for g. A full pool that lists g already stays as
// it is.
void TForm1::ReturnToGWPool(int g) {
  if (NumOfAvailableGWs < Cap.gateways) {
    AvailableGWs[NumOfAvailableGWs++] = g;
    return;
  }
  if (Contains(AvailableGWs, NumOfAvailableGWs, g)) return;
  for (int i = 1; i < NumOfAvailableGWs; ++i) {
    if (Contains(AvailableGWs, i, AvailableGWs[i])) {
      AvailableGWs[i] = g;
      return;
    }
  }
}

// ---- reset ----------------------------------------------------------------------

void TForm1::ResetAccessArea(int a) {
  if (a < 0 || a >= Cap.areas) return;
  // Only the nodes that entered the area since it was last emptied can hold
  // anything of it; they are visited in node order, as the gateways go back
  // to the pool in that order.
  TakeMarks(AreaNodesUsed[a], [&](int i) {
    TRouteTreeRecord& rec = RouteTree[a][i];
    for (int k = rec.NumOfParentNodes - 1; k >= 0; --k) rec.ParentNode[k] = -1;
    rec.NumOfParentNodes = 0;
    rec.HopCount = -1;
    for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
      rec.NumOfChilds[r] = 0;
      rec.NumOfUncoveredChilds[r] = 0;
    }
    if (IsInAccessArea[a][i]) {
      IsInAccessArea[a][i] = false;
      IsCovered[i] = false;
    }
    if (AccessAreaOfNode[i] == a) {
      AccessAreaOfNode[i] = -1;
      if (NodeInformation[i].NodeType == 1) {
        FillNodeShape(i + 1, clLime);
        ReturnToGWPool(i + 1);
      } else {
        FillNodeShape(i + 1, clWhite);
      }
    }
  });
  const int deepest = std::min(MaxNodeLevelNumber[a], Cap.levels - 1);
  for (int l = 0; l <= deepest; ++l) NumOfLevelMembers[a][l] = 0;
  MaxNodeLevelNumber[a] = -1;
  NumOfAccessAreaGWs[a] = 0;
  for (int k = 0; k < Cap.gateways; ++k) AccessAreaGWs[a][k] = -1;
}

// ---- construction -----------------------------------------------------------------

bool TForm1::AreaListsGWAlready(int a, int gw) const {
  return Contains(AccessAreaGWs[a], NumOfAccessAreaGWs[a], gw);
}

// A gateway is listed once per admission while the list has room; a full list
// keeps the entries it has (a gateway that is not listed yet is then not
// admitted at all, see CanTakeChild and EnterRoot).
void TForm1::ListAreaGW(int a, int gw) {
  if (NumOfAccessAreaGWs[a] < Cap.gateways) AccessAreaGWs[a][NumOfAccessAreaGWs[a]++] = gw;
}

bool TForm1::CanTakeChild(int a, int p, int v, int r, int h, int h0) const {
  const TRouteTreeRecord& parent = RouteTree[a][p - 1];
  if (parent.NumOfChilds[r] >= Cap.childs && !Contains(parent.Childs[r], parent.NumOfChilds[r], v))
    return false;
  if (RouteTree[a][v - 1].NumOfParentNodes >= Cap.parents) return false;
  if (!IsInAccessArea[a][v - 1]) {
    const int level = h - h0;
    if (level < 0 || level >= Cap.levels) return false;
    if (NumOfLevelMembers[a][level] >= Cap.levelMembers) return false;
  }
  if (IsGatewayNode(v) && NumOfAccessAreaGWs[a] >= Cap.gateways && !AreaListsGWAlready(a, v))
    return false;
  return true;
}

void TForm1::TakeChild(int a, int p, int v, int r, int h, int h0, int g) {
  TRouteTreeRecord& parent = RouteTree[a][p - 1];
  MarkNode(AreaNodesUsed[a], p);
  MarkNode(AreaNodesUsed[a], v);
  AddChild(parent, v, r);
  if (IsMemberOf(v, g)) AddUncoveredChild(parent, v, r);
  TRouteTreeRecord& child = RouteTree[a][v - 1];
  child.ParentNode[child.NumOfParentNodes++] = p;
  child.HopCount = h;
  FillNodeShape(v, AccessAreaColors[a]);
  AccessAreaOfNode[v - 1] = a;
  if (!IsInAccessArea[a][v - 1]) {
    const int level = h - h0;
    LevelMembers[a][level][NumOfLevelMembers[a][level]++] = v;
    LevelMembersUsed[a][level] = std::max(LevelMembersUsed[a][level], NumOfLevelMembers[a][level]);
    if (MaxNodeLevelNumber[a] < level) MaxNodeLevelNumber[a] = level;
  }
  IsInAccessArea[a][v - 1] = true;
  IsCovered[v - 1] = true;
}

// Step 3 of the constructions for one root. Returns false when the root could
// not be entered (no node number, level 0 full, or a gateway the full gateway
// list of the area does not hold yet).
bool TForm1::EnterRoot(int a, int root, int h0) {
  if (!IsNodeNumber(root)) return false;
  if (NumOfLevelMembers[a][0] >= Cap.levelMembers) return false;
  const bool gateway = IsGatewayNode(root);
  if (gateway && NumOfAccessAreaGWs[a] >= Cap.gateways && !AreaListsGWAlready(a, root))
    return false;
  MarkNode(AreaNodesUsed[a], root);
  RouteTree[a][root - 1].HopCount = h0;
  IsInAccessArea[a][root - 1] = true;
  IsCovered[root - 1] = true;
  AccessAreaOfNode[root - 1] = a;
  FillNodeShape(root, AccessAreaColors[a]);
  if (gateway) {
    IsGWFoundInAccessArea = true;
    ListAreaGW(a, root);
    TakeFromGWPool(root);
  }
  LevelMembers[a][0][NumOfLevelMembers[a][0]++] = root;
  LevelMembersUsed[a][0] = std::max(LevelMembersUsed[a][0], NumOfLevelMembers[a][0]);
  if (MaxNodeLevelNumber[a] < 0) MaxNodeLevelNumber[a] = 0;
  return true;
}

void TForm1::GrowRouteTree(int a, const int* roots, int count, int h0, int K, bool oneGW, int g,
                           bool multiRoot) {
  if (a < 0 || a >= Cap.areas) return;
  if (h0 >= K) return;
  IsGWFoundInAccessArea = false;

  // A frontier holds distinct nodes except for the roots, which are at most
  // the members of level 0; so one node table's worth of room always suffices.
  std::vector<int> frontierRoom(static_cast<size_t>(std::max(Cap.nodes, Cap.levelMembers)));
  std::vector<int> nextRoom(static_cast<size_t>(Cap.nodes));
  int* frontier = frontierRoom.data();
  int* next = nextRoom.data();
  int size = 0;
  for (int i = 0; i < count; ++i)
    if (EnterRoot(a, roots[i], h0)) frontier[size++] = roots[i];

  // Levels run from 0 to Cap.levels - 1: a hop limit beyond that (a K typed
  // above MaxK) stops the tree at the deepest level the tables hold.
  const int lastHop = std::min(K, h0 + Cap.levels - 1);
  for (int h = h0 + 1; h <= lastHop && size > 0; ++h) {
    int nextSize = 0;
    for (int i = 0; i < size; ++i) {
      const int f = frontier[i];
      ExpandNode(a, f, h0, h, oneGW, g, multiRoot);
      const TRouteTreeRecord& rec = RouteTree[a][f - 1];
      for (int r = 0; r < NUM_RATE_GROUPS; ++r) {
        for (int k = 0; k < rec.NumOfChilds[r]; ++k) {
          const int c = rec.Childs[r][k];
          if (!IsNodeNumber(c) || AccessAreaOfNode[c - 1] != a) continue;
          if (Contains(next, nextSize, c)) continue;
          next[nextSize++] = c;
        }
      }
    }
    std::copy(next, next + nextSize, frontier);
    size = nextSize;
  }
}

void TForm1::BuildRouteTree(int a, int root, int h0, int K, bool oneGW, int g) {
  GrowRouteTree(a, &root, 1, h0, K, oneGW, g, false);
}

void TForm1::BuildMultiRootRouteTree(int a, const int* roots, int count, int h0, int K, bool oneGW,
                                     int g) {
  GrowRouteTree(a, roots, count, h0, K, oneGW, g, true);
}

void TForm1::ExpandNode(int a, int p, int h0, int h, bool oneGW, int g, bool multiRoot) {
  if (a < 0 || a >= Cap.areas || !IsNodeNumber(p)) return;
  const bool stealing = CurrentRoutingVariant().stealing;
  int candidate = -1;
  int candidateRate = -1;
  const TNodeInformation& info = NodeInformation[p - 1];
  for (int k = 0; k < info.NumOfNeighbors && k < Cap.neighbors; ++k) {
    const int v = info.NeighborList[k];
    if (!IsNodeNumber(v)) continue;
    // A link without a rate group cannot carry the stream: the neighbour is
    // neither taken nor taken away from its area through it.
    const int r = EdgeRateGroupOf(p, v);
    if (r < 0) continue;

    if (stealing) {
      const int owner = AccessAreaOfNode[v - 1];
      if (owner != -1 && owner != a && owner >= 0 && owner < Cap.areas &&
          h < RouteTree[owner][v - 1].HopCount)
        ReleaseNode(v, true);
    }

    const int owner = AccessAreaOfNode[v - 1];
    if (owner != -1 && owner != a) continue;
    const int hop = RouteTree[a][v - 1].HopCount;
    if (hop != -1 && hop < h) continue;
    if (multiRoot && !AccessAreaNodeSet[a][v - 1]) continue;
    if (!CanTakeChild(a, p, v, r, h, h0)) continue;

    if (IsGatewayNode(v)) {
      if (!oneGW) {
        TakeChild(a, p, v, r, h, h0, g);
        ListAreaGW(a, v);
        TakeFromGWPool(v);
      } else if (!IsGWFoundInAccessArea) {
        if (candidate == -1 || r > candidateRate) {
          candidate = v;
          candidateRate = r;
        }
      }
      continue;
    }
    TakeChild(a, p, v, r, h, h0, g);
  }
  if (candidate != -1 && oneGW && !IsGWFoundInAccessArea &&
      CanTakeChild(a, p, candidate, candidateRate, h, h0)) {
    TakeChild(a, p, candidate, candidateRate, h, h0, g);
    IsGWFoundInAccessArea = true;
    ListAreaGW(a, candidate);
    TakeFromGWPool(candidate);
  }
}

// ---- UGW, idle ratios, next root ------------------------------------------------

void TForm1::RefreshIdleRatios(int T) {
  const float Tf = static_cast<float>(T);
  for (int i = 0; i < NumOfActiveNodes && i < Cap.nodes; ++i) {
    const int n = ActiveNodeList[i];
    if (!IsNodeNumber(n)) continue;
    if (T <= 0) {
      // No time has passed: no node has been busy yet.
      NodeIdleRatio[n - 1] = IdleRatioScale;
      continue;
    }
    const float busy = static_cast<float>(NodeInformation[n - 1].TotalTransmissionTime);
    NodeIdleRatio[n - 1] = (Tf - busy) / Tf * IdleRatioScale;
  }
}

bool TForm1::ChooseUGW(int a, int g, int T) {
  RefreshIdleRatios(T);
  if (a < 0 || a >= Cap.areas || NumOfAccessAreaGWs[a] < 1) return false;
  // Idle time per hop. The source as gateway (hop count 0) beats every other.
  auto ratioOf = [&](int gw, int hop) {
    if (hop <= 0) return std::numeric_limits<float>::infinity();
    return NodeIdleRatio[gw - 1] / static_cast<float>(hop);
  };
  int best = AccessAreaGWs[a][0];
  int bestHop = RouteTree[a][best - 1].HopCount;
  float bestRatio = ratioOf(best, bestHop);
  for (int k = 1; k < NumOfAccessAreaGWs[a]; ++k) {
    const int G = AccessAreaGWs[a][k];
    const int hop = RouteTree[a][G - 1].HopCount;
    const float q = ratioOf(G, hop);
    if (q > bestRatio || (q == bestRatio && hop < bestHop)) {
      best = G;
      bestHop = hop;
      bestRatio = q;
    }
  }
  UGW = best;
  UGWHopCount = bestHop;
  if (g >= 0 && g < NUM_MULTICAST_GROUPS) NodeInformation[UGW - 1].IsMemberOfMulticastGroup[g] = true;
  const TRouteTreeRecord& rec = RouteTree[a][UGW - 1];
  for (int k = 0; k < rec.NumOfParentNodes; ++k) {
    const int p = rec.ParentNode[k];
    if (!IsNodeNumber(p)) continue;
    AddUncoveredChild(RouteTree[a][p - 1], UGW, EdgeRateGroupOf(p, UGW));
  }
  return true;
}

int TForm1::NextAreaRoot(int prev) {
  if (NumOfAvailableGWs < 1) return -2;
  if (!IsNodeNumber(prev)) return -2;  // nothing to measure from
  const TNodeLocation& from = NodeLocations[prev];
  auto distanceTo = [&](int gw) {
    const TNodeLocation& to = NodeLocations[gw];
    return static_cast<float>(NodeDistance(from.XCoord, from.YCoord, to.XCoord, to.YCoord));
  };
  int best = -2;
  float d = 0.0f;
  for (int k = 0; k < NumOfAvailableGWs; ++k) {
    const int G = AvailableGWs[k];
    if (!IsNodeNumber(G)) continue;
    const float e = distanceTo(G);
    if (best == -2 || e < d || (e == d && NodeIdleRatio[G - 1] > NodeIdleRatio[best - 1])) {
      best = G;
      d = e;
    }
  }
  return best;
}

// ---- receivers, node sets, colours ----------------------------------------------

void TForm1::CollectUncoveredReceivers(int g) {
  NumOfUncoveredReceivers = 0;
  for (int i = 0; i < NumOfActiveNodes && i < Cap.nodes; ++i) {
    const int n = ActiveNodeList[i];
    if (IsMemberOf(n, g) && !IsCovered[n - 1]) UncoveredReceivers[NumOfUncoveredReceivers++] = n;
  }
}

void TForm1::SnapshotAccessAreaNodeSet(int a) {
  if (a < 0 || a >= Cap.areas) return;
  for (int i = 0; i < Cap.nodes; ++i) AccessAreaNodeSet[a][i] = IsInAccessArea[a][i];
}

void TForm1::RecolourNodes() {
  for (int i = 0; i < NumOfActiveNodes && i < Cap.nodes; ++i) {
    const int n = ActiveNodeList[i];
    if (!IsNodeNumber(n)) continue;
    if (NodeInformation[n - 1].NodeType == 0) FillNodeShape(n, clWhite);
    else if (NodeInformation[n - 1].NodeType == 1) FillNodeShape(n, clLime);
  }
}

}  // namespace tess
