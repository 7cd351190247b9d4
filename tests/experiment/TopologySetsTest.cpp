// Growing topology sets from a base network, and the random placement behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "experiment/SmallNetworks.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

int CountSetFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("_TOPOLOGY_", 0) == 0) ++n;
  return n;
}

void Load(TForm1& f, const std::string& name) {
  f.MemoNodeText.Lines.LoadFromFile(f.PathOf(name));
  f.ParseTopologyText();
}

TEST(TopologySets, TwoOrdinaryNodesGrowByFourUpToTheLargestCountOfTheSet) {
  struct Case {
    ParameterSet set;
    int files;  // a trial: 2, 6, ... up to 42 (set A) or 90 (set B)
  } cases[] = {{ParameterSet::A, 11}, {ParameterSet::B, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ParameterSetName(c.set));
    TestForm f(c.set);
    f->AddNode(1, 300, 300, 1);
    f->AddNode(2, 800, 300, 1);
    f->AddNode(3, 350, 330, 0);
    f->AddNode(4, 760, 280, 0);
    f->CreateTopologySets(2);  // the dialog is cancelled: the network above is the base
    EXPECT_TRUE(f.host.Messages.empty());
    EXPECT_EQ(CountSetFiles(f.folder.path()), 2 * c.files);
    for (int t = 1; t <= 2; ++t)
      for (int k = 1; k <= c.files; ++k) {
        SCOPED_TRACE(SetFile(t, k));
        Load(*f, SetFile(t, k));
        EXPECT_EQ(f->NumOfNonGWNodes, 4 * k - 2);
        EXPECT_EQ(f->NumOfGWs, 2);
      }
    // Every trial starts from the base and grows it with draws of its own.
    EXPECT_EQ(f.folder.Read(SetFile(2, 1)), f.folder.Read(SetFile(1, 1)));
    EXPECT_NE(f.folder.Read(SetFile(2, 2)), f.folder.Read(SetFile(1, 2)));
  }
}

TEST(TopologySets, ABaseWithThirtyNineOrdinaryNodesWritesOnlyTheBase) {
  TestForm f;
  {
    TestForm maker;
    BuildCore(*maker, 37);  // 39 ordinary nodes
    fs::create_directories(f.folder.path() / "sets");
    maker->WorkingFolder = f.folder.path() / "sets";
    SaveNetwork(*maker, "base.txt");
  }
  // A confirmed dialog loads the chosen base and makes its folder the working folder.
  f.host.DialogAnswers.push_back((f.folder.path() / "sets" / "base.txt").string());
  f->CreateTopologySets();
  EXPECT_EQ(f->WorkingFolder, f.folder.path() / "sets");
  EXPECT_EQ(CountSetFiles(f.folder.path() / "sets"), 1);
  EXPECT_EQ(f.folder.Read("sets/_TOPOLOGY_Tr1_Topo1.txt"), f.folder.Read("sets/base.txt"));
  EXPECT_EQ(f->RandomDrawCount, 0u);
}

TEST(PlaceRandomNodes, TakesTheLowestFreeNumbersAndLinksToEveryNodeWithinReach) {
  TestForm f;
  f->AddNode(1, 500, 300, 1);
  f->AddNode(2, 560, 300, 0);
  f->AddNode(3, 620, 300, 0);
  f->AddNode(4, 680, 300, 0);
  f->PlaceRandomNodes();
  EXPECT_EQ(f->NumOfActiveNodes, 8);
  EXPECT_EQ(f->NumOfNonGWNodes, 7);
  const float reach = 483 * f->MinDRRangeFactor;
  for (int n = 5; n <= 8; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(f->IsActiveNode(n));
    EXPECT_EQ(f->NodeInformation[n - 1].NodeType, 0);
    EXPECT_GT(f->NodeInformation[n - 1].NumOfNeighbors, 0);
    for (int m = 1; m <= 8; ++m) {
      if (m == n) continue;
      const int e = f->FindEdge(n, m);
      EXPECT_EQ(e != -1, static_cast<float>(f->NodeDistanceOf(n, m)) <= reach) << "to " << m;
      if (e != -1) {
        const TEdgeInformation& edge = f->EdgeInformation[f->ActiveEdgeList[e]];
        EXPECT_EQ(edge.EdgeValue, 1.0f);
        EXPECT_EQ(edge.EdgeIsland, 1);
      }
    }
  }
}

TEST(PlaceRandomNodes, AnUnreachablePlacementIsUndoneAndItsNumberTakenByTheNextDraw) {
  TestForm f;
  f->NonGWNodeStep = 1;
  // The draws the placement will see: x then y, attempt after attempt.
  std::mt19937 copy = f->RandomEngine;
  auto draw = [&](int n) { return static_cast<int>((copy() >> 1) % static_cast<unsigned>(n)); };
  const int x1 = 23 + draw(1125), y1 = 21 + draw(617);
  const int x2 = 23 + draw(1125), y2 = 21 + draw(617);
  // Node 1 is 30 pixels from the second place and far from the first.
  const int gx = x2 > 600 ? x2 - 30 : x2 + 30;
  ASSERT_GT(TForm1::NodeDistance(x1, y1, gx, y2), 100.0);
  f->AddNode(1, gx, y2, 1);

  f->PlaceRandomNodes();
  EXPECT_EQ(f->RandomDrawCount, 4u);
  EXPECT_EQ(f->NumOfActiveNodes, 2);
  ASSERT_TRUE(f->IsActiveNode(2));
  EXPECT_EQ(f->NodeLocations[2].XCoord, x2);
  EXPECT_EQ(f->NodeLocations[2].YCoord, y2);
  EXPECT_NE(f->FindEdge(1, 2), -1);
}

TEST(PlaceRandomNodes, GivesUpWithAMessageWhenNothingCanBeReached) {
  TestForm f;  // an empty network: no placement can ever have a neighbour
  EXPECT_FALSE(f->Invoke([&] { f->PlaceRandomNodes(); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_NE(f.host.Messages[0].find("after 10000 attempts"), std::string::npos);
  EXPECT_EQ(f->RandomDrawCount, 20000u);
  EXPECT_EQ(f->NumOfActiveNodes, 0);
}

TEST(PlaceRandomNodes, EndsAtTheFirstMissingNodeNumberKeepingWhatItPlaced) {
  TestForm f;
  // 148 nodes on a grid that puts every place of the area within reach.
  int n = 0;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 15 && n < 148; ++i) f->AddNode(++n, 40 + 75 * i, 40 + 62 * j, 0);
  EXPECT_FALSE(f->Invoke([&] { f->PlaceRandomNodes(); }));
  EXPECT_EQ(f.host.Messages, std::vector<std::string>{
                                 "There is no more avaliable node number to add any new randomly "
                                 "located nodeplease increment the MAXNODENUM constant"});
  EXPECT_EQ(f->NumOfActiveNodes, 150);
  EXPECT_GT(f->NodeInformation[149].NumOfNeighbors, 0);
}

}  // namespace
}  // namespace tess::test
