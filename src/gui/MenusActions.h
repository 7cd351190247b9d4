// The menus: File (Open, Save, Quit), Edit (Undo, Redo), View (Info Screen,
// Routing, Results, the panes, the map's zoom), Run (the long jobs, Cancel),
// Tools, which reach every control the form keeps hidden, and Help (the
// keyboard shortcuts, the local documentation). An entry for a button does what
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

  // Every keyboard shortcut of the window, one per line.
  QString ShortcutsText() const;
  // The local documentation (docs/index.md or README.md beside the program,
  // installed under share/doc/tessaran); "" when none is found.
  static QString DocumentationFile();

 private:
  void OpenResults();
  void ShowShortcuts();
  void OpenDocumentation();

  MainWindow& window_;
  QString workingFolder_;  // as of the last time the model could be read
};

}  // namespace tess::gui
