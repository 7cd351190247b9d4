/*
 * Keeps the undo history of the network, tracks whether it differs from what was last saved, and
 * carries out saving, opening and deleting everything. Begin and End bracket an operation: each
 * takes a snapshot, and a step is pushed when the two differ. Undo and redo come back through
 * Apply, which restores a snapshot into the form. Both paths end in NoteState, whose comparison
 * with the saved text decides whether ConfirmDiscard has to ask.
 */
#include "gui/NetworkDocument.h"

#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"

namespace tess::gui {

// One step of the history: the network before and after an operation. The
// operation itself has been done when the step is pushed.
class SnapshotStep : public QUndoCommand {
 public:
  SnapshotStep(NetworkDocument& doc, const QString& title,
               std::shared_ptr<const TopologySnapshot> before,
               std::shared_ptr<const TopologySnapshot> after)
      : QUndoCommand(title), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}
  void undo() override { doc_.Apply(before_, QObject::tr("Undo %1").arg(text())); }
  void redo() override {
    // QUndoStack::push calls redo at once, so the first call must do nothing; only later calls
    // restore the network.
    if (first_) {
      first_ = false;
      return;
    }
    doc_.Apply(after_, QObject::tr("Redo %1").arg(text()));
  }

 private:
  NetworkDocument& doc_;
  std::shared_ptr<const TopologySnapshot> before_, after_;
  bool first_ = true;
};

NetworkDocument::NetworkDocument(MainWindow& window)
    : QObject(&window), window_(window), stack_(new QUndoStack(this)) {
  // Qt accepts an undo limit only while the stack is empty, so this comes before anything is
  // pushed.
  stack_->setUndoLimit(kHistoryLimit);
  current_ = Take();
  if (current_) savedText_ = current_->lines;
}

NetworkDocument::~NetworkDocument() = default;

std::shared_ptr<const TopologySnapshot> NetworkDocument::Take() const {
  try {
    return std::make_shared<const TopologySnapshot>(TakeTopologySnapshot(window_.Form()));
  } catch (const std::exception&) {
    return nullptr;  // a network the writer refuses has no text to go back to
  }
}

void NetworkDocument::NoteState(std::shared_ptr<const TopologySnapshot> now) {
  current_ = std::move(now);
  // Comparing texts instead of counting edits means that undoing back to the saved network clears
  // the flag. A network without a snapshot counts as modified.
  modified_ = !current_ || current_->lines != savedText_;
}

void NetworkDocument::Begin(const QString& title) {
  // Only the outermost Begin takes a snapshot and sets the title, so nested operations become one
  // step: depth goes 1, 2, then back to 1 and 0, and End pushes only at 0.
  if (depth_++ > 0) return;
  title_ = title;
  std::shared_ptr<const TopologySnapshot> now = Take();
  // The network as the last operation left it: keep one copy of it.
  before_ = now && current_ && *now == *current_ ? current_ : now;
}

void NetworkDocument::End() {
  // An End without a Begin is ignored, and the depth never falls below zero.
  if (depth_ == 0 || --depth_ > 0) return;
  std::shared_ptr<const TopologySnapshot> after = Take();
  if (before_ && after && !(*before_ == *after)) {
    const QString name = title_.isEmpty() ? tr("Change") : title_;
    stack_->push(new SnapshotStep(*this, name, before_, after));
  }
  before_.reset();
  NoteState(after);
}

void NetworkDocument::Apply(const std::shared_ptr<const TopologySnapshot>& snapshot,
                            const QString& title) {
  if (!snapshot || window_.Running()) return;
  QtHost& host = window_.Host();
  host.SetOperation(title);
  window_.Form().Invoke([&] { RestoreTopologySnapshot(window_.Form(), *snapshot); });
  // Takes a new snapshot instead of keeping the one passed in, so that current_ describes what the
  // form holds after the restore.
  NoteState(Take());
  window_.SetStatus(title);
  window_.SyncAll();
}

// Relies on current_ already describing the form, since its text becomes the saved one.
void NetworkDocument::MarkSaved(const std::string& chosenName) {
  fileName_ = Q(chosenName);
  change_.clear();
  if (current_) savedText_ = current_->lines;
  NoteState(current_);
}

