// Nodes, gateways, edges and their lists.
#include <gtest/gtest.h>

#include "app/Invariants.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

void ExpectConsistent(TForm1& f) {
  const auto v = TopologyInvariantViolations(f);
  // The streamed v.front() is evaluated only when the check fails, so an empty list is never asked
  // for its first entry.
  EXPECT_TRUE(v.empty()) << v.front();
}

TEST(TopologyModel, AddNodeBuildsSymbolLabelAndLists) {
  TestForm f;
  ASSERT_TRUE(f->AddNode(7, 100, 200, 0));
  ASSERT_TRUE(f->AddNode(150, 300, 400, 1));
  const TShape& node = *f->NodeShapes[7];
  // The symbol is centred on the given point: a circle of 17 pixels starts 8 before it, so 100,
  // 200 becomes 92, 192. The label starts another 8 pixels up and to the left, at 84, 184.
  EXPECT_EQ(node.Shape, TShapeType::stCircle);
  EXPECT_EQ(std::make_tuple(node.Left, node.Top, node.Width, node.Height),
            std::make_tuple(92, 192, 17, 17));
  EXPECT_EQ(std::make_tuple(f->NodeLabels[7]->Left, f->NodeLabels[7]->Top), std::make_tuple(84, 184));
  EXPECT_EQ(f->NodeLabels[7]->Caption, "7");
  const TShape& gw = *f->NodeShapes[150];
  // A gateway is wider, 23 by 17, so it starts 11 left of the centre and 8 above it: 300, 400
  // becomes 289, 392. Its label is 8 further left and 12 higher.
  EXPECT_EQ(gw.Shape, TShapeType::stRectangle);
  EXPECT_EQ(gw.Brush.Color, clLime);
  EXPECT_EQ(std::make_tuple(gw.Left, gw.Top, gw.Width, gw.Height),
            std::make_tuple(289, 392, 23, 17));
  EXPECT_EQ(std::make_tuple(f->NodeLabels[150]->Left, f->NodeLabels[150]->Top),
            std::make_tuple(281, 380));
  EXPECT_EQ(gw.Host, &f.host);  // Refresh reaches the window
  // The number field moves on to one past the node just added, even when that is beyond the
  // highest number, 150.
  EXPECT_EQ(f->EditItemNum.Text, "151");
  EXPECT_EQ(f->NumOfActiveNodes, 2);
  EXPECT_EQ(f->NumOfNonGWNodes, 1);
  EXPECT_EQ(f->NumOfGWs, 1);
  EXPECT_EQ(f->GWList[0], 150);
  EXPECT_EQ(f->NodeInformation[149].NodeType, 1);
  EXPECT_EQ(f->NodeLocations[150].XCoord, 300);
  EXPECT_TRUE(f.host.Messages.empty());
  ExpectConsistent(*f);
}

TEST(TopologyModel, AddNodeRefusals) {
  TestForm f;
  EXPECT_FALSE(f->AddNode(0, 100, 100, 0));
  EXPECT_FALSE(f->AddNode(151, 100, 100, 0));
  ASSERT_TRUE(f->AddNode(5, 100, 100, 0));
  // A number in use still returns true, unlike a number out of range. A caller that must know
  // whether a node was added has to look at NodeAlreadyExisting.
  EXPECT_TRUE(f->AddNode(5, 200, 200, 1));  // in use: message, nothing changes
  EXPECT_TRUE(f->NodeAlreadyExisting);
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{"Inappropriate input\nplease choose the number between 1 and 150",
                                      "Inappropriate input\nplease choose the number between 1 and 150",
                                      "Node Already Existing\nPlease try another node number"}));
  EXPECT_EQ(f->NumOfActiveNodes, 1);
  EXPECT_EQ(f->NumOfGWs, 0);
  EXPECT_EQ(f->NodeLocations[5].XCoord, 100);
  EXPECT_TRUE(f->AddNode(6, 120, 100, 0));  // the next free number is not blocked
  EXPECT_EQ(f->NumOfActiveNodes, 2);
}

TEST(TopologyModel, ThirtyFirstGatewayIsRefused) {
  TestForm f;
  // Thirty gateways fill the list exactly; the next one has to be refused before any list or count
  // changes.
  for (int n = 1; n <= 30; ++n) ASSERT_TRUE(f->AddNode(n, 30 + 30 * n, 100, 1));
  EXPECT_FALSE(f->AddNode(31, 100, 300, 1));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0],
            "GW limit reached\nNode-31 can not be added as a GW: the network already holds 30 GWs");
  EXPECT_EQ(f->NumOfGWs, 30);
  EXPECT_FALSE(f->IsActiveNode(31));
  // The limit counts gateways alone, and the refused attempt left number 31 free.
  EXPECT_TRUE(f->AddNode(31, 100, 300, 0));  // as an ordinary node it fits
  ExpectConsistent(*f);
}

