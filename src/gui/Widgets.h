// Widgets for the platform controls that Qt has no direct match for.
#pragma once

#include <QPainter>
#include <QWidget>
#include <functional>

#include "controls/Controls.h"

namespace tess::gui {

// The colour of a diagonal-cross hatch: the brush colour, darkened when it is
// so light that it would not show on the form (a video member before any run
// is a white symbol with the hatch).
QColor HatchColour(TColor c);

// Draws a shape control's figure into r: the brush colour fills it (solid) or
// draws the diagonal-cross hatching (the background shows through, as with
// the platform's hatched brushes); a 1-pixel black pen unless switched off.
void PaintShape(QPainter& p, const QRect& r, TShapeType shape, const TBrush& brush, bool pen);

// A shape control (the bars of the rate chart).
class ShapeWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ShapeWidget(QWidget* parent) : QWidget(parent) {}
  void Set(TShapeType shape, const TBrush& brush, bool pen);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TShapeType shape_ = TShapeType::stRectangle;
  TBrush brush_;
  bool pen_ = true;
};

// An up-down control: two arrow buttons; Stepped(+1 or -1) on a click.
class UpDownWidget : public QWidget {
  Q_OBJECT

 public:
  explicit UpDownWidget(QWidget* parent);

 signals:
  void Stepped(int delta);
};

}  // namespace tess::gui
