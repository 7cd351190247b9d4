// Joining a node to an island: the rate from the nearest member's distance,
// the "User" and "System" choices, the equal-case rules and their draws, and
// the messages of the button and of the operation.
#include <gtest/gtest.h>

#include "islands/IslandNetwork.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

const char* kConnectNoConnection =
    "Error in ConnectNodeToIsland function, choosing an island part\n"
    "There can be no connection between node and islands";
const char* kButtonNoConnection =
    "Error in ConnectRandNode button, choosing an island part\n"
    "There can be no connection between node and islands";
const char* kUserNoConnection = "there is no connection between the node and the islands";

// Node 1 at (500, 500) is the node to connect. Island k has one member,
// node 10 + k, placed in its own direction at the distance that gives the
// rate asked for (0: the island has no member).
int DistanceFor(int rate) { return rate == 54 ? 100 : rate == 12 ? 300 : 400; }

void BuildStar(TestForm& f, int r1, int r2, int r3) {
  f->AddNode(1, 500, 500, 0);
  const int rates[3] = {r1, r2, r3};
  const int dx[3] = {1, 0, -1}, dy[3] = {0, 1, 0};
  for (int k = 1; k <= 3; ++k) {
    const int rate = rates[k - 1];
    if (rate == 0) {
      SetIsland(*f, k, {});
      continue;
    }
    const int d = DistanceFor(rate);
    f->AddNode(10 + k, 500 + dx[k - 1] * d, 500 + dy[k - 1] * d, 0);
    SetIsland(*f, k, {10 + k});
  }
}

// Island of node 1's edge (0: node 1 has no edge), checking the edge value.
int JoinedIsland(TestForm& f) {
  const TNodeInformation& rec = f->NodeInformation[0];
  if (rec.NumOfNeighbors == 0) return 0;
  EXPECT_EQ(rec.NumOfNeighbors, 1);
  const int i = f->FindEdge(1, rec.NeighborList[0]);
  const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[i]];
  const int k = e.EdgeIsland;
  EXPECT_EQ(rec.NeighborList[0], 10 + k);
  const int d = static_cast<int>(f->NodeDistanceOf(1, 10 + k));
  EXPECT_EQ(e.EdgeValue, d == 100 ? 54.0f : d == 300 ? 12.0f : 1.0f);
  return k;
}

void Connect(TestForm& f) { f->ConnectNodeToIsland(1, 500, 500); }

TEST(ConnectNode, EmptyIslandsGiveRow1AndTheNoConnectionMessages) {
  for (int option : {0, 1}) {
    TestForm f;
    f->AddNode(1, 500, 500, 0);
    f->AddNode(2, 600, 500, 0);
    f->CreateEdge(1, 2, 1.0f, 1);  // fills the throughput table
    f->ComboBoxConnectRandNodeOption.SetItemIndex(option);
    f.host.Clear();
    Connect(f);
    ASSERT_EQ(f.host.Messages.size(), 1u);
    EXPECT_EQ(f.host.Messages[0], option == 0 ? kConnectNoConnection : kUserNoConnection);
    EXPECT_EQ(f->NumOfActiveEdges, 1);
    EXPECT_EQ(f->LabelRandomNodeIsland1.Caption, "RN-Island 1 : 0 Mbps");
    EXPECT_EQ(f->LabelRandomNodeIsland3.Caption, "RN-Island 3 : 0 Mbps");

    // The button reports every intermediate result first.
    f->RandomNode = 1;
    f.host.Clear();
    f->ButtonConnectNodeClick();
    const std::vector<std::string> expected = {
        "1 th island's minDistance is : -1", "2 th island's minDistance is : -1",
        "3 th island's minDistance is : -1",
        "RN_I1: 0\nRN_I2: 0\nRN_I3: 0\nRowNumber: 1\nNodeToConnect_I1: -2\nNodeToConnect_I2: "
        "-2\nNodeToConnect_I3: -2",
        option == 0 ? kButtonNoConnection : kUserNoConnection};
    EXPECT_EQ(f.host.Messages, expected);
    EXPECT_EQ(f->NumOfActiveEdges, 1);
  }
}

TEST(ConnectNode, ButtonWithoutRandomNodeSaysSo) {
  TestForm f;
  f->ButtonConnectNodeClick();
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0], "There is no random node to connect\nCreate a random node first");
}

