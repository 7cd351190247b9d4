/*
 * Shows the multicast routing of the current network in two places: a layer over the map and a
 * tree of figures in a side panel. Sync compares a key of the routing's inputs with the key last
 * shown; on a difference the result comes either from the form the run has just used or from a
 * fresh routing on a scratch network, and the panel is refilled. The layer borrows summary_ and
 * colours_, so results are copied into these members and do not point into a scratch network that
 * is about to go.
 */
#include "gui/RoutingView.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <map>

#include "app/Unit1.h"
#include "gui/CanvasView.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "topology/TopologyText.h"

namespace tess::gui {

namespace {

// The routing counts as unserved every node that needed the stream and got
// none, relays included; the panel and the crosses name the members only.
void KeepMembersOnly(std::vector<int>& nodes, const TForm1& f) {
  // Node numbers start at 1 while the array starts at 0. The range test stands first, so a number
  // outside it is removed before it can be used as an index.
  std::erase_if(nodes, [&f](int n) {
    return n < 1 || n > MAXNODENUM_CAP || !f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0];
  });
}

QString List(const std::vector<int>& values) {
  QStringList s;
  for (int v : values) s << QString::number(v);
  return s.isEmpty() ? QObject::tr("none") : s.join(' ');
}

}  // namespace

namespace {

QColor AreaColour(const TColor* colours, int area) {
  return area >= 0 && area < MAX_ACCESS_AREAS ? ToQColor(colours[area]) : QColor(Qt::black);
}

// The point is the top left corner of the box; of the text's bounding rectangle only the size is
// used. The painter's font, pen and brush stay changed, so callers set their own afterwards.
void Tag(QPainter& p, const QFont& base, const QPointF& at, const QString& text, const QColor& c) {
  QFont f = base;
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  const QRectF box = QFontMetricsF(f).boundingRect(text).adjusted(-3, -1, 3, 1);
  const QRectF placed(at, box.size());
  p.setPen(QPen(c, 1));
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawRoundedRect(placed, 3, 3);
  p.setPen(c);
  p.drawText(placed, Qt::AlignCenter, text);
}

}  // namespace

// With a = (0, 0), b = (100, 0) and head 13 the arrow runs from x = 10 to its tip at 89. The shaft
// stops at 81.2, inside the head whose base is at 76, so the round line end does not stick out.
void PaintArrow(QPainter& p, const QPointF& a, const QPointF& b, const QColor& c, qreal width, qreal head) {
  const QPointF d = b - a;
  const qreal length = std::hypot(d.x(), d.y());
  if (length < 1) return;
  const QPointF u = d / length;
  // From the edge of one symbol to the edge of the other.
  const QPointF start = a + u * 10, end = b - u * 11;
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(start, end - u * head * 0.6);
  const QPointF n(-u.y(), u.x());
  QPainterPath tip;
  tip.moveTo(end);
  tip.lineTo(end - u * head + n * head * 0.5);
  tip.lineTo(end - u * head - n * head * 0.5);
  tip.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(tip);
}

