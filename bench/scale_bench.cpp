// How the model scales with the mesh: meshes of 100, 200, 500 and 1,000
// non-GW nodes (or the counts given) at the density of set A's grown
// topologies, each simulated with the data traffic on and off, one child
// process a mesh and a mode so that each peak memory is its own.
//
// A mesh: the simulation area grows with the node count so that the nodes a
// square pixel stay those of set A's base grown to 42 non-GW nodes (49
// nodes in the 1126 x 618 px area); gateways are a seventh of the nodes, as
// in set A's base, and an eighth of the non-GW nodes are members of MGroup1
// (the source, the lowest non-GW node, among them). Nodes are placed at
// random, a node without another within the 1 Mbps range placed again, and
// every pair within that range is
// joined by an edge whose rate follows from its length, as an edge of value
// -1 is made. The network goes through the topology text (the file's
// columns), the capacities of the parameter block are raised to what the
// mesh needs, and the simulations run as the experiment runs them.
//
// Usage: scale_bench [--nodes 100,200,500,1000] [--simulations S] [--seed N]
// Prints one row a mesh and mode: nodes, gateways, edges, ms per simulation
// (the mean of S), passes of the run loop a simulation, coverage, peak
// resident memory; then the growth exponent of the time from the smallest to
// the largest mesh, for each mode.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Unit1.h"

