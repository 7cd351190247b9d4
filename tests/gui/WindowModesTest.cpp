// What the window tells: armed modes in the status line and the cursor,
// message boxes with the operation's title and the right icon, members
// visible before any run, a column whose labels and tab order make sense, and
// a status line that says what was done.
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "WindowFixture.h"
#include "gui/EditingColumn.h"
#include "gui/CanvasView.h"

namespace tess::gui::test {

// The steps build on one another: adding node 18 is armed and cancelled, then the same number is
// really added as a gateway, and that single node is what the delete mode is tried on at the end.
TEST_F(WindowTest, ArmedModesShowInTheStatusLineAndTheCursorAndEscDisarms) {
  w->activateWindow();
  // Activation is asynchronous, and Qt's key handling can depend on the window being active, so
  // the test stops here rather than let the Esc checks fail for that reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_EQ(w->StatusText(), "Ready");
  F().EditItemNum.Text = "18";
  Click(F().ButtonAddItem);
  EXPECT_EQ(w->StatusText(), "Click in the area to add node 18");
  EXPECT_EQ(w->View()->cursor().shape(), Qt::CrossCursor);
  // The controls keep their own cursor.
  EXPECT_EQ(w->WidgetOf(F().ButtonCreateEdge)->cursor().shape(), Qt::ArrowCursor);
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(F().AddItemPending);
  EXPECT_TRUE(w->WidgetOf(F().ButtonAddItem)->isEnabled());
  EXPECT_EQ(w->View()->cursor().shape(), Qt::ArrowCursor);
  ClickArea(300, 300);
  EXPECT_EQ(F().NumOfActiveNodes, 0);  // disarmed: the click adds nothing

  // The number box still holds 18, since the cancelled click used nothing up.
  F().ComboBoxItemType.SetItemIndex(1);
  AddNodeWithMouse(300, 300);  // a GW 18, then disarmed by the adding
  EXPECT_EQ(F().NumOfGWs, 1);
  EXPECT_EQ(w->StatusText(), "Ready");

  Click(F().ButtonDeleteItem);
  EXPECT_EQ(w->StatusText(), "Press a node to delete it — Esc to stop");
  EXPECT_EQ(w->View()->cursor().shape(), Qt::PointingHandCursor);
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(F().DeleteItemPending);
  // Esc leaves its own text in the status line, whereas an add that completes goes back to
  // "Ready".
  EXPECT_EQ(w->StatusText(), "Stopped adding or deleting");
  const QPoint c = w->View()->SymbolCentre(18);
  QTest::mousePress(w->View(), Qt::LeftButton, {}, c);
  QTest::mouseRelease(w->View(), Qt::LeftButton, {}, c);
  EXPECT_EQ(F().NumOfActiveNodes, 1);  // a press after Esc only drags
}

// First the recorded messages are checked through the host, then a real QMessageBox. The wording
// is left out on purpose: only the number of messages, the title and the kind count here.
TEST_F(WindowTest, MessagesCarryTheOperationsTitleAndTheirIcon) {
  F().EditFirstEdgeNode.Text = "3";
  F().EditSecondEdgeNode.Text = "3";
  Click(F().ButtonCreateEdge);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(w->Host().LastTitle(), "Create Edge");
  EXPECT_TRUE(w->Host().LastWasWarning());
  w->Action("actionButton6Click")->trigger();  // the time stamp: information
  EXPECT_EQ(w->Host().LastTitle(), "Show the Time Stamp of Now (Button6)");
  EXPECT_FALSE(w->Host().LastWasWarning());

  // The real box: the warning icon and the title.
  w->Host().MessageHook = nullptr;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // A modal box runs its own event loop inside Click, so nothing after Click executes until the
  // box closes. This timer fires within that loop and so can read the box and dismiss it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // With no box open the cast gives null and the tick does nothing.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      icon = box->icon();
      // Title and icon are read before this click, because it closes the box and lets Click
      // return.
      box->buttons().first()->click();
    }
  });
  poll.start(10);
  F().EditFirstEdgeNode.Text = "x";
  Click(F().ButtonDeleteEdge);  // the conversion error
  // Both variables start out empty (no title, NoIcon), so a box that never appeared fails here
  // too.
  EXPECT_EQ(title, "Delete Edge");
  EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(WindowTest, VideoMembersAreHatchedInADarkColourBeforeAnyRun) {
  AddNodeWithMouse(200, 150);
  AddNodeWithMouse(300, 150);
  F().EditNode2Mgroup.Text = "1";
  Click(F().ButtonSetVideoMgroup);
  ASSERT_EQ(F().NodeShapes[1]->Brush.Style, TBrushStyle::bsDiagCross);
  // SymbolCentre is used directly as a pixel position in this image, which holds as long as the
  // grab has one image pixel per widget pixel.
  const QImage img = w->View()->grab().toImage();
  // Counts the pixels with a grey value below 110 (0 is black, 255 white) in the 9 by 9 square
  // around c, so the result lies between 0 and 81.
  auto darkInside = [&](QPoint c) {
    int dark = 0;
    for (int y = c.y() - 4; y <= c.y() + 4; ++y)
      for (int x = c.x() - 4; x <= c.x() + 4; ++x) dark += qGray(img.pixel(x, y)) < 110;
    return dark;
  };
  // Hatching leaves gaps between its strokes, so only more than 8 of the 81 pixels need to be
  // dark.
  EXPECT_GT(darkInside(w->View()->SymbolCentre(1)), 8);
  EXPECT_EQ(darkInside(w->View()->SymbolCentre(2)), 0);  // a plain node stays white
}