TEST(ConnectNode, RateFollowsTheDistanceBorders) {
  struct Case {
    int dx, dy;
    int rate;
  };
  // 282.84, 283, 350, 351, 999.88, 1000 and 1000 again along a diagonal.
  for (const Case& c : {Case{200, 200, 54}, Case{283, 0, 12}, Case{350, 0, 12}, Case{351, 0, 1},
                        Case{999, 42, 1}, Case{1000, 0, 0}, Case{600, 800, 0}}) {
    TestForm f;
    f->AddNode(1, 500, 500, 0);
    f->AddNode(2, 500 + c.dx, 500 + c.dy, 0);
    SetIsland(*f, 1, {2});
    SetIsland(*f, 2, {});
    f.host.Clear();
    Connect(f);
    EXPECT_EQ(f->LabelRandomNodeIsland1.Caption, "RN-Island 1 : " + IntToStr(c.rate) + " Mbps")
        << c.dx << "," << c.dy;
    if (c.rate == 0) {
      EXPECT_EQ(f.host.Messages, std::vector<std::string>{kConnectNoConnection});
      EXPECT_EQ(f->NumOfActiveEdges, 0);
    } else {
      EXPECT_TRUE(f.host.Messages.empty());
      ASSERT_EQ(f->NumOfActiveEdges, 1);
      const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[0]];
      EXPECT_EQ(e.FirstNodeNum, 1);
      EXPECT_EQ(e.SecondNodeNum, 2);
      EXPECT_EQ(e.EdgeValue, static_cast<float>(c.rate));
      EXPECT_EQ(e.EdgeIsland, 1);
    }
  }
}

TEST(ConnectNode, BordersAreReadFromTheChartEachTime) {
  TestForm f;
  f->AddNode(1, 500, 500, 0);
  f->AddNode(2, 800, 500, 0);  // 300 pixels: 12 Mbps with the start borders
  SetIsland(*f, 1, {2});
  f->LabelBorder11_5_5.SetCaption("301");
  Connect(f);
  EXPECT_EQ(f->LabelRandomNodeIsland1.Caption, "RN-Island 1 : 54 Mbps");
}

TEST(ConnectNode, NearestMemberOtherThanTheNodeItself) {
  TestForm f;
  f->AddNode(1, 500, 500, 0);
  f->AddNode(2, 800, 500, 0);  // 300
  f->AddNode(3, 500, 600, 0);  // 100
  f->AddNode(4, 400, 500, 0);  // 100 as well, later in the list: not strictly nearer
  SetIsland(*f, 1, {1, 2, 3, 4});  // the node is a member of its own island
  Connect(f);
  EXPECT_TRUE(f.host.Messages.empty());
  ASSERT_EQ(f->NodeInformation[0].NumOfNeighbors, 1);
  EXPECT_EQ(f->NodeInformation[0].NeighborList[0], 3);
}

TEST(ConnectNode, UserChoosesTheHighestRate) {
  struct Case {
    int r1, r2, r3, island;
  };
  for (const Case& c : {Case{54, 54, 12, 1}, Case{12, 54, 54, 2}, Case{1, 12, 54, 3},
                        Case{0, 12, 0, 2}, Case{0, 0, 1, 3}, Case{54, 0, 54, 1},
                        Case{12, 1, 12, 1}}) {
    TestForm f;
    BuildStar(f, c.r1, c.r2, c.r3);
    f->ComboBoxConnectRandNodeOption.SetItemIndex(1);
    const auto draws = f->RandomDrawCount;
    Connect(f);
    EXPECT_TRUE(f.host.Messages.empty());
    EXPECT_EQ(JoinedIsland(f), c.island) << c.r1 << " " << c.r2 << " " << c.r3;
    EXPECT_EQ(f->RandomDrawCount, draws);
  }
}

TEST(ConnectNode, SystemFollowsThePredictedOverallThroughput) {
  // Weights 2, 0, 1 and averages 10, 20, 100. Rates 1 and 12 towards
  // islands 1 and 3: joining 1 gives (100 + 3 x 1) / 4 = 25.75, joining 3
  // gives (2 x 10 + 2 x 12) / 4 = 11, so "System" joins island 1 where
  // "User" would take the faster link to island 3.
  for (int option : {0, 1}) {
    TestForm f;
    BuildStar(f, 1, 0, 12);
    SetIsland(*f, 1, {11}, 2, 10.0f);
    SetIsland(*f, 2, {}, 0, 20.0f);
    SetIsland(*f, 3, {13}, 1, 100.0f);
    const int row = f->FindThroughputRow(1, 0, 12);
    EXPECT_EQ(f->StringGridThroughputTable.Cell(11, row), "25.75");
    EXPECT_EQ(f->StringGridThroughputTable.Cell(13, row), "11");
    f->ComboBoxConnectRandNodeOption.SetItemIndex(option);
    Connect(f);
    EXPECT_EQ(JoinedIsland(f), option == 0 ? 1 : 3);
  }
}

// The expected island: base, or base + span x RandomBelow(draw) when the
// rule draws.
struct Tie {
  int r1, r2, r3;
  int mode;  // 0 "Random", 1 "BalanceIslandThr.s"
  float b1, b2, b3;
  int base, span, draw;
};

