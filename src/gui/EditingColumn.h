// The form's own controls around the drawing area: the editing column on the
// right, the run labels below, the hidden controls; which handler each
// button starts; the layout of the column (labels clear of their boxes, tab
// order from top to bottom) and what an armed "Add Item" or "Delete Item"
// tells the status line.
#pragma once

#include <QObject>

class QScrollArea;
class QWidget;
#include <QString>
#include <vector>

#include "gui/Handlers.h"

namespace tess {
class TButton;
class TControl;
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
  // The column's margin in its own scroll area.
  static constexpr int kMargin = 6;

  explicit EditingColumn(MainWindow& window);

  // The column beside the map (in a scroll area of its own, so that every
  // control stays reachable on a small screen) and that scroll area.
  QWidget* Column() const { return column_; }
  QScrollArea* Scroll() const { return scroll_; }
  // Whether a control of the form stands in the column (the rest stay on
  // the map's widget, most of them hidden).
  static bool InColumn(const TForm1& form, const TControl& control);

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

  // Returns the bottom of the last one.
  int PlaceRunLabels();

  MainWindow& window_;
  QWidget* column_;
  QScrollArea* scroll_;
  int shift_ = 0;
};

}  // namespace tess::gui
