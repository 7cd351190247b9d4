// Editing with the mouse and the editing column, drawing the edges.
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// FormClick takes no position, so the press has to come first to give it one.
void ClickAt(TForm1& f, int x, int y) {
  f.FormMouseDown(x, y);
  f.FormClick();
}

TEST(Editor, AddItemOnlyStrictlyInsideTheArea) {
  TestForm f;
  f->EditItemNum.Text = "3";
  f->ComboBoxItemType.SetItemIndex(1);
  f->ButtonAddItemClick();
  EXPECT_FALSE(f->ButtonAddItem.Enabled);
  // One point on each side of the area. A refused click leaves the adding armed, so the button is
  // pressed only once, before the loop, and the click at 23 afterwards still adds the node.
  for (auto [x, y] : {std::pair{22, 300}, std::pair{1148, 300}, std::pair{300, 20},
                      std::pair{300, 638}}) {
    ClickAt(*f, x, y);
    EXPECT_EQ(f->NumOfActiveNodes, 0) << x << "," << y;
    EXPECT_TRUE(f->AddItemPending);
  }
  ClickAt(*f, 23, 300);
  ASSERT_EQ(f->NumOfActiveNodes, 1);
  // Node 3 is read at index 2 here but at index 3 in NodeLocations: the first array is offset by
  // one, the second goes by the node number itself.
  EXPECT_EQ(f->NodeInformation[2].NodeType, 1);
  EXPECT_EQ(f->NodeLocations[3].XCoord, 23);
  EXPECT_TRUE(f->ButtonAddItem.Enabled);
  EXPECT_FALSE(f->AddItemPending);
  ClickAt(*f, 100, 100);  // not armed: nothing
  EXPECT_EQ(f->NumOfActiveNodes, 1);
}

// The text is read only at the click, so the press on the button arms the adding even with "x1" in
// the field. The failed click gives one message, adds nothing and stays armed for another try.
TEST(Editor, AddItemWithBadNumberStaysArmed) {
  TestForm f;
  f->EditItemNum.Text = "x1";
  f->ButtonAddItemClick();
  f->FormMouseDown(100, 100);
  EXPECT_FALSE(f->Invoke([&] { f->FormClick(); }));
  ASSERT_EQ(f.host.Messages.size(), 1u);
  EXPECT_TRUE(f->AddItemPending);
  EXPECT_FALSE(f->ButtonAddItem.Enabled);
  EXPECT_EQ(f->NumOfActiveNodes, 0);
}

// The same left press does one of two things: with no deletion armed it starts a drag, and after
// ButtonDeleteItemClick it deletes the node.
TEST(Editor, PressOnSymbolDeletesOrStartsDrag) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 100, 1);
  f->CreateEdge(1, 2, 1.0f, 1);
  f->ShapesMouseDown(f->NodeShapes[2].get(), true);
  EXPECT_EQ(f->DraggedNode, 2);
  EXPECT_TRUE(f->NodeDragStarted);
  EXPECT_TRUE(f->FormDragOver(f->NodeShapes[2].get()));
  // A drag is accepted over a node's symbol but not over a shape that belongs to no node.
  EXPECT_FALSE(f->FormDragOver(&f->Shape1));

  // Arming lasts until a left press hits a node's symbol; the two presses that follow must not use
  // it up, or the real deletion below would start a drag instead.
  f->ButtonDeleteItemClick();
  f->ShapesMouseDown(f->NodeShapes[1].get(), false);  // right button: nothing
  EXPECT_EQ(f->NumOfActiveNodes, 2);
  f->ShapesMouseDown(&f->Shape1, true);  // no node's symbol: nothing
  EXPECT_TRUE(f->DeleteItemPending);
  f->ShapesMouseDown(f->NodeShapes[1].get(), true);
  EXPECT_FALSE(f->DeleteItemPending);
  EXPECT_EQ(f->NumOfActiveNodes, 1);
  // The edge 1-2 goes together with its node.
  EXPECT_EQ(f->NumOfActiveEdges, 0);
  EXPECT_TRUE(f.host.Messages.empty());
}

