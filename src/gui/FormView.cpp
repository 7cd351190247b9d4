/*
 * Paints a scaled picture of the network and turns mouse events on it into calls of the window's
 * hooks. Sync copies lines, labels and symbols out of the form; painting and hit testing work on
 * that copy. Stored positions are form coordinates: the painter scales them by the zoom, and mouse
 * positions go through ToForm before they are compared with them. A press picks the item under the
 * cursor, and dragged_ and pressedOnForm_ carry its outcome to the release, which ends as a drop,
 * a click or nothing.
 */
#include "gui/FormView.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <QPainter>
#include <algorithm>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/MapLegend.h"
#include "gui/Widgets.h"

namespace tess::gui {

// The palette fills the background before paintEvent, which therefore clears nothing. With
// tracking off, move events come only while a button is held.
FormView::FormView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clBtnFace));
  setPalette(pal);
  setMouseTracking(false);
}

FormView::LabelItem FormView::Copy(const TLabel& l) {
  LabelItem item;
  item.rect = QRect(l.Left, l.Top, l.Width, l.Height);
  item.text = Q(l.Caption);
  item.color = l.Color;
  item.fontColor = l.FontColor;
  item.transparent = l.Transparent;
  item.bold = l.FontBold;
  item.visible = l.Visible;
  return item;
}

void FormView::Sync(const TForm1& form) {
  // Repaint only when the picture changed: a big network takes a while to
  // paint, and long runs synchronise up to 30 times a second.
  const auto oldLines = std::move(lines_);
  const auto oldLooks = std::move(looks_);
  const int oldSource = source_;
  const auto oldEdgeLabels = std::move(edgeLabels_);
  const auto oldNodes = std::move(nodes_);
  lines_ = form.Canvas.Lines;
  looks_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const TCanvasLine& l = lines_[i];
    Look look{ToQColor(l.Color), Qt::SolidLine};
    if (static_cast<int>(i) < form.NumOfActiveEdges && i < static_cast<size_t>(MAXEDGENUM_CAP)) {
      const TEdgeInformation& e = form.EdgeInformation[form.ActiveEdgeList[i]];
      const bool valid = e.FirstNodeNum >= 1 && e.FirstNodeNum <= MAXNODENUM_CAP && e.SecondNodeNum >= 1 &&
                         e.SecondNodeNum <= MAXNODENUM_CAP;
      if (valid) {
        const TNodeLocation& p = form.NodeLocations[e.FirstNodeNum];
        const TNodeLocation& q = form.NodeLocations[e.SecondNodeNum];
        // Line i counts as edge i of the active list only when its ends lie exactly on that edge's
        // nodes. The canvas keeps old lines until the form's next repaint, so the index alone
        // could give a line another link's colour.
        if (p.XCoord == l.X1 && p.YCoord == l.Y1 && q.XCoord == l.X2 && q.YCoord == l.Y2) {
          const LinkLook rated = LinkLookOf(e.EdgeValue, e.EdgeIsland);
          look = {rated.colour, rated.style};
        }
      }
    }
    looks_.push_back(look);
  }
  // Text that is not a number leaves -1, which matches no node, so no ring is painted.
  source_ = -1;
  try {
    source_ = StrToInt(form.Edit1.Text);
  } catch (const EConvertError&) {
  }
  edgeLabels_.clear();
  for (int i = 0; i < form.NumOfActiveEdges && i < MAXEDGENUM_CAP; ++i) {
    const int e = form.ActiveEdgeList[i];
    if (e < 1 || e > MAXEDGENUM_CAP || !form.EdgeLabels[e]) continue;
    edgeLabels_.push_back(Copy(*form.EdgeLabels[e]));
  }
  nodes_.clear();
  for (int i = 0; i < form.NumOfActiveNodes && i < MAXNODENUM_CAP; ++i) {
    const int n = form.ActiveNodeList[i];
    if (n < 1 || n > MAXNODENUM_CAP || !form.NodeShapes[n]) continue;
    const TShape& s = *form.NodeShapes[n];
    NodeItem item;
    item.node = n;
    item.shape = &s;
    item.rect = QRect(s.Left, s.Top, s.Width, s.Height);
    item.type = s.Shape;
    item.brush = s.Brush;
    item.pen = s.PenVisible;
    item.visible = s.Visible;
    if (form.NodeLabels[n]) item.label = Copy(*form.NodeLabels[n]);
    else item.label.visible = false;
    nodes_.push_back(item);
  }
  // A drag outlives a synchronisation only while its symbol is still listed; otherwise OnDrop
  // would be handed a symbol that has left the network.
  if (dragged_) {
    bool still = false;
    for (const NodeItem& n : nodes_) still = still || n.shape == dragged_;
    if (!still) dragged_ = nullptr;
  }
  const auto sameLine = [](const TCanvasLine& a, const TCanvasLine& b) {
    return a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2 && a.Color == b.Color &&
           a.Width == b.Width;
  };
  if (std::equal(lines_.begin(), lines_.end(), oldLines.begin(), oldLines.end(), sameLine) &&
      edgeLabels_ == oldEdgeLabels && nodes_ == oldNodes && looks_ == oldLooks && source_ == oldSource)
    return;
  update();
}

