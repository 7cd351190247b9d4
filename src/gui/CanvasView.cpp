/*
 * Shows the form's client area as the window's central widget and passes the view's mouse
 * callbacks to the form's handlers through the window's Call and Operate. A press on a node symbol
 * runs the form's handler first, and the answer decides whether the view starts a drag, whose end
 * comes back through OnDrop. Sync carries state the other way, from the form into the view and its
 * cursor.
 */
#include "gui/CanvasView.h"

#include <QScrollArea>
#include <algorithm>

#include "gui/ControlMirrors.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"

namespace tess::gui {

CanvasView::CanvasView(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  scroll_ = new QScrollArea(&window);
  scroll_->setWidgetResizable(false);
  view_ = new FormView(scroll_);
  view_->setObjectName("Form1");
  QFont font = view_->font();
  font.setPixelSize(11);
  view_->setFont(font);
  view_->setFixedSize(std::max(f.ClientWidth, kFormWidth), std::max(f.ClientHeight, kFormHeight));
  scroll_->setWidget(view_);
  scroll_->setFrameShape(QFrame::NoFrame);
  window.setCentralWidget(scroll_);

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
      // The handler may have deleted the object behind shape, so the pointer is only compared. The
      // range test must precede the indexing of NodeShapes.
      const int n = f.ActiveNodeList[i];
      if (n >= 1 && n <= MAXNODENUM_CAP && f.NodeShapes[n].get() == shape) return true;
    }
    return false;
  };
  view_->OnDrop = [this](const TShape* shape, int x, int y) {
    if (window_.Running()) return;
    TForm1& f = window_.Form();
    const QString title = tr("Move Node %1").arg(f.DraggedNode);
    // FormDragOver is asked first, and the drop happens only when it accepts the shape.
    window_.Operate(title, [&f, shape, x, y] {
      if (f.FormDragOver(shape)) f.FormDragDrop(x, y);
    });
  };

  ControlMirrors& m = window.Mirrors();
  for (TPanel* p : {&f.PanelTop, &f.PanelLeft, &f.PanelBottom, &f.PanelRight}) m.Panel(*p, view_);
}

void CanvasView::Sync() {
  const TForm1& f = window_.Form();
  view_->Sync(f);
  // With both modes armed, the cross of "Add Item" wins.
  const Qt::CursorShape shape = f.AddItemPending      ? Qt::CrossCursor
                                : f.DeleteItemPending ? Qt::PointingHandCursor
                                                      : Qt::ArrowCursor;
  if (view_->cursor().shape() != shape) {
    if (shape == Qt::ArrowCursor) view_->unsetCursor();
    else view_->setCursor(shape);
  }
}

}  // namespace tess::gui
