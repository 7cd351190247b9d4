/*
 * Carries messages, file dialogs and refreshes from the form's code to the window, whichever
 * thread they come from. OnGui is the crossing point: a worker's request runs on the GUI thread
 * while the worker waits, so the model stands still meanwhile. A message is collected in a batch,
 * counted for the log or shown in a box, and a hook, where one is set, answers in place of the box
 * or dialog. BeginRun resets the stop flag, the log and the refresh clock for a new run.
 */
#include "gui/QtHost.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "gui/GuiSupport.h"

namespace tess::gui {

QtHost::QtHost(QWidget* window) : QObject(window), window_(window) {}

bool QtHost::OnGuiThread() const { return QThread::currentThread() == qApp->thread(); }

void QtHost::OnGui(const std::function<void()>& fn) {
  // Called directly on the GUI thread, because a blocking queued call to one's own thread would
  // never return.
  if (OnGuiThread()) {
    fn();
    return;
  }
  // fn can be captured by reference since the worker stays in this call until it has run.
  QMetaObject::invokeMethod(
      this,
      [this, &fn] {
        ++workerWaiting_;
        try {
          fn();
        } catch (...) {
          // The count must also drop when fn throws, or the worker would count as waiting from
          // then on.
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
  // The previous run's messages are lost here, so whoever wants to keep them must copy them before
  // the next run begins.
  logged_texts_.clear();
  loggedMessages_.clear();
  logged_ = 0;
  // A zero time lets the first refresh of the run through without waiting for the interval.
  lastSync_ = {};
}

void QtHost::EndRun() { running_ = false; }

// Affects only the kind of box, information or warning. The listed texts must stand at the very
// start: "RN_I1: 5" matches, "x RN_I1: 5" does not.
bool QtHost::IsInformation(const std::string& text) {
  for (const char* figure :
       {"number value of time: ", "combination table row count: ", "selectedNodeToTransmit: ",
        "NodeInformation[selectedNodeToTransmit-1].", "RN_I1: "})
    if (text.rfind(figure, 0) == 0) return true;
  // Searched for anywhere, since text comes before this phrase in the message.
  return text.find(" th island's minDistance is : ") != std::string::npos;
}

QString QtHost::Title() const {
  return operation_.isEmpty() ? QStringLiteral("WMN Simulation") : operation_;
}

void QtHost::BeginBatch(std::function<std::string()> annotate) {
  batching_ = true;
  annotate_ = std::move(annotate);
  batch_.clear();
}

std::vector<QtHost::BatchedMessage> QtHost::EndBatch() {
  batching_ = false;
  // Drops the function together with whatever it captured, as it is meant for this batch alone.
  annotate_ = nullptr;
  return std::move(batch_);
}

void QtHost::ShowMessageList(const QString& heading, const std::vector<std::string>& items) {
  lastTitle_ = Title();
  lastWarning_ = true;
  if (MessageHook) {
    // The hook gets the heading and the items as one text, one item per line, and its answer is
    // not used.
    std::string text = S(heading);
    for (const std::string& m : items) text += "\n" + m;
    MessageHook(text, false);
    return;
  }
  QDialog box(window_);
  box.setWindowTitle(lastTitle_);
  auto* layout = new QVBoxLayout(&box);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(&box);
  icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(new QLabel(heading, &box), 1);
  layout->addLayout(top);
  auto* list = new QPlainTextEdit(&box);
  list->setObjectName("MessageList");
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines;
  // Line breaks within a message are replaced so that one line of the list is one message.
  for (const std::string& m : items) lines << Q(m).replace('\n', QStringLiteral(" — "));
  list->setPlainText(lines.join('\n'));
  list->setMinimumSize(560, 220);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  box.exec();
}

SaveChoice QtHost::AskSave(const QString& text) {
  lastTitle_ = Title();
  lastWarning_ = true;
  if (SaveHook) return SaveHook(S(text));
  QMessageBox box(QMessageBox::Warning, lastTitle_, text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window_);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    // Closing the box or pressing Esc counts as Cancel, so nothing is discarded without an
    // explicit choice.
    default: return SaveChoice::Cancel;
  }
}

MessageChoice QtHost::AskMessage(const std::string& text, bool duringRun) {
  lastTitle_ = Title();
  lastWarning_ = !IsInformation(text);
  if (MessageHook) return MessageHook(text, duringRun);
  QMessageBox box(window_);
  box.setWindowTitle(lastTitle_);
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  box.setIcon(lastWarning_ ? QMessageBox::Warning : QMessageBox::Information);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  // Both stay null outside a run, and the tests after exec() then fall through to Ok.
  QPushButton* stop = nullptr;
  QPushButton* log = nullptr;
  if (duringRun) {
    // As the only button with the reject role, this is also the one Esc presses; Enter presses the
    // default, Ok, and the run goes on.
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
  // A call from another thread is taken as coming from a run. That decides the extra buttons and
  // keeps such messages out of a batch.
  const bool duringRun = !OnGuiThread();
  if (!duringRun && batching_) {
    batch_.push_back({annotate_ ? annotate_() : std::string(), text});
    return;
  }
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
    // The copy just shown is not counted, so the entry starts at 0; two more copies bring it to 2.
    // The insert test prevents a second entry for the same text.
    if (c == MessageChoice::LogFurther && logged_texts_.insert(text).second)
      loggedMessages_.push_back({text, 0});
  });
}

// fileName is both the suggestion and the result. It changes only when the dialog is confirmed, so
// a cancel leaves the earlier name in place.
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
      // The file dialog adds the default extension itself through its suffix setting; a name from
      // the hook gets it here.
      if (ok) chosen = WithDefaultExtension(chosen, defaultExt);
    } else {
      QFileDialog dlg(window_, Q(title));
      dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      dlg.setNameFilter(qtFilter);
      dlg.setDefaultSuffix(Q(defaultExt));
      QString dir = Q(initialDir);
      // The general starting folder is used only if the dialog names none of its own.
      if (dir.isEmpty() && InitialFolder) dir = QString::fromStdString(InitialFolder().string());
      if (!dir.isEmpty()) dlg.setDirectory(dir);
      if (!fileName.empty()) dlg.selectFile(Q(fileName));
      ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
      if (ok) chosen = S(dlg.selectedFiles().first());
    }
    if (ok) {
      fileName = chosen;
      // Callers compare this count before and after an operation to see whether the user confirmed
      // a dialog.
      ++dialogsConfirmed_;
    }
  });
  return ok;
}