TEST(ConnectNode, SystemTiesFollowTheEqualCaseMode) {
  const Tie cases[] = {
      // two islands with equal predictions
      {12, 0, 12, 0, 1, 1, 1, 1, 2, 2},
      {12, 0, 12, 1, 1, 1, 2, 3, 0, 0},
      {12, 0, 12, 1, 3, 1, 2, 1, 0, 0},
      {12, 0, 12, 1, 5, 1, 5, 1, 2, 2},
      // three islands, two sharing the best prediction
      {54, 54, 12, 0, 1, 1, 1, 1, 1, 2},
      {12, 54, 54, 0, 1, 1, 1, 2, 1, 2},
      {54, 12, 54, 0, 1, 1, 1, 1, 2, 2},
      {12, 54, 54, 1, 1, 4, 2, 2, 0, 0},
      {54, 12, 54, 1, 1, 1, 3, 3, 0, 0},
      // three equal predictions
      {54, 54, 54, 0, 1, 1, 1, 1, 1, 3},
      {54, 54, 54, 1, 5, 1, 1, 1, 0, 0},
      {54, 54, 54, 1, 1, 1, 4, 3, 0, 0},
      {54, 54, 54, 1, 1, 3, 3, 2, 1, 2},
      {54, 54, 54, 1, 3, 1, 3, 1, 2, 2},
      {54, 54, 54, 1, 2, 2, 2, 1, 1, 3},
      // a strict best needs no tie rule
      {54, 12, 1, 0, 1, 1, 1, 1, 0, 0},
      {1, 12, 54, 1, 9, 9, 1, 3, 0, 0},
  };
  for (const Tie& c : cases)
    for (int skip = 0; skip < 4; ++skip) {  // different draws of the generator
      TestForm f;
      BuildStar(f, c.r1, c.r2, c.r3);
      const float b[3] = {c.b1, c.b2, c.b3};
      for (int k = 0; k < 3; ++k) f->IslandInformation[k].IslandAvgThroughput = b[k];
      f->RefreshThroughputTable();
      f->ComboBoxEqualCaseMode.SetItemIndex(c.mode);
      f->RandomEngine.discard(skip);
      std::mt19937 copy = f->RandomEngine;
      const int expected = c.draw == 0 ? c.base : c.base + c.span * NextBelow(copy, c.draw);
      const auto draws = f->RandomDrawCount;
      Connect(f);
      EXPECT_TRUE(f.host.Messages.empty());
      EXPECT_EQ(JoinedIsland(f), expected)
          << c.r1 << " " << c.r2 << " " << c.r3 << " mode " << c.mode << " skip " << skip;
      EXPECT_EQ(f->RandomDrawCount - draws, c.draw == 0 ? 0u : 1u);
    }
}

TEST(ConnectNode, ButtonResolvesTiesWithoutDrawing) {
  struct Case {
    int r1, r2, r3, island;
  };
  for (const Case& c : {Case{12, 0, 12, 1}, Case{1, 0, 12, 3}, Case{54, 54, 54, 1},
                        Case{54, 54, 12, 1}, Case{12, 54, 54, 2}, Case{12, 12, 54, 3},
                        Case{0, 54, 0, 2}}) {
    TestForm f;
    BuildStar(f, c.r1, c.r2, c.r3);
    f->RandomNode = 1;
    const auto draws = f->RandomDrawCount;
    f->ButtonConnectNodeClick();
    EXPECT_EQ(JoinedIsland(f), c.island) << c.r1 << " " << c.r2 << " " << c.r3;
    EXPECT_EQ(f->RandomDrawCount, draws);
    ASSERT_EQ(f.host.Messages.size(), 4u);
    EXPECT_EQ(f.host.Messages[0], "1 th island's minDistance is : " +
                                      (c.r1 ? IntToStr(DistanceFor(c.r1)) : std::string("-1")));
    EXPECT_EQ(f->RandomNodeIslandPairs[1].Rate, c.r2);
    EXPECT_EQ(f->LabelRandomNodeIsland2.Caption, "RN-Island 2 : " + IntToStr(c.r2) + " Mbps");
  }
}

TEST(ConnectNode, ButtonKeepsNodeEntriesOfEarlierClicks) {
  TestForm f;
  BuildStar(f, 54, 12, 0);
  f->RandomNode = 1;
  f->ButtonConnectNodeClick();
  EXPECT_EQ(f.host.Messages[3],
            "RN_I1: 54\nRN_I2: 12\nRN_I3: 0\nRowNumber: 22\nNodeToConnect_I1: 11\n"
            "NodeToConnect_I2: 12\nNodeToConnect_I3: -2");
  EXPECT_EQ(JoinedIsland(f), 1);

  // Island 2 loses its member: its rate is 0 but the node entry stays. The
  // second click joins island 1 again, which fails as the edge exists.
  SetIsland(*f, 2, {});
  f.host.Clear();
  f->ButtonConnectNodeClick();
  ASSERT_EQ(f.host.Messages.size(), 5u);
  EXPECT_EQ(f.host.Messages[3],
            "RN_I1: 54\nRN_I2: 0\nRN_I3: 0\nRowNumber: 19\nNodeToConnect_I1: 11\n"
            "NodeToConnect_I2: 12\nNodeToConnect_I3: -2");
  EXPECT_EQ(f.host.Messages[4],
            "The edge is already existing\nPlease delete it first to change its edge value");
  EXPECT_EQ(f->NumOfActiveEdges, 1);
}

}  // namespace
}  // namespace tess::test
