// The small island tools: croppable members, random link rates, the random
// node, the neighbour listing and the time stamp message.
#include <gtest/gtest.h>

#include <algorithm>

#include "islands/IslandNetwork.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

std::vector<int> Croppable(TestForm& f, int k) {
  return std::vector<int>(f->CroppableNodes[k - 1],
                          f->CroppableNodes[k - 1] + f->NumOfCroppableNodes[k - 1]);
}

// Three island members, one of each kind:
//   1 has a single neighbour (2)                            -> croppable
//   3 joins 4 and 5, which meet only through 3              -> not croppable
//   6 joins 7, 8 and 9, which also meet through 10 and 11   -> croppable
TEST(IslandTools, CroppableMembersLeaveTheirIslandConnected) {
  TestForm f;
  for (int n = 1; n <= 11; ++n) f->AddNode(n, 40 * n, 100, 0);
  for (auto [a, b] : {std::pair{1, 2}, {3, 4}, {3, 5}, {6, 7}, {6, 8}, {6, 9}, {7, 10}, {10, 8},
                      {8, 11}, {11, 9}})
    f->CreateEdge(a, b, 1.0f, 1);
  SetIsland(*f, 1, {1, 3, 6});
  SetIsland(*f, 2, {3, 6});  // two members: no entries
  f->BuildCroppableNodes();
  EXPECT_EQ(Croppable(f, 1), (std::vector<int>{1, 6}));
  EXPECT_TRUE(Croppable(f, 2).empty());
  EXPECT_TRUE(Croppable(f, 3).empty());

  // Joining 4 and 5 elsewhere makes 3 croppable; cutting 10-8 makes 6 a cut
  // node between 7 and the rest.
  f->CreateEdge(4, 5, 1.0f, 1);
  f->DeleteEdge(f->FindEdge(10, 8));
  f->BuildCroppableNodes();
  EXPECT_EQ(Croppable(f, 1), (std::vector<int>{1, 3}));
}

TEST(IslandTools, EmptyIslandsHaveNoCroppableNodes) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  f->BuildCroppableNodes();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(f->NumOfCroppableNodes[k], 0);
}

TEST(IslandTools, RandomizeEdgesOnOneEdge) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 100, 0);
  f->CreateEdge(1, 2, 5.5f, 2);
  std::mt19937 copy = f->RandomEngine;
  const int k = NextBelow(copy, 3);
  f->RandomizeEdges();
  ASSERT_EQ(f->NumOfActiveEdges, 1);
  const TEdgeInformation& e = f->EdgeInformation[f->ActiveEdgeList[0]];
  EXPECT_EQ(e.EdgeValue, static_cast<float>(f->IslandLinkRates[k]));
  EXPECT_EQ(e.EdgeIsland, 2);
  EXPECT_EQ(f->RandomDrawCount, 1u);
}

TEST(IslandTools, RandomizeEdgesOnTwoEdgesHandlesTheFirstTwice) {
  TestForm f;
  for (int n = 1; n <= 3; ++n) f->AddNode(n, 100 * n, 100, 0);
  f->CreateEdge(1, 2, 5.5f, 1);  // A, position 0
  f->CreateEdge(2, 3, 2.0f, 3);  // B, position 1
  std::mt19937 copy = f->RandomEngine;
  NextBelow(copy, 3);
  const int second = NextBelow(copy, 3);
  f->RandomizeEdges();
  ASSERT_EQ(f->NumOfActiveEdges, 2);
  const TEdgeInformation& b = f->EdgeInformation[f->ActiveEdgeList[0]];
  const TEdgeInformation& a = f->EdgeInformation[f->ActiveEdgeList[1]];
  EXPECT_EQ(b.FirstNodeNum, 2);
  EXPECT_EQ(b.EdgeValue, 2.0f);  // moved to position 0 and never handled
  EXPECT_EQ(b.EdgeIsland, 3);
  EXPECT_EQ(a.FirstNodeNum, 1);
  EXPECT_EQ(a.EdgeValue, static_cast<float>(f->IslandLinkRates[second]));
  EXPECT_EQ(a.EdgeIsland, 1);
  EXPECT_EQ(f->RandomDrawCount, 2u);
}

TEST(IslandTools, CreateRandomNodePlacesTheNodeAndSwitchesTheButtons) {
  TestForm f;
  f->EditItemNum.Text = "7";
  std::mt19937 copy = f->RandomEngine;
  const int x = NextBelow(copy, 880);
  const int y = NextBelow(copy, 610);
  f->CreateRandomNode();
  ASSERT_EQ(f->RandomNode, 7);
  EXPECT_EQ(f->NodeLocations[7].XCoord, x);
  EXPECT_EQ(f->NodeLocations[7].YCoord, y);
  EXPECT_EQ(f->NodeShapes[7]->Brush.Color, clLime);
  EXPECT_FALSE(f->ButtonCreateRandomNode.Enabled);
  EXPECT_TRUE(f->ButtonConnectNode.Enabled);

  // While it exists nothing more is placed; deleting it switches back.
  f->CreateRandomNode();
  EXPECT_EQ(f->NumOfActiveNodes, 1);
  EXPECT_EQ(f->RandomDrawCount, 2u);
  f->DeleteNode(7, 0);
  EXPECT_EQ(f->RandomNode, -1);
  EXPECT_TRUE(f->ButtonCreateRandomNode.Enabled);
}