TEST_F(WindowTest, TheEditingColumnReadsTopToBottom) {
  TForm1& f = F();
  // Labels stay clear of the boxes beside them.
  const std::pair<const TControl*, const TControl*> rows[] = {
      {&f.LabelAddItemNo, &f.EditItemNum},       {&f.LabelAddItemType, &f.ComboBoxItemType},
      {&f.LabelFirstEdge, &f.EditFirstEdgeNode}, {&f.LabelSecondEdge, &f.EditSecondEdgeNode},
      {&f.LabelEdgeValue, &f.EditEdgeValue},     {&f.LabelEdgeIsland, &f.ComboBoxEdgeIsland},
      {&f.Label9, &f.Edit1},                     {&f.Label10, &f.Edit2},
      {&f.EditEdgeValue, &f.LabelEdgeValueMbps}};
  // Each pair is the left control, then the right one. The last pair has the box on the left and
  // its unit label on the right, which is why the type of the left control is tested below.
  for (const auto& [label, box] : rows) {
    const QWidget* l = w->WidgetOf(*label);
    const QWidget* b = w->WidgetOf(*box);
    // A label's text may run past its widget; a box ends where it is drawn.
    const bool text = dynamic_cast<const TLabel*>(label) != nullptr;
    const int right = l->x() + (text ? std::max(l->width(), l->sizeHint().width()) : l->width());
    // right is the first pixel past the left control, so the strict comparison demands at least
    // one free pixel. Both x values are relative to the parent, so the two controls of a row must
    // share one.
    EXPECT_LT(right, b->x()) << label->Name;
    EXPECT_LE(b->geometry().right(), b->parentWidget()->width()) << box->Name;
  }
  // Tab goes down the column.
  const std::vector<const TControl*> order = {
      &f.ButtonSaveFile, &f.ButtonOpenFile, &f.ButtonAddItem, &f.EditItemNum,
      &f.ComboBoxItemType, &f.ButtonDeleteItem, &f.ButtonCreateEdge, &f.EditFirstEdgeNode,
      &f.EditSecondEdgeNode, &f.EditEdgeValue, &f.ComboBoxEdgeIsland, &f.ButtonDeleteEdge,
      &f.ButtonRefreshEdges, &f.Button2, &f.ButtonApplyDistBasedDRs, &f.ButtonFixMinDR,
      &f.ComboBoxFixRateSelection, &f.ComboBoxMcastGroup, &f.EditNode2Mgroup,
      &f.ButtonSetVideoMgroup, &f.ComboBoxAlgorithmSet, &f.Edit1, &f.Edit2, &f.Button10,
      &f.Button9, &f.ButtonScaleTopology, &f.EditScaleTopology, &f.EditMoveTopology,
      &f.ButtonMoveTopologyUp};
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    // The focus chain links every widget, even those that take no focus, so a label created
    // between two of these controls would break the pair.
    EXPECT_EQ(w->WidgetOf(*order[i])->nextInFocusChain(), w->WidgetOf(*order[i + 1]))
        << order[i]->Name;
    // Controls side by side in one row may differ by up to 2 pixels in height; otherwise the next
    // one must be lower.
    EXPECT_LE(w->WidgetOf(*order[i])->y(), w->WidgetOf(*order[i + 1])->y() + 2) << order[i]->Name;
  }

  // The node text pane docks below: the column stays in view beside it.
  w->findChild<QDockWidget*>("NodeTextDock")->show();
  QCoreApplication::processEvents();
  QScrollArea* scroll = w->Column().Scroll();
  ASSERT_NE(scroll, nullptr);
  for (const TControl* c :
       std::initializer_list<const TControl*>{&f.ButtonOpenFile, &f.Edit2, &f.EditItemNum}) {
    const QWidget* cw = w->WidgetOf(*c);
    // The rightmost pixel of the control in viewport coordinates. Only x matters, since the column
    // may still scroll up and down.
    const QPoint right = cw->mapTo(scroll->viewport(), QPoint(cw->width() - 1, 0));
    EXPECT_LT(right.x(), scroll->viewport()->width()) << c->Name;
  }
}

