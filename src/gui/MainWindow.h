// The main window "WMN Simulation": a view of one headless form.
//
// The window builds one widget per control of the form at the control's
// place (ControlMirrors), wires each widget to its handler, and after every
// handler (and at the throttled refreshes of long work) brings every widget
// up to date from the model. Its parts, one job each:
//   CanvasView      the drawing area and the mouse on it
//   EditingColumn   the form's controls around it, the column's layout, the
//                   armed Add/Delete modes
//   InfoNotebook    the notebook of the hidden grids and the rate chart
//   MenusActions    the menus, which reach every hidden control
//   RunControl      long handlers on a worker thread, with Cancel
//   NetworkDocument the edit history, the unsaved-changes guard, Open/Save
//   RoutingView     the multicast trees drawn over the map
//   Panes           the message log and the node text
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/Unit1.h"
#include "gui/Handlers.h"
#include "gui/QtHost.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tess::gui {

class CanvasView;
class ControlMirrors;
class EditingColumn;
class FormView;
class InfoNotebook;
class MenusActions;
class NetworkDocument;
class Panes;
class RoutingView;
class RunControl;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(ParameterSet set, QWidget* parent = nullptr);
  ~MainWindow() override;

  TForm1& Form() { return *form_; }
  QtHost& Host() { return *host_; }
  FormView* View() const;
  QTabWidget* InfoScreen() const;
  QPlainTextEdit* LogPane() const;
  QPushButton* CancelButton() const;
  ControlMirrors& Mirrors() { return *mirrors_; }
  CanvasView& Canvas() { return *canvas_; }
  EditingColumn& Column() { return *column_; }
  NetworkDocument& Document() { return *document_; }
  RoutingView& Routing() { return *routing_; }
  RunControl& Runs() { return *runs_; }
  Panes& Docks() { return *panes_; }
  // The widget that shows a control of the form (nullptr if none).
  QWidget* WidgetOf(const TControl& control) const;
  // A menu action by its object name ("action" + handler name).
  QAction* Action(const QString& name) const;

  // One operation of the person on the form, on the GUI thread: its message
  // boxes carry `title`; a change of the network becomes one step of the edit
  // history; the status line starts afresh; the widgets follow. False when
  // the handler ended with an error (or a run is going on).
  bool Operate(const QString& title, const std::function<void()>& body);
  // A handler as one operation (titled by the window's caption when no
  // title is given).
  bool Call(const Handler& handler, const QString& title = {});
  // What a press on a button of the form does (its widget and its menu
  // entry alike).
  void Press(TButton& button);
  // Runs a handler on the worker thread; false when a run is going on or the
  // handler is not available. RunFinished is emitted when it has ended.
  bool RunLong(const QString& what, const Handler& handler);
  bool Running() const { return host_->Running(); }
  // Brings every widget up to date (only while the model may be read).
  void SyncAll();
  void ScheduleSync();
  int SyncCount() const { return syncCount_; }

  // The status line: the last thing done (replaced at the next operation),
  // shown unless an armed mode has something to say.
  void SetStatus(const QString& text);
  QString StatusText() const;
  QString FileStatusText() const;

 signals:
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class RunControl;
  void OnRunFinished(bool stopped, const QString& report);
  void SyncStatus();

  QtHost* host_;
  std::unique_ptr<TForm1> form_;
  ControlMirrors* mirrors_ = nullptr;
  CanvasView* canvas_ = nullptr;
  EditingColumn* column_ = nullptr;
  InfoNotebook* info_ = nullptr;
  Panes* panes_ = nullptr;
  NetworkDocument* document_ = nullptr;
  RoutingView* routing_ = nullptr;
  RunControl* runs_ = nullptr;
  MenusActions* menus_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* fileStatus_ = nullptr;
  QTimer* syncTimer_ = nullptr;
  QString lastDone_;
  QString modeText_;  // as of the last synchronisation
  bool closing_ = false;
  bool syncing_ = false;
  bool closePending_ = false;
  int operationDepth_ = 0;
  int syncCount_ = 0;
};

}  // namespace tess::gui
