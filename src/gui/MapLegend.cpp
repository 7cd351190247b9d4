/*
 * Draws the strip that explains the map's symbols and link colours, and chooses the pen colour and
 * style for a link. One routine, Lay, both measures and paints: without a painter it only walks
 * the entries and returns the height, with one it draws them at the same positions, so the
 * reported height and the painted rows agree. The rate samples take their pens from LinkLookOf and
 * so follow any change to its colours.
 */
#include "gui/MapLegend.h"

#include <QPainter>
#include <QResizeEvent>
#include <functional>
#include <vector>

#include "gui/GuiSupport.h"
#include "gui/Widgets.h"

namespace tess::gui {

// Rates are compared for exact equality, which works because 11, 5.5, 2 and 1 all have exact float
// values. A computed rate that is off by a rounding step gets the grey look.
LinkLook LinkLookOf(float rate, int island) {
  LinkLook look;
  if (rate == 11.0f) look.colour = QColor(0x00, 0x72, 0xB2);       // blue
  else if (rate == 5.5f) look.colour = QColor(0x00, 0x9E, 0x73);   // bluish green
  else if (rate == 2.0f) look.colour = QColor(0xE6, 0x9F, 0x00);   // orange
  else if (rate == 1.0f) look.colour = QColor(0xD5, 0x5E, 0x00);   // vermillion
  else look.colour = QColor(0x99, 0x99, 0x99);                     // no usable rate
  const bool rated = rate == 11.0f || rate == 5.5f || rate == 2.0f || rate == 1.0f;
  // An unrated link is dotted whatever its island, so the dash patterns for islands 2 and 3 appear
  // only on rated links.
  if (!rated) look.style = Qt::DotLine;
  else if (island == 2) look.style = Qt::DashLine;
  else if (island == 3) look.style = Qt::DashDotLine;
  return look;
}

MapLegend::MapLegend(QWidget* parent) : QWidget(parent) {
  setObjectName("MapLegend");
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize MapLegend::sizeHint() const { return QSize(600, heightForWidth(600)); }

int MapLegend::heightForWidth(int width) const { return Lay(width, nullptr); }

void MapLegend::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int h = heightForWidth(e->size().width());
  // setFixedHeight causes another resize event. The height depends only on the width and the font,
  // so the second pass finds it equal and the recursion ends.
  if (h != height()) setFixedHeight(h);
}

void MapLegend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Lay(width(), &p);
}

int MapLegend::Lay(int width, QPainter* p) const {
  const QFontMetrics fm(font());
  const int row = std::max(fm.height(), 17) + 4;
  struct Entry {
    QString text;
    int iconWidth;
    std::function<void(QPainter&, QRect)> icon;
  };
  const auto line = [](float rate) {
    return [rate](QPainter& q, QRect r) {
      const LinkLook look = LinkLookOf(rate, 1);
      q.setPen(QPen(look.colour, 3, look.style, Qt::FlatCap));
      q.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    };
  };
  const std::vector<Entry> entries = {
      {tr("GW"), 23, [](QPainter& q, QRect r) {
         TBrush b;
         b.Color = clLime;
         PaintShape(q, QRect(r.left(), r.center().y() - 8, 23, 17), TShapeType::stRectangle, b, true);
       }},
      {tr("node"), 17, [](QPainter& q, QRect r) {
         PaintShape(q, QRect(r.left(), r.center().y() - 8, 17, 17), TShapeType::stCircle, TBrush{}, true);
       }},
      {tr("video member"), 17, [](QPainter& q, QRect r) {
         TBrush b;
         b.Style = TBrushStyle::bsDiagCross;
         PaintShape(q, QRect(r.left(), r.center().y() - 8, 17, 17), TShapeType::stCircle, b, true);
       }},
      {tr("source (Source Node #)"), 21, [](QPainter& q, QRect r) {
         PaintShape(q, QRect(r.left() + 2, r.center().y() - 8, 17, 17), TShapeType::stCircle, TBrush{}, true);
         q.setRenderHint(QPainter::Antialiasing, true);
         q.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
         q.setBrush(Qt::NoBrush);
         // The circle starts at left + 2 and is 17 wide, so its centre is 2 + 8.5 = 10.5 from the
         // left; the ring shares that centre.
         q.drawEllipse(QPointF(r.left() + 10.5, r.center().y() + 0.5), 10, 10);
       }},
      {tr("11 Mbps"), 24, line(11.0f)},
      {tr("5.5 Mbps"), 24, line(5.5f)},
      {tr("2 Mbps"), 24, line(2.0f)},
      {tr("1 Mbps"), 24, line(1.0f)},
      {tr("no rate"), 24, line(-1.0f)},
      {tr("island 2, 3"), 24, [](QPainter& q, QRect r) {
         q.setPen(QPen(QColor(0x55, 0x55, 0x55), 2, Qt::DashLine, Qt::FlatCap));
         q.drawLine(r.left(), r.center().y() - 3, r.right(), r.center().y() - 3);
         q.setPen(QPen(QColor(0x55, 0x55, 0x55), 2, Qt::DashDotLine, Qt::FlatCap));
         q.drawLine(r.left(), r.center().y() + 3, r.right(), r.center().y() + 3);
       }},
  };
  constexpr int kPad = 6, kGap = 14;
  int x = kPad, y = 2;
  for (const Entry& e : entries) {
    const int w = e.iconWidth + 4 + fm.horizontalAdvance(e.text);
    // The test on x keeps an entry wider than the strip from leaving an empty row before it. At
    // width 200, an entry of 60 starting at x = 140 would end at 200, past 194, and moves down.
    if (x > kPad && x + w > width - kPad) {
      x = kPad;
      y += row;
    }
    if (p) {
      const QRect icon(x, y, e.iconWidth, row - 2);
      p->save();
      e.icon(*p, icon);
      p->restore();
      p->setPen(palette().color(QPalette::WindowText));
      p->drawText(QRect(x + e.iconWidth + 4, y, w, row - 2), Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }
    x += w + kGap;
  }
  return y + row + 2;
}

}  // namespace tess::gui
