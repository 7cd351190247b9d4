/*
 * Builds the menu bar and connects it to the form, the run control, the edit history and the other
 * views. Many entries press a button of the form, so menu and button share one path. State comes
 * back through callbacks registered with the mirrors, which set check marks and enabled states
 * from the form. Entries that a run must block are registered with the run control, and their
 * enabled state is requested through it instead of being set directly. The rest lists the
 * shortcuts, finds the documentation and opens the results.
 */
#include "gui/MenusActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QActionGroup>
#include <QDockWidget>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QUndoStack>
#include <map>

#include "app/Unit1.h"
#include "gui/CanvasView.h"
#include "gui/ControlMirrors.h"
#include "gui/EditingColumn.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/Panes.h"
#include "gui/ResultsView.h"
#include "gui/RoutingView.h"
#include "gui/RunActions.h"
#include "gui/RunControl.h"
#include "gui/StudyWindow.h"

namespace tess::gui {

MenusActions::MenusActions(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  ControlMirrors& mirrors = window.Mirrors();
  RunControl& runs = window.Runs();
  // Finds the wiring of a button by its address. The map lives only as long as the constructor, so
  // the callbacks below copy what they need from it and never refer to it.
  std::map<const TButton*, ButtonWiring> wiring;
  for (const ButtonWiring& w : Wirings(f)) wiring.emplace(w.button, w);

  // An entry that presses a button of the form (hidden or not).
  auto entry = [this, &wiring, &mirrors, &runs](QMenu* menu, TButton& b, const QString& text) {
    // Throws std::out_of_range when the button is not in Wirings, so a button needs its wiring
    // there before it can get a menu entry.
    const ButtonWiring& w = wiring.at(&b);
    QAction* a = menu->addAction(text);
    a->setObjectName(QStringLiteral("action") + w.name);
    // Both callbacks keep a reference to the button itself, so the form has to outlive these
    // actions.
    connect(a, &QAction::triggered, this, [this, &b] { window_.Press(b); });
    // A button without a handler gives an entry that is never wanted enabled. With a handler, the
    // entry follows the button's Enabled at each synchronisation.
    const bool available = static_cast<bool>(w.handler);
    runs.AddLockedAction(a);
    mirrors.AddSync([a, &b, available, &runs] { runs.SetActionWanted(a, available && b.Enabled); });
    return a;
  };
  // A submenu that selects an item of a hidden combo box.
  auto choice = [this, &mirrors, &runs](QMenu* menu, const QString& title, TComboBox& c, bool typed) {
    QMenu* sub = menu->addMenu(title);
    // Registering the submenu's own action is enough: while that is disabled the submenu cannot be
    // opened, so its items are not registered one by one.
    runs.AddLockedAction(sub->menuAction());
    auto* group = new QActionGroup(sub);
    std::vector<QAction*> acts;
    for (size_t i = 0; i < c.Items.size(); ++i) {
      QAction* a = sub->addAction(Q(c.Items[i]));
      a->setCheckable(true);
      group->addAction(a);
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
        // Index -1 marks the text as typed, which makes the synchronisation below compare by text
        // instead of by index.
        c.ItemIndex = -1;
        window_.SyncAll();
      });
    }
    mirrors.AddSync([acts, &c] {
      for (size_t i = 0; i < acts.size(); ++i) {
        // A valid index decides alone. At -1 the text decides: typing a value that is also in the
        // list checks that item, and other text matches none.
        const bool on = c.ItemIndex >= 0 ? static_cast<size_t>(c.ItemIndex) == i
                                         : i < c.Items.size() && c.Items[i] == c.Text;
        // setChecked does not emit triggered, so bringing the marks up to date cannot select an
        // item again and start another synchronisation.
        if (acts[i]->isChecked() != on) acts[i]->setChecked(on);
      }
    });
  };
  QMenuBar* bar = window.menuBar();
  // Copied at every synchronisation so that OpenResults has a folder to show while a run is using
  // the model.
  mirrors.AddSync(
      [this] { workingFolder_ = QString::fromStdString(window_.Form().WorkingFolder.string()); });

  QMenu* file = bar->addMenu(tr("&File"));
  entry(file, f.ButtonOpenFile, tr("&Open File…"))->setShortcut(QKeySequence::Open);
  entry(file, f.ButtonSaveFile, tr("&Save File…"))->setShortcut(QKeySequence::Save);
  file->addSeparator();
  QAction* study = file->addAction(tr("Open S&tudy…"));
  study->setObjectName("actionOpenStudy");
  connect(study, &QAction::triggered, this, [this] { OpenStudy(window_); });
  runs.AddLockedAction(study);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"));
  quit->setObjectName("actionQuit");
  quit->setShortcut(QKeySequence::Quit);
  // Quitting closes the window instead of ending the application directly, so the window's close
  // event is delivered and may be refused.
  connect(quit, &QAction::triggered, &window, &QWidget::close);

  // Undo and redo go back and forth through the network's edit history.
  QMenu* edit = bar->addMenu(tr("&Edit"));
  QUndoStack* history = window.Document().Stack();
  // Actions made by the stack carry the title of the step they would undo or redo, so their text
  // changes with the history.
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
    // The stack's own actions already follow these signals by themselves. This connection is made
    // later and therefore runs after the built-in one, which gives the run control the last word;
    // without it, a history change during a run could enable the action.
    connect(history, isUndo ? &QUndoStack::canUndoChanged : &QUndoStack::canRedoChanged, a,
            [a, &runs](bool on) { runs.SetActionWanted(a, on); });
  }

  QMenu* view = bar->addMenu(tr("&View"));
  QAction* info = view->addAction(tr("&Info Screen"));
  info->setObjectName("actionInfoScreen");
  info->setCheckable(true);
  info->setShortcut(QKeySequence(Qt::Key_F2));
  connect(info, &QAction::triggered, this, [this] {
    if (!window_.Running()) window_.Call(&TForm1::ButtonOpenInfoClick, tr("Info Screen"));
  });
  runs.AddLockedAction(info);
  // A click flips the check mark before triggered is emitted, whether or not the info screen then
  // opens. This sets the mark back to what the form really shows.
  mirrors.AddSync([info, &f] {
    if (info->isChecked() != f.TabbedNotebookInfoScreen.Visible)
      info->setChecked(f.TabbedNotebookInfoScreen.Visible);
  });
  // Adding an existing action takes no ownership and makes no copy, so the entry shares its state,
  // text and shortcut with the other places that use it.
  view->addAction(window.Routing().ToggleAction());
  QAction* results = view->addAction(tr("&Results…"));
  results->setObjectName("actionResults");
  // Not registered as locked, so the results can be opened during a run; OpenResults picks the
  // folder to suit.
  connect(results, &QAction::triggered, this, [this] { OpenResults(); });
  view->addSeparator();
  CanvasView& canvas = window.Canvas();
  for (QAction* a : {canvas.FitAction(), canvas.ActualSizeAction(), canvas.ZoomInAction(),
                     canvas.ZoomOutAction()})
    view->addAction(a);
  view->addSeparator();
  view->addAction(window.Docks().LogDock()->toggleViewAction());
  view->addAction(window.Docks().NodeTextDock()->toggleViewAction());

  QMenu* run = bar->addMenu(tr("&Run"));
  entry(run, f.Button10, tr("Create &Topology Sets…"));
  entry(run, f.Button9, tr("Run &Simulation…"));
  entry(run, f.Button7, tr("T&rial Button (growing topology)"));
  QAction* precise = run->addAction(tr("Run Until &Precise…"));
  precise->setObjectName("actionRunUntilPrecise");
  // Unlike its neighbours, this entry has no form button behind it and calls the run actions
  // directly.
  connect(precise, &QAction::triggered, this, [&window] { window.Runs().Actions().RunUntilPrecise(); });
  run->addSeparator();
  // Esc stops a run, or else disarms "Add Item" and "Delete Item".
  QAction* cancel = run->addAction(tr("&Cancel"));
  cancel->setObjectName("actionCancel");
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  // Esc works wherever the focus is in this window, while a dialog that is the active window keeps
  // its own Esc.
  cancel->setShortcutContext(Qt::WindowShortcut);
  connect(cancel, &QAction::triggered, this, [this] {
    // A run is looked at first, so Esc during a run leaves an armed tool alone. This action is not
    // registered as locked because it has to work while a run is going on. When Disarm returns
    // false, neither status nor controls change.
    if (window_.Running()) {
      window_.Runs().Cancel();
    } else if (window_.Column().Disarm()) {
      window_.SetStatus(tr("Stopped adding or deleting"));
      window_.SyncAll();
    }
  });

  // Each tool says what it does, and the caption of its hidden button.
  QMenu* tools = bar->addMenu(tr("&Tools"));
  entry(tools, f.Button1, tr("List the Gateways in the Node Text (Button1)"));
  entry(tools, f.Button8, tr("Nothing: an Unused Button (TB2)"));
  tools->addSeparator();
  entry(tools, f.Button4, tr("Show the Islands (show islands)"));
  entry(tools, f.Button5, tr("Check the Island Members (islandNodesCheck)"));
  entry(tools, f.ButtonCreateRandomNode, tr("Place a Random Node (Create Random Node)"));
  entry(tools, f.ButtonConnectNode, tr("Connect the Random Node to an Island (Connect Rand Node)"));
  choice(tools, tr("Connect according to"), f.ComboBoxConnectRandNodeOption, false);
  choice(tools, tr("Equal case mode"), f.ComboBoxEqualCaseMode, false);
  entry(tools, f.ButtonRandomizeEdges, tr("Give Every Link a Random Island Rate (Randomize Edges)"));
  entry(tools, f.ButtonShowNeighbors, tr("List Neighbours and Croppable Nodes (showNeighbors)"));
  entry(tools, f.Button6, tr("Show the Time Stamp of Now (Button6)"));
  tools->addSeparator();
  entry(tools, f.ButtonOptimizeThroughput, tr("Optimize Throughput: One Run, Single Nodes (OptimizeThr)"));
  entry(tools, f.ButtonOptimizeThroughputV2, tr("Optimize Throughput: Series, Single Nodes (OptimizeThrV2)"));
  entry(tools, f.ButtonOptimizeThroughput2V2, tr("Optimize Throughput: Series, Node Pairs (OptimizeThr2V2)"));
  entry(tools, f.ButtonOptimizeThroughput3V2, tr("Optimize Throughput: Series, Node Triples (OptimizeThr3V2)"));
  entry(tools, f.ButtonOptimizeThroughput2, tr("Optimize Throughput: One Run, Node Pairs (OptimizeThr2)"));
  entry(tools, f.ButtonOptimizeThroughput3, tr("Optimize Throughput: One Run, Node Triples (OptimizeThr3)"));
  // Only this box also takes a typed value; the two above offer just their listed items.
  choice(tools, tr("Runs per series"), f.ComboBoxOptimizationNumber, true);
  entry(tools, f.ButtonSaveOptimizationDatFile, tr("Save the Optimization Data File… (SaveOptimizationDatFile)"));
  tools->addSeparator();
  entry(tools, f.ButtonCreateCombinationPermutationTables,
        tr("Build the Combination and Permutation Tables (CreateCombinationPermutationTables)"));
  entry(tools, f.Button3, tr("Brute Force over Every Combination (Button3)"));

  QMenu* help = bar->addMenu(tr("&Help"));
  QAction* keys = help->addAction(tr("&Keyboard Shortcuts"));
  keys->setObjectName("actionShortcuts");
  connect(keys, &QAction::triggered, this, [this] { ShowShortcuts(); });
  QAction* docs = help->addAction(tr("&Documentation"));
  docs->setObjectName("actionDocumentation");
  docs->setShortcut(QKeySequence::HelpContents);
  connect(docs, &QAction::triggered, this, [this] { OpenDocumentation(); });
  help->addSeparator();
  QAction* about = help->addAction(tr("&About Tessaran"));
  about->setObjectName("actionAbout");
  connect(about, &QAction::triggered, this, [this] {
    QMessageBox::about(&window_, tr("About Tessaran"),
                       tr("Tessaran %1 — video multicast over wireless mesh networks.\n"
                          "This window runs parameter set %2.")
                           .arg(QStringLiteral(TESSARAN_VERSION),
                                QLatin1String(ParameterSetName(window_.Form().BuildSet))));
  });
}

