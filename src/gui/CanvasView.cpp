#include "gui/CanvasView.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "gui/ControlMirrors.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/MapLegend.h"

namespace tess::gui {

CanvasView::CanvasView(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  body_ = new QWidget(&window);
  body_->setObjectName("MapAndColumn");
  row_ = new QHBoxLayout(body_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(2);
  scroll_ = new QScrollArea(body_);
  scroll_->setObjectName("MapScroll");
  scroll_->setWidgetResizable(false);
  view_ = new FormView(scroll_);
  view_->setObjectName("Form1");
  QFont font = view_->font();
  font.setPixelSize(11);
  view_->setFont(font);
  scroll_->setWidget(view_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumSize(160, 120);
  viewport_ = scroll_->viewport();
  viewport_->installEventFilter(this);
  // The map and its legend below it, beside the editing column.
  auto* mapColumn = new QVBoxLayout;
  mapColumn->setContentsMargins(0, 0, 0, 0);
  mapColumn->setSpacing(0);
  mapColumn->addWidget(scroll_, 1);
  legend_ = new MapLegend(body_);
  legend_->setFont(font);
  mapColumn->addWidget(legend_, 0);
  // The scroll area is no taller than the map (SizeView): the legend stays
  // right below the map and the room the map does not take is below both.
  mapColumn->addStretch(0);
  row_->addLayout(mapColumn, 1);
  body_->installEventFilter(this);
  window.setCentralWidget(body_);
  SizeView();

  view_->OnFormMouseDown = [this](int x, int y) {
    window_.Call(Handler([=](TForm1& f) { f.FormMouseDown(x, y); }), Q(window_.Form().ButtonAddItem.Caption));
  };
  view_->OnFormClick = [this] { window_.Call(&TForm1::FormClick, Q(window_.Form().ButtonAddItem.Caption)); };
  view_->OnShapeMouseDown = [this](const TShape* shape, bool left) {
    if (window_.Running()) return false;
    TForm1& f = window_.Form();
    const QString title = f.DeleteItemPending && left ? Q(f.ButtonDeleteItem.Caption) : tr("Move Node");
    const bool ok = window_.Operate(title, [&f, shape, left] { f.ShapesMouseDown(shape, left); });
    if (!ok || !left) return false;
    // The symbol is dragged when it still belongs to a node (a delete took it).
    for (int i = 0; i < f.NumOfActiveNodes; ++i) {
      const int n = f.ActiveNodeList[i];
      if (n >= 1 && n <= MAXNODENUM_CAP && f.NodeShapes[n].get() == shape) return true;
    }
    return false;
  };
  view_->OnDrop = [this](const TShape* shape, int x, int y) {
    if (window_.Running()) return;
    TForm1& f = window_.Form();
    const QString title = tr("Move Node %1").arg(f.DraggedNode);
    window_.Operate(title, [&f, shape, x, y] {
      if (f.FormDragOver(shape)) f.FormDragDrop(x, y);
    });
  };
  view_->OnZoomWheel = [this](QPoint at, int steps) {
    double factor = 1.0;
    for (int i = 0; i < std::abs(steps); ++i) factor *= steps > 0 ? 1.25 : 0.8;
    ZoomBy(factor, at);
  };

  ControlMirrors& m = window.Mirrors();
  // The frame scales with the map; the bottom panel keeps the height of its
  // caption "Simulation Area".
  for (TPanel* p : {&f.PanelTop, &f.PanelLeft, &f.PanelBottom, &f.PanelRight}) {
    m.Panel(*p, view_);
    const bool bottom = p == &f.PanelBottom;
    m.SetPlacement(*p, [this, bottom](QRect r) {
      QRect s = view_->ToWidget(r);
      if (bottom) s.setHeight(r.height());
      return s;
    });
  }

  fitAction_ = new QAction(tr("&Fit Map to Window"), this);
  fitAction_->setObjectName("actionFitMap");
  fitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(fitAction_, &QAction::triggered, this, [this] { FitToWindow(); });
  actualAction_ = new QAction(tr("&Actual Size"), this);
  actualAction_->setObjectName("actionActualSize");
  actualAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  connect(actualAction_, &QAction::triggered, this, [this] { ActualSize(); });
  zoomInAction_ = new QAction(tr("Zoom &In"), this);
  zoomInAction_->setObjectName("actionZoomIn");
  zoomInAction_->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(zoomInAction_, &QAction::triggered, this, [this] { ZoomBy(1.25); });
  zoomOutAction_ = new QAction(tr("Zoom &Out"), this);
  zoomOutAction_->setObjectName("actionZoomOut");
  zoomOutAction_->setShortcut(QKeySequence::ZoomOut);
  connect(zoomOutAction_, &QAction::triggered, this, [this] { ZoomBy(0.8); });
}

void CanvasView::AddBeside(QWidget* widget) { row_->addWidget(widget, 0); }

double CanvasView::Zoom() const { return view_->Zoom(); }

void CanvasView::FitToWindow() {
  fit_ = Fit::Whole;
  ApplyFit();
}

void CanvasView::ActualSize() {
  fit_ = Fit::Free;
  SetZoom(1.0, QPoint(-1, -1));
}

void CanvasView::ZoomBy(double factor, QPoint anchor) {
  fit_ = Fit::Free;
  SetZoom(view_->Zoom() * factor, anchor);
}

void CanvasView::ApplyFit() {
  if (fit_ == Fit::Free) return;
  // The room is the map column's less the legend's, not the scroll area's,
  // which is only as tall as the map.
  const QSize room(scroll_->width(), body_->height() - legend_->heightForWidth(scroll_->width()));
  if (room.width() < 10 || room.height() < 10) return;
  // The bottom panel keeps its height whatever the zoom.
  const double zx = static_cast<double>(room.width()) / kMapWidth;
  const double zy = static_cast<double>(room.height() - 18) / (kMapHeight - 18);
  double z = std::min(zx, zy);
  if (fit_ == Fit::Shrink) z = std::min(z, 1.0);
  SetZoom(z, QPoint(-1, -1));
}

void CanvasView::SetZoom(double zoom, QPoint anchor) {
  zoom = std::clamp(zoom, FormView::kMinZoom, FormView::kMaxZoom);
  const double old = view_->Zoom();
  if (zoom == old) return;
  // Keep the form point under the anchor (the cursor, or the middle of what
  // is shown) where it is.
  QScrollBar* h = scroll_->horizontalScrollBar();
  QScrollBar* v = scroll_->verticalScrollBar();
  const QPoint inView = anchor.x() >= 0 ? anchor - QPoint(h->value(), v->value())
                                        : QPoint(scroll_->viewport()->width() / 2,
                                                 scroll_->viewport()->height() / 2);
  const QPointF formPoint = QPointF(h->value() + inView.x(), v->value() + inView.y()) / old;
  view_->SetZoom(zoom);
  SizeView();
  window_.ScheduleSync();  // the frame and the routing layer follow
  h->setValue(static_cast<int>(formPoint.x() * zoom) - inView.x());
  v->setValue(static_cast<int>(formPoint.y() * zoom) - inView.y());
}

void CanvasView::SizeView() {
  const TForm1& f = window_.Form();
  const double z = view_->Zoom();
  QSize size(static_cast<int>(std::ceil(kMapWidth * z)),
             static_cast<int>(std::ceil((kMapHeight - 18) * z)) + 18);
  // The info screen keeps its own size over the map.
  if (f.TabbedNotebookInfoScreen.Visible) {
    const TTabbedNotebook& nb = f.TabbedNotebookInfoScreen;
    size = size.expandedTo(QSize(nb.Left + nb.Width, nb.Top + nb.Height));
  }
  if (view_->size() != size) view_->setFixedSize(size);
  // As tall as the map, with the horizontal scroll bar when the map is wider.
  const int bar = size.width() > scroll_->width() ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
  scroll_->setMaximumHeight(std::max(scroll_->minimumHeight(), size.height() + bar));
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the viewport's events still come while the scroll area is
  // being destroyed, when it may no longer be asked for anything.
  if (event->type() == QEvent::Resize && (watched == viewport_ || watched == body_)) {
    SizeView();  // the scroll bar below the map comes and goes with the width
    ApplyFit();
  }
  return QObject::eventFilter(watched, event);
}

void CanvasView::Sync() {
  const TForm1& f = window_.Form();
  view_->Sync(f);
  SizeView();
  const Qt::CursorShape shape = f.AddItemPending      ? Qt::CrossCursor
                                : f.DeleteItemPending ? Qt::PointingHandCursor
                                                      : Qt::ArrowCursor;
  if (view_->cursor().shape() != shape) {
    if (shape == Qt::ArrowCursor) view_->unsetCursor();
    else view_->setCursor(shape);
  }
}

}  // namespace tess::gui