namespace {
QString Counts(const TForm1& f) {
  return QObject::tr("%1 nodes (%2 GWs), %3 edges")
      .arg(f.NumOfActiveNodes)
      .arg(f.NumOfGWs)
      .arg(f.NumOfActiveEdges);
}
QString Shown(const std::string& name) { return QFileInfo(Q(name)).fileName(); }
}  // namespace

bool NetworkDocument::Save() {
  TForm1& f = window_.Form();
  // The click handler does not report a cancelled dialog; a count that has not moved afterwards is
  // how cancelling is told from failing.
  const int confirmed = window_.Host().DialogsConfirmed();
  // The dialog offers the file the network came from, or no name at all:
  // never a name left from another network.
  f.SaveDialogNodeText.FileName = S(fileName_);
  const bool ok = window_.Operate(tr("Save File"), [&f] { f.ButtonSaveFileClick(); });
  if (window_.Host().DialogsConfirmed() == confirmed) return false;  // cancelled
  if (!ok) {
    window_.SetStatus(tr("Save File: nothing was written"));
    return false;
  }
  MarkSaved(f.SaveDialogNodeText.FileName);
  window_.SetStatus(tr("Saved %1: %2").arg(Shown(f.SaveDialogNodeText.FileName), Counts(f)));
  window_.SyncAll();
  return true;
}

void NetworkDocument::Open() {
  if (window_.Running() || !ConfirmDiscard(tr("Open File"))) return;
  TForm1& f = window_.Form();
  QtHost& host = window_.Host();
  const int confirmed = host.DialogsConfirmed();
  // Every message of the reading in one box, each naming its line.
  host.BeginBatch([&f] {
    const std::string subject = TopologyLineSubject(f.MemoNodeText.Lines, f.LastParsedLine);
    return "line " + IntToStr(f.LastParsedLine) + (subject.empty() ? "" : ", " + subject);
  });
  const bool ok = window_.Operate(tr("Open File"), [&f] { f.ButtonOpenFileClick(); });
  // The batch is closed before the early return for a cancelled dialog, so it cannot stay open and
  // collect later messages.
  const std::vector<QtHost::BatchedMessage> batch = host.EndBatch();
  if (host.DialogsConfirmed() == confirmed) return;  // cancelled
  const std::string& name = f.OpenDialogNodeText.FileName;
  // A reading that failed read nothing into the form: its one message names
  // the file and the line itself.
  std::vector<std::string> messages;
  for (const QtHost::BatchedMessage& m : batch) messages.push_back(ok ? m.where + ": " + m.text : m.text);
  if (ok) {
    MarkSaved(name);
    QString done = tr("Opened %1: %2").arg(Shown(name), Counts(f));
    if (!messages.empty()) done += tr(" — %1 message(s) while reading").arg(messages.size());
    window_.SetStatus(done);
  } else {
    window_.SetStatus(tr("Open File: %1 was not opened; the network is as it was").arg(Shown(name)));
  }
  window_.SyncAll();
  host.SetOperation(tr("Open File"));
  // Shown after the synchronisation, so the window already displays the outcome behind the box.
  if (messages.size() == 1)
    host.ShowMessage(messages[0]);
  else if (!messages.empty())
    host.ShowMessageList(tr("Reading %1 gave %2 messages:").arg(Shown(name)).arg(messages.size()),
                         messages);
}

void NetworkDocument::DeleteAll() {
  if (window_.Running()) return;
  // An empty network is cleared without asking, even when it counts as modified.
  if (window_.Form().NumOfActiveNodes > 0 && !ConfirmDiscard(Q(window_.Form().Button2.Caption)))
    return;
  window_.Call(&TForm1::Button2Click, Q(window_.Form().Button2.Caption));
}

bool NetworkDocument::ConfirmDiscard(const QString& what) {
  if (!modified_) return true;
  QtHost& host = window_.Host();
  host.SetOperation(what);
  const QString file = fileName_.isEmpty() ? tr("never saved") : QFileInfo(fileName_).fileName();
  const QString change = change_.isEmpty() ? QString() : QStringLiteral(": ") + change_;
  const SaveChoice c = host.AskSave(tr("The network has changes that are not saved (%1)%2.\nSave "
                                       "them before \"%3\"?")
                                        .arg(file, change, what));
  if (c == SaveChoice::Cancel) return false;
  if (c == SaveChoice::Discard) return true;
  // A save that is cancelled or fails returns false, so the action that would discard the network
  // is stopped as well.
  return Save();
}

}  // namespace tess::gui