// Paints from the bottom up: the wash, then hand-over lines, trees, forwarded copies, rings and
// squares at treeOpacity, then node numbers, the source tag and the crosses at the painter's own
// opacity. Later steps cover earlier ones, so moving a block changes what stays readable.
void PaintRouting(QPainter& p, const RoutingPicture& picture) {
  if (!picture.summary || !picture.colours) return;
  const RoutingSummary& s = *picture.summary;
  const TColor* colours = picture.colours;
  const QFont& font = picture.font;
  // Gives a node's place, or false when it has none; the callers then leave out whatever belongs
  // to that node.
  auto at = [&picture](int node, QPointF& point) {
    auto it = picture.centres.find(node);
    if (it == picture.centres.end()) return false;
    point = QPointF(it->second);
    return true;
  };
  auto arrow = [&](int from, int to, const QColor& c, qreal width, qreal head) {
    QPointF a, b;
    if (at(from, a) && at(to, b)) PaintArrow(p, a, b, c, width, head);
  };
  // The map stays visible under a wash, so that the trees stand out from its
  // edges (whose island colours are some of the areas' colours too).
  p.fillRect(kDrawingArea, QColor(255, 255, 255, 175));
  const qreal opacity = p.opacity();
  p.setOpacity(opacity * picture.treeOpacity);

  // The wired hand-over from the UGW to the roots of the secondary areas.
  if (s.ugw >= 0)
    for (const RoutingAreaSummary& a : s.areas) {
      // levels[0] holds the roots, so an area without levels has to be skipped before it is read.
      // Area 0 gets no hand-over line.
      if (a.area == 0 || a.levels.empty()) continue;
      QPointF from, to;
      for (int root : a.levels[0])
        if (at(s.ugw, from) && at(root, to)) {
          p.setPen(QPen(QColor(90, 90, 90, 150), 1, Qt::DashLine));
          p.drawLine(from, to);
        }
    }
  // Each area's tree, level by level: parent -> child.
  for (const RoutingAreaSummary& a : s.areas) {
    QColor c = AreaColour(colours, a.area);
    c.setAlpha(170);
    for (const RoutingTreeLink& link : a.links) arrow(link.parent, link.child, c, 2, 9);
  }
  // The forwarded copies, thick, and a ring round every forwarder with the
  // receivers it serves.
  for (const RoutingForwarder& fw : s.forwarders) {
    const QColor c = AreaColour(colours, fw.area).darker(130);
    for (int r : fw.receivers) arrow(fw.node, r, c, 4.5, 13);
  }
  // A second pass, so that no ring is covered by the arrows of a forwarder that comes later in the
  // list.
  for (const RoutingForwarder& fw : s.forwarders) {
    QPointF point;
    if (!at(fw.node, point)) continue;
    const QColor c = AreaColour(colours, fw.area).darker(130);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 3));
    p.drawEllipse(point, 14, 14);
    if (picture.forwarderTags) Tag(p, font, point + QPointF(15, 4), QStringLiteral("→ %1").arg(List(fw.receivers)), c);
  }
  // The gateways of each area, and the UGW.
  for (const RoutingAreaSummary& a : s.areas)
    for (int gw : a.gateways) {
      QPointF point;
      if (!at(gw, point)) continue;
      const QColor c = AreaColour(colours, a.area);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c, 2.5, Qt::DashLine));
      p.drawRect(QRectF(point - QPointF(17, 13), QSizeF(34, 26)));
      if (gw != s.ugw) Tag(p, font, point + QPointF(-17, 15), QStringLiteral("GW a%1").arg(a.area), c);
    }
  if (s.ugw >= 0) {
    QPointF point;
    if (at(s.ugw, point)) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(20, 20, 20), 3));
      // 42 by 34 surrounds the dashed 34 by 26 gateway square, so both show when the UGW is also
      // listed as a gateway.
      p.drawRect(QRectF(point - QPointF(21, 17), QSizeF(42, 34)));
      Tag(p, font, point + QPointF(-21, 19), QStringLiteral("UGW"), QColor(20, 20, 20));
    }
  }
  p.setOpacity(opacity);
  // The node numbers above everything, where the map shows them (never
  // smaller on the screen than the map's own, growing up and left from
  // their corner as those do), and the source.
  QFont numbers = font;
  numbers.setPixelSize(11);
  numbers.setBold(true);
  const QFontMetrics normal(numbers);
  // At zoom 0.5 the size is 9 / 0.5 = 18, which is 9 pixels on the screen; at 0.9 it would be 10,
  // and the minimum of 11 applies.
  if (picture.zoom > 0 && picture.zoom < 1)
    numbers.setPixelSize(std::max(11, static_cast<int>(std::ceil(9 / picture.zoom))));
  p.setFont(numbers);
  const QFontMetrics fm(numbers);
  for (const auto& [node, label] : picture.labels) {
    const QString text = QString::number(node);
    const QSize size = fm.size(0, text);
    // Keeps the lower right corner where the normal-sized number has it: if the text grows from 12
    // by 14 to 20 by 22, the box moves 8 left and 8 up.
    const QRect box(label.topLeft() + QPoint(normal.size(0, text).width() - size.width(),
                                             normal.size(0, text).height() - size.height()),
                    size);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRect(box.adjusted(-1, 0, 1, 0));
    p.setPen(QColor(20, 20, 20));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
  QPointF source;
  if (at(picture.source, source)) Tag(p, font, source + QPointF(-18, -34), QObject::tr("source"), QColor(20, 20, 20));
  // Members that the routing leaves without the stream: crossed out.
  std::vector<int> crossed = s.unserved;
  crossed.insert(crossed.end(), s.uncovered.begin(), s.uncovered.end());
  for (int n : crossed) {
    QPointF point;
    if (!at(n, point)) continue;
    p.setPen(QPen(QColor(200, 0, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(point + QPointF(-11, -11), point + QPointF(11, 11));
    p.drawLine(point + QPointF(-11, 11), point + QPointF(11, -11));
  }
}

// The layer over the map. It takes no mouse input: the map under it works
// as before.
class RoutingLayer : public QWidget {
 public:
  explicit RoutingLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("RoutingLayer");
    setGeometry(kDrawingArea);
  }
  // summary and colours are borrowed, not copied, so they must outlive the picture or be taken
  // back with null pointers, which makes paintEvent draw nothing. The maps are moved in and belong
  // to the layer.
  void Set(const RoutingSummary* summary, const TColor* colours, std::map<int, QPoint> centres,
           std::map<int, QRect> labels, int source) {
    picture_.summary = summary;
    picture_.colours = colours;
    picture_.centres = std::move(centres);
    picture_.labels = std::move(labels);
    picture_.source = source;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!picture_.summary || !picture_.colours) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // In form coordinates, as the map is drawn; the layer's corner is the
    // drawing area's.
    if (const auto* view = qobject_cast<const FormView*>(parentWidget())) p.scale(view->Zoom(), view->Zoom());
    // Comes after the scaling, so the shift counts in form units: the drawing area's corner lands
    // at (0, 0) of the layer, and at zoom 0.5 a point 100 further right lands at 50.
    p.translate(-QPointF(kDrawingArea.topLeft()));
    picture_.font = font();
    PaintRouting(p, picture_);
  }

 private:
  RoutingPicture picture_;
};

RoutingView::RoutingView(MainWindow& window) : QObject(&window), window_(window) {
  toggle_ = new QAction(tr("&Routing"), this);
  toggle_->setObjectName("actionRouting");
  toggle_->setCheckable(true);
  toggle_->setShortcut(QKeySequence(Qt::Key_F3));
  // The action's checked state is the one record of whether the view is on; the shortcut and the
  // closing of the dock both pass through it into SetShown.
  connect(toggle_, &QAction::toggled, this, [this](bool on) { SetShown(on); });

  // A child of the FormView, because the layer's paintEvent casts its parent to find the zoom.
  layer_ = new RoutingLayer(window.Canvas().View());
  layer_->hide();

  dock_ = new QDockWidget(tr("Routing"), &window);
  dock_->setObjectName("RoutingDock");
  auto* body = new QWidget(dock_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  panel_ = new QTreeWidget(body);
  panel_->setObjectName("RoutingPanel");
  panel_->setColumnCount(2);
  panel_->setHeaderHidden(true);
  // The names as wide as they need up to half the panel, the values in the
  // rest, both broken into lines that fit (WrapValues): the panel never cuts
  // a name or a figure off, however narrow it is docked.
  // The header is hidden, so it is not told when the panel's width changes:
  // WrapValues sets both widths whenever the panel's viewport is resized.
  panel_->header()->setSectionResizeMode(QHeaderView::Fixed);
  panel_->header()->setMinimumSectionSize(8);
  panel_->header()->setStretchLastSection(false);
  panel_->setWordWrap(true);
  panel_->setTextElideMode(Qt::ElideNone);
  panelViewport_ = panel_->viewport();
  // The filter watches the viewport rather than the panel, since a vertical scroll bar changes the
  // viewport's width while the panel keeps its own.
  panelViewport_->installEventFilter(this);
  panel_->setUniformRowHeights(false);
  panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panel_->setRootIsDecorated(true);
  layout->addWidget(panel_, 1);
  panel_->setMinimumWidth(200);
  auto* legend = new QLabel(
      tr("Thin arrows: the tree of each access area, parent to child, in the area's colour.\n"
         "Thick arrows and rings: forwarders and the receivers they serve.\n"
         "Dashed squares: each area's gateways; the black square: the UGW;\n"
         "dashed grey lines: the wired hand-over from the UGW.\n"
         "Red crosses: members the routing leaves without the stream."),
      body);
  legend->setWordWrap(true);
  layout->addWidget(legend);
  dock_->setWidget(body);
  dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  // Left of the map: the editing column stays beside the map's other side.
  window.addDockWidget(Qt::LeftDockWidgetArea, dock_);
  dock_->hide();
  // Closing the panel turns the view off.
  connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    // visibilityChanged also fires when the whole window is hidden or minimised, so the toggle is
    // cleared only if the window is still showing and the dock itself is gone.
    if (!visible && toggle_->isChecked() && !dock_->isVisible() && window_.isVisible() &&
        !window_.isMinimized())
      toggle_->setChecked(false);
  });
}

