#include "gui/RoutingView.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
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
  std::erase_if(nodes, [&f](int n) {
    return n < 1 || n > MAXNODENUM_CAP || !f.NodeInformation[n - 1].IsMemberOfMulticastGroup[0];
  });
}

QString List(const std::vector<int>& values) {
  QStringList s;
  for (int v : values) s << QString::number(v);
  return s.isEmpty() ? QObject::tr("none") : s.join(' ');
}

// The drawing area inside the frame panels, in form coordinates.
const QRect kArea(8, 8, 1150, 640);

}  // namespace

// The layer over the map. It takes no mouse input: the map under it works
// as before.
class RoutingLayer : public QWidget {
 public:
  explicit RoutingLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("RoutingLayer");
    setGeometry(kArea);
  }
  void Set(const RoutingSummary* summary, const TColor* colours, std::map<int, QPoint> centres,
           std::map<int, QRect> labels, int source) {
    summary_ = summary;
    colours_ = colours;
    centres_ = std::move(centres);
    labels_ = std::move(labels);
    source_ = source;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor Colour(int area) const {
    return area >= 0 && area < MAX_ACCESS_AREAS ? ToQColor(colours_[area]) : QColor(Qt::black);
  }
  bool At(int node, QPointF& p) const {
    auto it = centres_.find(node);
    if (it == centres_.end()) return false;
    p = QPointF(it->second) - QPointF(kArea.topLeft());
    return true;
  }
  void Arrow(QPainter& p, int from, int to, const QColor& c, qreal width, qreal head) const;
  void Tag(QPainter& p, const QPointF& at, const QString& text, const QColor& c) const;

  const RoutingSummary* summary_ = nullptr;
  const TColor* colours_ = nullptr;
  std::map<int, QPoint> centres_;
  std::map<int, QRect> labels_;  // the node number labels of the map
  int source_ = -1;
};

void RoutingLayer::Arrow(QPainter& p, int from, int to, const QColor& c, qreal width,
                         qreal head) const {
  QPointF a, b;
  if (!At(from, a) || !At(to, b)) return;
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

void RoutingLayer::Tag(QPainter& p, const QPointF& at, const QString& text, const QColor& c) const {
  QFont f = font();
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

void RoutingLayer::paintEvent(QPaintEvent*) {
  if (!summary_ || !colours_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // In form coordinates (less the area's corner), as the map is drawn.
  if (const auto* view = qobject_cast<const FormView*>(parentWidget())) p.scale(view->Zoom(), view->Zoom());
  // The map stays visible under a wash, so that the trees stand out from its
  // edges (whose island colours are some of the areas' colours too).
  p.fillRect(QRect(QPoint(0, 0), kArea.size()), QColor(255, 255, 255, 175));
  const RoutingSummary& s = *summary_;

  std::map<int, int> areaOf;  // gateways and roots of each area
  for (const RoutingAreaSummary& a : s.areas)
    for (size_t l = 0; l < a.levels.size(); ++l)
      for (int n : a.levels[l]) areaOf[n] = a.area;

  // The wired hand-over from the UGW to the roots of the secondary areas.
  if (s.ugw >= 0)
    for (const RoutingAreaSummary& a : s.areas) {
      if (a.area == 0 || a.levels.empty()) continue;
      QPointF from, to;
      for (int root : a.levels[0])
        if (At(s.ugw, from) && At(root, to)) {
          p.setPen(QPen(QColor(90, 90, 90, 150), 1, Qt::DashLine));
          p.drawLine(from, to);
        }
    }
  // Each area's tree, level by level: parent -> child.
  for (const RoutingAreaSummary& a : s.areas) {
    QColor c = Colour(a.area);
    c.setAlpha(170);
    for (const RoutingTreeLink& link : a.links) Arrow(p, link.parent, link.child, c, 2, 9);
  }
  // The forwarded copies, thick, and a ring round every forwarder with the
  // receivers it serves.
  for (const RoutingForwarder& fw : s.forwarders) {
    const QColor c = Colour(fw.area).darker(130);
    for (int r : fw.receivers) Arrow(p, fw.node, r, c, 4.5, 13);
  }
  for (const RoutingForwarder& fw : s.forwarders) {
    QPointF at;
    if (!At(fw.node, at)) continue;
    const QColor c = Colour(fw.area).darker(130);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 3));
    p.drawEllipse(at, 14, 14);
    Tag(p, at + QPointF(15, 4), QStringLiteral("→ %1").arg(List(fw.receivers)), c);
  }
  // The gateways of each area, and the UGW.
  for (const RoutingAreaSummary& a : s.areas)
    for (int gw : a.gateways) {
      QPointF at;
      if (!At(gw, at)) continue;
      const QColor c = Colour(a.area);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c, 2.5, Qt::DashLine));
      p.drawRect(QRectF(at - QPointF(17, 13), QSizeF(34, 26)));
      if (gw != s.ugw) Tag(p, at + QPointF(-17, 15), QStringLiteral("GW a%1").arg(a.area), c);
    }
  if (s.ugw >= 0) {
    QPointF at;
    if (At(s.ugw, at)) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(20, 20, 20), 3));
      p.drawRect(QRectF(at - QPointF(21, 17), QSizeF(42, 34)));
      Tag(p, at + QPointF(-21, 19), QStringLiteral("UGW"), QColor(20, 20, 20));
    }
  }
  // The node numbers above everything, where the map shows them, and the
  // source.
  QFont numbers = font();
  numbers.setPixelSize(11);
  numbers.setBold(true);
  p.setFont(numbers);
  const QFontMetrics fm(numbers);
  for (const auto& [node, label] : labels_) {
    const QString text = QString::number(node);
    const QRect box(label.topLeft() - kArea.topLeft(), fm.size(0, text));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRect(box.adjusted(-1, 0, 1, 0));
    p.setPen(QColor(20, 20, 20));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
  QPointF source;
  if (At(source_, source)) Tag(p, source + QPointF(-18, -34), tr("source"), QColor(20, 20, 20));
  // Members that the routing leaves without the stream: crossed out.
  std::vector<int> crossed = s.unserved;
  crossed.insert(crossed.end(), s.uncovered.begin(), s.uncovered.end());
  for (int n : crossed) {
    QPointF at;
    if (!At(n, at)) continue;
    p.setPen(QPen(QColor(200, 0, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at + QPointF(-11, -11), at + QPointF(11, 11));
    p.drawLine(at + QPointF(-11, 11), at + QPointF(11, -11));
  }
}

RoutingView::RoutingView(MainWindow& window) : QObject(&window), window_(window) {
  toggle_ = new QAction(tr("&Routing"), this);
  toggle_->setObjectName("actionRouting");
  toggle_->setCheckable(true);
  toggle_->setShortcut(QKeySequence(Qt::Key_F3));
  connect(toggle_, &QAction::toggled, this, [this](bool on) { SetShown(on); });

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
  // The names as wide as they need, the values wrapped in the rest: the
  // panel never cuts a figure off, however narrow it is docked.
  panel_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  panel_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  panel_->header()->setStretchLastSection(true);
  panel_->setWordWrap(true);
  panel_->setTextElideMode(Qt::ElideNone);
  // The values break into lines that fit the column, again whenever its
  // width changes.
  connect(panel_->header(), &QHeaderView::sectionResized, panel_, [this](int section) {
    if (section == 1) QTimer::singleShot(0, panel_, [this] { WrapValues(); });
  });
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
    if (!visible && toggle_->isChecked() && !dock_->isVisible() && window_.isVisible() &&
        !window_.isMinimized())
      toggle_->setChecked(false);
  });
}

