// Forwarder selection: bottom-up, level by level, every node that needs the
// stream (a member, or a node already chosen as forwarder) is covered by a
// forwarder one level up. Greedy choice by most uncovered children in the
// multicast rate group, then larger idle ratio, then a coin flip; forwarders
// of one level are kept apart while that is possible, and the LCRT family
// first makes every only parent of an uncovered child a forwarder.
#include <algorithm>

#include "app/Unit1.h"

namespace tess {

namespace {
bool Lists(const int* list, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return true;
  return false;
}
}  // namespace

void TForm1::MakeForwarder(int a, int g, int f, int l) {
  const int r = MulticastRateGroup();
  if (r < 0 || a < 0 || a >= Cap.areas || g < 0 || g >= NUM_MULTICAST_GROUPS ||
      !IsNodeNumber(f))
    return;
  TMulticastTreeRecord& duty = MulticastTree[g][f - 1];
  TRouteTreeRecord& rec = RouteTree[a][f - 1];
  MarkNode(DutiesUsed[g], f);
  duty.IsForwarder[0] = true;
  for (int k = 0; k < rec.NumOfUncoveredChilds[r]; ++k)
    if (duty.NumOfReceivers[0] < Cap.receivers)
      duty.Receivers[0][duty.NumOfReceivers[0]++] = rec.UncoveredChilds[r][k];

  const bool countLevel = l + 1 >= 0 && l + 1 < Cap.levels;
  while (rec.NumOfUncoveredChilds[r] > 0) {
    const int u = rec.UncoveredChilds[r][0];
    if (IsNodeNumber(u)) {
      const TRouteTreeRecord& child = RouteTree[a][u - 1];
      for (int k = 0; k < child.NumOfParentNodes; ++k) {
        const int p = child.ParentNode[k];
        if (IsNodeNumber(p)) RemoveUncoveredChild(RouteTree[a][p - 1], u);
      }
    }
    // f is always among u's parents; the removal from f's own list makes sure
    // the walk moves on even if u's parent list missed it.
    RemoveUncoveredChild(rec, u);
    if (countLevel) --NumOfNodesToCover[l + 1];
  }

  if (!IsMemberOf(f, g)) {
    for (int k = 0; k < rec.NumOfParentNodes; ++k) {
      const int p = rec.ParentNode[k];
      if (IsNodeNumber(p)) AddUncoveredChild(RouteTree[a][p - 1], f, EdgeRateGroupOf(p, f));
    }
  }

  if (KeepForwardersApart) {
    const TNodeInformation& info = NodeInformation[f - 1];
    for (int k = 0; k < info.NumOfNeighbors && k < Cap.neighbors; ++k) {
      const int v = info.NeighborList[k];
      if (IsNodeNumber(v)) IsAvailable[v] = false;
    }
  }
}

bool TForm1::NeedsStream(int c, int g) const {
  return IsMemberOf(c, g) || MulticastTree[g][c - 1].IsForwarder[0];
}

void TForm1::SelectForwarders(int a, int g, int L0) {
  const int r = MulticastRateGroup();
  if (r < 0 || a < 0 || a >= Cap.areas || g < 0 || g >= NUM_MULTICAST_GROUPS) return;
  std::fill(std::begin(NumOfNodesToCover), std::end(NumOfNodesToCover), 0);

  const int deepest = std::min(MaxNodeLevelNumber[a], Cap.levels - 1);
  for (int l = deepest - 1; l >= std::max(L0, 0); --l) {
    KeepForwardersApart = true;
    std::fill(std::begin(IsAvailable), std::end(IsAvailable), true);

    int& toCover = NumOfNodesToCover[l + 1];
    for (int k = 0; k < NumOfLevelMembers[a][l + 1]; ++k) {
      const int c = LevelMembers[a][l + 1][k];
      if (IsNodeNumber(c) && NeedsStream(c, g)) ++toCover;
    }

    const int* level = LevelMembers[a][l];
    const int levelSize = NumOfLevelMembers[a][l];
    while (toCover > 0) {
      if (CurrentRoutingVariant().singleParent) {
        for (int k = 0; k < levelSize; ++k) {
          const int f = level[k];
          if (!IsNodeNumber(f)) continue;
          const TRouteTreeRecord& rec = RouteTree[a][f - 1];
          for (int j = 0; j < rec.NumOfUncoveredChilds[r]; ++j) {
            const int c = rec.UncoveredChilds[r][j];
            if (IsNodeNumber(c) && RouteTree[a][c - 1].NumOfParentNodes == 1) {
              MakeForwarder(a, g, f, l);
              break;
            }
          }
        }
      }

      int best = -1;
      int bestCount = 0;
      for (int k = 0; k < levelSize; ++k) {
        const int f = level[k];
        if (!IsNodeNumber(f)) continue;
        const int n = RouteTree[a][f - 1].NumOfUncoveredChilds[r];
        if (n <= 0 || !IsAvailable[f]) continue;
        if (n > bestCount) {
          best = f;
          bestCount = n;
        } else if (n == bestCount && NodeIdleRatio[f - 1] > NodeIdleRatio[best - 1]) {
          best = f;
        } else if (n == bestCount && NodeIdleRatio[f - 1] == NodeIdleRatio[best - 1]) {
          if (RandomBelow(2) == 0) best = f;
        }
      }

      if (best != -1 && bestCount > 0) {
        MakeForwarder(a, g, best, l);
        continue;
      }
      if (!KeepForwardersApart) {
        // Every node of the level was open to the choice and none has an
        // uncovered child in this rate group: what is left of level l+1 is
        // reached by no link of the rate group (or hangs on parents that left
        // the area). Those nodes stay without a forwarder.
        RecordUnservedNodes(a, g, l);
        break;
      }
      KeepForwardersApart = false;
      std::fill(std::begin(IsAvailable), std::end(IsAvailable), true);
    }
  }
}

// The nodes of level l+1 of area a that need the stream and that no forwarder
// of level l sends to.
void TForm1::RecordUnservedNodes(int a, int g, int l) {
  for (int k = 0; k < NumOfLevelMembers[a][l + 1]; ++k) {
    const int c = LevelMembers[a][l + 1][k];
    if (!IsNodeNumber(c) || !NeedsStream(c, g)) continue;
    bool served = false;
    for (int j = 0; j < NumOfLevelMembers[a][l] && !served; ++j) {
      const int f = LevelMembers[a][l][j];
      if (!IsNodeNumber(f)) continue;
      const TMulticastTreeRecord& duty = MulticastTree[g][f - 1];
      served = duty.IsForwarder[0] && Lists(duty.Receivers[0], duty.NumOfReceivers[0], c);
    }
    if (!served && NumOfUnservedNodes < Cap.nodes &&
        !Lists(UnservedNodes, NumOfUnservedNodes, c))
      UnservedNodes[NumOfUnservedNodes++] = c;
  }
}

}  // namespace tess
