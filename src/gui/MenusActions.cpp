/*
 * Builds the whole menu bar once, in the constructor, and ties its entries to the form, the run
 * control and the mirrors. Two local helpers do most of the work: one makes an entry that presses
 * a form button, the other a submenu that picks an item of a combo box. Control flows both ways: a
 * triggered entry acts on the form, and functions handed to AddSync later copy the form's state
 * back into check marks and enabled states. Entries that must not act during a run are registered
 * with the run control, which combines that lock with the state the entry would otherwise have.
 */
#include "gui/MenusActions.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QUndoStack>
#include <map>

#include "app/Unit1.h"
#include "gui/ControlMirrors.h"
#include "gui/EditingColumn.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/Panes.h"
#include "gui/ResultsView.h"
#include "gui/RoutingView.h"
#include "gui/RunControl.h"
#include "gui/StudyWindow.h"

namespace tess::gui {

// The window is the QObject parent and so owns this object. Its form, mirrors, run control,
// document, routing view and docks are all used here, so they must exist before the menus are
// built. The lambdas keep references to them long after the constructor returns.
MenusActions::MenusActions(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  ControlMirrors& mirrors = window.Mirrors();
  RunControl& runs = window.Runs();
  // Lookup by the button's address, needed only while the menus are built. The entry helper
  // captures this local map by reference, so the helper must not be kept beyond the constructor.
  std::map<const TButton*, ButtonWiring> wiring;
  for (const ButtonWiring& w : Wirings(f)) wiring.emplace(w.button, w);

  // An entry that presses a button of the form (hidden or not).
  auto entry = [this, &wiring, &mirrors, &runs](QMenu* menu, TButton& b, const QString& text) {
    // at() throws for a button without a wiring, so a button needs its row in Wirings before it
    // can get an entry here.
    const ButtonWiring& w = wiring.at(&b);
    QAction* a = menu->addAction(text);
    // The --open option asks for "actionButtonOpenFileClick", a name built by this pattern, so a
    // new prefix has to be changed there too.
    a->setObjectName(QStringLiteral("action") + w.name);
    connect(a, &QAction::triggered, this, [this, &b] { window_.Press(b); });
    // Copied into a bool because w points into the local map, which is gone by the time the sync
    // function runs.
    const bool available = static_cast<bool>(w.handler);
    runs.AddLockedAction(a);
    mirrors.AddSync([a, &b, available, &runs] { runs.SetActionWanted(a, available && b.Enabled); });
    return a;
  };
  // A submenu that selects an item of a hidden combo box.
  auto choice = [this, &mirrors, &runs](QMenu* menu, const QString& title, TComboBox& c, bool typed) {
    // The items are read once, now. The combo box must already be filled, and items added later
    // get no entry.
    QMenu* sub = menu->addMenu(title);
    // Locking the submenu's own action closes the whole submenu during a run, so its items need no
    // registration of their own.
    runs.AddLockedAction(sub->menuAction());
    auto* group = new QActionGroup(sub);
    std::vector<QAction*> acts;
    for (size_t i = 0; i < c.Items.size(); ++i) {
      QAction* a = sub->addAction(Q(c.Items[i]));
      a->setCheckable(true);
      group->addAction(a);
      // triggered comes from a user's choice and not from setChecked, so the sync function below
      // can set the marks without writing back to the combo box.
      connect(a, &QAction::triggered, this, [this, &c, i] {
        c.SetItemIndex(static_cast<int>(i));
        window_.SyncAll();
      });
      acts.push_back(a);
    }
    if (typed) {
      sub->addSeparator();
      QAction* other = sub->addAction(tr("Other…"));
      connect(other, &QAction::triggered, this, [this, &c, title] {
        bool ok = false;
        const QString t = QInputDialog::getText(&window_, title, title, QLineEdit::Normal,
                                                Q(c.Text), &ok);
        if (!ok) return;
        c.Text = S(t);
        // Index -1 says that the value is free text; the sync function then looks for the mark by
        // text instead of by position.
        c.ItemIndex = -1;
        window_.SyncAll();
      });
    }
    mirrors.AddSync([acts, &c] {
      // With ItemIndex 2 the third entry is checked. With ItemIndex -1 and the text "50", an entry
      // reading "50" is checked if there is one, otherwise none. The size test covers a list that
      // has become shorter than the menu.
      for (size_t i = 0; i < acts.size(); ++i) {
        const bool on = c.ItemIndex >= 0 ? static_cast<size_t>(c.ItemIndex) == i
                                         : i < c.Items.size() && c.Items[i] == c.Text;
        if (acts[i]->isChecked() != on) acts[i]->setChecked(on);
      }
    });
  };
  QMenuBar* bar = window.menuBar();
  mirrors.AddSync(
      [this] { workingFolder_ = QString::fromStdString(window_.Form().WorkingFolder.string()); });

  QMenu* file = bar->addMenu(tr("&File"));
  entry(file, f.ButtonOpenFile, tr("&Open File…"))->setShortcut(QKeySequence::Open);
  entry(file, f.ButtonSaveFile, tr("&Save File…"))->setShortcut(QKeySequence::Save);
  file->addSeparator();
  QAction* study = file->addAction(tr("Open S&tudy…"));
  study->setObjectName("actionOpenStudy");
  connect(study, &QAction::triggered, this, [this] { OpenStudy(window_); });
  // This entry presses no form button, so the helper has not registered it and the lock is added
  // by hand.
  runs.AddLockedAction(study);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"));
  quit->setObjectName("actionQuit");
  quit->setShortcut(QKeySequence::Quit);
  // Quitting through close() sends the window a close event, which it can refuse; ending the
  // application directly would pass that by.
  connect(quit, &QAction::triggered, &window, &QWidget::close);

  // Undo and redo go back and forth through the network's edit history.
  QMenu* edit = bar->addMenu(tr("&Edit"));
  QUndoStack* history = window.Document().Stack();
  // The stack adds the title of the step to the prefix, so the entry reads, for example, "Undo
  // Open File".
  QAction* undo = history->createUndoAction(edit, tr("&Undo"));
  undo->setObjectName("actionUndo");
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  QAction* redo = history->createRedoAction(edit, tr("&Redo"));
  redo->setObjectName("actionRedo");
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  edit->addAction(undo);
  edit->addAction(redo);
  // Locked during runs; otherwise enabled as the history allows.
  for (QAction* a : {undo, redo}) {
    const bool isUndo = a == undo;
    runs.AddLockedAction(a);
    mirrors.AddSync([a, history, isUndo, &runs] {
      runs.SetActionWanted(a, isUndo ? history->canUndo() : history->canRedo());
    });
    // The stack's own action also enables itself on this signal. This connection was made later
    // and therefore runs later, so the run control has the last word.
    connect(history, isUndo ? &QUndoStack::canUndoChanged : &QUndoStack::canRedoChanged, a,
            [a, &runs](bool on) { runs.SetActionWanted(a, on); });
  }

  QMenu* view = bar->addMenu(tr("&View"));
  QAction* info = view->addAction(tr("&Info Screen"));
  info->setObjectName("actionInfoScreen");
  info->setCheckable(true);
  info->setShortcut(QKeySequence(Qt::Key_F2));
  connect(info, &QAction::triggered, this, [this] {
    // The click has already flipped the check mark at this point. The sync function below sets it
    // again from the form's Visible, so the mark follows the form even when the call changed
    // nothing.
    if (!window_.Running()) window_.Call(&TForm1::ButtonOpenInfoClick, tr("Info Screen"));
  });
  runs.AddLockedAction(info);
  mirrors.AddSync([info, &f] {
    if (info->isChecked() != f.TabbedNotebookInfoScreen.Visible)
      info->setChecked(f.TabbedNotebookInfoScreen.Visible);
  });
  view->addAction(window.Routing().ToggleAction());
  QAction* results = view->addAction(tr("&Results…"));
  results->setObjectName("actionResults");
  // Not locked during runs, which is why OpenResults has to cope with a model it may not read.
  connect(results, &QAction::triggered, this, [this] { OpenResults(); });
  view->addSeparator();
  view->addAction(window.Docks().LogDock()->toggleViewAction());
  view->addAction(window.Docks().NodeTextDock()->toggleViewAction());

  QMenu* run = bar->addMenu(tr("&Run"));
  entry(run, f.Button10, tr("Create &Topology Sets…"));
  entry(run, f.Button9, tr("Run &Simulation…"));
  entry(run, f.Button7, tr("T&rial Button (growing topology)"));
  run->addSeparator();
  // Esc stops a run, or else disarms "Add Item" and "Delete Item".
  QAction* cancel = run->addAction(tr("&Cancel"));
  // Left out of the run lock on purpose, since stopping a run is its main use.
  cancel->setObjectName("actionCancel");
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  cancel->setShortcutContext(Qt::WindowShortcut);
  connect(cancel, &QAction::triggered, this, [this] {
    // A run takes precedence: while one is going, Esc leaves an armed column alone. The status
    // line changes only if Disarm reports that something was armed.
    if (window_.Running()) {
      window_.Runs().Cancel();
    } else if (window_.Column().Disarm()) {
      window_.SetStatus(tr("Stopped adding or deleting"));
      window_.SyncAll();
    }
  });

  QMenu* tools = bar->addMenu(tr("&Tools"));
  entry(tools, f.Button8, tr("TB2"));
  entry(tools, f.Button1, tr("Show All GWs (Button1)"));
  tools->addSeparator();
  entry(tools, f.Button4, tr("show islands"));
  entry(tools, f.Button5, tr("islandNodesCheck"));
  entry(tools, f.ButtonCreateRandomNode, tr("Create Random Node"));
  entry(tools, f.ButtonConnectNode, tr("Connect Rand Node"));
  choice(tools, tr("Connect according to"), f.ComboBoxConnectRandNodeOption, false);
  choice(tools, tr("Equal case mode"), f.ComboBoxEqualCaseMode, false);
  entry(tools, f.ButtonRandomizeEdges, tr("Randomize Edges"));
  entry(tools, f.ButtonShowNeighbors, tr("showNeighbors"));
  entry(tools, f.Button6, tr("Button6 (time stamp)"));
  tools->addSeparator();
  entry(tools, f.ButtonOptimizeThroughput, tr("OptimizeThr (one run)"));
  entry(tools, f.ButtonOptimizeThroughputV2, tr("OptimizeThrV2 (series)"));
  entry(tools, f.ButtonOptimizeThroughput2V2, tr("OptimizeThr2V2 (series, pairs)"));
  entry(tools, f.ButtonOptimizeThroughput3V2, tr("OptimizeThr3V2 (series, triples)"));
  entry(tools, f.ButtonOptimizeThroughput2, tr("OptimizeThr2 (single run, pairs)"));
  entry(tools, f.ButtonOptimizeThroughput3, tr("OptimizeThr3 (single run, triples)"));
  // The last argument adds "Other…", so a number outside the list can be typed; the two submenus
  // above offer their list alone.
  choice(tools, tr("Runs per series"), f.ComboBoxOptimizationNumber, true);
  entry(tools, f.ButtonSaveOptimizationDatFile, tr("SaveOptimizationDatFile…"));
  tools->addSeparator();
  entry(tools, f.ButtonCreateCombinationPermutationTables, tr("CreateCombinationPermutationTables"));
  entry(tools, f.Button3, tr("Brute force (Button3)"));
}

void MenusActions::OpenResults() {
  // During a run the folder as of the last synchronisation: the run may be
  // moving it.
  if (window_.Host().ModelFree())
    workingFolder_ = QString::fromStdString(window_.Form().WorkingFolder.string());
  auto* dlg = new ResultsView(workingFolder_, &window_);
  // show() returns at once and each call makes a new view, so several can be open together; each
  // frees itself when closed.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
}

}  // namespace tess::gui
