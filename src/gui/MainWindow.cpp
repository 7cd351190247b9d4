#include "gui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "gui/FormView.h"
#include "gui/GridModel.h"
#include "gui/GuiSupport.h"
#include "gui/ResultsView.h"
#include "gui/Widgets.h"

namespace tess::gui {

namespace {

// Labels and panels take the mouse, as the platform's controls do: a press on
// them never reaches the form underneath.
class SolidLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

QString ColourCss(TColor c) { return ToQColor(c).name(); }

}  // namespace

MainWindow::MainWindow(ParameterSet set, QWidget* parent)
    : QMainWindow(parent), host_(new QtHost(this)) {
  form_ = std::make_unique<TForm1>(*host_, set);
  host_->SyncNow = [this] { SyncAll(); };
  host_->ScheduleSync = [this] { ScheduleSync(); };
  host_->InitialFolder = [this] { return form_->WorkingFolder; };
  syncTimer_ = new QTimer(this);
  syncTimer_->setSingleShot(true);
  connect(syncTimer_, &QTimer::timeout, this, [this] { SyncAll(); });

  BuildForm();
  BuildInfoScreen();
  BuildDocks();
  BuildMenus();

  status_ = new QLabel(tr("Ready"), this);
  statusBar()->addWidget(status_, 1);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("Cancel");
  cancel_->setEnabled(false);
  cancel_->setToolTip(tr("Stop the running job at its next check (Esc)"));
  connect(cancel_, &QPushButton::clicked, this, [this] {
    host_->RequestStop();
    status_->setText(tr("Stopping…"));
  });
  statusBar()->addPermanentWidget(cancel_);

  SyncAll();
}

MainWindow::~MainWindow() {
  if (worker_) {
    host_->RequestStop();
    // The worker may wait for the GUI; let queued calls run until it ends.
    while (!worker_->wait(10)) QCoreApplication::processEvents();
  }
  // The widgets refer to the form's controls: they go first, while the form
  // is still there for any signal they send on their way out.
  delete takeCentralWidget();
  view_ = nullptr;
  notebook_ = nullptr;
  delete nodeTextDock_;  // it reports its hiding to this window
  delete logDock_;
}

// ---- widgets ------------------------------------------------------------------

void MainWindow::Register(const TControl& c, QWidget* w, std::function<void()> sync) {
  w->setObjectName(Q(c.Name));
  widgets_[&c] = w;
  syncers_.push_back(std::move(sync));
}

QWidget* MainWindow::WidgetOf(const TControl& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

QAction* MainWindow::Action(const QString& name) const { return findChild<QAction*>(name); }

void MainWindow::SyncGeometry(QWidget* w, const TControl& c, int minWidth, int minHeight) {
  const QRect g(c.Left, c.Top, std::max(c.Width, minWidth), std::max(c.Height, minHeight));
  if (w->geometry() != g) w->setGeometry(g);
  if (w->isHidden() == c.Visible) w->setVisible(c.Visible);
  // Explicitly disabled exactly when the control is; a locked parent still
  // disables its children on top of that.
  if (w->testAttribute(Qt::WA_ForceDisabled) == c.Enabled) w->setEnabled(c.Enabled);
}

QWidget* MainWindow::MirrorButton(TButton& b, QWidget* parent, const Handler& h, bool longRun) {
  auto* w = new QPushButton(parent);
  connect(w, &QPushButton::clicked, this, [this, h, longRun, &b] {
    if (longRun) RunLong(Q(b.Caption), h);
    else Call(h);
  });
  const bool available = static_cast<bool>(h);
  Register(b, w, [w, &b, available] {
    if (w->text() != Q(b.Caption)) w->setText(Q(b.Caption));
    TControl c = b;
    c.Enabled = b.Enabled && available;
    SyncGeometry(w, c);
  });
  return w;
}

QWidget* MainWindow::MirrorLabel(TLabel& l, QWidget* parent) {
  auto* w = new SolidLabel(parent);
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto css = std::make_shared<QString>();
  Register(l, w, [w, &l, css] {
    if (w->text() != Q(l.Caption)) w->setText(Q(l.Caption));
    QString style = QStringLiteral("color: %1;").arg(ColourCss(l.FontColor));
    if (!l.Transparent) style += QStringLiteral("background: %1;").arg(ColourCss(l.Color));
    if (l.FontBold) style += QStringLiteral("font-weight: bold;");
    if (style != *css) {
      *css = style;
      w->setStyleSheet(style);
    }
    const QSize hint = w->sizeHint();
    SyncGeometry(w, l, l.AutoSize ? hint.width() : 0, l.AutoSize ? hint.height() : 0);
  });
  return w;
}

QWidget* MainWindow::MirrorPanel(TPanel& p, QWidget* parent) {
  auto* w = new SolidLabel(parent);
  w->setFrameStyle(QFrame::Panel | QFrame::Raised);
  w->setAutoFillBackground(true);
  w->setIndent(4);
  Register(p, w, [w, &p] {
    if (w->text() != Q(p.Caption)) w->setText(Q(p.Caption));
    w->setAlignment((p.CaptionLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    QPalette pal = w->palette();
    if (pal.color(QPalette::Window) != ToQColor(p.Color)) {
      pal.setColor(QPalette::Window, ToQColor(p.Color));
      w->setPalette(pal);
    }
    SyncGeometry(w, p);
  });
  return w;
}

QWidget* MainWindow::MirrorEdit(TEdit& e, QWidget* parent, const Handler& onChange,
                                const Handler& onEnter) {
  auto* w = new QLineEdit(parent);
  // Typing writes the text into the model at once, as the platform's edit
  // does; the edit's change handler (if any) runs on every change.
  connect(w, &QLineEdit::textEdited, this, [this, &e, onChange](const QString& t) {
    if (syncing_ || Running()) return;
    e.Text = S(t);
    if (onChange) Call(onChange);
  });
  if (onEnter)
    connect(w, &QLineEdit::returnPressed, this, [this, onEnter] {
      if (!syncing_) Call(onEnter);
    });
  Register(e, w, [w, &e] {
    if (w->text() != Q(e.Text)) w->setText(Q(e.Text));
    SyncGeometry(w, e);
  });
  return w;
}

QWidget* MainWindow::MirrorCombo(TComboBox& c, QWidget* parent) {
  auto* w = new QComboBox(parent);
  w->setEditable(false);
  // The text shown with no item selected is the combo's text, not a hint.
  QPalette pal = w->palette();
  pal.setColor(QPalette::PlaceholderText, pal.color(QPalette::ButtonText));
  w->setPalette(pal);
  connect(w, &QComboBox::activated, this, [this, &c](int i) {
    if (syncing_ || Running()) return;
    c.SetItemIndex(i);
    SyncAll();
  });
  auto items = std::make_shared<std::vector<std::string>>();
  Register(c, w, [w, &c, items] {
    if (*items != c.Items) {
      *items = c.Items;
      w->clear();
      for (const auto& s : c.Items) w->addItem(Q(s));
    }
    const int index = (c.ItemIndex >= 0 && c.ItemIndex < w->count()) ? c.ItemIndex : -1;
    // With no item selected the combo shows its text, as the platform's does.
    if (index < 0 && w->placeholderText() != Q(c.Text)) w->setPlaceholderText(Q(c.Text));
    if (w->currentIndex() != index) w->setCurrentIndex(index);
    SyncGeometry(w, c);
  });
  return w;
}

QWidget* MainWindow::MirrorProgress(TProgressBar& p, QWidget* parent) {
  auto* w = new QProgressBar(parent);
  w->setTextVisible(false);
  Register(p, w, [w, &p] {
    if (w->minimum() != p.Min || w->maximum() != p.Max) w->setRange(p.Min, std::max(p.Min, p.Max));
    if (w->value() != p.Position) w->setValue(std::clamp(p.Position, p.Min, std::max(p.Min, p.Max)));
    SyncGeometry(w, p);
  });
  return w;
}

QWidget* MainWindow::MirrorUpDown(TUpDown& u, QWidget* parent, const Handler& changing,
                                  const Handler& change) {
  auto* w = new UpDownWidget(parent);
  connect(w, &UpDownWidget::Stepped, this, [this, &u, changing, change](int delta) {
    if (Running() || !changing || !change) return;
    // The up-down starts from the number in its edit, when there is one.
    int pos = u.Position;
    if (u.Associate) {
      try {
        const int v = StrToInt(u.Associate->Text);
        if (v >= u.Min && v <= u.Max) pos = v;
      } catch (const EConvertError&) {
      }
    }
    int next = pos + delta;
    if (next > u.Max) next = u.Wrap ? u.Min : u.Max;
    if (next < u.Min) next = u.Wrap ? u.Max : u.Min;
    if (next == pos) return;
    Call(changing);
    u.Position = next;
    if (u.Associate) u.Associate->Text = IntToStr(next);
    Call(change);
  });
  const bool available = changing && change;
  Register(u, w, [w, &u, available] {
    TControl c = u;
    c.Enabled = u.Enabled && available;
    SyncGeometry(w, c);
  });
  return w;
}

QWidget* MainWindow::MirrorShape(TShape& s, QWidget* parent) {
  auto* w = new ShapeWidget(parent);
  Register(s, w, [w, &s] {
    w->Set(s.Shape, s.Brush, s.PenVisible);
    SyncGeometry(w, s);
  });
  return w;
}

QWidget* MainWindow::MirrorGrid(TStringGrid& g, QWidget* parent) {
  auto* w = new GridView(g, [this] { return host_->ModelFree(); }, parent);
  grids_.push_back(w);
  Register(g, w, [w, &g] {
    SyncGeometry(w, g);
    w->Sync();
  });
  return w;
}

QWidget* MainWindow::MirrorMemo(TMemo& m, QWidget* parent) {
  auto* w = new QPlainTextEdit(parent);
  w->setReadOnly(true);
  w->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto shown = std::make_shared<std::vector<std::string>>();
  Register(m, w, [w, &m, shown] {
    SyncGeometry(w, m);
    if (w->isHidden() || *shown == m.Lines.Items) return;
    *shown = m.Lines.Items;
    QStringList lines;
    for (const auto& l : m.Lines.Items) lines << Q(l);
    w->setPlainText(lines.join('\n'));
  });
  return w;
}

std::vector<MainWindow::ButtonWiring> MainWindow::Wirings() {
  TForm1& f = *form_;
  return {
      {&f.ButtonSaveFile, &TForm1::ButtonSaveFileClick, false,
       "ButtonSaveFileClick"},
      {&f.ButtonOpenFile, &TForm1::ButtonOpenFileClick, false,
       "ButtonOpenFileClick"},
      {&f.ButtonAddItem, &TForm1::ButtonAddItemClick, false,
       "ButtonAddItemClick"},
      {&f.ButtonDeleteItem, &TForm1::ButtonDeleteItemClick, false,
       "ButtonDeleteItemClick"},
      {&f.ButtonCreateEdge, &TForm1::ButtonCreateEdgeClick, false,
       "ButtonCreateEdgeClick"},
      {&f.ButtonDeleteEdge, &TForm1::ButtonDeleteEdgeClick, false,
       "ButtonDeleteEdgeClick"},
      {&f.ButtonRefreshEdges, &TForm1::ButtonRefreshEdgesClick, false,
       "ButtonRefreshEdgesClick"},
      {&f.Button2, &TForm1::Button2Click, false, "Button2Click"},
      {&f.ButtonApplyDistBasedDRs,
       &TForm1::ButtonApplyDistBasedDRsClick, false,
       "ButtonApplyDistBasedDRsClick"},
      {&f.ButtonFixMinDR, &TForm1::ButtonFixMinDRClick, false,
       "ButtonFixMinDRClick"},
      {&f.ButtonSetVideoMgroup,
       &TForm1::ButtonSetVideoMgroupClick, false,
       "ButtonSetVideoMgroupClick"},
      {&f.Button10, &TForm1::Button10Click, true, "Button10Click"},
      {&f.Button9, &TForm1::Button9Click, true, "Button9Click"},
      {&f.ButtonScaleTopology, &TForm1::ButtonScaleTopologyClick, false,
       "ButtonScaleTopologyClick"},
      {&f.ButtonMoveTopologyUp, &TForm1::ButtonMoveTopologyUpClick, false,
       "ButtonMoveTopologyUpClick"},
      {&f.ButtonMoveTopologyDown, &TForm1::ButtonMoveTopologyDownClick,
       false, "ButtonMoveTopologyDownClick"},
      {&f.ButtonMoveTopologyLeft, &TForm1::ButtonMoveTopologyLeftClick,
       false, "ButtonMoveTopologyLeftClick"},
      {&f.ButtonMoveTopologyRight, &TForm1::ButtonMoveTopologyRightClick,
       false, "ButtonMoveTopologyRightClick"},
      // hidden on the form; the Tools menu reaches them
      {&f.Button1, &TForm1::Button1Click, false, "Button1Click"},
      {&f.ButtonOpenInfo, &TForm1::ButtonOpenInfoClick, false,
       "ButtonOpenInfoClick"},
      {&f.Button7, &TForm1::Button7Click, true,
       "Button7Click"},
      {&f.Button8, &TForm1::Button8Click, false, "Button8Click"},
      {&f.Button4, &TForm1::Button4Click, false, "Button4Click"},
      {&f.Button5, &TForm1::Button5Click, false, "Button5Click"},
      {&f.ButtonConnectNode, &TForm1::ButtonConnectNodeClick,
       false, "ButtonConnectNodeClick"},
      {&f.ButtonRandomizeEdges, &TForm1::ButtonRandomizeEdgesClick,
       false, "ButtonRandomizeEdgesClick"},
      {&f.ButtonCreateRandomNode,
       &TForm1::ButtonCreateRandomNodeClick, false,
       "ButtonCreateRandomNodeClick"},
      {&f.ButtonShowNeighbors, &TForm1::ButtonShowNeighborsClick, false,
       "ButtonShowNeighborsClick"},
      {&f.Button6, &TForm1::Button6Click, false, "Button6Click"},
      {&f.ButtonOptimizeThroughput,
       &TForm1::ButtonOptimizeThroughputClick, true,
       "ButtonOptimizeThroughputClick"},
      {&f.ButtonOptimizeThroughput2,
       &TForm1::ButtonOptimizeThroughput2Click, true,
       "ButtonOptimizeThroughput2Click"},
      {&f.ButtonOptimizeThroughput3,
       &TForm1::ButtonOptimizeThroughput3Click, true,
       "ButtonOptimizeThroughput3Click"},
      {&f.ButtonOptimizeThroughputV2,
       &TForm1::ButtonOptimizeThroughputV2Click, true,
       "ButtonOptimizeThroughputV2Click"},
      {&f.ButtonOptimizeThroughput2V2,
       &TForm1::ButtonOptimizeThroughput2V2Click, true,
       "ButtonOptimizeThroughput2V2Click"},
      {&f.ButtonOptimizeThroughput3V2,
       &TForm1::ButtonOptimizeThroughput3V2Click, true,
       "ButtonOptimizeThroughput3V2Click"},
      {&f.Button3, &TForm1::Button3Click, true, "Button3Click"},
      // on the info screen pages
      {&f.ButtonSaveOptimizationDatFile,
       &TForm1::ButtonSaveOptimizationDatFileClick,
       false, "ButtonSaveOptimizationDatFileClick"},
      {&f.ButtonCreateCombinationPermutationTables,
       &TForm1::ButtonCreateCombinationPermutationTablesClick,
       false, "ButtonCreateCombinationPermutationTablesClick"},
  };
}

void MainWindow::BuildForm() {
  TForm1& f = *form_;
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(false);
  view_ = new FormView(scroll);
  view_->setObjectName("Form1");
  QFont font = view_->font();
  font.setPixelSize(11);
  view_->setFont(font);
  // Room for every control of the form (the editing column reaches past the
  // designed width).
  view_->setFixedSize(std::max(f.ClientWidth, 1380), std::max(f.ClientHeight, 730));
  scroll->setWidget(view_);
  scroll->setFrameShape(QFrame::NoFrame);
  setCentralWidget(scroll);

  view_->OnFormMouseDown = [this](int x, int y) {
    Call(Handler([=](TForm1& f) { f.FormMouseDown(x, y); }));
  };
  view_->OnFormClick = [this] { Call(&TForm1::FormClick); };
  view_->OnShapeMouseDown = [this](const TShape* shape, bool left) {
    if (Running()) return false;
    const bool ok = form_->Invoke([&] { form_->ShapesMouseDown(shape, left); });
    SyncAll();
    if (!ok || !left) return false;
    // The symbol is dragged when it still belongs to a node (a delete took it).
    for (int i = 0; i < form_->NumOfActiveNodes; ++i) {
      const int n = form_->ActiveNodeList[i];
      if (n >= 1 && n <= MAXNODENUM_CAP && form_->NodeShapes[n].get() == shape) return true;
    }
    return false;
  };
  view_->OnDrop = [this](const TShape* shape, int x, int y) {
    if (Running()) return;
    form_->Invoke([&] {
      if (form_->FormDragOver(shape)) form_->FormDragDrop(x, y);
    });
    SyncAll();
  };

  QWidget* v = view_;
  MirrorPanel(f.PanelTop, v);
  MirrorPanel(f.PanelLeft, v);
  MirrorPanel(f.PanelBottom, v);
  MirrorPanel(f.PanelRight, v);

  for (TLabel* l : {&f.LabelAddItemNo, &f.LabelAddItemType, &f.LabelFirstEdge, &f.LabelSecondEdge,
                    &f.LabelEdgeValue, &f.LabelEdgeValueMbps, &f.LabelEdgeIsland, &f.Label9,
                    &f.Label10, &f.LabelScaleTopology, &f.LabelSimulationProgress, &f.Label8,
                    &f.LabelNonGWNodeNum, &f.LabelSimulationNo, &f.LabelTrialNum,
                    &f.LabelIsland1, &f.LabelIsland2, &f.LabelIsland3,
                    &f.LabelConnectRandNodeOption, &f.LabelEqualCaseMode,
                    &f.LabelRandomNodeIsland1, &f.LabelRandomNodeIsland2,
                    &f.LabelRandomNodeIsland3})
    MirrorLabel(*l, v);
  for (TEdit* e : {&f.EditItemNum, &f.EditFirstEdgeNode, &f.EditSecondEdgeNode, &f.EditEdgeValue,
                   &f.EditNode2Mgroup, &f.Edit1, &f.Edit2, &f.EditScaleTopology,
                   &f.EditMoveTopology})
    MirrorEdit(*e, v);
  for (TComboBox* c : {&f.ComboBoxItemType, &f.ComboBoxEdgeIsland, &f.ComboBoxFixRateSelection,
                       &f.ComboBoxMcastGroup, &f.ComboBoxAlgorithmSet,
                       &f.ComboBoxConnectRandNodeOption, &f.ComboBoxEqualCaseMode,
                       &f.ComboBoxOptimizationNumber})
    MirrorCombo(*c, v);
  MirrorProgress(f.ProgressBarSimulation, v);
  for (TMemo* m : {&f.MemoNodeText, &f.MemoForLOG, &f.MemoForMatlabData}) MirrorMemo(*m, v);
  MirrorShape(f.Shape1, v);
  MirrorShape(f.Shape2, v);
  for (const ButtonWiring& w : Wirings()) {
    // Buttons of the info screen pages are made with their page.
    if (w.button == &f.ButtonSaveOptimizationDatFile ||
        w.button == &f.ButtonCreateCombinationPermutationTables)
      continue;
    MirrorButton(*w.button, v, w.handler, w.longRun);
  }
  // A press on a control never reaches the form underneath.
  for (QWidget* child : view_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    child->setAttribute(Qt::WA_NoMousePropagation);
}

void MainWindow::BuildInfoScreen() {
  TForm1& f = *form_;
  notebook_ = new QTabWidget(view_);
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
  connect(notebook_, &QTabWidget::currentChanged, this, [this](int i) {
    if (!syncing_ && !Running()) form_->TabbedNotebookInfoScreen.PageIndex = i;
  });
  Register(f.TabbedNotebookInfoScreen, notebook_, [this, &f] {
    const TTabbedNotebook& nb = f.TabbedNotebookInfoScreen;
    SyncGeometry(notebook_, nb);
    if (nb.Visible) notebook_->raise();
    if (nb.PageIndex >= 0 && nb.PageIndex < notebook_->count() &&
        notebook_->currentIndex() != nb.PageIndex)
      notebook_->setCurrentIndex(nb.PageIndex);
  });

  // "Throughput Table"
  QWidget* p = pages[0];
  for (TLabel* l : {&f.Label1, &f.Label3, &f.Label2, &f.Label4, &f.Label5}) MirrorLabel(*l, p);
  MirrorGrid(f.StringGridThroughputTable, p);

  // "Distance vs Capacity Chart"
  QWidget* chart = MirrorPanel(f.Panel1, pages[1]);
  for (TShape* s : {&f.Shape11Mbps, &f.Shape5_5Mbps, &f.Shape2Mbps, &f.Shape1Mbps})
    MirrorShape(*s, chart);
  for (TLabel* l : {&f.Label11Mbps, &f.Label5_5Mbps, &f.Label2Mbps, &f.Label1Mbps, &f.LabelOrigin,
                    &f.LabelBorder11_5_5, &f.LabelBorder5_5_2, &f.LabelBorder2_1,
                    &f.LabelBorderMax, &f.LabelBorderTitle11_5_5, &f.LabelBorderTitle5_5_2,
                    &f.LabelBorderTitle2_1, &f.LabelDistVsCapChartScale})
    MirrorLabel(*l, chart);
  MirrorEdit(f.EditBorder11_5_5, chart,
             &TForm1::EditBorder11_5_5Change,
             Handler([=](TForm1& f) { f.EditBorder11_5_5KeyPress(13); }));
  MirrorEdit(f.EditBorder5_5_2, chart,
             &TForm1::EditBorder5_5_2Change,
             Handler([=](TForm1& f) { f.EditBorder5_5_2KeyPress(13); }));
  MirrorEdit(f.EditBorder2_1, chart, &TForm1::EditBorder2_1Change,
             Handler([=](TForm1& f) { f.EditBorder2_1KeyPress(13); }));
  MirrorUpDown(f.UpDownBorder11_5_5, chart,
               &TForm1::UpDownBorder11_5_5Changing,
               &TForm1::EditBorder11_5_5Change);
  MirrorUpDown(f.UpDownBorder5_5_2, chart,
               &TForm1::UpDownBorder5_5_2Changing,
               &TForm1::EditBorder5_5_2Change);
  MirrorUpDown(f.UpDownBorder2_1, chart,
               &TForm1::UpDownBorder2_1Changing,
               &TForm1::EditBorder2_1Change);

  // "Optimization History"
  p = pages[2];
  for (TLabel* l : {&f.Label6, &f.Label7, &f.LabelOptimizationProgressStatus}) MirrorLabel(*l, p);
  MirrorGrid(f.StringGridOptimizationDB, p);
  MirrorGrid(f.StringGridOptimizationDBTemp, p);
  MirrorMemo(f.MemoOptimisationDataForMatlab, p);
  MirrorProgress(f.ProgressBarOptimization, p);

  // "Brute Force"
  p = pages[3];
  for (TStringGrid* g : {&f.StringGridCombinationTableTemp, &f.StringGridPermutationTable,
                         &f.StringGridCombinationTable, &f.StringGridBruteForceTable})
    MirrorGrid(*g, p);
  MirrorProgress(f.ProgressBarBruteForce, p);
  for (TLabel* l : {&f.LabelProgressBarStatus, &f.LabelBruteForceResultingLine,
                    &f.LabelBruteForceResultingLineNum,
                    &f.LabelBruteForceResultingOverallThroughput, &f.LabelBruteForceResultingThr})
    MirrorLabel(*l, p);

  for (const ButtonWiring& w : Wirings()) {
    if (w.button == &f.ButtonSaveOptimizationDatFile) MirrorButton(*w.button, pages[2], w.handler, w.longRun);
    if (w.button == &f.ButtonCreateCombinationPermutationTables)
      MirrorButton(*w.button, pages[3], w.handler, w.longRun);
  }
}

void MainWindow::BuildDocks() {
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("LogPane");
  log_->setReadOnly(true);
  logDock_ = new QDockWidget(tr("Message log"), this);
  logDock_->setObjectName("LogDock");
  logDock_->setWidget(log_);
  addDockWidget(Qt::BottomDockWidgetArea, logDock_);
  logDock_->hide();

  nodeText_ = new QPlainTextEdit(this);
  nodeText_->setObjectName("NodeTextPane");
  nodeText_->setReadOnly(true);
  nodeText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  nodeText_->setFont(mono);
  nodeTextDock_ = new QDockWidget(tr("Node text"), this);
  nodeTextDock_->setObjectName("NodeTextDock");
  nodeTextDock_->setWidget(nodeText_);
  addDockWidget(Qt::RightDockWidgetArea, nodeTextDock_);
  nodeTextDock_->hide();
  syncers_.push_back([this] {
    const auto& lines = form_->MemoNodeText.Lines.Items;
    if (nodeTextDock_->isHidden() || nodeTextShown_ == lines) return;
    nodeTextShown_ = lines;
    QStringList text;
    for (const auto& l : lines) text << Q(l);
    nodeText_->setPlainText(text.join('\n'));
  });
}

void MainWindow::BuildMenus() {
  TForm1& f = *form_;
  std::map<const TButton*, ButtonWiring> wiring;
  for (const ButtonWiring& w : Wirings()) wiring.emplace(w.button, w);

  // An entry that presses a button of the form (hidden or not).
  auto entry = [this, &wiring](QMenu* menu, TButton& b, const QString& text) {
    const ButtonWiring& w = wiring.at(&b);
    QAction* a = menu->addAction(text);
    a->setObjectName(QStringLiteral("action") + w.name);
    const Handler h = w.handler;
    const bool longRun = w.longRun;
    connect(a, &QAction::triggered, this, [this, h, longRun, &b] {
      if (longRun) RunLong(Q(b.Caption), h);
      else Call(h);
    });
    const bool available = static_cast<bool>(h);
    lockedActions_.push_back(a);
    syncers_.push_back([a, &b, available] {
      const bool on = available && b.Enabled;
      if (a->isEnabled() != on && !a->property("locked").toBool()) a->setEnabled(on);
      a->setProperty("wanted", on);
    });
    return a;
  };
  // A submenu that selects an item of a hidden combo box.
  auto choice = [this](QMenu* menu, const QString& title, TComboBox& c, bool typed) {
    QMenu* sub = menu->addMenu(title);
    lockedActions_.push_back(sub->menuAction());
    auto* group = new QActionGroup(sub);
    std::vector<QAction*> acts;
    for (size_t i = 0; i < c.Items.size(); ++i) {
      QAction* a = sub->addAction(Q(c.Items[i]));
      a->setCheckable(true);
      group->addAction(a);
      connect(a, &QAction::triggered, this, [this, &c, i] {
        c.SetItemIndex(static_cast<int>(i));
        SyncAll();
      });
      acts.push_back(a);
    }
    if (typed) {
      sub->addSeparator();
      QAction* other = sub->addAction(tr("Other…"));
      connect(other, &QAction::triggered, this, [this, &c, title] {
        bool ok = false;
        const QString t = QInputDialog::getText(this, title, title, QLineEdit::Normal,
                                                Q(c.Text), &ok);
        if (!ok) return;
        c.Text = S(t);
        c.ItemIndex = -1;
        SyncAll();
      });
    }
    syncers_.push_back([acts, &c] {
      for (size_t i = 0; i < acts.size(); ++i) {
        const bool on = c.ItemIndex >= 0 ? static_cast<size_t>(c.ItemIndex) == i
                                         : i < c.Items.size() && c.Items[i] == c.Text;
        if (acts[i]->isChecked() != on) acts[i]->setChecked(on);
      }
    });
  };

  QMenu* file = menuBar()->addMenu(tr("&File"));
  entry(file, f.ButtonOpenFile, tr("&Open File…"))->setShortcut(QKeySequence::Open);
  entry(file, f.ButtonSaveFile, tr("&Save File…"))->setShortcut(QKeySequence::Save);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QAction* info = view->addAction(tr("&Info Screen"));
  info->setObjectName("actionInfoScreen");
  info->setCheckable(true);
  info->setShortcut(QKeySequence(Qt::Key_F2));
  connect(info, &QAction::triggered, this, [this] { ToggleInfoScreen(); });
  lockedActions_.push_back(info);
  syncers_.push_back([info, &f] {
    if (info->isChecked() != f.TabbedNotebookInfoScreen.Visible)
      info->setChecked(f.TabbedNotebookInfoScreen.Visible);
  });
  QAction* results = view->addAction(tr("&Results…"));
  results->setObjectName("actionResults");
  connect(results, &QAction::triggered, this, [this] { OpenResults(); });
  view->addSeparator();
  view->addAction(logDock_->toggleViewAction());
  view->addAction(nodeTextDock_->toggleViewAction());
  connect(nodeTextDock_, &QDockWidget::visibilityChanged, this, [this](bool) { ScheduleSync(); });

  QMenu* run = menuBar()->addMenu(tr("&Run"));
  entry(run, f.Button10, tr("Create &Topology Sets…"));
  entry(run, f.Button9, tr("Run &Simulation…"));
  entry(run, f.Button7, tr("T&rial Button (growing topology)"));
  run->addSeparator();
  QAction* cancel = run->addAction(tr("&Cancel"));
  cancel->setObjectName("actionCancel");
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  cancel->setShortcutContext(Qt::ApplicationShortcut);
  connect(cancel, &QAction::triggered, this, [this] {
    if (Running()) cancel_->click();
  });

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  entry(tools, f.Button8, tr("TB2"));
  entry(tools, f.Button1, tr("Show All GWs (Button1)"));
  tools->addSeparator();
  entry(tools, f.Button4, tr("show islands"));
  entry(tools, f.Button5, tr("islandNodesCheck"));
  entry(tools, f.ButtonCreateRandomNode, tr("Create Random Node"));
  entry(tools, f.ButtonConnectNode, tr("Connect Rand Node"));
  choice(tools, tr("Connect according to"), f.ComboBoxConnectRandNodeOption, false);
  choice(tools, tr("Equal case mode"), f.ComboBoxEqualCaseMode, false);
  entry(tools, f.ButtonRandomizeEdges, tr("Randomize Edges"));
  entry(tools, f.ButtonShowNeighbors, tr("showNeighbors"));
  entry(tools, f.Button6, tr("Button6 (time stamp)"));
  tools->addSeparator();
  entry(tools, f.ButtonOptimizeThroughput, tr("OptimizeThr (one run)"));
  entry(tools, f.ButtonOptimizeThroughputV2, tr("OptimizeThrV2 (series)"));
  entry(tools, f.ButtonOptimizeThroughput2V2, tr("OptimizeThr2V2 (series, pairs)"));
  entry(tools, f.ButtonOptimizeThroughput3V2, tr("OptimizeThr3V2 (series, triples)"));
  entry(tools, f.ButtonOptimizeThroughput2, tr("OptimizeThr2 (single run, pairs)"));
  entry(tools, f.ButtonOptimizeThroughput3, tr("OptimizeThr3 (single run, triples)"));
  choice(tools, tr("Runs per series"), f.ComboBoxOptimizationNumber, true);
  entry(tools, f.ButtonSaveOptimizationDatFile, tr("SaveOptimizationDatFile…"));
  tools->addSeparator();
  entry(tools, f.ButtonCreateCombinationPermutationTables,
        tr("CreateCombinationPermutationTables"));
  entry(tools, f.Button3, tr("Brute force (Button3)"));
}

// ---- running handlers --------------------------------------------------------

void MainWindow::Call(const Handler& handler) {
  if (!handler || Running()) return;
  form_->Invoke([&] { handler(*form_); });
  SyncAll();
}

bool MainWindow::RunLong(const QString& what, const Handler& handler) {
  if (!handler || Running()) return false;
  SyncAll();
  host_->BeginRun();
  LockInput(true);
  status_->setText(tr("Running: %1 (Esc or Cancel stops it)").arg(what));
  worker_ = QThread::create([this, handler] {
    try {
      form_->Invoke([&] { handler(*form_); });
    } catch (...) {
      // Invoke reports every std::exception; nothing else may end the thread.
    }
  });
  connect(worker_, &QThread::finished, this, &MainWindow::OnRunFinished, Qt::QueuedConnection);
  worker_->start();
  return true;
}

void MainWindow::OnRunFinished() {
  if (!worker_) return;
  worker_->wait();
  const bool stopped = host_->StopRequested();
  delete worker_;
  worker_ = nullptr;
  SyncLog();
  logHistory_ = log_->toPlainText();
  host_->EndRun();
  LockInput(false);
  status_->setText(stopped ? tr("Stopped") : tr("Ready"));
  if (host_->MessagesLogged() > 0)
    status_->setText(status_->text() +
                     tr(" — %1 further message(s) went to the log").arg(host_->MessagesLogged()));
  SyncAll();
  emit RunFinished();
  if (closePending_) close();
}

void MainWindow::LockInput(bool locked) {
  view_->setEnabled(!locked);
  cancel_->setEnabled(locked);
  for (QAction* a : lockedActions_) {
    a->setProperty("locked", locked);
    a->setEnabled(locked ? false : a->property("wanted").isValid() ? a->property("wanted").toBool()
                                                                   : true);
  }
}

void MainWindow::ScheduleSync() {
  if (!syncTimer_->isActive()) syncTimer_->start(0);
}

void MainWindow::SyncAll() {
  if (!host_->ModelFree() || syncing_) return;
  syncing_ = true;
  view_->Sync(*form_);
  for (auto& s : syncers_) s();
  if (windowTitle() != Q(form_->Caption)) setWindowTitle(Q(form_->Caption));
  workingFolder_ = QString::fromStdString(form_->WorkingFolder.string());
  SyncLog();
  ++syncCount_;
  syncing_ = false;
}

// The log pane: the messages of earlier runs, then those of this run, each
// text once with the number of copies that went to the log.
void MainWindow::SyncLog() {
  QString text = logHistory_;
  if (Running()) {
    for (const QtHost::LoggedMessage& m : host_->LoggedMessages()) {
      if (!text.isEmpty()) text += '\n';
      text += tr("%1  [%2 further cop%3 not shown in a box]")
                  .arg(Q(m.text).replace('\n', QStringLiteral(" / ")))
                  .arg(m.copies)
                  .arg(m.copies == 1 ? tr("y") : tr("ies"));
    }
  }
  if (text == log_->toPlainText()) return;
  log_->setPlainText(text);
  if (!text.isEmpty()) logDock_->show();
}

void MainWindow::ToggleInfoScreen() {
  if (!Running()) Call(&TForm1::ButtonOpenInfoClick);
}

void MainWindow::OpenResults() {
  // During a run the folder as of the last synchronisation: the run may be
  // moving it.
  if (host_->ModelFree()) workingFolder_ = QString::fromStdString(form_->WorkingFolder.string());
  auto* dlg = new ResultsView(workingFolder_, this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // Let the run end at its next check, then close.
    host_->RequestStop();
    closePending_ = true;
    status_->setText(tr("Stopping the run before closing…"));
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace tess::gui
