// The map shows exactly the network the model holds, a saved file holds what
// the map shows, and nothing of one network stays behind in the next.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QUndoStack>
#include <fstream>
#include <set>
#include <sstream>

#include "WindowFixture.h"
#include "controls/SysUtils.h"
#include "gui/CanvasView.h"
#include "gui/EditingColumn.h"
#include "gui/MapLegend.h"
#include "topology/TopologyText.h"

namespace tess::gui::test {

class MapTest : public WindowTest {
 protected:
  void Open(const std::string& path) {
    answers = {path};
    Click(F().ButtonOpenFile);
    ASSERT_TRUE(messages.empty()) << messages[0];
  }
  void Drag(int node, QPoint to) {
    const QPoint c = w->View()->SymbolCentre(node);
    QTest::mousePress(w->View(), Qt::LeftButton, {}, c);
    QTest::mouseMove(w->View(), (c + to) / 2);
    QTest::mouseRelease(w->View(), Qt::LeftButton, {}, to);
  }
  // The node lines of a saved file: number -> (x, y, type, flags...).
  static std::map<int, std::vector<int>> NodeLines(const std::string& text) {
    std::map<int, std::vector<int>> nodes;
    std::istringstream in(text);
    std::string line;
    bool section = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("NodeNum", 0) == 0) {
        section = true;
        continue;
      }
      if (line.empty()) section = false;
      if (!section) continue;
      std::istringstream fields(line);
      int n = 0, v = 0;
      fields >> n;
      while (fields >> v) nodes[n].push_back(v);
    }
    return nodes;
  }
};

TEST_F(MapTest, LinesFollowOpenDeleteMoveScaleAndUndo) {
  Open(tess::test::ExamplePath("base-a.txt"));
  ASSERT_EQ(F().NumOfActiveEdges, 11);
  ExpectMapShowsNetwork();  // drawn on opening, not at the next "Refresh Edges"
  Click(F().ButtonRefreshEdges);
  Open(tess::test::ExamplePath("small-a.txt"));  // nothing of base-a's lines stays
  ASSERT_EQ(F().NumOfActiveEdges, 18);
  ExpectMapShowsNetwork();

  Drag(12, QPoint(640, 360));
  ExpectMapShowsNetwork();
  Click(F().ButtonDeleteItem);
  const QPoint c = w->View()->SymbolCentre(9);
  QTest::mouseClick(w->View(), Qt::LeftButton, {}, c);
  ASSERT_FALSE(F().IsActiveNode(9));
  ExpectMapShowsNetwork();
  Click(F().ButtonMoveTopologyLeft);
  ExpectMapShowsNetwork();
  Type(w->WidgetOf(F().EditScaleTopology), "0.7");
  Click(F().ButtonScaleTopology);
  ExpectMapShowsNetwork();
  while (w->Action("actionUndo")->isEnabled()) {
    w->Action("actionUndo")->trigger();
    ExpectMapShowsNetwork();
  }
  EXPECT_EQ(F().NumOfActiveNodes, 0);  // back to the empty start
  EXPECT_EQ(w->View()->LineCount(), 0);
}

TEST_F(MapTest, ASavedFileHoldsThePositionsTheMapShows) {
  Open(tess::test::ExamplePath("small-a.txt"));
  Drag(12, QPoint(600, 300));
  Click(F().ButtonMoveTopologyDown);  // by 10
  Type(w->WidgetOf(F().EditScaleTopology), "0.5");
  Click(F().ButtonScaleTopology);
  std::map<int, QPoint> shown;
  for (int i = 0; i < F().NumOfActiveNodes; ++i) {
    const int n = F().ActiveNodeList[i];
    shown[n] = w->View()->SymbolCentre(n);
  }
  // Dragged to (600, 300), moved down to (600, 310), scaled about (585, 329)
  // by the symbol's corner: trunc((592 - 585) * 0.5) + 585 + 8 and
  // trunc((302 - 329) * 0.5) + 329 + 8.
  EXPECT_EQ(shown[12], QPoint(596, 324));
  answers = {Path("moved.txt")};
  Click(F().ButtonSaveFile);
  const auto saved = NodeLines(folder.Read("moved.txt"));
  ASSERT_EQ(saved.size(), shown.size());
  for (const auto& [n, at] : shown) {
    ASSERT_TRUE(saved.count(n)) << n;
    EXPECT_EQ(QPoint(saved.at(n)[0], saved.at(n)[1]), at) << "node " << n;
  }
}

