// Small networks for the engine tests, built through the topology model.
#pragma once

#include <initializer_list>
#include <string>

#include "support/TestForm.h"

namespace tess::test {

struct NodeSpec {
  int n, x, y, type;
};
struct LinkSpec {
  int a, b;
  float mbps;
};

// Nodes, 1 Mbps (or given) links with their rate groups (or none assigned
// yet), members of group 0.
inline void BuildNetwork(TForm1& f, std::initializer_list<NodeSpec> nodes,
                         std::initializer_list<LinkSpec> links, std::initializer_list<int> members,
                         bool assignRateGroups = true) {
  for (const NodeSpec& s : nodes) f.AddNode(s.n, s.x, s.y, s.type);
  for (const LinkSpec& l : links) f.CreateEdge(l.a, l.b, l.mbps, 1);
  for (int m : members) f.NodeInformation[m - 1].IsMemberOfMulticastGroup[0] = true;
  if (assignRateGroups) f.AssignEdgeRateGroups();
}

// A chain source(1) - 2 - ... - (hops + 1) of 1 Mbps links, the last node the
// only member, and a gateway (node 100) one hop from the source so that the
// routing has a UGW.
inline void BuildChain(TForm1& f, int hops) {
  for (int i = 0; i <= hops; ++i) f.AddNode(i + 1, 100 + 60 * i, 300, 0);
  f.AddNode(100, 100, 240, 1);
  for (int i = 1; i <= hops; ++i) f.CreateEdge(i, i + 1, 1.0f, 1);
  f.CreateEdge(1, 100, 1.0f, 1);
  f.NodeInformation[hops].IsMemberOfMulticastGroup[0] = true;
  f.AssignEdgeRateGroups();
}

// Source 1, initial K, the variant by combo item, the video stream alone.
inline void SetRun(TForm1& f, int source, int k, int item, bool dataTraffic) {
  f.Edit1.Text = std::to_string(source);
  f.Edit2.Text = std::to_string(k);
  f.ComboBoxAlgorithmSet.SetItemIndex(item);
  f.DataTrafficEnabled = dataTraffic;
}

// One simulation with its figures in entry s.
inline void SimulateOnce(TForm1& f, int s = 0) {
  f.PrepareSimulation();
  f.RunSimulation(0);
  f.BuildVideoReceiverList(0);
  f.ComputeSimulationStatistics(s);
}

}  // namespace tess::test