namespace {

using tess::bench::CountingHost;
using tess::bench::StatusKb;

struct Mesh {
  int nonGW = 0, gateways = 0, width = 0, height = 0;
  struct Node {
    int number, x, y, type;
    bool member;
  };
  std::vector<Node> nodes;
  std::vector<std::pair<int, int>> edges;
};

constexpr double kRange = 144.9;  // the 1 Mbps range of the default rate borders, px
constexpr int kBorder = 20;       // the area's margin

Mesh MakeMesh(int nonGW, unsigned seed) {
  Mesh m;
  m.nonGW = nonGW;
  m.gateways = std::max(1, (nonGW + 3) / 6);  // 7 gateways to 42 non-GW nodes
  const int total = nonGW + m.gateways;
  const double scale = std::sqrt(total / 49.0);
  m.width = static_cast<int>(std::lround(1126 * scale));
  m.height = static_cast<int>(std::lround(618 * scale));
  std::mt19937 rng(seed);
  auto coordinate = [&](int extent) {
    return kBorder + 1 + static_cast<int>(rng() % static_cast<unsigned>(extent - 2));
  };
  // Gateways first (numbers 1 .. G), then the non-GW nodes, in an order of
  // their own so that gateways and nodes mix in the area.
  std::vector<int> types(static_cast<size_t>(total), 0);
  for (int i = 0; i < m.gateways; ++i) types[static_cast<size_t>(i)] = 1;
  std::vector<int> order(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  // Uniform places; a node without a neighbour within the range is placed
  // again (up to 1000 times), as the program places a node at random.
  std::vector<Mesh::Node> placed;
  for (int i : order)
    placed.push_back({i + 1, coordinate(m.width), coordinate(m.height), types[static_cast<size_t>(i)], false});
  auto lonely = [&](size_t k) {
    for (size_t j = 0; j < placed.size(); ++j)
      if (j != k && std::hypot(placed[k].x - placed[j].x, placed[k].y - placed[j].y) <= kRange)
        return false;
    return true;
  };
  for (size_t k = 0; k < placed.size(); ++k)
    for (int tries = 0; tries < 1000 && lonely(k); ++tries) {
      placed[k].x = coordinate(m.width);
      placed[k].y = coordinate(m.height);
    }
  std::sort(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.number < b.number; });
  // Every eighth non-GW node is a member, the source (the first) among them.
  for (int k = 0; k < nonGW; k += 8) placed[static_cast<size_t>(m.gateways + k)].member = true;
  m.nodes = placed;
  for (size_t a = 0; a < placed.size(); ++a)
    for (size_t b = a + 1; b < placed.size(); ++b)
      if (std::hypot(placed[a].x - placed[b].x, placed[a].y - placed[b].y) <= kRange)
        m.edges.emplace_back(placed[a].number, placed[b].number);
  return m;
}

struct Row {
  double ms = 0;          // per simulation
  double passes = 0;      // per simulation
  double coverage = 0;    // mean, %
  double peakMb = 0;
  int edges = 0;
  int maxDegree = 0;
  long messages = 0;
  bool ok = false;
};

Row RunMesh(const Mesh& m, bool data, int S) {
  Row r;
  CountingHost host;
  auto form = std::make_unique<tess::TForm1>(host, tess::ParameterSet::A);
  tess::TForm1& f = *form;
  tess::SimulationParameters p = f;
  const int total = m.nonGW + m.gateways;
  // The capacities the mesh needs, with room.
  p.MAXNODENUM = total;
  p.MAXGWNUM = m.gateways;
  p.MAXEDGENUM = static_cast<int>(m.edges.size()) + 100;
  p.MaxNumOfLevelMembers = total;
  p.MaxNumOfCandidates = total;
  p.MaxNumOfTimeValues = std::max(tess::TIME_VALUES_CAP, total);
  p.MaxNumOfActiveTransmissions = std::max(tess::ACTIVE_TRANSMISSIONS_CAP, 20 * total);
  p.MaxNumOfReceivers = std::max(tess::MAX_RX_NODES, 100);
  p.MaxNumOfChildNodes = std::max(tess::MAX_CHILDS, 100);
  p.MaxNumOfParentNodes = std::max(tess::MAX_PARENTS, 100);
  p.AreaLeftBorder = kBorder;
  p.AreaTopBorder = kBorder;
  p.AreaRightBorder = kBorder + m.width;
  p.AreaBottomBorder = kBorder + m.height;
  p.DataTrafficEnabled = data;
  f.SetParameters(p);

  for (const Mesh::Node& n : m.nodes) f.AddNode(n.number, n.x, n.y, n.type);
  for (const Mesh::Node& n : m.nodes)
    f.NodeInformation[n.number - 1].IsMemberOfMulticastGroup[0] = n.member;
  for (const auto& [a, b] : m.edges) f.CreateEdge(a, b, -1.0f, 1);
  // Through the topology text, as a file of the mesh would be read.
  f.BuildTopologyText();
  f.ParseTopologyText();
  f.AssignEdgeRateGroups();
  r.edges = f.NumOfActiveEdges;
  for (int i = 0; i < f.NumOfActiveNodes; ++i)
    r.maxDegree = std::max(r.maxDegree, f.NodeInformation[f.ActiveNodeList[i] - 1].NumOfNeighbors);
  f.Edit1.Text = std::to_string(m.gateways + 1);  // the source
  f.ComboBoxAlgorithmSet.SetItemIndex(0);
  auto simulate = [&](int s) {
    f.PrepareSimulation();
    f.RunSimulation(0);
    f.BuildVideoReceiverList(0);
    f.ComputeSimulationStatistics(s);
  };
  simulate(0);  // untimed: the tables' first sizes
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < S; ++s) {
    simulate(s);
    r.passes += static_cast<double>(f.SimulationEventCount) / S;
    r.coverage += f.CoverageOfSimulation[s] / S;
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / S;
  r.messages = host.Messages;
  r.ok = true;
  return r;
}

Row RunInChild(const Mesh& m, bool data, int S) {
  int fd[2];
  if (pipe(fd) != 0) std::exit(3);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    Row r;
    try {
      r = RunMesh(m, data, S);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%d non-GW nodes: %s\n", m.nonGW, e.what());
    }
    r.peakMb = StatusKb("VmHWM:") / 1024.0;
    if (write(fd[1], &r, sizeof r) != sizeof r) _exit(3);
    _exit(0);
  }
  close(fd[1]);
  Row r;
  if (read(fd[0], &r, sizeof r) != sizeof r) r.ok = false;
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes{100, 200, 500, 1000};
  int S = 3;
  unsigned seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--nodes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream in(argv[++i]);
      for (std::string t; std::getline(in, t, ',');) sizes.push_back(std::atoi(t.c_str()));
    } else if (a == "--simulations" && i + 1 < argc) {
      S = std::atoi(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: scale_bench [--nodes 100,200,500,1000] [--simulations S] [--seed N]\n");
      return 2;
    }
  }
  if (S < 1 || S > tess::NUM_SIMULATIONS_CAP || sizes.empty() ||
      std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 8 || n > 4000; })) {
    std::fprintf(stderr, "simulations 1..%d, node counts 8..4000\n", tess::NUM_SIMULATIONS_CAP);
    return 2;
  }
  std::printf("%7s %4s %6s %4s %5s %11s %10s %9s %8s %8s\n", "non-GW", "GW", "edges", "deg", "data",
              "ms/sim", "passes", "coverage", "peak MB", "messages");
  double ms[2][2] = {}, n[2] = {};
  bool all = true;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const Mesh m = MakeMesh(sizes[k], seed);
    for (int data = 1; data >= 0; --data) {
      const Row r = RunInChild(m, data == 1, S);
      all = all && r.ok;
      std::printf("%7d %4d %6d %4d %5s %11.1f %10.0f %8.1f%% %8.1f %8ld%s\n", m.nonGW, m.gateways,
                  r.edges, r.maxDegree, data ? "on" : "off", r.ms, r.passes, r.coverage, r.peakMb,
                  r.messages, r.ok ? "" : "  (failed)");
      std::fflush(stdout);
      if (k == 0) ms[0][data] = r.ms, n[0] = m.nonGW;
      if (k + 1 == sizes.size()) ms[1][data] = r.ms, n[1] = m.nonGW;
    }
  }
  if (sizes.size() > 1 && n[1] > n[0])
    for (int data = 1; data >= 0; --data)
      std::printf("growth of the time from %g to %g non-GW nodes, data %s: N^%.2f\n", n[0], n[1],
                  data ? "on" : "off", std::log(ms[1][data] / ms[0][data]) / std::log(n[1] / n[0]));
  return all ? 0 : 1;
}
