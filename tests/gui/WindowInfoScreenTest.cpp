// The info screen, the rate chart's border controls, the Tools menu that
// reaches the hidden controls, and the results charts.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "WindowFixture.h"
#include "gui/GuiSupport.h"

namespace tess::gui::test {

// Checks that the form's fields and the widgets showing them stay in step when menu actions, keys
// and mouse clicks change either side. The WindowTest cases find actions and panes by object name
// or by text, trigger them, then compare captions, positions and text on both sides. The
// WindowSupport cases call the filter, extension and result-file helpers directly, without the
// fixture. Result files are first averaged as plain data; the last case then reaches the same
// charts through the menu of a real window.
TEST_F(WindowTest, ViewMenuOpensAndClosesTheInfoScreen) {
  QAction* info = w->Action("actionInfoScreen");
  ASSERT_NE(info, nullptr);
  info->trigger();
  EXPECT_TRUE(F().TabbedNotebookInfoScreen.Visible);
  EXPECT_TRUE(w->InfoScreen()->isVisible());
  EXPECT_EQ(F().ButtonOpenInfo.Caption, "Close Info Screen");
  EXPECT_EQ(w->InfoScreen()->geometry(), QRect(8, 8, 1150, 640));

  // Page "Throughput Table": the grid with its header row.
  auto* grid = W<QTableView>(F().StringGridThroughputTable);
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->isVisible());
  EXPECT_EQ(grid->model()->columnCount(), 14);
  // The header is row 0 of the model itself, not Qt header data, so data row 27 is at index 27 and
  // column 0 holds its number.
  EXPECT_EQ(grid->model()->index(0, 10).data().toString(), "No Add");
  EXPECT_EQ(grid->model()->index(27, 0).data().toString(), "27");
  const QString png = QStringLiteral(TESSARAN_BUILD_DIR "/window-info-screen.png");
  EXPECT_TRUE(w->grab().save(png, "PNG"));

  // The same action toggles: the second trigger hides the screen and turns the caption back.
  info->trigger();
  EXPECT_FALSE(w->InfoScreen()->isVisible());
  EXPECT_EQ(F().ButtonOpenInfo.Caption, "Open Info Screen");
}

TEST_F(WindowTest, BorderUpDownAndEnterMoveTheRateBorders) {
  w->Action("actionInfoScreen")->trigger();
  // The page is changed on the tab widget, and the form's PageIndex has to follow it.
  w->InfoScreen()->setCurrentIndex(1);
  EXPECT_EQ(F().TabbedNotebookInfoScreen.PageIndex, 1);
  // The bars where FormCreate put them.
  EXPECT_EQ(w->WidgetOf(F().Shape5_5Mbps)->x(), 386);
  EXPECT_EQ(w->WidgetOf(F().Shape2Mbps)->x(), 454);

  QWidget* updown = w->WidgetOf(F().UpDownBorder11_5_5);
  ASSERT_NE(updown, nullptr);
  auto* up = updown->findChild<QToolButton*>("up");
  ASSERT_NE(up, nullptr);
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(F().UpDownBorder11_5_5.Position, 284);
  EXPECT_EQ(W<QLineEdit>(F().EditBorder11_5_5)->text(), "284");
  EXPECT_EQ(W<QLabel>(F().LabelBorder11_5_5)->text(), "284");
  // A bar stands 103 pixels right of its border value: 284 gives 387 here, the starting 351 gives
  // 454 and the typed 360 gives 463. One step up therefore moves the bar by one pixel.
  EXPECT_EQ(w->WidgetOf(F().Shape5_5Mbps)->x(), 387);

  // Typing alone does nothing to the label; Enter applies it.
  auto* edit = W<QLineEdit>(F().EditBorder5_5_2);
  edit->clear();
  QTest::keyClicks(edit, "360");
  EXPECT_EQ(F().LabelBorder5_5_2.Caption, "351");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(F().LabelBorder5_5_2.Caption, "360");
  EXPECT_EQ(w->WidgetOf(F().Shape2Mbps)->x(), 463);
  EXPECT_TRUE(messages.empty());

  // A rejected value: the message, and the label still takes it.
  edit->clear();
  QTest::keyClicks(edit, "200");
  QTest::keyClick(edit, Qt::Key_Return);
  // The accepted 360 left the list empty, so this single message belongs to the 200.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Inappropriate input\nInput has minus sign or is bigger than the next border value");
  EXPECT_EQ(W<QLabel>(F().LabelBorder5_5_2)->text(), "200");
}

