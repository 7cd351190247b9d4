// Editing the network with the mouse and the editing column, through the
// widgets, and a file round trip through the dialogs.
#include <QComboBox>
#include <QLineEdit>

#include "WindowFixture.h"
#include "topology/TopologyText.h"

namespace tess::gui::test {

TEST_F(WindowTest, AddItemThenClickInTheAreaAddsANode) {
  Click(F().ButtonAddItem);
  EXPECT_FALSE(w->WidgetOf(F().ButtonAddItem)->isEnabled());  // armed
  // A click on a control (the frame panel) does not reach the form: still armed.
  QTest::mouseClick(w->WidgetOf(F().PanelBottom), Qt::LeftButton, {}, QPoint(300, 5));
  EXPECT_EQ(F().NumOfActiveNodes, 0);
  ClickArea(200, 150);
  ASSERT_EQ(F().NumOfActiveNodes, 1);
  EXPECT_EQ(F().ActiveNodeList[0], 1);
  EXPECT_EQ(F().NodeLocations[1].XCoord, 200);
  EXPECT_EQ(F().NodeLocations[1].YCoord, 150);
  EXPECT_TRUE(w->WidgetOf(F().ButtonAddItem)->isEnabled());
  EXPECT_EQ(W<QLineEdit>(F().EditItemNum)->text(), "2");
  EXPECT_EQ(w->View()->SymbolCount(), 1);
  EXPECT_EQ(w->View()->SymbolCentre(1), QPoint(200, 150));

  // A gateway through the type combo: a 23 x 17 symbol.
  auto* type = W<QComboBox>(F().ComboBoxItemType);
  QTest::keyClick(type, Qt::Key_Down);
  EXPECT_EQ(F().ComboBoxItemType.ItemIndex, 1);
  AddNodeWithMouse(400, 300);
  ASSERT_EQ(F().NumOfActiveNodes, 2);
  EXPECT_EQ(F().NumOfGWs, 1);
  EXPECT_EQ(F().NodeShapes[2]->Width, 23);
}

TEST_F(WindowTest, TypedNumberGoesIntoTheModel) {
  auto* item = W<QLineEdit>(F().EditItemNum);
  item->clear();
  QTest::keyClicks(item, "7");
  EXPECT_EQ(F().EditItemNum.Text, "7");
  AddNodeWithMouse(100, 100);
  EXPECT_TRUE(F().IsActiveNode(7));
  // Text that is not a number: the conversion error is shown, nothing added,
  // and "Add Item" stays armed.
  item->clear();
  QTest::keyClicks(item, "x");
  AddNodeWithMouse(150, 100);
  EXPECT_EQ(F().NumOfActiveNodes, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(w->WidgetOf(F().ButtonAddItem)->isEnabled());
}

TEST_F(WindowTest, DraggingASymbolMovesTheNode) {
  AddNodeWithMouse(200, 150);
  QWidget* v = w->View();
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(203, 152));
  EXPECT_NE(w->View()->Dragged(), nullptr);
  QTest::mouseMove(v, QPoint(260, 200));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(300, 250));
  EXPECT_EQ(F().NodeLocations[1].XCoord, 300);
  EXPECT_EQ(F().NodeLocations[1].YCoord, 250);
  EXPECT_EQ(F().NodeShapes[1]->Left, 292);
  EXPECT_EQ(w->View()->SymbolCentre(1), QPoint(300, 250));

  // A drop on a control (the left frame panel) moves nothing.
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(300, 250));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(4, 300));
  EXPECT_EQ(F().NodeLocations[1].XCoord, 300);
  EXPECT_EQ(F().NumOfActiveNodes, 1);
}

TEST_F(WindowTest, EdgeLinesFollowEveryChangeAndRefreshEdgesChangesNothing) {
  AddNodeWithMouse(200, 150);
  AddNodeWithMouse(260, 150);
  Click(F().ButtonCreateEdge);  // nodes 1 and 2 from the edits' start texts, 1 Mbps, island 1
  ASSERT_EQ(F().NumOfActiveEdges, 1);
  ASSERT_EQ(w->View()->LineCount(), 1);  // drawn at once
  const TCanvasLine l = F().Canvas.Lines[0];
  EXPECT_EQ(l.Width, 3);
  EXPECT_EQ(QPoint(l.X1, l.Y1), QPoint(200, 150));
  EXPECT_EQ(QPoint(l.X2, l.Y2), QPoint(260, 150));
  const QImage img = w->View()->grab().toImage();
  EXPECT_NE(img.pixelColor(212, 150), img.pixelColor(212, 140));  // the line is painted
  ExpectMapShowsNetwork();
  const TopologySnapshot before = TakeTopologySnapshot(F());
  Click(F().ButtonRefreshEdges);  // harmless: nothing to bring in line
  EXPECT_EQ(TakeTopologySnapshot(F()), before);
  ExpectMapShowsNetwork();

  // Deleting node 2 with the mouse deletes its edge and its line.
  Click(F().ButtonDeleteItem);
  QTest::mousePress(w->View(), Qt::LeftButton, {}, QPoint(260, 150));
  QTest::mouseRelease(w->View(), Qt::LeftButton, {}, QPoint(260, 150));
  EXPECT_EQ(F().NumOfActiveNodes, 1);
  EXPECT_EQ(F().NumOfActiveEdges, 0);
  EXPECT_EQ(w->View()->LineCount(), 0);
}

TEST_F(WindowTest, FileRoundTripThroughTheDialogs) {
  AddNodeWithMouse(200, 150);
  AddNodeWithMouse(260, 150);
  AddNodeWithMouse(230, 200);
  Click(F().ButtonCreateEdge);
  const std::string first = Path("net.txt");
  answers = {first};
  Click(F().ButtonSaveFile);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].filter, "Text Files (*.txt);;All Files (*)");
  const std::string saved = folder.Read("net.txt");
  ASSERT_FALSE(saved.empty());

  Click(F().Button2);  // delete all nodes
  EXPECT_EQ(F().NumOfActiveNodes, 0);
  EXPECT_EQ(w->View()->SymbolCount(), 0);

  answers = {first};
  Click(F().ButtonOpenFile);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_FALSE(dialogs[1].save);
  EXPECT_EQ(dialogs[1].title, "Open Node Locations File");
  EXPECT_EQ(F().NumOfActiveNodes, 3);
  EXPECT_EQ(F().NumOfActiveEdges, 1);
  EXPECT_EQ(w->View()->SymbolCentre(3), QPoint(230, 200));
  EXPECT_TRUE(messages.empty()) << messages[0];

  const int e = F().ActiveEdgeList[0];
  EXPECT_EQ(F().EdgeInformation[e].FirstNodeNum, 1);
  EXPECT_EQ(F().EdgeInformation[e].SecondNodeNum, 2);

  // Saved again under a name without extension: the dialog's default
  // extension is added; the node lines are the same bytes (the edge took
  // another slot, so its number differs).
  answers = {Path("again")};
  Click(F().ButtonSaveFile);
  const std::string again = folder.Read("again.txt");
  const auto nodePart = [](const std::string& t) { return t.substr(0, t.find("EdgeNum")); };
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(nodePart(again), nodePart(saved));

  // A cancelled open dialog changes nothing.
  answers = {std::nullopt};
  Click(F().ButtonOpenFile);
  EXPECT_EQ(F().NumOfActiveNodes, 3);
}

}  // namespace tess::gui::test