RoutingView::~RoutingView() = default;

QWidget* RoutingView::Layer() const { return layer_; }

bool RoutingView::Shown() const { return toggle_->isChecked(); }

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

RoutingView::Key RoutingView::CurrentKey() const {
  const TForm1& f = window_.Form();
  Key k;
  try {
    k.text = TopologyTextOf(f);
  } catch (const std::exception&) {
    k.text = {};
  }
  k.gateways.assign(f.GWList.data(), f.GWList + std::clamp(f.NumOfGWs, 0, MAXGWNUM_CAP));
  k.algorithm = f.ComboBoxAlgorithmSet.ItemIndex;
  k.algorithmText = f.ComboBoxAlgorithmSet.Text;
  k.source = f.Edit1.Text;
  k.k = f.Edit2.Text;
  k.rate = f.ComboBoxFixRateSelection.ItemIndex;
  k.rateText = f.ComboBoxFixRateSelection.Text;
  return k;
}

void RoutingView::Sync() {
  if (!Shown() || window_.Running()) {
    if (window_.Running()) layer_->hide();
    return;
  }
  const Key key = CurrentKey();
  if (!haveKey_ || !(key == shownKey_)) {
    shownKey_ = key;
    haveKey_ = true;
    if (runRouting_ && key == runKey_) TakeRunRouting();
    else RouteAside(key);
    FillPanel();
  }
  ShowLayer();
}

void RoutingView::RunEnded(bool stopped) {
  TForm1& f = window_.Form();
  runRouting_ = !stopped && f.NumOfAccessAreas[0] > 0;
  if (runRouting_) runKey_ = CurrentKey();
  haveKey_ = false;
}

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
  routed_ = RouteAsAtTreeConstruction(s);
  summary_ = routed_ ? SummariseRouting(s) : RoutingSummary{};
  KeepMembersOnly(summary_.unserved, s);
  fromRun_ = false;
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
    if (c.x() >= 0) centres[n] = c;
    const QRect l = v->LabelRect(n);
    if (!l.isNull()) labels[n] = l;
  }
  int source = -1;
  try {
    source = StrToInt(source_);
  } catch (const EConvertError&) {
  }
  layer_->setGeometry(v->ToWidget(kArea));
  layer_->Set(&summary_, colours_, std::move(centres), std::move(labels), source);
  layer_->show();
  layer_->raise();
}

void RoutingView::FillPanel() {
  panel_->clear();
  auto row = [this](QTreeWidgetItem* parent, const QString& name, const QString& value) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(panel_);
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
  WrapValues();
}

void RoutingView::WrapValues() {
  const int width = panel_->header()->sectionSize(1) - 8;
  if (width < 40) return;
  const QFontMetrics fm(panel_->font());
  std::function<void(QTreeWidgetItem*)> wrap = [&](QTreeWidgetItem* item) {
    const QString value = item->data(1, Qt::UserRole).toString();
    QStringList lines;
    QString line;
    for (const QString& word : value.split(' ')) {
      const QString longer = line.isEmpty() ? word : line + ' ' + word;
      if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
        lines << line;
        line = word;
      } else {
        line = longer;
      }
    }
    lines << line;
    const QString text = lines.join('\n');
    if (item->text(1) != text) item->setText(1, text);
    for (int i = 0; i < item->childCount(); ++i) wrap(item->child(i));
  };
  for (int i = 0; i < panel_->topLevelItemCount(); ++i) wrap(panel_->topLevelItem(i));
}

QStringList RoutingView::PanelLines() const {
  QStringList lines;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    lines << QString(depth * 2, ' ') + item->text(0) + QStringLiteral(": ") +
                 item->data(1, Qt::UserRole).toString();
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < panel_->topLevelItemCount(); ++i) walk(panel_->topLevelItem(i), 0);
  return lines;
}

}  // namespace tess::gui
