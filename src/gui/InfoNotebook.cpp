/*
 * Builds the tabbed info screen on top of the drawing area and ties each page's widgets to the
 * form's controls. The constructor does all the wiring once, through ControlMirrors; afterwards
 * the registered callbacks carry the form's state to the widgets at each synchronisation, and tab
 * changes and button presses go back to the form through the window. The border figures of the
 * chart also get a placement rule that moves colliding ones down on screen without changing the
 * form's own positions.
 */
#include "gui/InfoNotebook.h"

#include <QTabWidget>
#include <algorithm>
#include <array>

#include "app/Unit1.h"
#include "gui/CanvasView.h"
#include "gui/ControlMirrors.h"
#include "gui/EditingColumn.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"

namespace tess::gui {

InfoNotebook::InfoNotebook(MainWindow& window) : QObject(&window), window_(window) {
  TForm1& f = window.Form();
  ControlMirrors& m = window.Mirrors();
  notebook_ = new QTabWidget(window.Canvas().View());
  // The notebook is a child of the form view, so without this an unhandled mouse press on it would
  // travel on to the view and count as a press on the form.
  notebook_->setAttribute(Qt::WA_NoMousePropagation);
  std::vector<QWidget*> pages;
  for (const auto& title : f.TabbedNotebookInfoScreen.Pages) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    notebook_->addTab(page, Q(title));
    pages.push_back(page);
  }
  while (pages.size() < 4) {  // the pages the controls below live on
    pages.push_back(new QWidget);
    notebook_->addTab(pages.back(), QString());
  }
  // Only a tab change made by the user is written back. A change made while the mirrors
  // synchronise came from the form in the first place, and during a run the form must not be
  // written from here.
  connect(notebook_, &QTabWidget::currentChanged, this, [this](int i) {
    if (!window_.Mirrors().Syncing() && !window_.Running())
      window_.Form().TabbedNotebookInfoScreen.PageIndex = i;
  });
  m.Register(f.TabbedNotebookInfoScreen, notebook_, [this, &f] {
    const TTabbedNotebook& nb = f.TabbedNotebookInfoScreen;
    window_.Mirrors().SyncGeometry(notebook_, nb);
    if (nb.Visible) notebook_->raise();
    // An index outside the tabs leaves the current tab alone.
    if (nb.PageIndex >= 0 && nb.PageIndex < notebook_->count() &&
        notebook_->currentIndex() != nb.PageIndex)
      notebook_->setCurrentIndex(nb.PageIndex);
  });

  // "Throughput Table"
  QWidget* p = pages[0];
  for (TLabel* l : {&f.Label1, &f.Label3, &f.Label2, &f.Label4, &f.Label5}) m.Label(*l, p);
  m.Grid(f.StringGridThroughputTable, p);

  // "Distance vs Capacity Chart"
  QWidget* chart = m.Panel(f.Panel1, pages[1]);
  for (TShape* s : {&f.Shape11Mbps, &f.Shape5_5Mbps, &f.Shape2Mbps, &f.Shape1Mbps}) m.Shape(*s, chart);
  for (TLabel* l : {&f.Label11Mbps, &f.Label5_5Mbps, &f.Label2Mbps, &f.Label1Mbps, &f.LabelOrigin,
                    &f.LabelBorder11_5_5, &f.LabelBorder5_5_2, &f.LabelBorder2_1,
                    &f.LabelBorderMax, &f.LabelBorderTitle11_5_5, &f.LabelBorderTitle5_5_2,
                    &f.LabelBorderTitle2_1, &f.LabelDistVsCapChartScale})
    m.Label(*l, chart);
  const QString page = Q(f.TabbedNotebookInfoScreen.Pages.size() > 1 ? f.TabbedNotebookInfoScreen.Pages[1]
                                                                      : std::string());
  m.Edit(f.EditBorder11_5_5, chart, &TForm1::EditBorder11_5_5Change,
         Handler([](TForm1& f) { f.EditBorder11_5_5KeyPress(13); }), page);
  m.Edit(f.EditBorder5_5_2, chart, &TForm1::EditBorder5_5_2Change,
         Handler([](TForm1& f) { f.EditBorder5_5_2KeyPress(13); }), page);
  m.Edit(f.EditBorder2_1, chart, &TForm1::EditBorder2_1Change,
         Handler([](TForm1& f) { f.EditBorder2_1KeyPress(13); }), page);
  // The arrows share the edit's Change handler, so stepping a border and typing it end in the same
  // form code.
  m.UpDown(f.UpDownBorder11_5_5, chart, &TForm1::UpDownBorder11_5_5Changing,
           &TForm1::EditBorder11_5_5Change, page);
  m.UpDown(f.UpDownBorder5_5_2, chart, &TForm1::UpDownBorder5_5_2Changing,
           &TForm1::EditBorder5_5_2Change, page);
  m.UpDown(f.UpDownBorder2_1, chart, &TForm1::UpDownBorder2_1Changing,
           &TForm1::EditBorder2_1Change, page);
  StaggerBorderLabels();