TEST_F(MapTest, OpeningASecondFileLeavesNothingOfTheFirst) {
  // What a fresh window writes after opening small-a and adding node 15 and
  // the gateway 16.
  auto addBoth = [this] {
    AddNodeWithMouse(300, 560);
    EXPECT_EQ(F().EditItemNum.Text, "16");
    F().ComboBoxItemType.SetItemIndex(1);
    AddNodeWithMouse(360, 560);
    F().ComboBoxItemType.SetItemIndex(0);
  };
  Open(tess::test::ExamplePath("small-a.txt"));
  addBoth();
  answers = {Path("fresh.txt")};
  Click(F().ButtonSaveFile);

  // The same after base-a, whose nodes 13-17 are video members.
  SetUp();
  Open(tess::test::ExamplePath("base-a.txt"));
  Open(tess::test::ExamplePath("small-a.txt"));
  for (int n : {15, 16, 17})
    for (int g = 0; g < NUM_MULTICAST_GROUPS; ++g)
      EXPECT_FALSE(F().NodeInformation[n - 1].IsMemberOfMulticastGroup[g]) << n;
  EXPECT_EQ(F().NodeInformation[15 - 1].NodeType, -1);
  addBoth();
  for (int n : {15, 16}) {
    EXPECT_EQ(F().NodeShapes[n]->Brush.Style, TBrushStyle::bsSolid) << n;  // drawn plain ...
  }
  answers = {Path("after-base-a.txt")};
  Click(F().ButtonSaveFile);
  const std::string text = folder.Read("after-base-a.txt");
  // ... and stored plain; edges in the slots a fresh window gives them.
  EXPECT_EQ(text, folder.Read("fresh.txt"));
  EXPECT_EQ(NodeLines(text).at(15), (std::vector<int>{300, 560, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MapTest, ANodeAddedAgainShowsTheMembershipItKeeps) {
  AddNodeWithMouse(200, 200);
  Type(w->WidgetOf(F().EditNode2Mgroup), "1");
  Click(F().ButtonSetVideoMgroup);
  ASSERT_TRUE(F().NodeInformation[0].IsMemberOfMulticastGroup[0]);
  Click(F().ButtonDeleteItem);
  QTest::mouseClick(w->View(), Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_EQ(F().NumOfActiveNodes, 0);
  Type(w->WidgetOf(F().EditItemNum), "1");
  AddNodeWithMouse(300, 200);
  // The membership stays with the number; the symbol says so at once.
  EXPECT_TRUE(F().NodeInformation[0].IsMemberOfMulticastGroup[0]);
  EXPECT_EQ(F().NodeShapes[1]->Brush.Style, TBrushStyle::bsDiagCross);
  ExpectMapShowsNetwork();
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(MapTest, At1024By700TheMapFitsAndEveryControlOfTheColumnIsReachable) {
  Open(tess::test::ExamplePath("base-a.txt"));
  w->resize(1024, 700);
  QCoreApplication::processEvents();
  ASSERT_EQ(w->size(), QSize(1024, 700));
  // The whole map in its room, shrunk to fit.
  QScrollArea* map = w->Canvas().Scroll();
  EXPECT_LT(w->Canvas().Zoom(), 1.0);
  EXPECT_LE(w->View()->width(), map->viewport()->width());
  EXPECT_LE(w->View()->height(), map->viewport()->height());
  // Every visible control of the column can be scrolled into view.
  QScrollArea* scroll = w->Column().Scroll();
  const QRect room = scroll->viewport()->rect();
  EXPECT_LE(scroll->geometry().right(), w->centralWidget()->width());
  int controls = 0;
  for (QWidget* c : w->Column().Column()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (c->isHidden()) continue;
    ++controls;
    const QPoint middle = c->geometry().center();
    scroll->ensureVisible(middle.x(), middle.y(), c->width() / 2 + 1, c->height() / 2 + 1);
    const QRect at(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
    EXPECT_TRUE(room.contains(at)) << c->objectName().toStdString() << " at " << at.x() << ","
                                   << at.y() << " " << at.width() << "x" << at.height() << " in "
                                   << room.width() << "x" << room.height();
  }
  EXPECT_GE(controls, 40);
  // The legend below the map, whole.
  const QWidget* legend = w->Canvas().Legend();
  EXPECT_TRUE(legend->isVisible());
  EXPECT_LE(legend->mapTo(w.get(), QPoint(legend->width(), legend->height())).x(), w->width());
  EXPECT_GE(legend->height(), legend->heightForWidth(legend->width()));
  // A click in the shrunk map still adds the node where it lands (to the
  // form pixel that the screen pixel covers).
  AddNodeWithMouse(500, 500);
  ASSERT_TRUE(F().IsActiveNode(18));
  const double pixel = 1 / w->Canvas().Zoom();
  EXPECT_NEAR(F().NodeLocations[18].XCoord, 500, pixel);
  EXPECT_NEAR(F().NodeLocations[18].YCoord, 500, pixel);
  // Zoomed in, the scroll bars reach the rest of the map.
  w->Action("actionActualSize")->trigger();
  EXPECT_EQ(w->Canvas().Zoom(), 1.0);
  EXPECT_GT(w->View()->width(), map->viewport()->width());
  EXPECT_GT(map->horizontalScrollBar()->maximum(), 0);
  w->Action("actionFitMap")->trigger();
  EXPECT_LE(w->View()->width(), map->viewport()->width());
}

}  // namespace tess::gui::test

namespace tess::gui::test {

// Whatever the window's shape, the map fits whole and the legend sits right
// below it: the room the map's shape leaves is below the legend, not between.
TEST_F(MapTest, TheLegendSitsRightBelowTheFittedMap) {
  Open(tess::test::ExamplePath("base-a.txt"));
  QScrollArea* map = w->Canvas().Scroll();
  const QWidget* legend = w->Canvas().Legend();
  for (const QSize size : {QSize(800, 800), QSize(1024, 700), QSize(1200, 1000), QSize(800, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_LE(w->View()->width(), map->viewport()->width());
    EXPECT_LE(w->View()->height(), map->viewport()->height());
    // The map takes its room across or down: the fit is not held back.
    const int roomDown = w->centralWidget()->height() - legend->height();
    EXPECT_TRUE(map->viewport()->width() - w->View()->width() <= 2 ||
                roomDown - w->View()->height() <= 2)
        << w->View()->width() << "x" << w->View()->height() << " in " << map->viewport()->width()
        << " by " << roomDown;
    const int mapBottom = w->View()->mapTo(w.get(), QPoint(0, w->View()->height())).y();
    const int legendTop = legend->mapTo(w.get(), QPoint(0, 0)).y();
    EXPECT_GE(legendTop, mapBottom);
    EXPECT_LE(legendTop - mapBottom, 2);
  }
}

TEST_F(MapTest, NumberBoxesTakeADecimalCommaOrPoint) {
  for (const char sep : {'.', ','}) {
    SCOPED_TRACE(std::string("separator ") + sep);
    SetDecimalSeparator(sep);
    SetUp();
    AddNodeWithMouse(850, 150);
    AddNodeWithMouse(300, 400);
    const int left = F().NodeShapes[1]->Left;  // 842
    for (const char* typed : {"0,5", "0.5"}) {
      SCOPED_TRACE(typed);
      Type(w->WidgetOf(F().EditScaleTopology), typed);
      Click(F().ButtonScaleTopology);
      EXPECT_TRUE(messages.empty()) << messages[0];
      EXPECT_EQ(F().NodeShapes[1]->Left, static_cast<int>((left - 585) * 0.5) + 585);
      w->Action("actionUndo")->trigger();
    }
    Type(w->WidgetOf(F().EditEdgeValue), sep == '.' ? "5,5" : "5.5");
    Click(F().ButtonCreateEdge);  // nodes 1 and 2
    EXPECT_TRUE(messages.empty()) << messages[0];
    ASSERT_EQ(F().FindEdge(1, 2), 0);
    EXPECT_FLOAT_EQ(F().EdgeInformation[F().ActiveEdgeList[0]].EdgeValue, 5.5f);
  }
  SetDecimalSeparator('.');
}

TEST_F(MapTest, ApplyDistBasedDRsGivesLinksOfOneLengthOneRate) {
  Open(tess::test::ExamplePath("base-b.txt"));
  Click(F().ButtonApplyDistBasedDRs);
  const auto rate = [this](int a, int b) {
    const int i = F().FindEdge(a, b);
    return i < 0 ? -99.0f : F().EdgeInformation[F().ActiveEdgeList[i]].EdgeValue;
  };
  // 1-15 and 15-16 are both 107.7 pixels long; 15-16 is the last link of the file.
  EXPECT_FLOAT_EQ(rate(1, 15), 2.0f);
  EXPECT_FLOAT_EQ(rate(15, 16), 2.0f);
  for (int i = 0; i < F().NumOfActiveEdges; ++i) {
    const TEdgeInformation& e = F().EdgeInformation[F().ActiveEdgeList[i]];
    const TNodeLocation& p = F().NodeLocations[e.FirstNodeNum];
    const TNodeLocation& q = F().NodeLocations[e.SecondNodeNum];
    EXPECT_FLOAT_EQ(e.EdgeValue, F().RateFromDistance(static_cast<float>(
                                     F().NodeDistance(p.XCoord, p.YCoord, q.XCoord, q.YCoord))))
        << e.FirstNodeNum << "-" << e.SecondNodeNum;
  }
  ExpectMapShowsNetwork();
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(MapTest, LinksAreColouredByRateAndTheLegendSaysSo) {
  Open(tess::test::ExamplePath("small-a.txt"));
  ASSERT_EQ(w->View()->LineCount(), 18);
  std::set<QRgb> colours;
  for (int i = 0; i < F().NumOfActiveEdges; ++i) {
    const TEdgeInformation& e = F().EdgeInformation[F().ActiveEdgeList[i]];
    EXPECT_EQ(w->View()->LineColour(i), LinkLookOf(e.EdgeValue, e.EdgeIsland).colour);
    colours.insert(w->View()->LineColour(i).rgb());
  }
  EXPECT_EQ(colours.size(), 4u);  // small-a holds links of all four rates
  EXPECT_EQ(w->View()->Source(), 12);
  // A changed rate shows at once.
  const int i = F().FindEdge(12, 14);
  Type(w->WidgetOf(F().EditFirstEdgeNode), "12");
  Type(w->WidgetOf(F().EditSecondEdgeNode), "14");
  Click(F().ButtonDeleteEdge);
  Type(w->WidgetOf(F().EditEdgeValue), "2");
  Click(F().ButtonCreateEdge);
  ASSERT_GE(i, 0);
  EXPECT_EQ(w->View()->LineColour(F().FindEdge(12, 14)), LinkLookOf(2.0f, 1).colour);
  ASSERT_NE(w->Canvas().Legend(), nullptr);
  EXPECT_TRUE(w->Canvas().Legend()->isVisible());
  // Distinct colours for the four rates and none for a link out of range.
  std::set<QRgb> legend;
  for (float r : {11.0f, 5.5f, 2.0f, 1.0f, -1.0f}) legend.insert(LinkLookOf(r, 1).colour.rgb());
  EXPECT_EQ(legend.size(), 5u);
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(MapTest, AFileCutAtALineBoundarySaysWhatItPromisedAndWhatWasRead) {
  // The first 16 lines of base-a: 12 node lines of the 13 promised, no edges.
  std::string cut;
  std::ifstream in(tess::test::ExamplePath("base-a.txt"), std::ios::binary);
  std::string line;
  for (int i = 0; i < 16 && std::getline(in, line); ++i) cut += line + "\n";
  folder.Write("t.txt", cut);
  answers = {Path("t.txt")};
  Click(F().ButtonOpenFile);
  EXPECT_EQ(F().NumOfActiveNodes, 12);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("t.txt"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("13 nodes"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("12 node lines"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("cut short"), std::string::npos) << messages[0];
  // A whole file says nothing.
  messages.clear();
  Open(tess::test::ExamplePath("base-a.txt"));
}

}  // namespace tess::gui::test