RoutingView::~RoutingView() = default;

QWidget* RoutingView::Layer() const { return layer_; }

bool RoutingView::Shown() const { return toggle_->isChecked(); }

// Called with a new value, it only flips the action; the toggled signal then calls it again with
// the states equal, and that second call does the work. So the work runs once whichever way the
// change starts.
void RoutingView::SetShown(bool on) {
  if (toggle_->isChecked() != on) {
    toggle_->setChecked(on);  // comes back here through toggled
    return;
  }
  // Docked beside the map: it covers no control, and the map gives it room
  // (shrinking to fit when it must).
  if (on) {
    dock_->setFloating(false);
    dock_->show();
    // Waits for the event loop, so that the dock has been laid out before it is resized. It gets a
    // quarter of the window within limits: 1200 wide gives 300, 600 gives 220 and 2000 gives 420.
    QTimer::singleShot(0, dock_, [this] {
      const int width = std::clamp(window_.width() / 4, 220, 420);
      window_.resizeDocks({dock_}, {width}, Qt::Horizontal);
    });
    haveKey_ = false;
    window_.SyncAll();
  } else {
    layer_->hide();
    layer_->Set(nullptr, nullptr, {}, {}, -1);
    dock_->hide();
  }
}

// Gathers the inputs that RouteAside copies into the scratch network: the topology text, the
// gateway order and the settings. An input that affects the routing but is not compared here would
// leave an old picture standing, so the two methods change together.
RoutingView::Key RoutingView::CurrentKey() const {
  const TForm1& f = window_.Form();
  Key k;
  try {
    k.text = TopologyTextOf(f);
  } catch (const std::exception&) {
    k.text = {};
  }
  // The count is clamped because it serves as an offset into the gateway list.
  k.gateways.assign(f.GWList.data(), f.GWList + std::clamp(f.NumOfGWs, 0, MAXGWNUM_CAP));
  k.algorithm = f.ComboBoxAlgorithmSet.ItemIndex;
  k.algorithmText = f.ComboBoxAlgorithmSet.Text;
  k.source = f.Edit1.Text;
  k.k = f.Edit2.Text;
  k.rate = f.ComboBoxFixRateSelection.ItemIndex;
  k.rateText = f.ComboBoxFixRateSelection.Text;
  return k;
}

