// The window's panes: the message log (texts a long run sent to the log
// instead of a box, with their counts) and the node text (the text holder
// MemoNodeText, which the form keeps hidden). Both dock below the drawing
// area, so that neither takes room from the editing column.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QDockWidget;
class QPlainTextEdit;

namespace tess::gui {

class MainWindow;

class Panes : public QObject {
  Q_OBJECT

 public:
  explicit Panes(MainWindow& window);
  ~Panes() override;

  QPlainTextEdit* Log() const { return log_; }
  QDockWidget* LogDock() const { return logDock_; }
  QDockWidget* NodeTextDock() const { return nodeTextDock_; }
  // The log of the run that has just ended joins the history of the pane.
  void RunEnded();
  // While the model may be read.
  void Sync();

 private:
  void SyncLog();

  MainWindow& window_;
  QPlainTextEdit* log_;
  QDockWidget* logDock_;
  QPlainTextEdit* nodeText_;
  QDockWidget* nodeTextDock_;
  std::vector<std::string> nodeTextShown_;
  QString logHistory_;
};

}  // namespace tess::gui
