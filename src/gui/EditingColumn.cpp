/*
 * Builds the column of editing controls beside the map and ties the form's buttons to their
 * handlers. The constructor makes mirror widgets, in the column or on the map as InColumn decides;
 * Layout and PlaceRunLabels then register placements that turn form coordinates into the column's
 * own. Layout must come first, since it sets shift_, which the run labels and the column's width
 * use, and OrderTabs needs the widgets to exist. The window's form, mirrors, canvas and central
 * widget must be ready before construction. ModeText and Disarm report and clear the form's
 * pending add and delete modes.
 */
#include "gui/EditingColumn.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

#include "app/Unit1.h"
#include "gui/CanvasView.h"
#include "gui/ControlMirrors.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"

namespace tess::gui {

// Pairs buttons with the form's methods and each method's name as text. The rows hold pointers
// into f, so the form must outlive them. The constructor below makes a widget for every row but
// the last two; a row with a null handler would give a button that stays disabled.
std::vector<ButtonWiring> Wirings(TForm1& f) {
  return {
      {&f.ButtonSaveFile, &TForm1::ButtonSaveFileClick, false, "ButtonSaveFileClick"},
      {&f.ButtonOpenFile, &TForm1::ButtonOpenFileClick, false, "ButtonOpenFileClick"},
      {&f.ButtonAddItem, &TForm1::ButtonAddItemClick, false, "ButtonAddItemClick"},
      {&f.ButtonDeleteItem, &TForm1::ButtonDeleteItemClick, false, "ButtonDeleteItemClick"},
      {&f.ButtonCreateEdge, &TForm1::ButtonCreateEdgeClick, false, "ButtonCreateEdgeClick"},
      {&f.ButtonDeleteEdge, &TForm1::ButtonDeleteEdgeClick, false, "ButtonDeleteEdgeClick"},
      {&f.ButtonRefreshEdges, &TForm1::ButtonRefreshEdgesClick, false, "ButtonRefreshEdgesClick"},
      {&f.Button2, &TForm1::Button2Click, false, "Button2Click"},
      {&f.ButtonApplyDistBasedDRs, &TForm1::ButtonApplyDistBasedDRsClick, false,
       "ButtonApplyDistBasedDRsClick"},
      {&f.ButtonFixMinDR, &TForm1::ButtonFixMinDRClick, false, "ButtonFixMinDRClick"},
      {&f.ButtonSetVideoMgroup, &TForm1::ButtonSetVideoMgroupClick, false,
       "ButtonSetVideoMgroupClick"},
      {&f.Button10, &TForm1::Button10Click, true, "Button10Click"},
      {&f.Button9, &TForm1::Button9Click, true, "Button9Click"},
      {&f.ButtonScaleTopology, &TForm1::ButtonScaleTopologyClick, false, "ButtonScaleTopologyClick"},
      {&f.ButtonMoveTopologyUp, &TForm1::ButtonMoveTopologyUpClick, false,
       "ButtonMoveTopologyUpClick"},
      {&f.ButtonMoveTopologyDown, &TForm1::ButtonMoveTopologyDownClick, false,
       "ButtonMoveTopologyDownClick"},
      {&f.ButtonMoveTopologyLeft, &TForm1::ButtonMoveTopologyLeftClick, false,
       "ButtonMoveTopologyLeftClick"},
      {&f.ButtonMoveTopologyRight, &TForm1::ButtonMoveTopologyRightClick, false,
       "ButtonMoveTopologyRightClick"},
      // hidden on the form; the Tools menu reaches them
      {&f.Button1, &TForm1::Button1Click, false, "Button1Click"},
      {&f.ButtonOpenInfo, &TForm1::ButtonOpenInfoClick, false, "ButtonOpenInfoClick"},
      {&f.Button7, &TForm1::Button7Click, true, "Button7Click"},
      {&f.Button8, &TForm1::Button8Click, false, "Button8Click"},
      {&f.Button4, &TForm1::Button4Click, false, "Button4Click"},
      {&f.Button5, &TForm1::Button5Click, false, "Button5Click"},
      {&f.ButtonConnectNode, &TForm1::ButtonConnectNodeClick, false, "ButtonConnectNodeClick"},
      {&f.ButtonRandomizeEdges, &TForm1::ButtonRandomizeEdgesClick, false,
       "ButtonRandomizeEdgesClick"},
      {&f.ButtonCreateRandomNode, &TForm1::ButtonCreateRandomNodeClick, false,
       "ButtonCreateRandomNodeClick"},
      {&f.ButtonShowNeighbors, &TForm1::ButtonShowNeighborsClick, false,
       "ButtonShowNeighborsClick"},
      {&f.Button6, &TForm1::Button6Click, false, "Button6Click"},
      {&f.ButtonOptimizeThroughput, &TForm1::ButtonOptimizeThroughputClick, true,
       "ButtonOptimizeThroughputClick"},
      {&f.ButtonOptimizeThroughput2, &TForm1::ButtonOptimizeThroughput2Click, true,
       "ButtonOptimizeThroughput2Click"},
      {&f.ButtonOptimizeThroughput3, &TForm1::ButtonOptimizeThroughput3Click, true,
       "ButtonOptimizeThroughput3Click"},
      {&f.ButtonOptimizeThroughputV2, &TForm1::ButtonOptimizeThroughputV2Click, true,
       "ButtonOptimizeThroughputV2Click"},
      {&f.ButtonOptimizeThroughput2V2, &TForm1::ButtonOptimizeThroughput2V2Click, true,
       "ButtonOptimizeThroughput2V2Click"},
      {&f.ButtonOptimizeThroughput3V2, &TForm1::ButtonOptimizeThroughput3V2Click, true,
       "ButtonOptimizeThroughput3V2Click"},
      {&f.Button3, &TForm1::Button3Click, true, "Button3Click"},
      // on the info screen pages
      {&f.ButtonSaveOptimizationDatFile, &TForm1::ButtonSaveOptimizationDatFileClick, false,
       "ButtonSaveOptimizationDatFileClick"},
      {&f.ButtonCreateCombinationPermutationTables,
       &TForm1::ButtonCreateCombinationPermutationTablesClick, false,
       "ButtonCreateCombinationPermutationTablesClick"},
  };
}

// The run's controls are recognised by address, so pass the form's own control, not a copy. They
// belong to the column whatever their Left is, because PlaceRunLabels gives them a place there;
// other controls are judged by Left alone.
bool EditingColumn::InColumn(const TForm1& f, const TControl& c) {
  if (c.Left >= kColumnX) return true;
  for (const TControl* run : std::initializer_list<const TControl*>{
           &f.LabelNonGWNodeNum, &f.LabelSimulationNo, &f.LabelTrialNum, &f.ProgressBarSimulation,
           &f.LabelSimulationProgress, &f.Label8})
    if (run == &c) return true;
  return false;
}

EditingColumn::EditingColumn(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  ControlMirrors& m = window.Mirrors();
  QWidget* v = window.Canvas().View();
  column_ = new QWidget;
  column_->setObjectName("EditingColumn");
  // Layout measures the labels with the view's font, so the column must draw with the same one or
  // the computed shift would not fit.
  column_->setFont(v->font());
  scroll_ = new QScrollArea(window.centralWidget());
  scroll_->setObjectName("EditingColumnScroll");
  scroll_->setWidget(column_);
  // The column keeps its own size and scrolls vertically when the window is too low. It needs no
  // horizontal bar, because the scroll area is made wide enough for it at the end of this
  // constructor.
  scroll_->setWidgetResizable(false);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  window.Canvas().AddBeside(scroll_);
  // The parent is chosen once, from Left at construction; a control whose Left later crosses
  // kColumnX stays with its first parent.
  const auto parentOf = [&](const TControl& c) { return InColumn(f, c) ? column_ : v; };
  for (TLabel* l : {&f.LabelAddItemNo, &f.LabelAddItemType, &f.LabelFirstEdge, &f.LabelSecondEdge,
                    &f.LabelEdgeValue, &f.LabelEdgeValueMbps, &f.LabelEdgeIsland, &f.Label9,
                    &f.Label10, &f.LabelScaleTopology, &f.LabelSimulationProgress, &f.Label8,
                    &f.LabelNonGWNodeNum, &f.LabelSimulationNo, &f.LabelTrialNum,
                    &f.LabelIsland1, &f.LabelIsland2, &f.LabelIsland3,
                    &f.LabelConnectRandNodeOption, &f.LabelEqualCaseMode,
                    &f.LabelRandomNodeIsland1, &f.LabelRandomNodeIsland2,
                    &f.LabelRandomNodeIsland3})
    m.Label(*l, parentOf(*l));
  for (TEdit* e : {&f.EditItemNum, &f.EditFirstEdgeNode, &f.EditSecondEdgeNode, &f.EditEdgeValue,
                   &f.EditNode2Mgroup, &f.Edit1, &f.Edit2, &f.EditScaleTopology,
                   &f.EditMoveTopology})
    m.Edit(*e, parentOf(*e));
  for (TComboBox* c : {&f.ComboBoxItemType, &f.ComboBoxEdgeIsland, &f.ComboBoxFixRateSelection,
                       &f.ComboBoxMcastGroup, &f.ComboBoxAlgorithmSet,
                       &f.ComboBoxConnectRandNodeOption, &f.ComboBoxEqualCaseMode,
                       &f.ComboBoxOptimizationNumber})
    m.Combo(*c, parentOf(*c));
  m.Progress(f.ProgressBarSimulation, column_);
  for (TMemo* memo : {&f.MemoNodeText, &f.MemoForLOG, &f.MemoForMatlabData}) m.Memo(*memo, v);
  m.Shape(f.Shape1, v);
  m.Shape(f.Shape2, v);
  for (const ButtonWiring& w : Wirings(f)) {
    // Buttons of the info screen pages are made with their page.
    if (w.button == &f.ButtonSaveOptimizationDatFile ||
        w.button == &f.ButtonCreateCombinationPermutationTables)
      continue;
    // The click captures b rather than w, because w refers into the table, which is gone after
    // this loop. It goes through the window's Press, not straight to the handler.
    TButton* b = w.button;
    m.Button(*b, parentOf(*b), [this, b] { window_.Press(*b); }, static_cast<bool>(w.handler));
  }
  // A press on a control never reaches the form underneath, and only the
  // drawing area shows the cursor of an armed mode.
  for (QWidget* child : v->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // This reaches only direct children of the view that already exist, so it has to follow the
    // creation of the widgets above. Those in the column are not among them.
    child->setAttribute(Qt::WA_NoMousePropagation);
    // A widget that has set a cursor of its own, such as the text cursor of a line edit, keeps it.
    if (!child->testAttribute(Qt::WA_SetCursor)) child->setCursor(Qt::ArrowCursor);
  }
  // This only registers placements; the widgets move at the next synchronisation.
  Layout();
  // PlaceRunLabels returns the y below its last label, 837 + kMargin, so the column ends one
  // margin further down, at 837 + 2 * kMargin.
  const int bottom = PlaceRunLabels() + kMargin;
  OrderTabs();
  // Room for the widest row ("Mbps" beside its box) and for the scroll bar
  // that a short screen needs.
  const int right = 195 + shift_ + 2 * kMargin;
  column_->setFixedSize(right, bottom);
  // The scroll bar's width is reserved even while the bar is hidden, so that it covers no control
  // when it appears.
  scroll_->setFixedWidth(right + scroll_->verticalScrollBar()->sizeHint().width() + 2);
}

// The labels of the column stand left of their boxes at a fixed offset; in
// the window's font the longest would run into its box. The second
// sub-column moves right as far as that label needs, and the buttons that
// span both sub-columns widen with it.
void EditingColumn::Layout() {
  TForm1& f = window_.Form();
  const QFontMetrics fm(window_.Canvas().View()->font());
  int widest = 0;
  for (const TLabel* l : {&f.LabelAddItemNo, &f.LabelAddItemType, &f.LabelFirstEdge,
                          &f.LabelSecondEdge, &f.LabelEdgeValue, &f.LabelEdgeIsland, &f.Label9,
                          &f.Label10})
    widest = std::max(widest, fm.horizontalAdvance(Q(l->Caption)));
  constexpr int kGap = 6;
  // The room missing between the sub-columns. Were they 60 apart, a widest label of 70 would give
  // 70 + 6 - 60 = 16; one of 50 gives 0, so the boxes never move left.
  shift_ = std::max(0, widest + kGap - (kSecondX - kColumnX));
  const int shift = shift_;
  // Controls that may shift or widen. The labels in front of the boxes are in scaleRow instead,
  // which only takes the new origin: if they moved along with their boxes, the gap would not grow.
  // LabelEdgeValueMbps is here because it stands behind its box and must follow it.
  const std::vector<const TControl*> column = {
      &f.ButtonSaveFile, &f.ButtonOpenFile, &f.ButtonAddItem, &f.EditItemNum,
      &f.ComboBoxItemType, &f.ButtonDeleteItem, &f.ButtonCreateEdge, &f.EditFirstEdgeNode,
      &f.EditSecondEdgeNode, &f.EditEdgeValue, &f.LabelEdgeValueMbps, &f.ComboBoxEdgeIsland,
      &f.ButtonDeleteEdge, &f.ButtonRefreshEdges, &f.Button2, &f.ButtonApplyDistBasedDRs,
      &f.ButtonFixMinDR, &f.ComboBoxFixRateSelection, &f.ComboBoxMcastGroup, &f.EditNode2Mgroup,
      &f.ButtonSetVideoMgroup, &f.ComboBoxAlgorithmSet, &f.Edit1, &f.Edit2, &f.Button10,
      &f.Button9};
  // The column's own origin: its first row at the margin.
  const QPoint origin(-kColumnX + kMargin, -8 + kMargin);
  const std::vector<const TControl*> scaleRow = {
      &f.ButtonScaleTopology, &f.EditScaleTopology, &f.LabelScaleTopology, &f.EditMoveTopology,
      &f.ButtonMoveTopologyUp, &f.ButtonMoveTopologyDown, &f.ButtonMoveTopologyLeft,
      &f.ButtonMoveTopologyRight, &f.LabelAddItemNo, &f.LabelAddItemType, &f.LabelFirstEdge,
      &f.LabelSecondEdge, &f.LabelEdgeValue, &f.LabelEdgeIsland, &f.Label9, &f.Label10};
  // The origin takes a control at Left kColumnX and Top 8 to kMargin, kMargin.
  for (const TControl* c : column) {
    // Both cases are settled now from the form's Left and Width, while the closure receives the
    // control's current rectangle at each synchronisation.
    const bool second = c->Left >= kSecondX;
    const bool spanning = c->Left == kColumnX && c->Left + c->Width > kSecondX;
    // With a shift of 16, a control of the second sub-column moves 16 to the right, and a spanning
    // button 185 wide keeps its left edge and becomes 201 wide, so the right edges stay in line.
    // Others only take the new origin.
    window_.Mirrors().SetPlacement(*c, [shift, second, spanning, origin](QRect r) {
      r.translate(origin);
      return second ? r.translated(shift, 0) : spanning ? r.adjusted(0, 0, shift, 0) : r;
    });
  }
  for (const TControl* c : scaleRow)
    window_.Mirrors().SetPlacement(*c, [origin](QRect r) { return r.translated(origin); });
}

// The run's figures and the progress bar stand below the scale and move
// row, one above the other, as wide as the column.
int EditingColumn::PlaceRunLabels() {
  TForm1& f = window_.Form();
  const int width = 185 + shift_;
  // 713 - 8 + kMargin is where the origin used in Layout puts form y 713, and 14 more leave a gap.
  // The labels thus stand at 719, 737 and 755, the bar at 777 and the last two labels at 801 and
  // 819, each plus kMargin.
  int y = 713 - 8 + kMargin + 14;
  for (const TControl* c : {static_cast<const TControl*>(&f.LabelNonGWNodeNum),
                            static_cast<const TControl*>(&f.LabelSimulationNo),
                            static_cast<const TControl*>(&f.LabelTrialNum)}) {
    // The control's own position is dropped and its size kept, so a label grown to its text stays
    // whole. y is captured by value: each closure keeps its own row although y moves on.
    window_.Mirrors().SetPlacement(*c, [y](QRect r) { return QRect(QPoint(kMargin, y), r.size()); });
    y += 18;
  }
  y += 4;
  // The height is capped at 20 so that the bar fits into the step of 24 to the next label.
  window_.Mirrors().SetPlacement(f.ProgressBarSimulation,
                                 [y, width](QRect r) { return QRect(kMargin, y, width, std::min(r.height(), 20)); });
  y += 24;
  for (const TControl* c : {static_cast<const TControl*>(&f.LabelSimulationProgress),
                            static_cast<const TControl*>(&f.Label8)}) {
    window_.Mirrors().SetPlacement(*c, [y](QRect r) { return QRect(QPoint(kMargin, y), r.size()); });
    y += 18;
  }
  return y;
}

// Tab goes down the column, row by row, then along the scale and move row.
void EditingColumn::OrderTabs() {
  TForm1& f = window_.Form();
  const std::vector<const TControl*> order = {
      &f.ButtonSaveFile, &f.ButtonOpenFile, &f.ButtonAddItem, &f.EditItemNum,
      &f.ComboBoxItemType, &f.ButtonDeleteItem, &f.ButtonCreateEdge, &f.EditFirstEdgeNode,
      &f.EditSecondEdgeNode, &f.EditEdgeValue, &f.ComboBoxEdgeIsland, &f.ButtonDeleteEdge,
      &f.ButtonRefreshEdges, &f.Button2, &f.ButtonApplyDistBasedDRs, &f.ButtonFixMinDR,
      &f.ComboBoxFixRateSelection, &f.ComboBoxMcastGroup, &f.EditNode2Mgroup,
      &f.ButtonSetVideoMgroup, &f.ComboBoxAlgorithmSet, &f.Edit1, &f.Edit2, &f.Button10,
      &f.Button9, &f.ButtonScaleTopology, &f.EditScaleTopology, &f.EditMoveTopology,
      &f.ButtonMoveTopologyUp, &f.ButtonMoveTopologyDown, &f.ButtonMoveTopologyLeft,
      &f.ButtonMoveTopologyRight};
  // setTabOrder links two widgets at a time, so the chain is built from pairs, each starting where
  // the last one ended.
  QWidget* previous = nullptr;
  for (const TControl* c : order) {
    QWidget* w = window_.Mirrors().WidgetOf(*c);
    // A control without a widget is skipped and previous is kept, so the widgets on either side of
    // the gap are linked to each other.
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// Empty when neither mode is armed; with both, the hints are joined by a semicolon. Item index 1
// reads as GW and any other, -1 included, as node: index 1 with "5" in the box gives "Click in the
// area to add GW 5".
QString EditingColumn::ModeText() const {
  const TForm1& f = window_.Form();
  QStringList parts;
  if (f.AddItemPending)
    parts << tr("Click in the area to add %1 %2")
                 .arg(f.ComboBoxItemType.ItemIndex == 1 ? tr("GW") : tr("node"), Q(f.EditItemNum.Text));
  if (f.DeleteItemPending) parts << tr("Press a node to delete it — Esc to stop");
  return parts.join(QStringLiteral("; "));
}

// Returns whether a mode was armed, so a caller can tell if there was anything to cancel. Only the
// form changes here; the widgets show it at the next synchronisation.
bool EditingColumn::Disarm() {
  TForm1& f = window_.Form();
  if (!f.AddItemPending && !f.DeleteItemPending) return false;
  if (f.AddItemPending) {
    f.AddItemPending = false;
    // The button is enabled again only if adding was armed; when just deleting was, its state is
    // left as it is.
    f.ButtonAddItem.Enabled = true;
  }
  f.DeleteItemPending = false;
  return true;
}

}  // namespace tess::gui
