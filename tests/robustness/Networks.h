// Topology texts written column by column, independent of the program's own
// writer, so that a test can also write what the writer never would: more
// gateways than the network holds, repeated or impossible node numbers,
// edges to nothing. And the networks at the limits of the tables.
#pragma once

#include <string>
#include <vector>

#include "app/Invariants.h"
#include "app/Unit1.h"
#include "support/TestForm.h"

namespace tess::test {

struct NodeRow {
  int n, x, y, type;
  unsigned groups = 0;  // bit g: member of group g
};
struct EdgeRow {
  int slot, a, b;
  std::string value;  // as written in the file
  int island = 1;
};

// A data line: a template of blanks with each field inserted at its column.
inline std::string ColumnLine(int blanks, const std::vector<std::pair<int, std::string>>& fields) {
  std::string line(static_cast<size_t>(blanks), ' ');
  for (const auto& [column, text] : fields) line.insert(static_cast<size_t>(column - 1), text);
  return line;
}

inline std::string NodeLine(const NodeRow& r) {
  std::vector<std::pair<int, std::string>> f = {{1, std::to_string(r.n)},
                                                {20, std::to_string(r.x)},
                                                {33, std::to_string(r.y)},
                                                {46, std::to_string(r.type)}};
  for (int g = 0; g < NUM_MULTICAST_GROUPS; ++g)
    f.push_back({58 + 13 * g, (r.groups >> g) & 1u ? "1" : "0"});
  return ColumnLine(162, f);
}

inline std::string EdgeLine(const EdgeRow& r) {
  return ColumnLine(110, {{1, std::to_string(r.slot)},
                          {20, std::to_string(r.a)},
                          {45, std::to_string(r.b)},
                          {75, r.value},
                          {95, std::to_string(r.island)}});
}

// The lines of a whole file (without line ends).
inline std::vector<std::string> TopologyLines(const std::vector<NodeRow>& nodes,
                                              const std::vector<EdgeRow>& edges) {
  std::vector<std::string> l;
  l.push_back("Active Node Number= " + std::to_string(nodes.size()));
  l.push_back("Active Edge Number= " + std::to_string(edges.size()));
  l.push_back("");
  std::string header = "NodeNum           XCoord       YCoord     NodeType   ";
  for (int g = 1; g <= NUM_MULTICAST_GROUPS; ++g) header += "VMcastID-" + std::to_string(g) + "   ";
  l.push_back(header);
  for (const NodeRow& r : nodes) l.push_back(NodeLine(r));
  l.push_back("");
  l.push_back("EdgeNum   FirstNodeNum   SecondNodeNum   EdgeValue   EdgeIsland   ");
  for (const EdgeRow& r : edges) l.push_back(EdgeLine(r));
  return l;
}

inline std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// A grid of `count` nodes 1..count, 15 a row, 70 x 60 pixels apart; the
// nodes of `gateways` are gateways, every other node is a member of every
// group in `groups`.
inline std::vector<NodeRow> GridNodes(int count, const std::vector<int>& gateways = {},
                                      unsigned groups = 0) {
  std::vector<NodeRow> v;
  for (int n = 1; n <= count; ++n) {
    bool gw = false;
    for (int g : gateways) gw = gw || g == n;
    v.push_back({n, 40 + (n - 1) % 15 * 70, 40 + (n - 1) / 15 * 60, gw ? 1 : 0, gw ? 0u : groups});
  }
  return v;
}

// `count` distinct edges among nodes 1..nodes: each node to the next ones
// (n, n+1), (n, n+2), ... in rounds of growing distance, the four rates in
// turn, so no node has more than 2 x rounds neighbours.
inline std::vector<EdgeRow> ChainEdges(int nodes, int count) {
  static const char* kRates[4] = {"11", "5.5", "2", "1"};
  std::vector<EdgeRow> v;
  for (int d = 1; static_cast<int>(v.size()) < count && d < nodes; ++d)
    for (int a = 1; a + d <= nodes && static_cast<int>(v.size()) < count; ++a) {
      const int i = static_cast<int>(v.size());
      v.push_back({i + 1, a, a + d, kRates[i % 4], 1 + i % 3});
    }
  return v;
}

// Every network table the topology model keeps agrees with the others.
inline void ExpectSound(const TForm1& f) {
  const auto v = TopologyInvariantViolations(f);
  EXPECT_TRUE(v.empty()) << v.size() << " violations, first: " << v.front();
}

}  // namespace tess::test
