// View → Routing: the trees drawn from the routing tables show what the route
// command prints, follow the controls, and leave the map as it was when the
// view is turned off.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QTreeWidget>
#include <functional>
#include <sstream>

#include "WindowFixture.h"
#include "cli/Cli.h"
#include "gui/CanvasView.h"
#include "gui/GuiSupport.h"
#include "gui/RoutingView.h"
#include "topology/TopologyText.h"

namespace tess::gui::test {

namespace {

// Source 1 beside gateway 2 with member 3 behind it; node 4 a member beside
// the source; gateway 5 far off with member 6 on a 1 Mbps link and member 7
// behind 6 on an 11 Mbps link (no forwarder reaches it at 1 Mbps).
void SmallMesh(TForm1& f) {
  struct N { int n, x, y, type; bool member; };
  for (const N& s : {N{1, 100, 300, 0, false}, N{2, 160, 300, 1, false}, N{3, 220, 300, 0, true},
                     N{4, 160, 360, 0, true}, N{5, 500, 300, 1, false}, N{6, 560, 300, 0, true},
                     N{7, 560, 360, 0, true}}) {
    f.AddNode(s.n, s.x, s.y, s.type);
    if (s.member) {
      f.NodeInformation[s.n - 1].IsMemberOfMulticastGroup[0] = true;
      f.NodeShapes[s.n]->Brush.Style = TBrushStyle::bsDiagCross;
    }
  }
  for (auto [a, b, v] : {std::tuple{1, 2, 1.0f}, {1, 4, 1.0f}, {2, 3, 1.0f}, {5, 6, 1.0f},
                         {6, 7, 11.0f}})
    f.CreateEdge(a, b, v, 1);
  f.RefreshEdges();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

TEST_F(WindowTest, RoutingViewShowsTheForwardersAndUGWThatRoutePrints) {
  SmallMesh(F());
  F().ComboBoxAlgorithmSet.SetItemIndex(1);  // "TIA Enh1"
  F().Edit1.Text = "1";
  w->SyncAll();
  const std::string file = Path("mesh.txt");
  TStrings text;
  text.Items = TopologyTextOf(F());
  text.SaveToFile(file);

  w->Action("actionRouting")->trigger();
  ASSERT_TRUE(w->Routing().Shown());
  ASSERT_TRUE(w->Routing().Routed());
  EXPECT_FALSE(w->Routing().FromRun());
  EXPECT_TRUE(w->Routing().Layer()->isVisible());
  EXPECT_TRUE(w->Routing().Dock()->isVisible());

  const char* argv[] = {"tessaran-cli", "route", file.c_str(), "--algorithm", "2", "--source", "1"};
  std::ostringstream out, err;
  ASSERT_EQ(cli::Run(7, argv, out, err), 0) << err.str();
  std::vector<std::string> printed;  // UGW, final K, forwarders, unserved, coverage
  for (const std::string& l : Lines(out.str()))
    if (l.rfind("UGW: ", 0) == 0 || l.rfind("final K: ", 0) == 0 || l.rfind("forwarders: ", 0) == 0 ||
        l.rfind("unserved: ", 0) == 0 || l.rfind("coverage: ", 0) == 0 ||
        (l.rfind("  ", 0) == 0 && l.find(") -> ") != std::string::npos))
      printed.push_back(l);
  // The same lines from the panel.
  std::vector<std::string> shown;
  bool inForwarders = false;
  for (const QString& q : w->Routing().PanelLines()) {
    const std::string l = S(q);
    const auto value = [&] { return l.substr(l.find(": ") + 2); };
    if (l.rfind("Final K: ", 0) == 0) shown.push_back("final K: " + value());
    if (l.rfind("UGW: ", 0) == 0) shown.push_back(l);
    if (l.rfind("Unserved: ", 0) == 0) shown.push_back("unserved: " + value());
    if (l.rfind("Coverage: ", 0) == 0) shown.push_back("coverage: " + value());
    if (l.rfind("Forwarders: ", 0) == 0) {
      shown.push_back("forwarders: " + value());
      inForwarders = true;
      continue;
    }
    if (inForwarders && l.rfind("  ", 0) == 0) {
      // "  1: area 0, hop count 0 -> 2 4" as route prints it.
      const std::string node = l.substr(2, l.find(':') - 2);
      const std::string rest = value();
      const size_t arrow = rest.find(" -> ");
      shown.push_back("  " + node + " (" + rest.substr(0, arrow) + ")" + rest.substr(arrow));
    } else {
      inForwarders = false;
    }
  }
  // route prints final K before the UGW, then the forwarders, unserved, coverage.
  ASSERT_GE(printed.size(), 7u) << out.str();
  std::sort(printed.begin(), printed.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, printed) << out.str();
  const RoutingSummary& s = w->Routing().Summary();
  EXPECT_EQ(s.ugw, 2);
  EXPECT_FALSE(s.forwarders.empty());
  EXPECT_NE(std::find(s.unserved.begin(), s.unserved.end(), 7), s.unserved.end());
  EXPECT_TRUE(messages.empty());

  // The view follows the controls: another variant routes again.
  auto* alg = W<QComboBox>(F().ComboBoxAlgorithmSet);
  alg->setCurrentIndex(7);
  emit alg->activated(7);
  EXPECT_NE(w->Routing().PanelLines().indexOf("Variant: AllEnhancements"), -1);
}

TEST_F(WindowTest, TurningTheRoutingViewOffLeavesTheMapAsItWas) {
  SmallMesh(F());
  F().Edit1.Text = "1";
  w->SyncAll();
  const QImage before = w->View()->grab().toImage();
  const TopologySnapshot network = TakeTopologySnapshot(F());
  const auto draws = F().RandomDrawCount;
  const int lines = w->View()->LineCount();
  std::vector<TBrush> brushes;
  for (int n = 1; n <= 7; ++n) brushes.push_back(F().NodeShapes[n]->Brush);

  w->Routing().SetShown(true);
  ASSERT_TRUE(w->Routing().Routed());
  EXPECT_NE(w->View()->grab().toImage(), before);  // the trees are drawn
  w->Routing().SetShown(false);
  QCoreApplication::processEvents();  // the map takes its room back
  EXPECT_FALSE(w->Routing().Layer()->isVisible());
  EXPECT_FALSE(w->Routing().Dock()->isVisible());
  EXPECT_EQ(w->View()->grab().toImage(), before);
  // Nothing of the network on screen was touched, not even the generator.
  EXPECT_EQ(TakeTopologySnapshot(F()), network);
  EXPECT_EQ(F().RandomDrawCount, draws);
  EXPECT_EQ(w->View()->LineCount(), lines);
  for (int n = 1; n <= 7; ++n) {
    EXPECT_EQ(F().NodeShapes[n]->Brush.Color, brushes[n - 1].Color) << n;
    EXPECT_EQ(F().NodeShapes[n]->Brush.Style, brushes[n - 1].Style) << n;
  }
  EXPECT_EQ(F().UGW, -1);
}

TEST_F(WindowTest, AfterARunTheRoutingViewShowsTheRunsLastRouting) {
  SmallMesh(F());
  F().Edit1.Text = "1";
  F().ComboBoxAlgorithmSet.SetItemIndex(0);
  w->SyncAll();
  // The routing of a simulation on the form itself, as a run leaves it.
  ASSERT_TRUE(w->Call([](TForm1& f) { f.BuildRoutingWithCoverageLoop(0, 10000000); }));
  w->Routing().RunEnded(false);
  w->Routing().SetShown(true);
  EXPECT_TRUE(w->Routing().FromRun());
  EXPECT_EQ(w->Routing().Summary().ugw, F().UGW);
  EXPECT_NE(w->Routing().PanelLines().indexOf("Figures of: the last routing of the run"), -1);
  // A change of the network: the view routes the network as it stands.
  AddNodeWithMouse(700, 500);
  EXPECT_FALSE(w->Routing().FromRun());
  EXPECT_NE(w->Routing().PanelLines().indexOf("Figures of: this network as it stands"), -1);
}

}  // namespace tess::gui::test

namespace tess::gui::test {

TEST_F(WindowTest, UnservedNamesOnlyMembersAndThePanelFollowsTypedSourceAndK) {
  answers = {tess::test::ExamplePath("small-a.txt")};
  Click(F().ButtonOpenFile);
  F().ComboBoxAlgorithmSet.SetItemIndex(0);
  w->SyncAll();
  w->Routing().SetShown(true);
  ASSERT_TRUE(w->Routing().Routed());
  // The routing leaves relay 5 without the stream too; it is no member.
  EXPECT_EQ(w->Routing().Summary().unserved, (std::vector<int>{8, 10, 13}));
  for (int n : w->Routing().Summary().unserved)
    EXPECT_TRUE(F().NodeInformation[n - 1].IsMemberOfMulticastGroup[0]) << "node " << n;
  // Typed into the boxes, the panel follows without any other action.
  auto type = [this](const TEdit& e, const char* text) {
    auto* edit = W<QLineEdit>(e);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QCoreApplication::processEvents();
  };
  type(F().Edit1, "14");
  EXPECT_NE(w->Routing().PanelLines().indexOf("Source node: 14"), -1)
      << S(w->Routing().PanelLines().join('\n'));
  type(F().Edit2, "2");
  EXPECT_NE(w->Routing().PanelLines().indexOf("Initial K: 2"), -1);

  // Docked beside the map in a small window, and in the smallest one (the
  // panel at its narrowest, as on a narrow screen at twice the scale), the
  // panel cuts no name and no value off: both columns lie within the panel,
  // and long names and values (a word wider than its column too) break into
  // lines that fit their column.
  auto* panel = w->Routing().Dock()->findChild<QTreeWidget*>("RoutingPanel");
  ASSERT_NE(panel, nullptr);
  const QFontMetrics fm(panel->font());
  for (const QSize size : {QSize(1024, 700), QSize(400, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(w->Routing().Dock()->isFloating());
    QHeaderView* header = panel->header();
    EXPECT_LE(header->sectionPosition(1) + header->sectionSize(1), panel->viewport()->width());
    std::function<void(QTreeWidgetItem*, int)> check = [&](QTreeWidgetItem* item, int depth) {
      const int nameRoom = header->sectionSize(0) - panel->indentation() * (depth + 1) -
                           (item->icon(0).isNull() ? 0 : 16);
      for (const QString& line : item->text(0).split('\n'))
        EXPECT_LE(fm.horizontalAdvance(line), nameRoom) << line.toStdString();
      for (const QString& line : item->text(1).split('\n'))
        EXPECT_LE(fm.horizontalAdvance(line), header->sectionSize(1)) << line.toStdString();
      for (int i = 0; i < item->childCount(); ++i) check(item->child(i), depth + 1);
    };
    for (int i = 0; i < panel->topLevelItemCount(); ++i) check(panel->topLevelItem(i), 0);
    // The names and values the panel wraps are still read whole.
    EXPECT_NE(w->Routing().PanelLines().indexOf("Figures of: this network as it stands"), -1)
        << S(w->Routing().PanelLines().join('\n'));
  }
  // The map beside it still shows the whole network.
  w->resize(1024, 700);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_LE(w->View()->width(), w->Canvas().Scroll()->viewport()->width());
}

}  // namespace tess::gui::test
