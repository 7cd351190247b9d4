// The form's client area: the drawing area of the network and the parent of
// every control widget, at the form's origin so that model coordinates are
// widget coordinates.
//
// It paints a copy of what the model shows, taken at the last
// synchronisation: the lines of the form canvas (as the canvas keeps them,
// until the next repaint of the form), the edge labels, the node symbols and
// the node labels, in that order. Mouse input follows the platform: a press
// on a node symbol goes to the symbol (and may start dragging it); a press on
// a label goes to the label (which does nothing); a press anywhere else on
// the form is a form mouse-down, and the release inside the form a click.
#pragma once

#include <QColor>
#include <QLine>
#include <QWidget>
#include <functional>
#include <vector>

#include "controls/Controls.h"

namespace tess {
class TForm1;
}

namespace tess::gui {

class FormView : public QWidget {
  Q_OBJECT

 public:
  explicit FormView(QWidget* parent);

  // Copies the drawing of the form. Call only while the model may be read.
  void Sync(const TForm1& form);

  // The map's scale: form coordinates times Zoom() are widget coordinates.
  // The symbols, lines and labels scale with it (the labels never below a
  // readable size); mouse positions are mapped back to the form.
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  static constexpr double kMinZoom = 0.2, kMaxZoom = 4.0;
  QPoint ToForm(const QPoint& widget) const;
  QPoint ToWidget(const QPoint& form) const;
  QRect ToWidget(const QRect& form) const;
  // Called with the widget position under the cursor and the wheel's steps
  // when Ctrl+wheel asks for another zoom.
  std::function<void(QPoint at, int steps)> OnZoomWheel;

  // Hooks into the window (each runs a model handler and synchronises).
  std::function<void(int x, int y)> OnFormMouseDown;
  std::function<void()> OnFormClick;
  // Press on a node symbol; returns true when the symbol is now dragged.
  std::function<bool(const TShape* shape, bool leftButton)> OnShapeMouseDown;
  // Drop of a dragged symbol on the form itself at (x, y).
  std::function<void(const TShape* shape, int x, int y)> OnDrop;

  // What the view shows (for tests and for the picture).
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The colour line i is painted in (by its link's rate).
  QColor LineColour(int i) const { return looks_.at(static_cast<size_t>(i)).colour; }
  int Source() const { return source_; }
  // Line i as painted, in form coordinates.
  QLine Line(int i) const {
    const TCanvasLine& l = lines_.at(static_cast<size_t>(i));
    return QLine(l.X1, l.Y1, l.X2, l.Y2);
  }
  int SymbolCount() const { return static_cast<int>(nodes_.size()); }
  // Centre of node n's symbol as painted, or (-1, -1).
  QPoint SymbolCentre(int node) const;
  // Where node n's number label is painted (empty when it is not).
  QRect LabelRect(int node) const;
  const TShape* Dragged() const { return dragged_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  struct LabelItem {
    QRect rect;
    QString text;
    TColor color = clBtnFace, fontColor = clBlack;
    bool transparent = true, bold = false, visible = true;
    bool operator==(const LabelItem&) const = default;
  };
  struct NodeItem {
    int node = -1;
    const TShape* shape = nullptr;
    QRect rect;
    TShapeType type = TShapeType::stCircle;
    TBrush brush;
    bool pen = true, visible = true;
    LabelItem label;
    bool operator==(const NodeItem& o) const {
      return node == o.node && shape == o.shape && rect == o.rect && type == o.type &&
             brush.Color == o.brush.Color && brush.Style == o.brush.Style && pen == o.pen &&
             visible == o.visible && label == o.label;
    }
  };
  static LabelItem Copy(const TLabel& l);
  void PaintLabel(QPainter& p, const LabelItem& l);
  // Topmost painted item at p: 1 node symbol (shape set), 2 a label, 0 none.
  int ItemAt(const QPoint& p, const TShape** shape) const;
  // p in form coordinates, w the same point in widget coordinates.
  bool OnFormItself(const QPoint& p, const QPoint& w) const;

  std::vector<TCanvasLine> lines_;
  // How each line is painted: by its link's rate and island when it shows
  // the edge at its place in the edge list, else in the canvas's colour.
  struct Look {
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    bool operator==(const Look&) const = default;
  };
  std::vector<Look> looks_;
  int source_ = -1;  // the node of "Source Node #", ringed
  std::vector<LabelItem> edgeLabels_;
  std::vector<NodeItem> nodes_;
  const TShape* dragged_ = nullptr;
  QRect dragRect_;
  QPoint dragOffset_;
  bool pressedOnForm_ = false;
  double zoom_ = 1.0;
};

}  // namespace tess::gui