// Does nothing while the view is off, and during a run only hides the layer. Otherwise a changed
// key rebuilds the summary and the panel, while ShowLayer runs each time, since the zoom is not
// part of the key.
void RoutingView::Sync() {
  if (!Shown() || window_.Running()) {
    if (window_.Running()) layer_->hide();
    return;
  }
  const Key key = CurrentKey();
  if (!haveKey_ || !(key == shownKey_)) {
    shownKey_ = key;
    haveKey_ = true;
    // The run's routing is taken only while the inputs equal those at its end; after an edit the
    // network is routed aside, and undoing the edit brings the run's figures back.
    if (runRouting_ && key == runKey_) TakeRunRouting();
    else RouteAside(key);
    FillPanel();
  }
  ShowLayer();
}

// Records whether the form holds a finished routing and for which inputs; a stopped run, or one
// without access areas, counts as none. Clearing haveKey_ makes the next Sync replace what was
// shown before the run.
void RoutingView::RunEnded(bool stopped) {
  TForm1& f = window_.Form();
  runRouting_ = !stopped && f.NumOfAccessAreas[0] > 0;
  if (runRouting_) runKey_ = CurrentKey();
  haveKey_ = false;
}

// Reads the routing that the run left in the form, without routing again. The colours go into
// colours_, which is the array the layer points to.
void RoutingView::TakeRunRouting() {
  TForm1& f = window_.Form();
  summary_ = SummariseRouting(f);
  KeepMembersOnly(summary_.unserved, f);
  routed_ = true;
  fromRun_ = true;
  messages_.clear();
  variant_ = f.ComboBoxAlgorithmSet.Text;
  source_ = f.Edit1.Text;
  rate_ = f.ComboBoxFixRateSelection.Text;
  initialK_ = f.Edit2.Text;
  std::copy(std::begin(f.AccessAreaColors), std::end(f.AccessAreaColors), colours_);
}

