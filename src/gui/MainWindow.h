// The main window "WMN Simulation": a view of one headless form.
//
// The window builds one widget per control of the form at the control's
// place, wires each widget to its handler, and after every handler (and at
// the throttled refreshes of long work) brings every widget up to date from
// the model. Long handlers run on a worker thread; meanwhile input is locked
// except Cancel, and the model is read only while the worker waits for the
// GUI (see QtHost).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/Unit1.h"
#include "gui/Handlers.h"
#include "gui/QtHost.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QThread;
class QTimer;

namespace tess::gui {

class FormView;
class GridView;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(ParameterSet set, QWidget* parent = nullptr);
  ~MainWindow() override;

  TForm1& Form() { return *form_; }
  QtHost& Host() { return *host_; }
  FormView* View() const { return view_; }
  QTabWidget* InfoScreen() const { return notebook_; }
  QPlainTextEdit* LogPane() const { return log_; }
  QPushButton* CancelButton() const { return cancel_; }
  // The widget that shows a control of the form (nullptr if none).
  QWidget* WidgetOf(const TControl& control) const;
  // A menu action by its object name ("action" + handler name).
  QAction* Action(const QString& name) const;

  // Runs a handler on the GUI thread, then synchronises.
  void Call(const Handler& handler);
  // Runs a handler on the worker thread; false when a run is going on or the
  // handler is not available. RunFinished is emitted when it has ended.
  bool RunLong(const QString& what, const Handler& handler);
  bool Running() const { return host_->Running(); }
  // Brings every widget up to date (only while the model may be read).
  void SyncAll();
  int SyncCount() const { return syncCount_; }

 signals:
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct ButtonWiring {
    TButton* button;
    Handler handler;
    bool longRun;
    const char* name;  // handler name, for the menu entry's object name
  };
  void BuildForm();
  void BuildInfoScreen();
  void BuildMenus();
  void BuildDocks();
  std::vector<ButtonWiring> Wirings();
  void OnRunFinished();
  void LockInput(bool locked);
  void ScheduleSync();
  void ToggleInfoScreen();
  void SyncLog();
  void OpenResults();

  // Mirrors: each makes a widget for a control under parent and registers
  // its synchronisation.
  QWidget* MirrorButton(TButton& b, QWidget* parent, const Handler& h, bool longRun);
  QWidget* MirrorLabel(TLabel& l, QWidget* parent);
  QWidget* MirrorPanel(TPanel& p, QWidget* parent);
  QWidget* MirrorEdit(TEdit& e, QWidget* parent, const Handler& onChange = {},
                      const Handler& onEnter = {});
  QWidget* MirrorCombo(TComboBox& c, QWidget* parent);
  QWidget* MirrorProgress(TProgressBar& p, QWidget* parent);
  QWidget* MirrorUpDown(TUpDown& u, QWidget* parent, const Handler& changing,
                        const Handler& change);
  QWidget* MirrorShape(TShape& s, QWidget* parent);
  QWidget* MirrorGrid(TStringGrid& g, QWidget* parent);
  QWidget* MirrorMemo(TMemo& m, QWidget* parent);
  void Register(const TControl& c, QWidget* w, std::function<void()> sync);
  static void SyncGeometry(QWidget* w, const TControl& c, int minWidth = 0, int minHeight = 0);

  QtHost* host_;
  std::unique_ptr<TForm1> form_;
  FormView* view_ = nullptr;
  QTabWidget* notebook_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QDockWidget* logDock_ = nullptr;
  QPlainTextEdit* nodeText_ = nullptr;
  QDockWidget* nodeTextDock_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* syncTimer_ = nullptr;
  QThread* worker_ = nullptr;
  std::vector<std::function<void()>> syncers_;
  std::vector<GridView*> grids_;
  std::map<const TControl*, QWidget*> widgets_;
  std::vector<QAction*> lockedActions_;
  std::vector<std::string> nodeTextShown_;
  QString workingFolder_;
  QString logHistory_;
  bool syncing_ = false;
  bool closePending_ = false;
  int syncCount_ = 0;
};

}  // namespace tess::gui
