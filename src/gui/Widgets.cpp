#include "gui/Widgets.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "gui/GuiSupport.h"

namespace tess::gui {

QColor HatchColour(TColor c) {
  const QColor q = ToQColor(c);
  // Perceived brightness: a white or light hatch on the light form would not
  // show, so it is drawn in a darker shade of the same colour.
  const int brightness = (299 * q.red() + 587 * q.green() + 114 * q.blue()) / 1000;
  constexpr int kDarkest = 70;
  if (brightness <= 140) return q;
  return q.darker(brightness * 100 / kDarkest);
}

void PaintShape(QPainter& p, const QRect& r, TShapeType shape, const TBrush& brush, bool pen) {
  p.save();
  QBrush b;
  switch (brush.Style) {
    case TBrushStyle::bsSolid: b = QBrush(ToQColor(brush.Color), Qt::SolidPattern); break;
    case TBrushStyle::bsDiagCross: b = QBrush(HatchColour(brush.Color), Qt::DiagCrossPattern); break;
    case TBrushStyle::bsClear: b = Qt::NoBrush; break;
  }
  p.setBrush(b);
  p.setPen(pen ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
  // The figure fills the control; the pen runs on its inside edge.
  const QRect inner = pen ? r.adjusted(0, 0, -1, -1) : r;
  if (shape == TShapeType::stCircle) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawEllipse(inner);
  } else {
    p.drawRect(inner);
  }
  p.restore();
}

void ShapeWidget::Set(TShapeType shape, const TBrush& brush, bool pen) {
  if (shape == shape_ && brush.Color == brush_.Color && brush.Style == brush_.Style && pen == pen_)
    return;
  shape_ = shape;
  brush_ = brush;
  pen_ = pen;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintShape(p, rect(), shape_, brush_, pen_);
}

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (int delta : {+1, -1}) {
    auto* b = new QToolButton(this);
    b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setAutoRepeat(true);
    b->setObjectName(delta > 0 ? "up" : "down");
    connect(b, &QToolButton::clicked, this, [this, delta] { emit Stepped(delta); });
    lay->addWidget(b);
  }
}

}  // namespace tess::gui