TEST_F(WindowTest, TheChartsBorderFiguresDoNotOverlap) {
  w->Action("actionInfoScreen")->trigger();
  w->InfoScreen()->setCurrentIndex(1);
  TForm1& f = F();
  // Compares each pair of the five figures once, ten pairs in all.
  auto clear = [&] {
    const std::vector<const TLabel*> figures = {&f.LabelOrigin, &f.LabelBorder11_5_5,
                                                &f.LabelBorder5_5_2, &f.LabelBorder2_1,
                                                &f.LabelBorderMax};
    for (size_t i = 0; i < figures.size(); ++i)
      for (size_t k = i + 1; k < figures.size(); ++k) {
        const QWidget* a = w->WidgetOf(*figures[i]);
        const QWidget* b = w->WidgetOf(*figures[k]);
        // The size hint stands for the room the text needs, which the widget's own size might not
        // show.
        const QRect ra(a->pos(), a->sizeHint()), rb(b->pos(), b->sizeHint());
        EXPECT_FALSE(ra.intersects(rb)) << figures[i]->Name << " " << figures[k]->Name;
      }
  };
  clear();  // at start 351 and 370 stand close together
  // Two borders a pixel apart.
  auto* edit = W<QLineEdit>(f.EditBorder2_1);
  edit->clear();
  QTest::keyClicks(edit, "352");
  QTest::keyClick(edit, Qt::Key_Return);
  // Without this check the second clear() could pass on the old positions, with the typed border
  // never taken over.
  ASSERT_EQ(f.LabelBorder2_1.Caption, "352");
  clear();
}

TEST_F(WindowTest, TheStatusLineSaysWhatWasDoneAndStoppedClearsAtTheNextAction) {
  // The loop has no exit of its own, so the run lasts until CheckStop breaks out of it; the short
  // sleep keeps it from taking a whole core.
  ASSERT_TRUE(w->RunLong("endless", [](TForm1& f) {
    for (;;) {
      f.CheckStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }));
  QSignalSpy spy(w.get(), &MainWindow::RunFinished);
  // Fires inside the event loop of spy.wait below. The spy can safely be attached after the start,
  // because this run cannot finish before the click.
  QTimer::singleShot(30, [&] { QTest::mouseClick(w->CancelButton(), Qt::LeftButton); });
  ASSERT_TRUE(spy.wait(10000));
  EXPECT_EQ(w->StatusText(), "Stopped");
  Click(F().ButtonRefreshEdges);
  EXPECT_EQ(w->StatusText(), "Ready");

  // Create Topology Sets says how many files it wrote, and where.
  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), folder.path() / "base.txt");
  answers = {Path("base.txt")};
  Click(F().Button10);
  // The run may already be over when Click returns. Waiting then would only time out, since the
  // spy waits for a further signal.
  if (w->Running()) {
    ASSERT_TRUE(spy.wait(120000));
  }
  ASSERT_TRUE(messages.empty()) << messages[0];
  // Counted from the folder itself, so the number in the status line is checked against what is
  // really on disk.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    files += e.path().filename().string().rfind("_TOPOLOGY_Tr", 0) == 0;
  ASSERT_GT(files, 1);
  EXPECT_EQ(w->StatusText().toStdString(),
            "Create Topology Sets: " + std::to_string(files) + " topology files written in " +
                folder.path().filename().string());
}

}  // namespace tess::gui::test