void FormView::SetZoom(double zoom) {
  // Clamping before the comparison means a further step at a limit causes no repaint: at 4.0, a
  // request for 5.0 becomes 4.0 and returns.
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  update();
}

// floor also rounds down negative positions, which occur when a drag leaves the widget at the left
// or top. At zoom 2, x 5 gives 5.5 / 2 = 2.75, so 2; x -1 gives -0.25, so -1, where a plain cast
// would give 0.
QPoint FormView::ToForm(const QPoint& w) const {
  if (zoom_ == 1.0) return w;
  // The middle of the pixel, to the nearest form point.
  return QPoint(static_cast<int>(std::floor((w.x() + 0.5) / zoom_)),
                static_cast<int>(std::floor((w.y() + 0.5) / zoom_)));
}

QPoint FormView::ToWidget(const QPoint& f) const {
  return QPoint(static_cast<int>(std::lround(f.x() * zoom_)), static_cast<int>(std::lround(f.y() * zoom_)));
}

// Rounds both corners, not the size, so neighbouring rectangles stay flush. At zoom 0.5, left 3
// and width 5 give edges lround(1.5) = 2 and lround(4.0) = 4, hence width 2. A side never falls
// below 1 pixel.
QRect FormView::ToWidget(const QRect& f) const {
  const QPoint a = ToWidget(f.topLeft());
  const QPoint b = ToWidget(f.topLeft() + QPoint(f.width(), f.height()));
  return QRect(a, QSize(std::max(1, b.x() - a.x()), std::max(1, b.y() - a.y())));
}

QPoint FormView::SymbolCentre(int node) const {
  for (const NodeItem& n : nodes_)
    if (n.node == node) return QPoint(n.rect.left() + (n.rect.width() - 1) / 2,
                                      n.rect.top() + (n.rect.height() - 1) / 2);
  return QPoint(-1, -1);
}

QRect FormView::LabelRect(int node) const {
  for (const NodeItem& n : nodes_)
    if (n.node == node && n.label.visible) return n.label.rect;
  return QRect();
}

void FormView::PaintLabel(QPainter& p, const LabelItem& l) {
  if (!l.visible) return;
  if (!l.transparent) p.fillRect(l.rect, ToQColor(l.color));
  QFont f = font();
  f.setBold(l.bold);
  QPoint at = l.rect.topLeft();
  // Under a small zoom the text keeps at least 9 pixels on the screen; it
  // grows up and to the left from its bottom right corner, away from the
  // symbol it names.
  if (zoom_ < 1.0 && f.pixelSize() > 0) {
    const QFontMetrics normal(f);
    const QSize before(normal.horizontalAdvance(l.text), normal.height());
    // Sizes here are in form units, which the painter scales: at zoom 0.5 the minimum is 9 / 0.5 =
    // 18, seen as 9 pixels. A font set in points reports -1 and skips this block.
    f.setPixelSize(std::max(f.pixelSize(), static_cast<int>(std::ceil(9 / zoom_))));
    const QFontMetrics large(f);
    at -= QPoint(large.horizontalAdvance(l.text) - before.width(), large.height() - before.height());
  }
  p.setFont(f);
  p.setPen(ToQColor(l.fontColor));
  // Auto-sized labels may be narrower than the real font needs: never clip.
  p.drawText(QRect(at, QSize(std::max(l.rect.width(), 400), std::max(l.rect.height() + 4, 60))),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, l.text);
}

