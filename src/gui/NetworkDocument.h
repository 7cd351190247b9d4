// The network as a document: its edit history (undo and redo of every
// operation that changed it, as snapshots of its topology text), whether it
// differs from the file last saved or opened, and the file operations that
// must not lose it (Open File, Save File, "delete all nodes", quitting).
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "topology/TopologyText.h"

class QUndoStack;

namespace tess::gui {

class MainWindow;

class NetworkDocument : public QObject {
  Q_OBJECT

 public:
  // Steps kept for undo; a long session forgets the oldest.
  static constexpr int kHistoryLimit = 100;

  explicit NetworkDocument(MainWindow& window);
  ~NetworkDocument() override;

  QUndoStack* Stack() const { return stack_; }

  // Around every operation that may change the network (only the outermost
  // pair counts): a change becomes one step of the history named `title`.
  void Begin(const QString& title);
  void End();

  // The network differs from the file last saved or opened (from the empty
  // network before any).
  bool Modified() const { return modified_; }
  // The name of that file as chosen ("" before any).
  const QString& FileName() const { return fileName_; }
  // What changed the network since that file, in words the unsaved-changes
  // question repeats ("the run grew the network to 42 nodes"); forgotten at
  // the next open or save.
  void NoteChange(const QString& what) { change_ = what; }

  // "Save File": the dialog, then the file. True when the file was written.
  bool Save();
  // "Open File", after the unsaved-changes question.
  void Open();
  // "delete all nodes", after the unsaved-changes question.
  void DeleteAll();
  // The unsaved-changes question before `what` (Save / Discard / Cancel);
  // true when `what` may go on.
  bool ConfirmDiscard(const QString& what);

 private:
  friend class SnapshotStep;
  std::shared_ptr<const TopologySnapshot> Take() const;
  // Puts a snapshot of the history in place (undo, redo).
  void Apply(const std::shared_ptr<const TopologySnapshot>& snapshot, const QString& title);
  void NoteState(std::shared_ptr<const TopologySnapshot> now);
  void MarkSaved(const std::string& chosenName);

  MainWindow& window_;
  QUndoStack* stack_;
  std::shared_ptr<const TopologySnapshot> current_;  // the network as last seen
  std::shared_ptr<const TopologySnapshot> before_;   // at Begin
  QString title_;
  int depth_ = 0;
  std::vector<std::string> savedText_;
  QString fileName_;
  QString change_;
  bool modified_ = false;
};

}  // namespace tess::gui
