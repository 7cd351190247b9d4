#include "gui/QtHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "gui/GuiSupport.h"

namespace tess::gui {

QtHost::QtHost(QWidget* window) : QObject(window), window_(window) {}

bool QtHost::OnGuiThread() const { return QThread::currentThread() == qApp->thread(); }

void QtHost::OnGui(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, &fn] {
        ++workerWaiting_;
        try {
          fn();
        } catch (...) {
          --workerWaiting_;
          throw;
        }
        --workerWaiting_;
      },
      Qt::BlockingQueuedConnection);
}

void QtHost::BeginRun() {
  stop_.store(false);
  running_ = true;
  logged_texts_.clear();
  loggedMessages_.clear();
  logged_ = 0;
  lastSync_ = {};
}

void QtHost::EndRun() { running_ = false; }

MessageChoice QtHost::AskMessage(const std::string& text, bool duringRun) {
  if (MessageHook) return MessageHook(text, duringRun);
  QMessageBox box(window_);
  box.setWindowTitle(QApplication::applicationDisplayName());
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  box.setIcon(QMessageBox::Information);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* stop = nullptr;
  QPushButton* log = nullptr;
  if (duringRun) {
    stop = box.addButton(tr("Stop the run"), QMessageBox::RejectRole);
    log = box.addButton(tr("Send further copies of this message to the log"),
                        QMessageBox::ActionRole);
  }
  box.setDefaultButton(ok);
  box.exec();
  if (stop && box.clickedButton() == stop) return MessageChoice::StopRun;
  if (log && box.clickedButton() == log) return MessageChoice::LogFurther;
  return MessageChoice::Ok;
}

void QtHost::ShowMessage(const std::string& text) {
  const bool duringRun = !OnGuiThread();
  if (duringRun && logged_texts_.count(text)) {
    // The person asked for no more boxes with this text during this run:
    // count the copy; the log pane shows the counts at the next refresh.
    for (LoggedMessage& m : loggedMessages_)
      if (m.text == text) ++m.copies;
    ++logged_;
    return;
  }
  OnGui([&] {
    if (SyncNow) SyncNow();  // show the state that led to the message
    const MessageChoice c = AskMessage(text, duringRun);
    if (c == MessageChoice::StopRun) RequestStop();
    if (c == MessageChoice::LogFurther && logged_texts_.insert(text).second)
      loggedMessages_.push_back({text, 0});
  });
}

bool QtHost::RunDialog(bool save, std::string title, const std::string& filter,
                       const std::string& defaultExt, std::string& fileName,
                       const std::string& initialDir) {
  const QString qtFilter = QtFilterFromPlatform(filter);
  bool ok = false;
  OnGui([&] {
    if (SyncNow) SyncNow();
    std::string chosen = fileName;
    if (DialogHook) {
      ok = DialogHook(save, title, qtFilter, chosen);
      if (ok) chosen = WithDefaultExtension(chosen, defaultExt);
    } else {
      QFileDialog dlg(window_, Q(title));
      dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      dlg.setNameFilter(qtFilter);
      dlg.setDefaultSuffix(Q(defaultExt));
      QString dir = Q(initialDir);
      if (dir.isEmpty() && InitialFolder) dir = QString::fromStdString(InitialFolder().string());
      if (!dir.isEmpty()) dlg.setDirectory(dir);
      if (!fileName.empty()) dlg.selectFile(Q(fileName));
      ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
      if (ok) chosen = S(dlg.selectedFiles().first());
    }
    if (ok) fileName = chosen;
  });
  return ok;
}

bool QtHost::ExecuteOpenDialog(TOpenDialog& d) {
  return RunDialog(false, d.Title, d.Filter, d.DefaultExt, d.FileName, d.InitialDir);
}

bool QtHost::ExecuteSaveDialog(TSaveDialog& d) {
  return RunDialog(true, d.Title, d.Filter, d.DefaultExt, d.FileName, d.InitialDir);
}

void QtHost::Refresh(const TControl&) {
  if (OnGuiThread()) {
    if (ScheduleSync) ScheduleSync();
    return;
  }
  // The worker: at most ~30 synchronisations a second, each while the worker
  // waits, so the GUI reads a model that nothing changes under it.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSync_ < kSyncInterval) return;
  lastSync_ = now;
  OnGui([this] {
    if (SyncNow) SyncNow();
  });
}

void QtHost::FormRepainted() { Refresh(TControl{}); }

}  // namespace tess::gui
