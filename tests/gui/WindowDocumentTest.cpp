// The network as a document: a bad Open loses nothing, every editing
// operation can be undone and redone byte for byte, and changes that are not
// saved are not lost on Quit, Open File or "delete all nodes".
#include <QAction>
#include <QLineEdit>
#include <QUndoStack>
#include <functional>

#include "WindowFixture.h"
#include "gui/NetworkDocument.h"
#include "topology/TopologyText.h"

namespace tess::gui::test {

// Drives a real main window with mouse, keys and menu actions to check that the network behaves as
// a document. The usual pattern is to take a state, act through the widgets, then compare the
// topology, the undo stack and the status texts. File dialogs and save questions are answered from
// the fixture's queues, which must be filled before the click that uses them: an empty save queue
// answers Discard, an empty dialog queue cancels. Each test gets its own window and folder, so no
// history carries over.
class DocumentTest : public WindowTest {
 protected:
  void OpenExample(const std::string& name) {
    answers = {tess::test::ExamplePath(name)};
    Click(F().ButtonOpenFile);
    // A failed ASSERT here leaves only this helper; the calling test goes on with whatever network
    // is loaded.
    ASSERT_EQ(F().NumOfActiveNodes > 0, true);
  }
  // Presses and releases at the same point, so the symbol is hit without being dragged. What the
  // press does depends on the button armed before it.
  void PressSymbol(int node) {
    const QPoint c = w->View()->SymbolCentre(node);
    QTest::mousePress(w->View(), Qt::LeftButton, {}, c);
    QTest::mouseRelease(w->View(), Qt::LeftButton, {}, c);
  }
  QAction* Undo() { return w->Action("actionUndo"); }
  QAction* Redo() { return w->Action("actionRedo"); }
};

TEST_F(DocumentTest, AFailedOpenLeavesEveryTableAndTheCanvasAsTheyWere) {
  OpenExample("small-a.txt");
  Click(F().ButtonRefreshEdges);
  AddNodeWithMouse(600, 500);  // and an unsaved change
  // The baseline is taken after the extra node, so a failed open that fell back to the file on
  // disk would show up as a difference.
  const TopologySnapshot before = TakeTopologySnapshot(F());
  const std::vector<TCanvasLine> lines = F().Canvas.Lines;
  const int shown = w->View()->LineCount();
  const QString file = w->FileStatusText();
  ASSERT_EQ(file, "small-a.txt — modified");
  const int steps = w->Document().Stack()->count();
  const std::string truncated = tess::test::FixturePath("truncated-line.txt");
  answers = {truncated};
  Click(F().ButtonOpenFile);  // the unsaved changes: Discard, then the dialog
  ASSERT_EQ(saveQuestions.size(), 1u);
  ASSERT_EQ(messages.size(), 1u);
  // rfind with start position 0 can match only at index 0, which makes this a "starts with" test;
  // the rest of the message stays free.
  EXPECT_EQ(messages[0].rfind("\"" + truncated + "\" was not opened: reading stopped at line 6\n", 0), 0u)
      << messages[0];
  EXPECT_EQ(w->Host().LastTitle(), "Open File");
  EXPECT_TRUE(w->Host().LastWasWarning());
  EXPECT_EQ(TakeTopologySnapshot(F()), before);
  ASSERT_EQ(F().Canvas.Lines.size(), lines.size());
  // The lines are compared field by field through tuples of references, in order, so a redraw that
  // reordered them would fail too.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(std::tie(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2, lines[i].Color),
              std::tie(F().Canvas.Lines[i].X1, F().Canvas.Lines[i].Y1, F().Canvas.Lines[i].X2,
                       F().Canvas.Lines[i].Y2, F().Canvas.Lines[i].Color));
  EXPECT_EQ(w->View()->LineCount(), shown);
  EXPECT_EQ(w->FileStatusText(), file);  // still the old file, still modified
  EXPECT_EQ(w->Document().Stack()->count(), steps);  // nothing to undo either
  EXPECT_NE(w->StatusText().indexOf("was not opened"), -1) << w->StatusText().toStdString();