// Reads the live actions, so a changed shortcut shows up here without further edits. Each line
// holds the keys, a tab, then the place, such as "Ctrl+S", tab, "File → Save File…". Only the
// direct entries of each menu are visited, so a shortcut set inside a submenu would not be listed.
QString MenusActions::ShortcutsText() const {
  // Every shortcut of the menus, as they are set, and the mouse on the map.
  QStringList lines;
  for (QAction* menu : window_.menuBar()->actions()) {
    if (!menu->menu()) continue;
    // The ampersands mark keyboard mnemonics and are removed from a copy; the menu keeps its own
    // text.
    const QString title = menu->text().remove('&');
    for (QAction* a : menu->menu()->actions()) {
      QStringList keys;
      for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::NativeText);
      if (!keys.isEmpty())
        lines << QStringLiteral("%1\t%2 → %3").arg(keys.join(QStringLiteral(", ")), title, a->text().remove('&'));
    }
  }
  for (QAction* a : window_.actions()) {
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::NativeText);
    if (!keys.isEmpty()) lines << QStringLiteral("%1\tView → %2").arg(keys.join(QStringLiteral(", ")), a->text().remove('&'));
  }
  // An action can sit both in the View menu and on the window itself, which gives the same line
  // twice.
  lines.removeDuplicates();
  lines << tr("Ctrl+wheel\tzoom the map about the cursor; the wheel alone scrolls it")
        << tr("Esc\tstop a run, or stop an armed Add Item or Delete Item")
        << tr("Drag a node\tmove it (the links follow)");
  return lines.join('\n');
}