void FormView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.scale(zoom_, zoom_);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const TCanvasLine& l = lines_[i];
    const Look& look = i < looks_.size() ? looks_[i] : Look{ToQColor(l.Color), Qt::SolidLine};
    // Width 0 would be a cosmetic pen, which Qt keeps one pixel wide at any zoom; the minimum of 1
    // makes such lines scale too.
    QPen pen(look.colour, std::max(1, l.Width), look.style, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const LabelItem& l : edgeLabels_) PaintLabel(p, l);
  for (const NodeItem& n : nodes_)
    if (n.visible) PaintShape(p, n.rect, n.type, n.brush, n.pen);
  // The source of the video: a ring round its symbol.
  for (const NodeItem& n : nodes_)
    if (n.node == source_ && n.visible) {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
      p.drawEllipse(QRectF(n.rect).center(), n.rect.width() / 2.0 + 4, n.rect.height() / 2.0 + 4);
      p.setRenderHint(QPainter::Antialiasing, false);
    }
  for (const NodeItem& n : nodes_) PaintLabel(p, n.label);
  if (dragged_ && !dragRect_.isNull()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(dragRect_.adjusted(0, 0, -1, -1));
  }
}

int FormView::ItemAt(const QPoint& pt, const TShape** shape) const {
  *shape = nullptr;
  // Reverse painting order: node labels, node symbols, edge labels.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    if (it->label.visible && it->label.rect.contains(pt)) return 2;
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    if (it->visible && it->rect.contains(pt)) {
      *shape = it->shape;
      return 1;
    }
  for (auto it = edgeLabels_.rbegin(); it != edgeLabels_.rend(); ++it)
    if (it->visible && it->rect.contains(pt)) return 2;
  return 0;
}

// Child widgets are found in widget pixels, painted items in form units, hence both points. The
// bounds test matters because Qt keeps sending mouse events to the pressed widget after the cursor
// leaves it.
bool FormView::OnFormItself(const QPoint& pt, const QPoint& wpt) const {
  if (!rect().contains(wpt)) return false;
  if (QWidget* child = childAt(wpt); child && child->isVisible()) return false;
  const TShape* s;
  return ItemAt(pt, &s) == 0;
}

void FormView::mousePressEvent(QMouseEvent* ev) {
  const QPoint pt = ToForm(ev->position().toPoint());
  const TShape* shape = nullptr;
  const int item = ItemAt(pt, &shape);
  pressedOnForm_ = false;
  if (item == 1) {
    const bool left = ev->button() == Qt::LeftButton;
    const bool drag = OnShapeMouseDown && OnShapeMouseDown(shape, left);
    // The hook may have synchronised and rebuilt nodes_, so the symbol is looked up again below,
    // and no drag starts when it is gone.
    dragged_ = nullptr;
    dragRect_ = QRect();
    if (drag) {
      for (const NodeItem& n : nodes_)
        if (n.shape == shape) {
          dragged_ = shape;
          dragRect_ = n.rect;
          // Keeps the grabbed point under the cursor: a symbol at x 100 pressed at 104 has offset
          // 4, and a move to 150 puts the outline at 146.
          dragOffset_ = pt - n.rect.topLeft();
        }
    }
    ev->accept();
    return;
  }
  if (item == 2) {  // a label takes the press and does nothing with it
    ev->accept();
    return;
  }
  if (OnFormMouseDown) OnFormMouseDown(pt.x(), pt.y());
  pressedOnForm_ = ev->button() == Qt::LeftButton;
  ev->accept();
}

void FormView::mouseMoveEvent(QMouseEvent* ev) {
  if (!dragged_) return;
  dragRect_.moveTopLeft(ToForm(ev->position().toPoint()) - dragOffset_);
  update();
}

void FormView::mouseReleaseEvent(QMouseEvent* ev) {
  const QPoint wpt = ev->position().toPoint();
  const QPoint pt = ToForm(wpt);
  if (dragged_) {
    // The drag state is cleared before the hook runs, since the hook synchronises. A release over
    // the symbol's old place still finds the symbol in nodes_, so a press without a real move is
    // no drop.
    const TShape* s = dragged_;
    dragged_ = nullptr;
    dragRect_ = QRect();
    update();
    // Only a drop on the form itself counts; on a control nothing happens.
    if (OnFormItself(pt, wpt) && OnDrop) OnDrop(s, pt.x(), pt.y());
    return;
  }
  if (pressedOnForm_ && ev->button() == Qt::LeftButton) {
    pressedOnForm_ = false;
    if (rect().contains(wpt) && OnFormClick) OnFormClick();
  }
}

void FormView::wheelEvent(QWheelEvent* ev) {
  // Ctrl+wheel zooms about the cursor; the wheel alone scrolls the map.
  if (!(ev->modifiers() & Qt::ControlModifier) || !OnZoomWheel) {
    ev->ignore();
    return;
  }
  // A wheel notch is 120 units: a delta of 240 gives 2 steps and -120 gives -1.
  const int steps = ev->angleDelta().y() / 120;
  if (steps != 0) OnZoomWheel(ev->position().toPoint(), steps);
  ev->accept();
}

}  // namespace tess::gui