// Routes on a separate network, so the one on screen keeps its state. The topology is parsed
// first, because the gateway count it yields decides whether the stored order can be applied; the
// settings follow, and the routing comes last.
void RoutingView::RouteAside(const Key& key) {
  const TForm1& f = window_.Form();
  const std::unique_ptr<ScratchNetwork> aside = NewScratchNetwork(f.BuildSet);
  TForm1& s = *aside->form;
  s.MemoNodeText.Lines.Items = key.text;
  s.Invoke([&s] { s.ParseTopologyText(); });
  aside->host.Messages.clear();  // the writer's own text reads without any
  // The gateways in the order of the network on screen.
  if (static_cast<int>(key.gateways.size()) == s.NumOfGWs)
    std::copy(key.gateways.begin(), key.gateways.end(), s.GWList.begin());
  s.ComboBoxAlgorithmSet.ItemIndex = key.algorithm;
  s.ComboBoxAlgorithmSet.Text = key.algorithmText;
  s.Edit1.Text = key.source;
  s.Edit2.Text = key.k;
  s.ComboBoxFixRateSelection.ItemIndex = key.rate;
  s.ComboBoxFixRateSelection.Text = key.rateText;
  // When nothing could be routed the summary is emptied, so that no figures of an earlier network
  // remain; ShowLayer and FillPanel check routed_.
  routed_ = RouteAsAtTreeConstruction(s);
  summary_ = routed_ ? SummariseRouting(s) : RoutingSummary{};
  KeepMembersOnly(summary_.unserved, s);
  fromRun_ = false;
  // Copied out because the scratch network ends with this method. The same holds for the colours
  // below.
  messages_ = aside->host.Messages;
  variant_ = key.algorithmText;
  source_ = key.source;
  rate_ = key.rateText;
  initialK_ = key.k;
  std::copy(std::begin(s.AccessAreaColors), std::end(s.AccessAreaColors), colours_);
}

void RoutingView::ShowLayer() {
  const bool infoShown = window_.Form().TabbedNotebookInfoScreen.Visible;
  if (!routed_ || infoShown) {
    layer_->hide();
    return;
  }
  std::map<int, QPoint> centres;
  std::map<int, QRect> labels;
  const FormView* v = window_.Canvas().View();
  const TForm1& f = window_.Form();
  for (int i = 0; i < f.NumOfActiveNodes; ++i) {
    const int n = f.ActiveNodeList[i];
    const QPoint c = v->SymbolCentre(n);
    // A negative x is taken as no place on the map; leaving the node out of centres makes
    // PaintRouting skip its arrows and marks.
    if (c.x() >= 0) centres[n] = c;
    const QRect l = v->LabelRect(n);
    if (!l.isNull()) labels[n] = l;
  }
  int source = -1;
  // Text that is not a number leaves -1, and the picture is shown without a source tag.
  try {
    source = StrToInt(source_);
  } catch (const EConvertError&) {
  }
  layer_->setGeometry(v->ToWidget(kDrawingArea));
  layer_->Set(&summary_, colours_, std::move(centres), std::move(labels), source);
  layer_->show();
  layer_->raise();
}

