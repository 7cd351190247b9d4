// The drawing area of the window: the form's client area in a scroll area,
// the frame panels, and the mouse on the map (adding, deleting and dragging
// nodes through the form's handlers). The cursor shows an armed
// "Add Item" or "Delete Item".
#pragma once

#include <QObject>

class QScrollArea;

namespace tess::gui {

class FormView;
class MainWindow;

class CanvasView : public QObject {
  Q_OBJECT

 public:
  explicit CanvasView(MainWindow& window);

  FormView* View() const { return view_; }
  QScrollArea* Scroll() const { return scroll_; }
  // Width and height the form needs (the editing column reaches past the
  // designed width).
  static constexpr int kFormWidth = 1380, kFormHeight = 730;
  // While the model may be read.
  void Sync();

 private:
  MainWindow& window_;
  QScrollArea* scroll_;
  FormView* view_;
};

}  // namespace tess::gui
