// The form's own controls around the drawing area: the editing column on the
// right, the run labels below, the hidden controls; which handler each
// button starts; the layout of the column (labels clear of their boxes, tab
// order from top to bottom) and what an armed "Add Item" or "Delete Item"
// tells the status line.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "gui/Handlers.h"

namespace tess {
class TButton;
class TForm1;
}  // namespace tess

namespace tess::gui {

class MainWindow;

// A button of the form and its handler.
struct ButtonWiring {
  TButton* button;
  Handler handler;
  bool longRun;      // runs on the worker thread
  const char* name;  // handler name: the menu entry is "action" + name
};
std::vector<ButtonWiring> Wirings(TForm1& form);

class EditingColumn : public QObject {
  Q_OBJECT

 public:
  // Left edge of the column and of its second sub-column on the form.
  static constexpr int kColumnX = 1168, kSecondX = kColumnX + 95;

  explicit EditingColumn(MainWindow& window);

  // How far the second sub-column moves right so that every label stays
  // clear of the box beside it.
  int Shift() const { return shift_; }
  // The status line of an armed mode ("" when none is armed).
  QString ModeText() const;
  // Esc: an armed "Add Item" or "Delete Item" is disarmed. False when none was.
  bool Disarm();

 private:
  void Layout();
  void OrderTabs();

  MainWindow& window_;
  int shift_ = 0;
};

}  // namespace tess::gui