void RoutingView::FillPanel() {
  panel_->clear();
  auto row = [this](QTreeWidgetItem* parent, const QString& name, const QString& value) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(panel_);
    // The full text is kept under UserRole, and the visible text is a copy that WrapValues breaks
    // into lines. Wrapping therefore starts from the unbroken text each time, and PanelLines can
    // return it whole.
    item->setData(0, Qt::UserRole, name);
    item->setText(0, name);
    item->setData(1, Qt::UserRole, value);
    item->setText(1, value);
    item->setToolTip(1, value);
    return item;
  };
  const RoutingSummary& s = summary_;
  row(nullptr, tr("Figures of"),
      fromRun_ ? tr("the last routing of the run") : tr("this network as it stands"));
  row(nullptr, tr("Variant"), Q(variant_));
  row(nullptr, tr("Source node"), Q(source_));
  row(nullptr, tr("Multicast rate"), Q(rate_));
  row(nullptr, tr("Initial K"), Q(initialK_));
  if (routed_) {
    row(nullptr, tr("Final K"), QString::number(s.finalK));
    row(nullptr, tr("UGW"),
        s.ugw >= 0 ? tr("%1 (hop count %2)").arg(s.ugw).arg(s.ugwHopCount) : tr("none"));
    row(nullptr, tr("Coverage"),
        tr("%1 % (%2 of %3 receivers)").arg(Q(s.coverage)).arg(s.covered).arg(s.receivers));
    row(nullptr, tr("Unserved"), List(s.unserved));
    row(nullptr, tr("Uncovered receivers"), List(s.uncovered));
    QTreeWidgetItem* areas = row(nullptr, tr("Access areas"), QString::number(s.areas.size()));
    for (const RoutingAreaSummary& a : s.areas) {
      QTreeWidgetItem* item = row(areas, tr("area %1").arg(a.area),
                                  a.empty ? tr("empty") : tr("gateways %1").arg(List(a.gateways)));
      QPixmap swatch(12, 12);
      swatch.fill(ToQColor(colours_[std::clamp(a.area, 0, MAX_ACCESS_AREAS - 1)]));
      item->setIcon(0, QIcon(swatch));
      for (size_t l = 0; l < a.levels.size(); ++l)
        row(item, tr("level %1").arg(l), List(a.levels[l]));
    }
    areas->setExpanded(true);
    QTreeWidgetItem* fws = row(nullptr, tr("Forwarders"), QString::number(s.forwarders.size()));
    for (const RoutingForwarder& fw : s.forwarders)
      row(fws, QString::number(fw.node),
          tr("area %1, hop count %2 -> %3").arg(fw.area).arg(fw.hopCount).arg(List(fw.receivers)));
    fws->setExpanded(true);
  } else {
    row(nullptr, tr("Routing"), tr("none built"));
  }
  QTreeWidgetItem* msgs = row(nullptr, tr("Messages"), QString::number(messages_.size()));
  for (const std::string& m : messages_) row(msgs, QString(), Q(m).replace('\n', QStringLiteral(" | ")));
  msgs->setExpanded(true);
  // Comes last, since the width of the name column depends on all the rows.
  WrapValues();
}

namespace {

// `text` in lines no wider than `width`: broken between words, and a word
// wider than a line between its characters.
QString Fitted(const QString& text, const QFontMetrics& fm, int width) {
  // If a line holds six characters, "level abcdefgh" becomes "level", "abcdef" and "gh": the long
  // word starts a line of its own and is then cut by the inner loop.
  QStringList lines;
  QString line;
  for (QString word : text.split(' ')) {
    const QString longer = line.isEmpty() ? word : line + ' ' + word;
    if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
      line = longer;
    } else {
      lines << line;
      line = word;
    }
    // A single character is kept even if it is too wide, otherwise the loop would not end.
    while (line.size() > 1 && fm.horizontalAdvance(line) > width) {
      int n = static_cast<int>(line.size()) - 1;
      while (n > 1 && fm.horizontalAdvance(line.left(n)) > width) --n;
      lines << line.left(n);
      line = line.mid(n);
    }
  }
  lines << line;
  return lines.join('\n');
}

}  // namespace