// The drop point becomes the node's location and the centre of its symbol, while Left and Top are
// the symbol's corner. For type 1 the corner lies 11 left and 8 up, so (100, 100) gives (89, 92),
// and the label sits another 8 left and up at (81, 84). For type 0 it lies 8 both ways, so (200,
// 150) gives (192, 142).
TEST(Editor, DropPlacesSymbolLabelAndLocation) {
  TestForm f;
  f->AddNode(5, 300, 300, 1);
  f->AddNode(6, 400, 300, 0);
  f->ShapesMouseDown(f->NodeShapes[5].get(), true);
  f->FormDragDrop(100, 100);
  EXPECT_EQ(std::make_pair(f->NodeShapes[5]->Left, f->NodeShapes[5]->Top), std::make_pair(89, 92));
  EXPECT_EQ(std::make_pair(f->NodeLabels[5]->Left, f->NodeLabels[5]->Top), std::make_pair(81, 84));
  EXPECT_EQ(std::make_pair(f->NodeLocations[5].XCoord, f->NodeLocations[5].YCoord),
            std::make_pair(100, 100));
  f->ShapesMouseDown(f->NodeShapes[6].get(), true);
  f->FormDragDrop(200, 150);
  EXPECT_EQ(std::make_pair(f->NodeShapes[6]->Left, f->NodeShapes[6]->Top), std::make_pair(192, 142));
  EXPECT_FALSE(f->NodeDragStarted);
}

TEST(Editor, CreateEdgeMessages) {
  struct Case {
    const char* a;
    const char* b;
    const char* message;  // nullptr: the edge is created
  };
  // Only nodes 1 and 2 exist. The pair 3-3 therefore also names a missing node, which shows that
  // equal numbers are reported ahead of missing ones.
  const Case cases[] = {
      {"3", "3", "Two edge node numbers are same\nPlease try different node numbers to create edge"},
      {"1", "9", "Second Edge Node does not exist\nPlease try again"},
      {"9", "2", "First Edge Node does not exist\nPlease try again"},
      {"8", "9", "First and Second Edge Nodes do not exist\nPlease try again"},
      {"2", "1", nullptr},
  };
  for (const Case& c : cases) {
    // A new form for each case keeps messages and edges from carrying over into the next.
    TestForm f;
    f->AddNode(1, 100, 100, 0);
    f->AddNode(2, 150, 100, 0);
    f->EditFirstEdgeNode.Text = c.a;
    f->EditSecondEdgeNode.Text = c.b;
    // With -1 the value is worked out from the distance between the nodes; the edge created in the
    // last case gets 11, not -1.
    f->EditEdgeValue.Text = "-1";
    f->ComboBoxEdgeIsland.SetItemIndex(2);
    f->ButtonCreateEdgeClick();
    if (c.message) {
      EXPECT_EQ(f.host.Messages, std::vector<std::string>{c.message}) << c.a << "-" << c.b;
      EXPECT_EQ(f->NumOfActiveEdges, 0);
    } else {
      EXPECT_TRUE(f.host.Messages.empty());
      ASSERT_EQ(f->NumOfActiveEdges, 1);
      const TEdgeInformation& e = f->EdgeInformation[1];
      // The nodes keep the order in which they were typed, and the island is the combo box index
      // plus one: 2 gives 3.
      EXPECT_EQ(std::make_tuple(e.FirstNodeNum, e.SecondNodeNum, e.EdgeIsland),
                std::make_tuple(2, 1, 3));
      EXPECT_FLOAT_EQ(e.EdgeValue, 11.0f);  // 50 pixels
      EXPECT_EQ(f->EdgeLabels[1]->Caption, "11");
    }
  }
}

// The numbers 0 and 151 fail the range check, while 150 passes it and reaches the search for an
// edge, which has a message of its own.
TEST(Editor, DeleteEdgeByNodeNumbers) {
  TestForm f;
  f->AddNode(150, 100, 100, 0);
  f->AddNode(3, 150, 100, 0);
  f->CreateEdge(3, 150, 2.0f, 1);
  f->EditFirstEdgeNode.Text = "0";
  f->EditSecondEdgeNode.Text = "3";
  f->ButtonDeleteEdgeClick();
  f->EditFirstEdgeNode.Text = "151";
  f->ButtonDeleteEdgeClick();
  f->EditFirstEdgeNode.Text = "150";
  f->EditSecondEdgeNode.Text = "4";
  f->ButtonDeleteEdgeClick();
  EXPECT_EQ(f.host.Messages,
            (std::vector<std::string>{
                "One or more node numbers are not between 0-150",
                "One or more node numbers are not between 0-150",
                "The node numbers are not matched with the existing edge node numbers"}));
  EXPECT_EQ(f->NumOfActiveEdges, 1);
  // The edge was created as 3-150 and is found here as 150-3, so the order of the two numbers
  // doesn't matter.
  f->EditSecondEdgeNode.Text = "3";
  f->ButtonDeleteEdgeClick();
  EXPECT_EQ(f->NumOfActiveEdges, 0);
}