TEST(IslandTools, CreateRandomNodeOnATakenNumberChangesNothing) {
  TestForm f;
  f->AddNode(3, 100, 100, 0);
  f->EditItemNum.Text = "3";
  f.host.Clear();
  f->CreateRandomNode();
  EXPECT_EQ(f->RandomNode, -1);
  EXPECT_EQ(f->NumOfActiveNodes, 1);
  EXPECT_EQ(f->NodeLocations[3].XCoord, 100);
  EXPECT_TRUE(f->ButtonCreateRandomNode.Enabled);
  EXPECT_FALSE(f->ButtonConnectNode.Enabled);
  EXPECT_EQ(f.host.Messages,
            std::vector<std::string>{"Node Already Existing\nPlease try another node number"});
}

// The lines ShowNeighbors appends after the memo's first line.
std::vector<std::string> Listing(TestForm& f) {
  f->MemoNodeText.Lines.Clear();
  f->ShowNeighbors();
  return f->MemoNodeText.Lines.Items;
}

TEST(IslandTools, ShowNeighborsWithEmptyIslands) {
  TestForm f;
  for (int n = 1; n <= 3; ++n) f->AddNode(n, 100 * n, 100, 0);
  f->CreateEdge(2, 1, 1.0f, 1);
  f->CreateEdge(2, 3, 1.0f, 1);
  const std::vector<std::string> expected = {
      "neighbors of the node number 1", "2",
      "neighbors of the node number 2", "1", "3",
      "neighbors of the node number 3", "2",
      " ", "Croppable Nodes",
      "0", "0", " ", " ",
      "0", "0", " ", " ",
      "0", "0", " ", " ",
      "members of island 0", "0", "0",
      "members of island 1", "0", "0",
      "members of island 2", "0", "0"};
  EXPECT_EQ(Listing(f), expected);
}

TEST(IslandTools, ShowNeighborsStopsAtTheEndOfFullLists) {
  TestForm f;
  for (int n = 1; n <= 150; ++n) f->AddNode(n, 5 * n, 100, 0);
  TIslandInformation& full = f->IslandInformation[0];
  for (int p = 0; p < 150; ++p) full.IslandMembers[p] = p + 1;
  full.NumOfIslandMembers = 150;  // every node isolated: all croppable
  TIslandInformation& almost = f->IslandInformation[1];
  for (int p = 0; p < 150; ++p) almost.IslandMembers[p] = 150 - p;
  almost.NumOfIslandMembers = 149;  // slot 149 holds 1 beyond the count
  const std::vector<std::string> lines = Listing(f);

  auto after = [&](const std::string& header) {
    auto it = std::find(lines.begin(), lines.end(), header);
    EXPECT_NE(it, lines.end()) << header;
    return static_cast<size_t>(it - lines.begin()) + 1;
  };
  // Croppable list of island 1: 150 entries, then two positions past the array.
  size_t c = after("Croppable Nodes");
  EXPECT_EQ(lines[c], "1");
  EXPECT_EQ(lines[c + 149], "150");
  EXPECT_EQ(lines[c + 150], "0");
  EXPECT_EQ(lines[c + 151], "0");
  EXPECT_EQ(lines[c + 152], " ");
  // Island 2 lists 149 croppable members; slot 149 was never written.
  c += 154;
  EXPECT_EQ(lines[c + 148], "2");
  EXPECT_EQ(lines[c + 149], "0");
  EXPECT_EQ(lines[c + 150], "0");
  EXPECT_EQ(lines[c + 151], " ");

  size_t m = after("members of island 0");
  EXPECT_EQ(lines[m + 149], "150");
  EXPECT_EQ(lines[m + 150], "0");
  EXPECT_EQ(lines[m + 151], "0");
  EXPECT_EQ(lines[m + 152], "members of island 1");
  m = after("members of island 1");
  EXPECT_EQ(lines[m + 148], "2");
  EXPECT_EQ(lines[m + 149], "1");
  EXPECT_EQ(lines[m + 150], "0");
  EXPECT_EQ(lines[m + 151], "members of island 2");
}

TEST(IslandTools, Button6ShowsTheTimeStampOfNow) {
  TestForm f;
  const long double before = TForm1::TimeStampOf(Now());
  f->Button6Click();
  const long double after = TForm1::TimeStampOf(Now());
  ASSERT_EQ(f.host.Messages.size(), 1u);
  const std::string prefix = "number value of time: ";
  const std::string& msg = f.host.Messages[0];
  ASSERT_EQ(msg.rfind(prefix, 0), 0u);
  const std::string number = msg.substr(prefix.size());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
  const long double shown = StrToFloat(number);
  // Within the same day count; a midnight between the readings is not a fault.
  EXPECT_LE(before, shown);
  EXPECT_LE(shown, after);
}

}  // namespace
}  // namespace tess::test