bool RoutingView::eventFilter(QObject* watched, QEvent* event) {
  // The names and values break into lines that fit again whenever the
  // panel's width changes (once the resize is through).
  if (event->type() == QEvent::Resize && watched == panelViewport_)
    QTimer::singleShot(0, panel_, [this] { WrapValues(); });
  return QObject::eventFilter(watched, event);
}

void RoutingView::WrapValues() {
  const int room = panel_->viewport()->width();
  if (room < 40) return;
  const QFontMetrics fm(panel_->font());
  constexpr int kMargins = 8;  // the text's margins in a cell
  // What a name's cell gives before its text: the indentation of its depth
  // (with the root's decoration) and its icon.
  const int iconRoom =
      (panel_->iconSize().isValid() ? panel_->iconSize().width()
                                    : panel_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, panel_)) +
      4;
  // A top-level row has depth 0, and a decorated root adds one more step. A row at depth 2 thus
  // gives up three indentations, plus the icon's room if it has one.
  auto lead = [&](const QTreeWidgetItem* item, int depth) {
    return panel_->indentation() * (depth + (panel_->rootIsDecorated() ? 1 : 0)) +
           (item->icon(0).isNull() ? 0 : iconRoom);
  };
  int names = 0;
  std::function<void(QTreeWidgetItem*, int)> measure = [&](QTreeWidgetItem* item, int depth) {
    names = std::max(names, lead(item, depth) + kMargins +
                                fm.horizontalAdvance(item->data(0, Qt::UserRole).toString()));
    for (int i = 0; i < item->childCount(); ++i) measure(item->child(i), depth + 1);
  };
  for (int i = 0; i < panel_->topLevelItemCount(); ++i) measure(panel_->topLevelItem(i), 0);
  // With names up to 150 wide and a room of 240 the column gets 120, and the longer names are
  // wrapped; with names up to 90 it gets 90 and the values 150.
  const int nameColumn = std::min(names, room / 2);
  if (panel_->header()->sectionSize(0) != nameColumn) panel_->header()->resizeSection(0, nameColumn);
  if (panel_->header()->sectionSize(1) != room - nameColumn)
    panel_->header()->resizeSection(1, room - nameColumn);
  const int valueWidth = std::max(8, room - nameColumn - kMargins);
  std::function<void(QTreeWidgetItem*, int)> wrap = [&](QTreeWidgetItem* item, int depth) {
    const QString name =
        Fitted(item->data(0, Qt::UserRole).toString(), fm,
               std::max(8, nameColumn - lead(item, depth) - kMargins));
    // Only changed text is written. A taller row can bring up the scroll bar, whose resize calls
    // this method again; once the lines fit, nothing changes and it settles.
    if (item->text(0) != name) item->setText(0, name);
    const QString value = Fitted(item->data(1, Qt::UserRole).toString(), fm, valueWidth);
    if (item->text(1) != value) item->setText(1, value);
    for (int i = 0; i < item->childCount(); ++i) wrap(item->child(i), depth + 1);
  };
  for (int i = 0; i < panel_->topLevelItemCount(); ++i) wrap(panel_->topLevelItem(i), 0);
}

// Gives the panel's rows as plain unwrapped text, indented by two spaces per level, so a row at
// depth 1 may read "area 1: gateways 5 7" after two spaces.
QStringList RoutingView::PanelLines() const {
  QStringList lines;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    lines << QString(depth * 2, ' ') + item->data(0, Qt::UserRole).toString() + QStringLiteral(": ") +
                 item->data(1, Qt::UserRole).toString();
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < panel_->topLevelItemCount(); ++i) walk(panel_->topLevelItem(i), 0);
  return lines;
}

}  // namespace tess::gui