  // A file that is no topology file at all: refused by name, nothing changes.
  folder.Write("notes.txt", "Meeting at ten\r\n");
  answers = {Path("notes.txt")};
  // Dropping the first refusal makes messages[0] below the one about notes.txt.
  messages.clear();
  Click(F().ButtonOpenFile);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("notes.txt\" is not a topology file"), std::string::npos) << messages[0];
  EXPECT_EQ(TakeTopologySnapshot(F()), before);
}

TEST_F(DocumentTest, ManyMessagesOfAReadComeInOneBoxEachNamingNodeAndLine) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(F().AddNode(n, 100 * n, 200, 0));
  F().CreateEdge(1, 2, 1.0f, 1);
  // The text is taken while the network is still correct, so its header keeps counting 3 nodes and
  // 1 edge whatever is added below.
  std::vector<std::string> lines = TopologyTextOf(F());
  // Node 2 written three times, an edge to a missing node.
  lines.insert(lines.begin() + 6, {lines[5], lines[5]});
  std::string edge = lines.back();
  // Overwrites one character, the second node number, turning edge 1-2 into 1-9. The line keeps
  // its length, so the other columns do not shift.
  edge.replace(44, 1, "9");
  lines.push_back(edge);
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  folder.Write("repeats.txt", text);
  Click(F().Button2);
  answers = {Path("repeats.txt")};
  Click(F().ButtonOpenFile);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Reading repeats.txt gave 4 messages:\n"
            "line 7, node 2: Node Already Existing\nPlease try another node number\n"
            "line 8, node 2: Node Already Existing\nPlease try another node number\n"
            "line 13, edge 1-9: Edge creation error\nNode-9 does not exist, so the edge 1-9 was not "
            "created\n"
            // and the header, which still counts 3 nodes and 1 edge
            "repeats.txt:1: the header promises 3 nodes and 1 edges, the file holds 5 node lines and "
            "2 edge lines: the header counts are wrong");
  // The repeated lines add no node, and the messages do not stop the rest of the file from being
  // read.
  EXPECT_EQ(F().NumOfActiveNodes, 3);
  EXPECT_EQ(w->FileStatusText(), "repeats.txt");
  EXPECT_TRUE(w->StatusText().startsWith("Opened repeats.txt: 3 nodes (0 GWs), 1 edges"))
      << w->StatusText().toStdString();
}