void MenusActions::ShowShortcuts() {
  QMessageBox box(QMessageBox::Information, tr("Keyboard Shortcuts"), ShortcutsText(), QMessageBox::Ok,
                  &window_);
  // Plain text keeps the tabs and line breaks that separate keys from descriptions, and stops
  // characters in an action's text from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Builds a list of candidate paths and returns the first that is a file, so the order is the
// priority: the installed folder before the folders of a build tree, and index.md before
// README.md.
QString MenusActions::DocumentationFile() {
  // Installed: the documentation folder beside the program's data; in a
  // build tree: the sources' docs folder, a few folders up.
  const QDir program(QCoreApplication::applicationDirPath());
  QStringList candidates;
  for (const char* name : {"index.md", "README.md"})
    candidates << program.filePath(QStringLiteral(TESSARAN_DOCS_FROM_PROGRAM "/") + QLatin1String(name));
  QDir up = program;
  // Looks in the program's own folder and up to four above it. For a program in src/build/bin that
  // means bin, build, src and two more; the loop ends early when there is no parent to go to.
  for (int depth = 0; depth < 5; ++depth) {
    for (const char* name : {"docs/index.md", "docs/README.md", "README.md"})
      candidates << up.filePath(QLatin1String(name));
    if (!up.cdUp()) break;
  }
  // isFile passes over a folder of the same name. The canonical path has ".." and symbolic links
  // resolved, which gives the reader a plain path in the messages of OpenDocumentation.
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile()) return QFileInfo(c).canonicalFilePath();
  return QString();
}

void MenusActions::OpenDocumentation() {
  const QString file = DocumentationFile();
  if (file.isEmpty()) {
    QMessageBox::warning(&window_, tr("Documentation"),
                         tr("The documentation was not found beside the program (share/doc/tessaran "
                            "of the installation, or docs/ of the sources). It is also in README.md "
                            "and docs/ of the source archive."));
    return;
  }
  // When nothing on the system opens the file, the message shows its full path so that the user
  // can open it by hand.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
    QMessageBox::information(&window_, tr("Documentation"),
                             tr("No program opens %1 here; open it with a text editor or a browser.").arg(file));
  else
    window_.SetStatus(tr("Documentation: %1").arg(file));
}

void MenusActions::OpenResults() {
  // During a run the folder as of the last synchronisation: the run may be
  // moving it.
  if (window_.Host().ModelFree())
    workingFolder_ = QString::fromStdString(window_.Form().WorkingFolder.string());
  // The view is not modal, and every call makes a new one. Deleting it on close matters because
  // the main window is its parent and would otherwise keep each closed view until the program
  // ends.
  auto* dlg = new ResultsView(workingFolder_, &window_);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
}

}  // namespace tess::gui
