// Every variant on the bundled example networks and on random meshes: each
// run must leave sound trees and forwarders behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "RoutingNet.h"

namespace tess::test {
namespace {

constexpr int T = 10000000;

// Returns the number of runs that left some node unserved, per variant.
std::vector<int> RunEveryVariant(TestForm& f, const std::string& name,
                                 std::initializer_list<int> rates = {0, 3}) {
  std::vector<int> unserved(9, 0);
  int source = -1;
  for (int i = 0; i < f->NumOfActiveNodes && source < 0; ++i)
    if (f->NodeInformation[f->ActiveNodeList[i] - 1].NodeType == 0) source = f->ActiveNodeList[i];
  EXPECT_GT(source, 0) << name;
  if (source < 0) return unserved;
  f->Edit1.Text = IntToStr(source);
  for (int rate : rates) {
    for (int variant = -1; variant < 8; ++variant) {
      for (const char* k : {"1", "3"}) {
        SCOPED_TRACE(name + " rate group " + std::to_string(rate) + " variant " +
                     std::to_string(variant) + " K " + k);
        f->ComboBoxFixRateSelection.SetItemIndex(rate);
        f->ComboBoxAlgorithmSet.SetItemIndex(variant);
        f->Edit2.Text = k;
        f->ClearForwardingDuties();
        f->BuildRoutingWithCoverageLoop(0, T);
        const auto v = RoutingViolations(*f);
        EXPECT_TRUE(v.empty()) << v.size() << " violations, first: " << v.front();
        EXPECT_GE(f->NumOfAccessAreas[0], 1);
        EXPECT_LE(f->NumOfAccessAreas[0], MAX_ACCESS_AREAS);
        unserved[variant + 1] += f->NumOfUnservedNodes > 0;
      }
    }
  }
  return unserved;
}

TEST(ExampleNetworks, EveryVariantLeavesSoundTrees) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ExamplePath(""))) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    TestForm f;
    f->MemoNodeText.Lines.LoadFromFile(entry.path());
    f->ParseTopologyText();
    RunEveryVariant(f, entry.path().filename().string());
  }
  EXPECT_GT(files, 0);
}

// Random meshes of up to 150 nodes, links by distance (all four rates), up to
// 30 gateways: dense enough to reach the list limits and to make areas steal.
TEST(ExampleNetworks, RandomMeshesLeaveSoundTrees) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    TestForm f;
    std::mt19937 rng(seed);
    const int nodes = 60 + static_cast<int>(rng() % 91);
    const int gateways = 5 + static_cast<int>(rng() % 26);
    for (int n = 1; n <= nodes; ++n) {
      const int x = 20 + static_cast<int>(rng() % 1100);
      const int y = 20 + static_cast<int>(rng() % 600);
      ASSERT_TRUE(f->AddNode(n, x, y, n <= gateways ? 1 : 0));
      f->NodeInformation[n - 1].IsMemberOfMulticastGroup[0] = n > gateways && rng() % 3 == 0;
    }
    for (int a = 1; a <= nodes; ++a)
      for (int b = a + 1; b <= nodes; ++b) {
        if (f->NodeInformation[a - 1].NumOfNeighbors >= 40 ||
            f->NodeInformation[b - 1].NumOfNeighbors >= 40 || f->NumOfFreeEdgeSlots == 0)
          continue;
        if (f->NodeDistanceOf(a, b) <= 160) f->CreateEdge(a, b, -1.0f, 1);
      }
    f.host.Clear();
    RunEveryVariant(f, "seed " + std::to_string(seed));

    // Every link at 1 Mbps, as "Fix Min DR" leaves them: a tree link always
    // carries the rate group, so only a release (stealing, hand-back) can
    // leave a node that needs the stream without a forwarder.
    for (int i = 0; i < f->NumOfActiveEdges; ++i)
      f->EdgeInformation[f->ActiveEdgeList[i]].EdgeValue = 1.0f;
    const std::vector<int> unserved = RunEveryVariant(f, "seed " + std::to_string(seed) + " 1 Mbps", {0});
    for (int variant : {0, 4, 5, 6}) EXPECT_EQ(unserved[variant + 1], 0) << "variant " << variant;
  }
}

}  // namespace
}  // namespace tess::test