TEST(TopologyModel, EdgeSlotsComeFromThePoolInOrder) {
  TestForm f;
  for (int n = 1; n <= 4; ++n) f->AddNode(n, 100 + 20 * n, 100, 0);
  f->CreateEdge(1, 2, 11.0f, 1);
  f->CreateEdge(2, 3, 5.5f, 2);
  f->CreateEdge(3, 4, 2.0f, 3);
  // The active list holds slot numbers, and EdgeInformation and EdgeLabels are indexed by them.
  // The first three slots handed out are 1, 1000 and 999, so creation order is not slot order.
  EXPECT_EQ(f->ActiveEdgeList[0], 1);
  EXPECT_EQ(f->ActiveEdgeList[1], 1000);
  EXPECT_EQ(f->ActiveEdgeList[2], 999);
  EXPECT_EQ(f->NumOfFreeEdgeSlots, 997);
  EXPECT_EQ(f->EdgeLabels[1000]->Caption, "5.5");
  EXPECT_EQ(f->EdgeInformation[999].EdgeIsland, 3);
  EXPECT_EQ(f->EdgeInformation[999].EdgeRateGroup, -1);  // only AssignEdgeRateGroups sets it
  // A freed slot goes to the end of the pool.
  f->DeleteEdge(0);
  EXPECT_EQ(f->FreeEdgeSlots[f->NumOfFreeEdgeSlots - 1], 1);
  // DeleteEdge takes a position in the active list, not a slot. The last entry fills the gap: 1,
  // 1000, 999 becomes 999, 1000. Positions noted before a deletion may therefore mean another edge
  // after it.
  EXPECT_EQ(f->ActiveEdgeList[0], 999);
  ExpectConsistent(*f);
}

TEST(TopologyModel, FindEdgeEitherWayAndRefusedEdges) {
  TestForm f;
  for (int n = 1; n <= 3; ++n) f->AddNode(n, 100 + 20 * n, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  // FindEdge returns the position in the active list, so 0 is a hit and only -1 means that there
  // is no such edge. The slot of this edge is 1.
  EXPECT_EQ(f->FindEdge(1, 2), 0);
  EXPECT_EQ(f->FindEdge(2, 1), 0);
  EXPECT_EQ(f->FindEdge(1, 3), -1);
  // The same pair the other way round counts as the same edge. The old value 1.0 must survive, as
  // the check on slot 1 shows.
  f->CreateEdge(2, 1, 11.0f, 1);
  f->CreateEdge(3, 3, 1.0f, 1);
  f->CreateEdge(3, 9, 1.0f, 1);
  f->CreateEdge(0, 3, 1.0f, 1);
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{
                "The edge is already existing\nPlease delete it first to change its edge value",
                "Edge creation error\nThe edge 3-3 would join Node-3 to itself",
                "Edge creation error\nNode-9 does not exist, so the edge 3-9 was not created",
                "Edge creation error\nNode-0 does not exist, so the edge 0-3 was not created"}));
  EXPECT_EQ(f->NumOfActiveEdges, 1);
  EXPECT_FLOAT_EQ(f->EdgeInformation[1].EdgeValue, 1.0f);
  ExpectConsistent(*f);
}

