/*
 * Runs one long handler at a time on a thread of its own and keeps the window's state in step with
 * it. Start syncs the window, opens a document step and a host run, locks input and launches the
 * worker. The worker's finished signal is queued to Finished on the GUI thread, which closes all
 * of these again and calls the job's report. Cancel only asks the host to stop, so a stopped job
 * leaves by the same path as a completed one.
 */
#include "gui/RunControl.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "gui/FormView.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/Panes.h"
#include "gui/RunActions.h"

namespace tess::gui {

RunControl::RunControl(MainWindow& window)
    : QObject(&window), window_(window), actions_(new RunActions(window)) {
  cancel_ = new QPushButton(tr("Cancel"), &window);
  cancel_->setObjectName("Cancel");
  cancel_->setEnabled(false);
  cancel_->setToolTip(tr("Stop the running job at its next check (Esc)"));
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
}

RunControl::~RunControl() = default;

bool RunControl::Running() const { return window_.Host().Running(); }

bool RunControl::Start(const QString& title, const Handler& handler, Report report) {
  if (!handler || Running()) return false;
  window_.SyncAll();
  window_.Document().Begin(title);
  window_.Host().SetOperation(title);
  window_.Host().BeginRun();
  title_ = title;
  report_ = std::move(report);
  Lock(true);
  window_.SetStatus(tr("Running: %1 (Esc or Cancel stops it)").arg(title));
  TForm1& form = window_.Form();
  // The handler is copied into the thread's function because the caller's own may be gone before
  // it runs. The form is held by reference and must outlive the worker.
  worker_ = QThread::create([&form, handler] {
    try {
      form.Invoke([&] { handler(form); });
    } catch (...) {
      // Invoke reports every std::exception; nothing else may end the thread.
    }
  });
  connect(worker_, &QThread::finished, this, &RunControl::Finished, Qt::QueuedConnection);
  worker_->start();
  return true;
}

void RunControl::Cancel() {
  if (!Running()) return;
  window_.Host().RequestStop();
  window_.SetStatus(tr("Stopping…"));
}

void RunControl::StopAndWait() {
  if (!worker_) return;
  window_.Host().RequestStop();
  // The worker may wait for the GUI; let queued calls run until it ends.
  while (!worker_->wait(10)) QCoreApplication::processEvents();
}

bool RunControl::ConfirmStop(const QString& what) {
  const QString question =
      tr("\"%1\" is running. Stop it before \"%2\"?\nThe files it finished stay whole; the part it "
         "is working on writes nothing.")
          .arg(title_, what);
  if (StopQuestionHook) return StopQuestionHook(question);
  QMessageBox box(QMessageBox::Question, what, question, QMessageBox::NoButton, &window_);
  box.setTextFormat(Qt::PlainText);
  QPushButton* stop = box.addButton(tr("Stop the run"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(tr("Keep running"), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.exec();
  // Esc or closing the box counts as Keep running, the button with the reject role, so only Stop
  // the run gives true.
  return box.clickedButton() == stop;
}

void RunControl::Finished() {
  if (!worker_) return;
  // QThread emits finished just before the thread really ends, and deleting a QThread that still
  // runs crashes, so the wait must come first.
  worker_->wait();
  const bool stopped = window_.Host().StopRequested();
  delete worker_;
  worker_ = nullptr;
  window_.Docks().RunEnded();
  window_.Host().EndRun();
  Lock(false);
  const QString done = report_ ? report_(stopped) : QString();
  report_ = nullptr;
  window_.Document().End();
  window_.OnRunFinished(stopped, done);
}

void RunControl::SetActionWanted(QAction* a, bool on) {
  // The wish is stored even during a run and applied by Lock(false): an action set to false
  // meanwhile stays disabled afterwards.
  a->setProperty("wanted", on);
  if (!a->property("locked").toBool() && a->isEnabled() != on) a->setEnabled(on);
}

void RunControl::Lock(bool locked) {
  window_.View()->setEnabled(!locked);
  cancel_->setEnabled(locked);
  for (QAction* a : lockedActions_) {
    a->setProperty("locked", locked);
    // An action whose wanted state was never set comes back enabled.
    a->setEnabled(locked ? false : a->property("wanted").isValid() ? a->property("wanted").toBool()
                                                                   : true);
  }
}

}  // namespace tess::gui