bool QtHost::ExecuteOpenDialog(TOpenDialog& d) {
  return RunDialog(false, d.Title, d.Filter, d.DefaultExt, d.FileName, d.InitialDir);
}

bool QtHost::ExecuteSaveDialog(TSaveDialog& d) {
  return RunDialog(true, d.Title, d.Filter, d.DefaultExt, d.FileName, d.InitialDir);
}

// The control is ignored, because a refresh synchronises the window as a whole.
void QtHost::Refresh(const TControl&) {
  if (OnGuiThread()) {
    if (ScheduleSync) ScheduleSync();
    return;
  }
  // The worker: at most ~30 synchronisations a second, each while the worker
  // waits, so the GUI reads a model that nothing changes under it.
  const auto now = std::chrono::steady_clock::now();
  // A refresh that comes too early is dropped, not postponed; a later one shows the newer state.
  if (now - lastSync_ < kSyncInterval) return;
  lastSync_ = now;
  OnGui([this] {
    if (SyncNow) SyncNow();
  });
}

// The same test as in Refresh but without restarting the interval, so asking does not use up the
// next refresh.
bool QtHost::WantsRefresh() {
  if (OnGuiThread()) return true;
  return std::chrono::steady_clock::now() - lastSync_ >= kSyncInterval;
}

// An empty control will do, as Refresh does not look at its argument.
void QtHost::FormRepainted() { Refresh(TControl{}); }

}  // namespace tess::gui