TEST(Editor, RefreshEdgesDrawsInIslandColoursAndCentresLabels) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 150, 1);
  f->AddNode(3, 100, 200, 0);
  f->CreateEdge(1, 2, 5.5f, 2);
  f->CreateEdge(2, 3, 11.0f, 7);  // island without a colour
  f->CreateEdge(3, 1, 1.0f, -3);
  f->NodeShapes[1]->Left = 42;  // moved symbol: the line starts at its new centre
  // Building the topology may already have refreshed controls; from zero, the count below is that
  // of RefreshEdges alone.
  f.host.Refreshes = 0;
  f->RefreshEdges();
  EXPECT_EQ(f.host.FormRepaints, 1);
  ASSERT_EQ(f->Canvas.Lines.size(), 3u);
  // The start is the moved symbol's Left plus half its width, 42 + 8 = 50, and not the stored
  // location 100. The line's middle is then ((50 + 200) / 2, (100 + 150) / 2) = (125, 125), and
  // the label's corner is 125 - 18 / 2 = 116 and 125 - 13 / 2 = 119, rounded down.
  const TCanvasLine& l0 = f->Canvas.Lines[0];
  EXPECT_EQ(std::make_tuple(l0.X1, l0.Y1, l0.X2, l0.Y2, l0.Color, l0.Width),
            std::make_tuple(50, 100, 200, 150, clMaroon, 3));
  // Islands above and below the range that has colours, here 7 and -3, are both drawn in black.
  EXPECT_EQ(f->Canvas.Lines[1].Color, clBlack);
  EXPECT_EQ(f->Canvas.Lines[2].Color, clBlack);
  // Label "5.5": 18 x 13 pixels, centred on (125, 125).
  EXPECT_EQ(std::make_pair(f->EdgeLabels[1]->Left, f->EdgeLabels[1]->Top), std::make_pair(116, 119));
  EXPECT_EQ(f.host.Refreshes, 3 + 3 + 3);  // edge labels, symbols, node labels

  // Deleting a node leaves its lines until the next refresh.
  f->DeleteNode(2, f->ActiveListIndexOf(2));
  EXPECT_EQ(f->Canvas.Lines.size(), 3u);
  // The edges 1-2 and 2-3 went with node 2, so only 3-1 is drawn. The canvas is emptied first;
  // otherwise the old lines would still be counted.
  f->RefreshEdges();
  EXPECT_EQ(f->Canvas.Lines.size(), 1u);
}

// Gateways are numbered in the order they were added, not by node number: 7 comes before 3.
TEST(Editor, GatewayListingAndInfoScreen) {
  TestForm f;
  f->AddNode(7, 100, 100, 1);
  f->AddNode(3, 200, 100, 1);
  // Emptied so that the comparison sees only what Button1Click writes, which begins with a blank
  // line.
  f->MemoNodeText.Lines.Clear();
  f->Button1Click();
  EXPECT_EQ(f->MemoNodeText.Lines.Items,
            (std::vector<std::string>{"", "Show All GWs of the Topology", "Node number of GW-1: 7",
                                      "Node number of GW-2: 3"}));
  // One button opens and closes the screen, and its caption names what the next press will do.
  f->ButtonOpenInfoClick();
  EXPECT_TRUE(f->TabbedNotebookInfoScreen.Visible);
  EXPECT_EQ(f->ButtonOpenInfo.Caption, "Close Info Screen");
  f->ButtonOpenInfoClick();
  EXPECT_FALSE(f->TabbedNotebookInfoScreen.Visible);
  EXPECT_EQ(f->ButtonOpenInfo.Caption, "Open Info Screen");
}

}  // namespace
}  // namespace tess::test
