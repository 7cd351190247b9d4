// The drawing area of the window: the map (the form's drawing area with its
// frame panels) in a scroll area that zooms, beside the editing column, and
// the mouse on the map (adding, deleting and dragging nodes through the
// form's handlers). The cursor shows an armed "Add Item" or "Delete Item".
//
// Zoom: at start and while "Fit Map to Window" is on, the map takes the room
// the window gives it (never above its own size unless asked); Ctrl+wheel,
// Zoom In and Zoom Out scale it about the cursor or the centre, and the
// scroll bars reach every part of it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QAction;
class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace tess::gui {

class FormView;
class MainWindow;

class CanvasView : public QObject {
  Q_OBJECT

 public:
  explicit CanvasView(MainWindow& window);

  FormView* View() const { return view_; }
  QWidget* Legend() const { return legend_; }
  QScrollArea* Scroll() const { return scroll_; }
  // The map in form coordinates: the drawing area and its frame.
  static constexpr int kMapWidth = 1166, kMapHeight = 666;
  // Puts a widget beside the map (the editing column).
  void AddBeside(QWidget* widget);
  // While the model may be read.
  void Sync();

  // Zoom.
  enum class Fit { Shrink, Whole, Free };  // shrink to fit, fit exactly, as set
  void FitToWindow();
  void ActualSize();
  void ZoomBy(double factor, QPoint anchor = QPoint(-1, -1));
  double Zoom() const;
  QAction* FitAction() const { return fitAction_; }
  QAction* ActualSizeAction() const { return actualAction_; }
  QAction* ZoomInAction() const { return zoomInAction_; }
  QAction* ZoomOutAction() const { return zoomOutAction_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFit();
  void SetZoom(double zoom, QPoint anchor);
  void SizeView();

  MainWindow& window_;
  QWidget* body_;
  QHBoxLayout* row_;
  QScrollArea* scroll_;
  QWidget* viewport_;  // the scroll area's, whose resizes refit the map
  FormView* view_;
  QWidget* legend_;
  Fit fit_ = Fit::Shrink;
  QAction* fitAction_;
  QAction* actualAction_;
  QAction* zoomInAction_;
  QAction* zoomOutAction_;
};

}  // namespace tess::gui
