// Small networks for experiment tests, built through the model and saved
// through the topology writer, so the files are what the program writes.
#pragma once

#include <string>

#include "app/Unit1.h"
#include "support/TestForm.h"

namespace tess::test {

// A gateway (node 1) with the default source 12 beside it and a member 13
// one hop further, all on 11 Mbps links; then `idle` ordinary nodes without
// links (numbers 2, 3, ...) that raise the node count without adding traffic,
// so a simulation stays cheap at any count.
inline void BuildCore(TForm1& f, int idle) {
  f.AddNode(1, 100, 100, 1);
  f.AddNode(12, 180, 100, 0);
  f.AddNode(13, 260, 100, 0);
  f.CreateEdge(1, 12, -1.0f, 1);
  f.CreateEdge(12, 13, -1.0f, 1);
  f.NodeInformation[13 - 1].IsMemberOfMulticastGroup[0] = true;
  int n = 2;
  for (int k = 0; k < idle; ++k, ++n) {
    if (n == 12) n = 14;
    f.AddNode(n, 420 + 90 * (k % 8), 60 + 130 * (k / 8 % 5), 0);
  }
}

// Saves the model as a topology file in the form's working folder.
inline void SaveNetwork(TForm1& f, const std::string& name) {
  f.BuildTopologyText();
  f.MemoNodeText.Lines.SaveToFile(f.PathOf(name));
}

inline std::string SetFile(int trial, int topology) {
  return "_TOPOLOGY_Tr" + std::to_string(trial) + "_Topo" + std::to_string(topology) + ".txt";
}

}  // namespace tess::test