  // "Optimization History"
  p = pages[2];
  for (TLabel* l : {&f.Label6, &f.Label7, &f.LabelOptimizationProgressStatus}) m.Label(*l, p);
  m.Grid(f.StringGridOptimizationDB, p);
  m.Grid(f.StringGridOptimizationDBTemp, p);
  m.Memo(f.MemoOptimisationDataForMatlab, p);
  m.Progress(f.ProgressBarOptimization, p);

  // "Brute Force"
  p = pages[3];
  for (TStringGrid* g : {&f.StringGridCombinationTableTemp, &f.StringGridPermutationTable,
                         &f.StringGridCombinationTable, &f.StringGridBruteForceTable})
    m.Grid(*g, p);
  m.Progress(f.ProgressBarBruteForce, p);
  for (TLabel* l : {&f.LabelProgressBarStatus, &f.LabelBruteForceResultingLine,
                    &f.LabelBruteForceResultingLineNum,
                    &f.LabelBruteForceResultingOverallThroughput, &f.LabelBruteForceResultingThr})
    m.Label(*l, p);

  for (const ButtonWiring& w : Wirings(f)) {
    QWidget* page = w.button == &f.ButtonSaveOptimizationDatFile                ? pages[2]
                    : w.button == &f.ButtonCreateCombinationPermutationTables ? pages[3]
                                                                               : nullptr;
    // Wirings lists buttons from the whole form; only the two matched above belong on these pages.
    // The press callback captures the button pointer, not w, which is gone once the loop moves on.
    if (!page) continue;
    TButton* b = w.button;
    m.Button(*b, page, [this, b] { window_.Press(*b); }, static_cast<bool>(w.handler));
  }
}

// The border figures under the chart's axis stand at their borders; two
// borders close together would print one figure over the other. A figure
// that would touch the one to its left goes one line lower.
void InfoNotebook::StaggerBorderLabels() {
  TForm1& f = window_.Form();
  const std::array<const TLabel*, 5> labels = {&f.LabelOrigin, &f.LabelBorder11_5_5,
                                               &f.LabelBorder5_5_2, &f.LabelBorder2_1,
                                               &f.LabelBorderMax};
  ControlMirrors& m = window_.Mirrors();
  for (const TLabel* target : labels) {
    // Each of the five labels gets its own callback, and each callback lays out all five afresh
    // from the form's positions. All therefore arrive at the same arrangement, whichever label is
    // placed first, and nothing has to be remembered between calls. The array is captured by value
    // because it is local to this method.
    m.SetPlacement(*target, [this, labels, target](QRect r) {
      std::array<std::pair<QRect, const TLabel*>, 5> placed;
      for (size_t i = 0; i < labels.size(); ++i) {
        const TLabel* l = labels[i];
        const QWidget* w = window_.Mirrors().WidgetOf(*l);
        // The widget's text may need more room than the form's width says, so the wider of the two
        // decides what collides.
        const int width = std::max(l->Width, w ? w->sizeHint().width() : 0);
        placed[i] = {QRect(l->Left, l->Top, width, std::max(l->Height, 13)), l};
      }
      std::sort(placed.begin(), placed.end(),
                [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
      for (size_t i = 1; i < placed.size(); ++i) {
        QRect& here = placed[i].first;
        // Clear of every figure already placed on its line.
        for (size_t k = 0; k < i; ++k)
          if (placed[k].first.adjusted(0, 0, 2, 0).intersects(here)) {
            // Moving down can cause a new collision, so the check restarts: k wraps to 0 at the
            // loop's increment. With boxes 30 wide and 13 high at top 200, one at left 100 blocks
            // up to 131 with its margin. A second at 120 drops to 213; a third at 125 drops to
            // 213, meets the second there and ends at 226. Boxes only move down past a finite set,
            // so the loop ends.
            here.translate(0, here.height());
            k = static_cast<size_t>(-1);  // look again on the new line
          }
      }
      // Only the position is taken from the layout; the widget keeps the size it came with, as the
      // widened boxes serve the collision test alone.
      for (const auto& [rect, l] : placed)
        if (l == target) return QRect(rect.topLeft(), r.size());
      return r;
    });
  }
}

}  // namespace tess::gui