TEST(TopologyModel, NoRoomForAnEdgeOrA101stNeighbour) {
  TestForm f;
  // Node 1 in the middle, 149 others around it.
  for (int n = 1; n <= 150; ++n) f->AddNode(n, 30 + 7 * (n % 150), 30 + 4 * (n / 10), 0);
  // Nodes 2 to 101 are exactly 100 neighbours, the most a node can have.
  for (int m = 2; m <= 101; ++m) f->CreateEdge(1, m, 1.0f, 1);
  EXPECT_EQ(f->NodeInformation[0].NumOfNeighbors, 100);
  // The full node stands second here, so both ends of a new edge have to be checked. The refusal
  // must also come before node 102 gets node 1 into its list.
  f->CreateEdge(102, 1, 1.0f, 1);
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_EQ(f.host.Messages[0],
            "Edge creation error\nNode-1 already has 100 neighbours, so the edge 102-1 was not created");
  EXPECT_EQ(f->NodeInformation[101].NumOfNeighbors, 0);
  EXPECT_EQ(f->NumOfActiveEdges, 100);
  ExpectConsistent(*f);

  // Fill the remaining 900 slots, then one more has no room.
  f.host.Clear();
  auto degree = [&](int n) { return f->NodeInformation[n - 1].NumOfNeighbors; };
  // Pairs with a full node are passed over, since each would bring a message. The loop takes low
  // numbers first: node 2 gets 99 more edges, node 3 gets 98, and the 900 free slots run out at
  // node 11.
  for (int a = 2; a <= 150 && f->NumOfActiveEdges < 1000; ++a)
    for (int b = a + 1; b <= 150 && f->NumOfActiveEdges < 1000; ++b)
      if (degree(a) < 100 && degree(b) < 100) f->CreateEdge(a, b, 1.0f, 1);
  ASSERT_EQ(f->NumOfActiveEdges, 1000);
  EXPECT_TRUE(f.host.Messages.empty());
  // The loop never came near this pair and both nodes have neighbours to spare, so the lack of a
  // slot is the one reason left for refusing it.
  f->CreateEdge(149, 150, 1.0f, 1);
  EXPECT_EQ(f.host.Messages.back(), "Edge creation error\nThere is no room for another edge");
  EXPECT_EQ(f->NumOfFreeEdgeSlots, 0);
  ExpectConsistent(*f);
}

TEST(TopologyModel, DeletingANodeDeletesItsEdgesAndRefreshesPerEdge) {
  TestForm f;
  for (int n = 1; n <= 5; ++n) f->AddNode(n, 100 + 20 * n, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  f->CreateEdge(3, 2, 1.0f, 1);
  f->CreateEdge(3, 4, 1.0f, 1);
  f->CreateEdge(2, 5, 1.0f, 1);
  const long long before = f->ThroughputTableRefreshes;
  f->DeleteNode(2, f->ActiveListIndexOf(2));
  // Node 2 has edges to 1, 3 and 5. Each is deleted on its own and refreshes the throughput table
  // once, whether node 2 was its first or its second node.
  EXPECT_EQ(f->ThroughputTableRefreshes - before, 3);
  EXPECT_EQ(f->NumOfActiveEdges, 1);
  EXPECT_EQ(f->FindEdge(3, 4), 0);
  EXPECT_EQ(f->NodeShapes[2], nullptr);
  EXPECT_EQ(f->NodeLabels[2], nullptr);
  EXPECT_EQ(f->NodeInformation[0].NumOfNeighbors, 0);
  EXPECT_EQ(f->NodeInformation[2].NumOfNeighbors, 1);
  ExpectConsistent(*f);

  f->DeleteEdge(0);  // the only edge
  // Entries behind the end of the active list are reset to -1, here the very first one.
  EXPECT_EQ(f->ActiveEdgeList[0], -1);
  EXPECT_EQ(f->NumOfFreeEdgeSlots, 1000);
  f->DeleteAllNodes();
  EXPECT_EQ(f->NumOfActiveNodes, 0);
  EXPECT_EQ(f->NumOfNonGWNodes, 0);
  ExpectConsistent(*f);
}

TEST(TopologyModel, GatewayListAfterDeletionAndKeptMemberships) {
  TestForm f;
  f->AddNode(4, 100, 100, 1);
  f->AddNode(8, 200, 100, 1);
  f->AddNode(9, 300, 100, 1);
  f->AddNode(3, 400, 100, 0);
  f->NodeInformation[2].IsMemberOfMulticastGroup[5] = true;
  f->DeleteNode(4, f->ActiveListIndexOf(4));
  EXPECT_EQ(f->NumOfGWs, 2);
  // The gateway list closes its gap like the edge list: 4, 8, 9 without 4 becomes 9, 8.
  EXPECT_EQ(f->GWList[0], 9);
  EXPECT_EQ(f->GWList[1], 8);
  f->DeleteNode(3, f->ActiveListIndexOf(3));
  f->AddNode(3, 50, 60, 0);
  // Membership flags belong to the number, not to the node's life: neither DeleteNode nor AddNode
  // clears them, so a node added again under the same number is still a member.
  EXPECT_TRUE(f->NodeInformation[2].IsMemberOfMulticastGroup[5]);
  EXPECT_EQ(f->FirstFreeNodeNumber(), 1);
  ExpectConsistent(*f);
}

TEST(TopologyModel, DeletingTheRandomNodeResetsItsButtons) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  // The state while a random node waits to be connected is set by hand here. Deleting that node
  // has to undo it, or RandomNode would keep the number of a node that is gone.
  f->RandomNode = 1;
  f->ButtonCreateRandomNode.Enabled = false;
  f->ButtonConnectNode.Enabled = true;
  f->DeleteNode(1, 0);
  EXPECT_EQ(f->RandomNode, -1);
  EXPECT_TRUE(f->ButtonCreateRandomNode.Enabled);
  EXPECT_FALSE(f->ButtonConnectNode.Enabled);
}

