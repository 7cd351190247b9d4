// The menus: File (Open, Save, Quit), Edit (Undo, Redo), View (Info Screen,
// Routing, Results, the panes), Run (the long jobs, Cancel) and Tools, which
// reach every control the form keeps hidden. An entry for a button does what
// a press on the button does.
#pragma once

#include <QObject>
#include <QString>

namespace tess::gui {

class MainWindow;

class MenusActions : public QObject {
  Q_OBJECT

 public:
  explicit MenusActions(MainWindow& window);

 private:
  void OpenResults();

  MainWindow& window_;
  QString workingFolder_;  // as of the last time the model could be read
};

}  // namespace tess::gui
