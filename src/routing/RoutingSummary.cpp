/*
 * Copies the routing that a form's tables hold into plain lists, and can first have that routing
 * built. RouteAsAtTreeConstruction changes the form's tables; SummariseRouting then reads whatever
 * they hold, so it has to come second when no routing has been built yet. Node numbers count from
 * 1 and the per-node arrays from 0, hence the n - 1 in the lookups. Counts that bound a copied
 * range are clamped to the form's capacities first.
 */
#include "routing/RoutingSummary.h"

#include <algorithm>

#include "app/Unit1.h"

namespace tess {

RoutingSummary SummariseRouting(TForm1& f) {
  RoutingSummary s;
  s.finalK = f.CurrentK;
  if (f.UGW >= 1 && f.UGW <= f.Cap.nodes) {
    s.ugw = f.UGW;
    s.ugwHopCount = f.UGWHopCount;
  }
  const int areas = std::clamp(f.NumOfAccessAreas[0], 0, f.Cap.areas);
  for (int a = 0; a < areas; ++a) {
    RoutingAreaSummary area;
    area.area = a;
    // The highest level is an index, not a count, so the loops below include it. A negative value
    // skips them and leaves the area empty.
    const int deepest = std::min(f.MaxNodeLevelNumber[a], f.Cap.levels - 1);
    int members = 0;
    for (int l = 0; l <= deepest; ++l) members += f.NumOfLevelMembers[a][l];
    area.empty = members == 0;
    if (!area.empty) {
      area.gateways.assign(f.AccessAreaGWs[a],
                           f.AccessAreaGWs[a] + std::clamp(f.NumOfAccessAreaGWs[a], 0, f.Cap.gateways));
      for (int l = 0; l <= deepest; ++l) {
        const int count = std::clamp(f.NumOfLevelMembers[a][l], 0, f.Cap.levelMembers);
        area.levels.emplace_back(f.LevelMembers[a][l], f.LevelMembers[a][l] + count);
        // Level 0 is listed as members but gets no links, so the links start with level 1.
        if (l == 0) continue;
        for (int v : area.levels.back()) {
          if (v < 1 || v > f.Cap.nodes) continue;
          const TRouteTreeRecord& rec = f.RouteTree[a][v - 1];
          for (int k = 0; k < std::min(rec.NumOfParentNodes, f.Cap.parents); ++k) {
            const int p = rec.ParentNode[k];
            // A released parent stays in its children's lists; it is no link.
            if (p >= 1 && p <= f.Cap.nodes && f.AccessAreaOfNode[p - 1] == a)
              area.links.push_back({p, v, l});
          }
        }
      }
    }
    // Empty areas are added too, which keeps the position in the list equal to the area number.
    s.areas.push_back(std::move(area));
  }
  for (int n = 1; n <= f.Cap.nodes; ++n) {
    const TMulticastTreeRecord& duty = f.MulticastTree[0][n - 1];
    if (!duty.IsForwarder[0]) continue;
    RoutingForwarder fw;
    fw.node = n;
    fw.area = f.AccessAreaOfNode[n - 1];
    fw.hopCount = fw.area >= 0 && fw.area < f.Cap.areas ? f.RouteTree[fw.area][n - 1].HopCount : -1;
    fw.receivers.assign(duty.Receivers[0].data(),
                        duty.Receivers[0] + std::clamp(duty.NumOfReceivers[0], 0, f.Cap.receivers));
    s.forwarders.push_back(std::move(fw));
  }
  s.unserved.assign(f.UnservedNodes.data(), f.UnservedNodes + std::clamp(f.NumOfUnservedNodes, 0, f.Cap.nodes));
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    const int n = f.ActiveNodeList[i];
    // The UGW does not count as a receiver, even when it is a member of the group.
    if (!f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0] || n == f.UGW) continue;
    ++s.receivers;
    if (f.IsCovered[n - 1]) ++s.covered;
    else s.uncovered.push_back(n);
  }
  s.coverage = FloatToStr(f.CoveragePercentage(0));
  return s;
}

bool RouteAsAtTreeConstruction(TForm1& f) {
  for (int i = 0; i < f.NumOfActiveNodes; ++i)
    f.NodeInformation[f.ActiveNodeList[i] - 1].TotalTransmissionTime = 0;
  const int now = f.TreeConstructionTime * 1000000;
  const bool ran = f.Invoke([&] { f.BuildRoutingWithCoverageLoop(0, now); });
  return ran && f.NumOfAccessAreas[0] > 0;
}

}  // namespace tess