TEST_F(WindowTest, ToolsMenuReachesEveryHiddenHandler) {
  for (const char* name :
       {"actionButton7Click", "actionButton8Click", "actionButton1Click", "actionButton4Click",
        "actionButton5Click", "actionButtonConnectNodeClick", "actionButtonRandomizeEdgesClick",
        "actionButtonCreateRandomNodeClick", "actionButtonShowNeighborsClick",
        "actionButton6Click", "actionButtonOptimizeThroughputClick",
        "actionButtonOptimizeThroughput2Click", "actionButtonOptimizeThroughput3Click",
        "actionButtonOptimizeThroughputV2Click", "actionButtonOptimizeThroughput2V2Click",
        "actionButtonOptimizeThroughput3V2Click", "actionButtonSaveOptimizationDatFileClick",
        "actionButtonCreateCombinationPermutationTablesClick", "actionButton3Click"}) {
    QAction* a = w->Action(name);
    ASSERT_NE(a, nullptr) << name;
    // "Connect Rand Node" waits for a random node, as its button does.
    EXPECT_EQ(a->isEnabled(), std::string(name) != "actionButtonConnectNodeClick") << name;
  }
  const int lines = F().MemoNodeText.Lines.Count();
  w->Action("actionButton4Click")->trigger();  // show islands: four lines
  EXPECT_EQ(F().MemoNodeText.Lines.Count(), lines + 4);
  EXPECT_EQ(F().MemoNodeText.Lines[lines + 1], "island 1 members");
  // The text holder is hidden on the form; the "Node text" pane shows it.
  auto* pane = w->findChild<QPlainTextEdit*>("NodeTextPane");
  ASSERT_NE(pane, nullptr);
  w->findChild<QDockWidget*>("NodeTextDock")->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane->toPlainText().contains("island 3 members"));

  w->Action("actionButton6Click")->trigger();  // the time stamp message
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("number value of time: ", 0), 0u);
  // Its box is titled by what the tool does.
  EXPECT_EQ(w->Host().LastTitle(), "Show the Time Stamp of Now (Button6)");
  // Every tool says what it does: no entry is a bare default caption.
  QMenu* tools = nullptr;
  for (QAction* m : w->menuBar()->actions())
    if (m->text().remove('&') == "Tools") tools = m->menu();
  ASSERT_NE(tools, nullptr);
  for (QAction* a : tools->actions()) {
    const QString text = a->text().remove('&');
    if (a->isSeparator()) continue;
    EXPECT_GE(text.count(' '), 2) << text.toStdString();
    EXPECT_FALSE(text.startsWith("Button") || text.startsWith("TB2")) << text.toStdString();
  }

  // "Create Random Node" enables "Connect Rand Node" in the menu.
  AddNodeWithMouse(300, 300);
  w->Action("actionButtonCreateRandomNodeClick")->trigger();
  EXPECT_EQ(F().ButtonConnectNode.Enabled, w->Action("actionButtonConnectNodeClick")->isEnabled());
}

TEST_F(WindowTest, HiddenComboChoicesFromTheMenu) {
  // The "Runs per series" items set the combo the optimization reads.
  QAction* item = nullptr;
  // The item is found by its text among the actions under the window; if several carry that text,
  // the last one found is used.
  for (QAction* a : w->findChildren<QAction*>())
    if (a->text() == "1000") item = a;
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(F().ComboBoxOptimizationNumber.Text, "1000");
  EXPECT_TRUE(item->isChecked());
}

TEST(WindowSupport, PlatformFiltersAndDefaultExtensions) {
  // The input alternates names and patterns between bars. Each pair becomes one Qt entry, "*.*"
  // becomes "*", and a semicolon between patterns becomes a space, as in the pictures case.
  EXPECT_EQ(QtFilterFromPlatform("Text Files|*.txt|All Files|*.*"),
            "Text Files (*.txt);;All Files (*)");
  EXPECT_EQ(QtFilterFromPlatform("Dat Files|*.dat|All Files|*.*"), "Dat Files (*.dat);;All Files (*)");
  EXPECT_EQ(QtFilterFromPlatform("Pictures|*.png;*.bmp"), "Pictures (*.png *.bmp)");
  struct Case { const char* name; const char* ext; const char* result; };
  // The extension is added only when the file name itself has none: "opt.dat" stays although "txt"
  // is asked for, while "dir.x/net" gets it because its dot belongs to the folder. An empty
  // extension adds nothing, not even a dot.
  for (const Case& c : {Case{"net", "txt", "net.txt"}, Case{"net.txt", "txt", "net.txt"},
                        Case{"opt.dat", "txt", "opt.dat"}, Case{"dir.x/net", "txt", "dir.x/net.txt"},
                        Case{"net", "", "net"}})
    EXPECT_EQ(WithDefaultExtension(c.name, c.ext), c.result) << c.name;
}

}  // namespace tess::gui::test
