/*
 * Cross-checks the form's node, gateway, edge and neighbour tables and describes each disagreement
 * in a string, changing nothing in the form. The node pass collects the valid node numbers, which
 * the gateway and edge passes use before they index by a number. The edge pass counts each node's
 * edges, and the last pass compares those counts with the neighbour lists. The order of the passes
 * therefore matters.
 */
#include "app/Invariants.h"

#include <vector>
#include <set>
#include <utility>

#include "app/Unit1.h"

namespace tess {

std::vector<std::string> TopologyInvariantViolations(const TForm1& f) {
  std::vector<std::string> v;
  auto bad = [&](const std::string& s) { v.push_back(s); };

  // The count bounds the loop over ActiveNodeList, and every later pass needs the node set, so a
  // bad count ends the check here.
  if (f.NumOfActiveNodes < 0 || f.NumOfActiveNodes > f.Cap.nodes) {
    bad("NumOfActiveNodes out of range: " + std::to_string(f.NumOfActiveNodes));
    return v;
  }
  std::set<int> nodes;
  int gws = 0, plain = 0;
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    const int n = f.ActiveNodeList[i];
    if (n < 1 || n > f.Cap.nodes) {
      bad("ActiveNodeList holds " + std::to_string(n));
      continue;
    }
    if (!nodes.insert(n).second) bad("node " + std::to_string(n) + " listed twice");
    // Node numbers start at 1. NodeInformation is indexed by n - 1, but the shapes and labels by n
    // itself.
    const int type = f.NodeInformation[n - 1].NodeType;
    if (type == 1) ++gws;
    else if (type == 0) ++plain;
    else bad("node " + std::to_string(n) + " has NodeType " + std::to_string(type));
    if (!f.NodeShapes[n] || !f.NodeLabels[n]) bad("node " + std::to_string(n) + " has no symbol");
  }
  if (f.NumOfGWs < 0 || f.NumOfGWs > f.Cap.gateways) {
    bad("NumOfGWs out of range: " + std::to_string(f.NumOfGWs));
  } else {
    if (f.NumOfGWs != gws) bad("NumOfGWs " + std::to_string(f.NumOfGWs) + " but " + std::to_string(gws) + " gateways");
    std::set<int> listed;
    for (int i = 0; i < f.NumOfGWs; ++i) {
      const int g = f.GWList[i];
      // Membership in `nodes` is tested first because it proves g is in range before g - 1 is used
      // as an index.
      if (!nodes.count(g) || f.NodeInformation[g - 1].NodeType != 1 || !listed.insert(g).second)
        bad("GWList entry " + std::to_string(g) + " is not a distinct existing gateway");
    }
  }
  if (f.NumOfNonGWNodes != plain)
    bad("NumOfNonGWNodes " + std::to_string(f.NumOfNonGWNodes) + " but " + std::to_string(plain) + " nodes");

  // Each slot is either active or free, so the two counts must add up to the capacity: with 1000
  // slots, 12 active edges leave 988 free.
  if (f.NumOfActiveEdges < 0 || f.NumOfFreeEdgeSlots < 0 ||
      f.NumOfActiveEdges + f.NumOfFreeEdgeSlots != f.Cap.edges) {
    bad("edge counts " + std::to_string(f.NumOfActiveEdges) + " + " + std::to_string(f.NumOfFreeEdgeSlots));
    return v;
  }
  // Shared by the active and the free pass, so a slot found in both lists is reported as well as
  // one repeated in a single list.
  std::set<int> slots;
  std::set<std::pair<int, int>> pairs;
  std::vector<int> degree(static_cast<size_t>(f.Cap.nodes) + 1, 0);
  for (int i = 0; i < f.NumOfActiveEdges; ++i) {
    const int e = f.ActiveEdgeList[i];
    if (e < 1 || e > f.Cap.edges || !slots.insert(e).second) {
      bad("ActiveEdgeList holds slot " + std::to_string(e));
      continue;
    }
    if (!f.EdgeLabels[e]) bad("edge slot " + std::to_string(e) + " has no label");
    const int a = f.EdgeInformation[e].FirstNodeNum, b = f.EdgeInformation[e].SecondNodeNum;
    if (!nodes.count(a) || !nodes.count(b) || a == b) {
      bad("edge slot " + std::to_string(e) + " joins " + std::to_string(a) + " and " + std::to_string(b));
      continue;
    }
    // Ordering the ends makes 3-7 and 7-3 the same pair.
    if (!pairs.insert({std::min(a, b), std::max(a, b)}).second)
      bad("two edges join " + std::to_string(a) + " and " + std::to_string(b));
    ++degree[a];
    ++degree[b];
    auto lists = [&](int n, int m) {
      const auto& rec = f.NodeInformation[n - 1];
      // NumOfNeighbors is not checked until the last pass, so the capacity bounds this search too.
      for (int k = 0; k < rec.NumOfNeighbors && k < f.Cap.neighbors; ++k)
        if (rec.NeighborList[k] == m) return true;
      return false;
    };
    if (!lists(a, b) || !lists(b, a))
      bad("edge " + std::to_string(a) + "-" + std::to_string(b) + " missing from a neighbour list");
  }
  for (int i = 0; i < f.NumOfFreeEdgeSlots; ++i) {
    const int e = f.FreeEdgeSlots[i];
    if (e < 1 || e > f.Cap.edges || !slots.insert(e).second)
      bad("FreeEdgeSlots holds slot " + std::to_string(e));
  }
  for (int n : nodes) {
    const auto& rec = f.NodeInformation[n - 1];
    if (rec.NumOfNeighbors < 0 || rec.NumOfNeighbors > f.Cap.neighbors) {
      bad("node " + std::to_string(n) + " has " + std::to_string(rec.NumOfNeighbors) + " neighbours");
      continue;
    }
    // Edges skipped above for bad ends were not counted, so one broken edge can also show up here.
    if (rec.NumOfNeighbors != degree[n])
      bad("node " + std::to_string(n) + " lists " + std::to_string(rec.NumOfNeighbors) +
          " neighbours but has " + std::to_string(degree[n]) + " edges");
    for (int k = 1; k < rec.NumOfNeighbors; ++k)
      if (rec.NeighborList[k - 1] >= rec.NeighborList[k])
        bad("neighbour list of node " + std::to_string(n) + " is not ascending");
  }
  return v;
}

}  // namespace tess