TEST(TopologyModel, NeighbourListsStayAscending) {
  TestForm f;
  for (int m : {40, 10, 30, 20, 50}) EXPECT_TRUE(f->InsertNeighbor(1, m));
  const int* list = f->NodeInformation[0].NeighborList;
  // The list is kept sorted whatever the order of insertion, and -1 follows the last neighbour.
  EXPECT_EQ(std::vector<int>(list, list + 6), (std::vector<int>{10, 20, 30, 40, 50, -1}));
  EXPECT_FALSE(f->InsertNeighbor(1, 10));  // equal to the first entry
  EXPECT_FALSE(f->InsertNeighbor(1, 50));
  // A number that is not in the list is reported with false and changes nothing. The two removals
  // after it take the first and the last entry, where shifting the rest goes wrong most easily.
  EXPECT_FALSE(f->RemoveNeighbor(1, 35));
  EXPECT_TRUE(f->RemoveNeighbor(1, 10));
  EXPECT_TRUE(f->RemoveNeighbor(1, 50));
  EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{20, 30, 40, -1}));
  EXPECT_EQ(f->NodeInformation[0].NumOfNeighbors, 3);
}

TEST(TopologyModel, ListLookups) {
  TestForm f;
  f->AddNode(2, 100, 100, 0);
  f->AddNode(1, 120, 100, 0);
  f->AddNode(4, 140, 100, 0);
  EXPECT_EQ(f->FirstFreeNodeNumber(), 3);
  // Positions follow the order of adding (2, 1, 4), not the numbers, so node 4 is at position 2.
  EXPECT_EQ(f->ActiveListIndexOf(4), 2);
  EXPECT_EQ(f->ActiveListIndexOf(3), -1);
  EXPECT_TRUE(f->IsActiveNode(1));
  EXPECT_FALSE(f->IsActiveNode(3));
  EXPECT_DOUBLE_EQ(TForm1::NodeDistance(0, 0, 3, 4), 5.0);
  EXPECT_DOUBLE_EQ(f->NodeDistanceOf(2, 4), 40.0);
}

TEST(TopologyModel, SyncTakesCentresFromSymbols) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 100, 1);
  f->NodeShapes[1]->Left = 300;
  f->NodeShapes[2]->Top = 50;
  f->SyncNodeLocationsFromShapes();
  // The centre is worked out from the symbol: 300 + 8 gives 308 and 50 + 8 gives 58. The gateway's
  // X of 200 stays only if its own half width, 11, is added to its Left of 189.
  EXPECT_EQ(std::make_pair(f->NodeLocations[1].XCoord, f->NodeLocations[1].YCoord),
            std::make_pair(308, 100));
  EXPECT_EQ(std::make_pair(f->NodeLocations[2].XCoord, f->NodeLocations[2].YCoord),
            std::make_pair(200, 58));
}

TEST(TopologyModel, RateGroupsFollowExactValues) {
  TestForm f;
  for (int n = 1; n <= 7; ++n) f->AddNode(n, 100 + 20 * n, 100, 0);
  const float values[] = {1.0f, 2.0f, 5.5f, 11.0f, 12.0f, -1.0f};
  // The last value is passed as 0, because -1 would make CreateEdge take the rate from the
  // distance: 20 pixels would give 11 and group 3 instead of no group.
  for (int i = 0; i < 6; ++i) f->CreateEdge(i + 1, i + 2, values[i] == -1.0f ? 0.0f : values[i], 1);
  f->AssignEdgeRateGroups();
  std::vector<int> groups;
  for (int i = 0; i < f->NumOfActiveEdges; ++i)
    groups.push_back(f->EdgeInformation[f->ActiveEdgeList[i]].EdgeRateGroup);
  // Only exact rates have a group: 1, 2, 5.5 and 11 give 0 to 3. Both 12 and 0 get -1.
  EXPECT_EQ(groups, (std::vector<int>{0, 1, 2, 3, -1, -1}));
}

}  // namespace
}  // namespace tess::test
