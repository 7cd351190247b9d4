// Long handlers (an experiment, topology sets, optimization runs, the brute
// force) on one worker thread. Meanwhile input is locked except Cancel (the
// button in the status bar, Esc), the model is read only while the worker
// waits for the GUI (see QtHost), and the window stays responsive.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "gui/Handlers.h"

class QAction;
class QPushButton;
class QThread;

namespace tess::gui {

class MainWindow;
class RunActions;

class RunControl : public QObject {
  Q_OBJECT

 public:
  explicit RunControl(MainWindow& window);
  ~RunControl() override;

  // What a finished job did, for the status line (empty: nothing to add).
  using Report = std::function<QString(bool stopped)>;

  // The one place where a long job starts: false when a job is going on or
  // there is no handler. The network before it becomes one step of the edit
  // history; `report` says at the end what the job did.
  bool Start(const QString& title, const Handler& handler, Report report = {});
  bool Running() const;
  // Asks the running job to stop at its next check.
  void Cancel();
  // Stops the running job and waits for its end (the window is going).
  void StopAndWait();
  // Asks whether the running job is to stop for `what` (Quit): true when
  // the person chose to stop it (nothing is stopped here).
  bool ConfirmStop(const QString& what);
  // Test hook: stands in for the question of ConfirmStop.
  std::function<bool(const QString& question)> StopQuestionHook;

  // Create Topology Sets, Run Simulation and the Trial Button.
  RunActions& Actions() { return *actions_; }

  QPushButton* CancelButton() const { return cancel_; }
  // Actions locked while a job runs (menus; the form's widgets are locked
  // with the drawing area).
  void AddLockedAction(QAction* a) { lockedActions_.push_back(a); }
  // The wanted state of a locked action, kept for the end of the run.
  void SetActionWanted(QAction* a, bool on);

 private:
  void Finished();
  void Lock(bool locked);

  MainWindow& window_;
  RunActions* actions_;
  QPushButton* cancel_;
  QThread* worker_ = nullptr;
  QString title_;
  Report report_;
  std::vector<QAction*> lockedActions_;
};

}  // namespace tess::gui
