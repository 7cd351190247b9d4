/*
 * Ties one form to the widgets that show it. Press chooses what a button starts: short handlers go
 * through Operate on the GUI thread, long ones to the run control, and both end in SyncAll.
 * SyncAll brings the widgets up to date from the form and returns at once while the form may not
 * be read. The status line is built from cached text, so it can change during a run. Closing
 * during a run only asks the run to stop; OnRunFinished then closes the window again.
 */
#include "gui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "gui/CanvasView.h"
#include "gui/ControlMirrors.h"
#include "gui/EditingColumn.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/InfoNotebook.h"
#include "gui/MenusActions.h"
#include "gui/NetworkDocument.h"
#include "gui/Panes.h"
#include "gui/RoutingView.h"
#include "gui/RunActions.h"
#include "gui/RunControl.h"

namespace tess::gui {

// Order matters: the host exists before the form that is built on it, and the form before the
// parts, which each take this window. SyncAll comes last because it uses the parts and both status
// labels.
MainWindow::MainWindow(ParameterSet set, QWidget* parent)
    : QMainWindow(parent), host_(new QtHost(this)) {
  form_ = std::make_unique<TForm1>(*host_, set);
  // Run Simulation, Create Topology Sets and the Trial Button hold the
  // working folder as the command line's runs do.
  form_->LockWorkingFolder = true;
  host_->SyncNow = [this] { SyncAll(); };
  host_->ScheduleSync = [this] { ScheduleSync(); };
  host_->InitialFolder = [this] { return form_->WorkingFolder; };
  syncTimer_ = new QTimer(this);
  syncTimer_->setSingleShot(true);
  connect(syncTimer_, &QTimer::timeout, this, [this] { SyncAll(); });

  mirrors_ = new ControlMirrors(*this);
  document_ = new NetworkDocument(*this);
  runs_ = new RunControl(*this);
  canvas_ = new CanvasView(*this);
  column_ = new EditingColumn(*this);
  info_ = new InfoNotebook(*this);
  panes_ = new Panes(*this);
  routing_ = new RoutingView(*this);
  menus_ = new MenusActions(*this);

  status_ = new QLabel(tr("Ready"), this);
  status_->setObjectName("StatusLine");
  statusBar()->addWidget(status_, 1);
  fileStatus_ = new QLabel(this);
  fileStatus_->setObjectName("FileStatus");
  statusBar()->addPermanentWidget(fileStatus_);
  statusBar()->addPermanentWidget(runs_->CancelButton());

  SyncAll();
}

MainWindow::~MainWindow() {
  runs_->StopAndWait();
  closing_ = true;
  // The widgets refer to the form's controls: they go first, while the form
  // is still there for any signal they send on their way out.
  for (QDockWidget* d : findChildren<QDockWidget*>()) d->blockSignals(true);
  // Left to the base class, these widgets would be deleted after form_, since members are
  // destroyed before bases.
  delete takeCentralWidget();
  for (QDockWidget* d : findChildren<QDockWidget*>()) delete d;
}

FormView* MainWindow::View() const { return canvas_->View(); }
QTabWidget* MainWindow::InfoScreen() const { return info_->Notebook(); }
QPlainTextEdit* MainWindow::LogPane() const { return panes_->Log(); }
QPushButton* MainWindow::CancelButton() const { return runs_->CancelButton(); }
QWidget* MainWindow::WidgetOf(const TControl& control) const { return mirrors_->WidgetOf(control); }
QAction* MainWindow::Action(const QString& name) const { return findChild<QAction*>(name); }

// ---- operations ------------------------------------------------------------------

bool MainWindow::Operate(const QString& title, const std::function<void()>& body) {
  if (!body || Running()) return false;
  if (operationDepth_ == 0) {
    lastDone_.clear();  // what the last operation did is old news now
    host_->SetOperation(title);
  }
  // Only the outermost operation sets the title and clears the status; a nested one keeps them.
  // The refresh waits until End has closed the history step.
  ++operationDepth_;
  document_->Begin(title);
  const bool ok = form_->Invoke(body);
  document_->End();
  --operationDepth_;
  SyncAll();
  return ok;
}

bool MainWindow::Call(const Handler& handler, const QString& title) {
  if (!handler) return false;
  return Operate(title, [this, &handler] { handler(*form_); });
}

void MainWindow::Press(TButton& b) {
  if (Running()) return;
  TForm1& f = *form_;
  if (&b == &f.ButtonOpenFile) return document_->Open();
  if (&b == &f.ButtonSaveFile) {
    document_->Save();
    return;
  }
  if (&b == &f.Button2) return document_->DeleteAll();
  // The batches of the library: Create Topology Sets, Run Simulation, the
  // Trial Button.
  if (runs_->Actions().Press(b)) return;
  // Reached only by buttons not handled above; one without a wired handler does nothing.
  for (const ButtonWiring& w : Wirings(f)) {
    if (w.button != &b || !w.handler) continue;
    const QString title = Q(b.Caption);
    if (!w.longRun) {
      Call(w.handler, title);
      return;
    }
    runs_->Start(title, w.handler);
    return;
  }
}

bool MainWindow::RunLong(const QString& what, const Handler& handler) {
  return runs_->Start(what, handler);
}

void MainWindow::OnRunFinished(bool stopped, const QString& report) {
  QString text = !report.isEmpty() ? report : stopped ? tr("Stopped") : tr("Ready");
  if (host_->MessagesLogged() > 0)
    text += tr(" — %1 further message(s) went to the log").arg(host_->MessagesLogged());
  SetStatus(text);
  SyncAll();
  emit RunFinished();
  // closePending_ is set when a close arrived during the run; this second close() goes on to the
  // question about unsaved changes.
  if (closePending_) close();
}

// ---- synchronisation ---------------------------------------------------------------

void MainWindow::ScheduleSync() {
  // A zero timer fires once control is back in the event loop, so many requests in one go end in a
  // single synchronisation.
  if (!closing_ && !syncTimer_->isActive()) syncTimer_->start(0);
}

void MainWindow::SyncAll() {
  // syncing_ stops re-entry: a widget being updated can emit a signal that leads back here.
  if (closing_ || !host_->ModelFree() || syncing_) return;
  syncing_ = true;
  canvas_->Sync();
  mirrors_->SyncAll();
  panes_->Sync();
  routing_->Sync();
  // The caption as the form has it, and nothing appended.
  if (windowTitle() != Q(form_->Caption)) setWindowTitle(Q(form_->Caption));
  // Cached because SetStatus is also called during a run, when the form may not be read.
  modeText_ = column_->ModeText();
  SyncStatus();
  ++syncCount_;
  syncing_ = false;
}

void MainWindow::SetStatus(const QString& text) {
  lastDone_ = text;
  SyncStatus();
}

void MainWindow::SyncStatus() {
  const QString line = !modeText_.isEmpty() ? modeText_ : lastDone_.isEmpty() ? tr("Ready") : lastDone_;
  if (status_->text() != line) status_->setText(line);
  const QString file = FileStatusText();
  if (fileStatus_->text() != file) fileStatus_->setText(file);
}

QString MainWindow::StatusText() const { return status_->text(); }

QString MainWindow::FileStatusText() const {
  const QString& name = document_->FileName();
  const QString shown = name.isEmpty() ? tr("no file") : QFileInfo(name).fileName();
  // A modified "net.txt" reads "net.txt — modified"; changes without a file read "no file —
  // modified".
  return document_->Modified() ? tr("%1 — modified").arg(shown) : shown;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Asked once; then the run ends at its next check, and the window closes
  // (the run may also have ended while the question was open).
  if (Running() && !closePending_ && !runs_->ConfirmStop(tr("Quit"))) {
    event->ignore();
    return;
  }
  if (Running()) {
    runs_->Cancel();
    closePending_ = true;
    SetStatus(tr("Stopping the run before closing…"));
    event->ignore();
    return;
  }
  // Cleared before the question, so that after a refused quit the end of a later run does not
  // close the window.
  closePending_ = false;
  if (!document_->ConfirmDiscard(tr("Quit"))) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace tess::gui