TEST_F(DocumentTest, UndoRestoresTheTopologyTextOfEveryOperationAndRedoRepeatsIt) {
  OpenExample("small-a.txt");
  struct Op {
    const char* name;
    std::function<void()> run;
  };
  // The lambdas capture by reference and run later in the loop, so symbol positions are looked up
  // when the operation starts, not when this table is built. Each name must also be the beginning
  // of the undo text that follows "Undo ".
  const std::vector<Op> ops = {
      {"Add Item", [&] { AddNodeWithMouse(600, 500); }},
      {"Delete Item",
       [&] {
         Click(F().ButtonDeleteItem);
         PressSymbol(9);
       }},
      {"Move Node",
       [&] {
         // The drag passes through (30, 30) and ends at (60, 40), yet a single undo must take back
         // the whole move.
         const QPoint c = w->View()->SymbolCentre(12);
         QTest::mousePress(w->View(), Qt::LeftButton, {}, c);
         QTest::mouseMove(w->View(), c + QPoint(30, 30));
         QTest::mouseRelease(w->View(), Qt::LeftButton, {}, c + QPoint(60, 40));
       }},
      {"Create Edge",
       [&] {
         Type(w->WidgetOf(F().EditFirstEdgeNode), "6");
         Type(w->WidgetOf(F().EditSecondEdgeNode), "8");
         Click(F().ButtonCreateEdge);
       }},
      {"Delete Edge",
       [&] {
         Type(w->WidgetOf(F().EditFirstEdgeNode), "12");
         Type(w->WidgetOf(F().EditSecondEdgeNode), "5");
         Click(F().ButtonDeleteEdge);
       }},
      {"delete all nodes", [&] { Click(F().Button2); }},
      {"ApplyDistBasedDRs",
       [&] {
         // small-a's links have their rates: a wider 11 Mbps range re-rates some.
         F().LabelBorder11_5_5.SetCaption("340");
         Click(F().ButtonApplyDistBasedDRs);
       }},
      {"Fix Min DR", [&] { Click(F().ButtonFixMinDR); }},
      {"up", [&] { Click(F().ButtonMoveTopologyUp); }},
      {"Scale Topology",
       [&] {
         Type(w->WidgetOf(F().EditScaleTopology), "0.8");
         Click(F().ButtonScaleTopology);
       }},
      {"SetVideoMgroup",
       [&] {
         Type(w->WidgetOf(F().EditNode2Mgroup), "9");
         Click(F().ButtonSetVideoMgroup);
       }},
      {"Open File", [&] { OpenExample("base-a.txt"); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    const TopologySnapshot before = TakeTopologySnapshot(F());
    op.run();
    // The streamed messages[0] is evaluated only when the assertion fails, so the empty vector is
    // not indexed on success.
    ASSERT_TRUE(messages.empty()) << messages[0];
    ExpectMapShowsNetwork();
    const TopologySnapshot after = TakeTopologySnapshot(F());
    // Without a real change the undo and redo comparisons below would pass trivially.
    ASSERT_FALSE(after == before);
    // Every operation, moves and scaling too, changes what a file holds.
    EXPECT_NE(after.lines, before.lines);
    ASSERT_TRUE(Undo()->isEnabled());
    // Qt marks menu mnemonics with an ampersand inside the text, so it is removed before
    // comparing.
    EXPECT_TRUE(Undo()->text().remove('&').startsWith(QStringLiteral("Undo ") + op.name))
        << Undo()->text().toStdString();

    Undo()->trigger();
    ExpectMapShowsNetwork();
    EXPECT_EQ(TopologyTextOf(F()), before.lines);
    EXPECT_EQ(TakeTopologySnapshot(F()), before);
    EXPECT_EQ(w->View()->SymbolCount(), F().NumOfActiveNodes);
    Redo()->trigger();
    ExpectMapShowsNetwork();
    EXPECT_EQ(TakeTopologySnapshot(F()), after);
    Undo()->trigger();  // back to where the next operation starts
    EXPECT_EQ(TakeTopologySnapshot(F()), before);
  }
  // The keys: Ctrl+Z and Ctrl+Shift+Z.
  AddNodeWithMouse(600, 500);
  const std::vector<std::string> added = TopologyTextOf(F());
  // Shortcuts are delivered only to an active window, so the key presses must wait for activation.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(F().IsActiveNode(15));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(TopologyTextOf(F()), added);
}

TEST_F(DocumentTest, TheHistoryIsCapped) {
  const int extra = 5;
  // Spreads the nodes over a grid 18 columns wide, so that no two share a point: n = 1 goes to
  // (100, 40), n = 18 starts the next row at (40, 85).
  for (int n = 1; n <= NetworkDocument::kHistoryLimit + extra; ++n)
    AddNodeWithMouse(40 + 60 * (n % 18), 40 + 45 * (n / 18));
  ASSERT_EQ(F().NumOfActiveNodes, NetworkDocument::kHistoryLimit + extra);
  // All nodes exist, but the stack keeps only the newest steps. Undoing everything therefore
  // removes kHistoryLimit nodes and leaves the first 5.
  EXPECT_EQ(w->Document().Stack()->count(), NetworkDocument::kHistoryLimit);
  while (Undo()->isEnabled()) Undo()->trigger();
  EXPECT_EQ(F().NumOfActiveNodes, extra);  // the oldest steps are forgotten
}

TEST_F(DocumentTest, QuitAsksAboutUnsavedChanges) {
  EXPECT_EQ(w->FileStatusText(), "no file");
  EXPECT_TRUE(saveQuestions.empty());
  AddNodeWithMouse(200, 150);
  EXPECT_EQ(w->FileStatusText(), "no file — modified");
  EXPECT_EQ(w->windowTitle(), "WMN Simulation");

  saveAnswers = {SaveChoice::Cancel};
  // close() returns false when the window refuses to close.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(saveQuestions.size(), 1u);
  EXPECT_NE(saveQuestions[0].find("not saved"), std::string::npos) << saveQuestions[0];
  EXPECT_EQ(w->Host().LastTitle(), "Quit");

  // "Save", and the save dialog cancelled: still open, nothing written.
  saveAnswers = {SaveChoice::Save};
  // An empty optional plays the user cancelling the save dialog, which must also call off the
  // quit.
  answers = {std::nullopt};
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());

  // "Save" into a file: written, then closed.
  saveAnswers = {SaveChoice::Save};
  answers = {Path("kept.txt")};
  EXPECT_TRUE(w->close());
  // One question per close attempt: Cancel, Save with a cancelled dialog, Save into a file.
  EXPECT_EQ(saveQuestions.size(), 3u);
  EXPECT_EQ(folder.Read("kept.txt").rfind("Active Node Number= 1\r\n", 0), 0u);
}

TEST_F(DocumentTest, DiscardQuitsAndASavedNetworkQuitsWithoutAsking) {
  AddNodeWithMouse(200, 150);
  answers = {Path("net.txt")};
  Click(F().ButtonSaveFile);
  EXPECT_EQ(w->FileStatusText(), "net.txt");
  EXPECT_TRUE(w->StatusText().startsWith("Saved net.txt: 1 nodes (0 GWs), 0 edges"))
      << w->StatusText().toStdString();
  // Undone back to the saved state the network is unmodified again.
  AddNodeWithMouse(300, 150);
  EXPECT_EQ(w->FileStatusText(), "net.txt — modified");
  w->Action("actionUndo")->trigger();
  EXPECT_EQ(w->FileStatusText(), "net.txt");
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(saveQuestions.empty());

  // Closing only hid the window; the network and the file name are still there, so the test
  // continues with the same document.
  w->show();
  AddNodeWithMouse(300, 150);
  saveAnswers = {SaveChoice::Discard};
  EXPECT_TRUE(w->close());
  EXPECT_EQ(saveQuestions.size(), 1u);
  // The file still counts one node, which shows that Discard did not write the second.
  EXPECT_EQ(folder.Read("net.txt").rfind("Active Node Number= 1\r\n", 0), 0u);
}

TEST_F(DocumentTest, OpenFileAndDeleteAllAskFirst) {
  AddNodeWithMouse(200, 150);
  AddNodeWithMouse(260, 150);
  // One Cancel for each of the next two clicks; the third click finds the queue empty.
  saveAnswers = {SaveChoice::Cancel, SaveChoice::Cancel};
  Click(F().ButtonOpenFile);
  EXPECT_TRUE(dialogs.empty());  // cancelled before the dialog
  Click(F().Button2);
  EXPECT_EQ(F().NumOfActiveNodes, 2);
  ASSERT_EQ(saveQuestions.size(), 2u);
  EXPECT_NE(saveQuestions[1].find("\"delete all nodes\""), std::string::npos) << saveQuestions[1];
  Click(F().Button2);  // Discard
  EXPECT_EQ(F().NumOfActiveNodes, 0);
  Click(F().Button2);  // nothing to lose: no question
  // The third question came from the discarding click; deleting from an empty network added none.
  EXPECT_EQ(saveQuestions.size(), 3u);
}

}  // namespace tess::gui::test
