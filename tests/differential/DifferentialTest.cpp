// The simulation class against the step-by-step reference engine (see
// EngineCases.h for what is compared) on generated and hand-made networks.
// Every other case leaves the class's progress captions to the end of a run
// (a host that shows nothing while it runs).
//
// CI runs a sample. TESSARAN_DIFF_SIMULATIONS=N runs (at least) N simulations
// of each generated test over more cases, saturated ones at full size and
// length:
//   TESSARAN_DIFF_SIMULATIONS=500 test_differential
// (the reference takes a minute or more for each saturated run of a large
// network; TESSARAN_DIFF_SHORT_SATURATED=1 keeps those as small and short as
// in the sample, for a sweep of many cases in little time).
// TESSARAN_DIFF_FIRST_ROUND=R starts at round R of the cases (each round is
// every variant x set x traffic once, 48 simulations), so that a sweep can
// be split over several processes; --gtest_filter picks the generated test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "EngineCases.h"

namespace tess::test {
namespace {

void CompareGenerated(bool mixedRates) {
  const char* env = std::getenv("TESSARAN_DIFF_SIMULATIONS");
  // The CI sample: one round, every variant x set x traffic once.
  const int wanted = env ? std::max(1, std::atoi(env)) : 48;
  const char* first = std::getenv("TESSARAN_DIFF_FIRST_ROUND");
  const unsigned firstRound = first ? static_cast<unsigned>(std::max(0, std::atoi(first))) : 0u;
  int compared = 0, cases = 0;
  const bool fullSaturated =
      env != nullptr && std::getenv("TESSARAN_DIFF_SHORT_SATURATED") == nullptr;
  for (const EngineCase& c : GeneratedCases(wanted, fullSaturated, firstRound, mixedRates)) {
    compared += CompareEngines(c, ReferenceEngine(), ProductionEngine(cases % 2 == 1));
    ++cases;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("compared %d simulations of %d cases\n", compared, cases);
}

TEST(Differential, SameObservableStateAsReferenceOnGeneratedNetworks) { CompareGenerated(false); }

// Links at the rates of their lengths (airtimes of all four rate groups) and
// every multicast rate.
TEST(Differential, SameObservableStateAsReferenceWithDistanceBasedRates) {
  CompareGenerated(true);
}

// The task mode's traffic on a generator of its own, the routing and the
// choice of the sender on the form's: half a round of the generated cases.
TEST(Differential, SameObservableStateAsReferenceWithTrafficOnItsOwnGenerator) {
  int compared = 0, cases = 0;
  for (EngineCase c : GeneratedCases(24, false, 1, false)) {
    c.ownTraffic = true;
    compared += CompareEngines(c, ReferenceEngine(), ProductionEngine(cases % 2 == 1));
    ++cases;
    if (HasFailure()) break;
  }
  std::printf("compared %d simulations of %d cases\n", compared, cases);
}

// A mesh of more node numbers than three words of a node set hold (the loop
// of any width): nodes on a jittered grid, every seventh a gateway, every
// eighth of the others a member of MGroup1, joined within the 1 Mbps range
// at rates from their distance.
EngineCase WideMesh(int nodes, int variant, bool data, unsigned seed) {
  EngineCase c;
  c.name = "wide mesh of " + std::to_string(nodes) + " nodes, variant " + std::to_string(variant);
  const int columns = 20, spacing = 80;
  c.nodes = nodes + 10;
  c.width = columns * spacing + 40;
  c.height = (nodes / columns + 1) * spacing + 40;
  c.variant = variant;
  c.dataTraffic = data;
  c.duration = 24;
  c.seed = seed;
  c.source = "2";
  TestForm t;
  TForm1& f = *t;
  RaiseCapacities(f, c);
  unsigned x = seed;
  auto jitter = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<int>((x >> 16) % 31) - 15;
  };
  for (int n = 1; n <= nodes; ++n) {
    const int col = (n - 1) % columns, row = (n - 1) / columns;
    f.AddNode(n, f.AreaLeftBorder + 40 + col * spacing + jitter(),
              f.AreaTopBorder + 40 + row * spacing + jitter(), n % 7 == 0 ? 1 : 0);
  }
  for (int n = 2; n <= nodes; n += 8)
    if (n % 7 != 0) f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0] = true;
  for (int a = 1; a <= nodes; ++a)
    for (int b = a + 1; b <= nodes; ++b)
      if (f.NodeDistanceOf(a, b) <= 144.9) f.CreateEdge(a, b, -1.0f, 1);
  f.BuildTopologyText();
  c.topology = f.MemoNodeText.Lines.Text();
  return c;
}

TEST(Differential, SameObservableStateAsReferenceOnMeshesWiderThanThreeWords) {
  int compared = 0;
  for (const EngineCase& c : {WideMesh(230, 0, true, 3), WideMesh(230, 7, true, 5), WideMesh(300, 3, false, 7)})
    compared += CompareEngines(c, ReferenceEngine(), ProductionEngine(false));
  EXPECT_EQ(compared, 3);
}

TEST(Differential, SameObservableStateAsReferenceOnHandMadeNetworks) {
  int compared = 0, cases = 0;
  for (const EngineCase& c : HandMadeCases()) {
    compared += CompareEngines(c, ReferenceEngine(), ProductionEngine(cases % 2 == 1));
    ++cases;
    if (HasFailure()) break;
  }
  std::printf("compared %d simulations of %d cases\n", compared, cases);
}

}  // namespace
}  // namespace tess::test
