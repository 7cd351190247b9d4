/*
 * Plays a trace over a picture of the open network's map. A thread reads the file into a Reading,
 * and Take accepts it only when its network matches the open one, then installs its parts. From
 * then on the slider, the timer and the step buttons all go through SetTime, which moves the one
 * ReplayState with the index and calls Show. Show brings the controls, the clock, the chart and
 * the layer over the map to that state; the layer reads the window's state and header as it
 * paints.
 */
#include "gui/ReplayWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/Unit1.h"
#include "figures/Palette.h"
#include "gui/CanvasView.h"
#include "gui/FormView.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/NetworkDocument.h"
#include "gui/ReplayRuns.h"
#include "gui/RoutingView.h"
#include "gui/RunControl.h"

namespace tess::gui {

namespace {

// The palette's colour-blind-safe colours: video sends in its blue, data
// sends in its vermillion (told apart by lightness too).
QColor PaletteColour(int variant) {
  return QColor::fromRgb(static_cast<QRgb>(figures::StyleOf(variant).rgb));
}
QColor KindColour(PacketKind k) { return PaletteColour(k == PacketKind::Video ? 2 : 3); }
// Translucent, so that the node's symbol stays readable under it.
const QColor kBlockedShade(90, 90, 90, 95);
const QColor kInk(20, 20, 20);

// Six decimals show each microsecond: 1234567 reads "1.234567".
QString Seconds(Micros t) { return QString::number(static_cast<double>(t) / 1e6, 'f', 6); }

}  // namespace

// ---- the layer over the map --------------------------------------------------------------

// Everything the replay draws over the map, in form coordinates: the trees,
// the shaded nodes, the queues, the sends, the counts.
class ReplayLayer : public QWidget {
 public:
  ReplayLayer(QWidget* parent, const FormView* map) : QWidget(parent), map_(map) {
    setObjectName("ReplayLayer");
    // It paints the map under it itself (from a picture kept while neither
    // the map nor the routing changes), so that only it is drawn anew at
    // each step of the clock.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Called with the node pressed; may be left unset.
  std::function<void(int node)> OnNode;

  double zoom = 1;
  QPoint origin = kDrawingArea.topLeft();  // the form point at the layer's corner
  // Its centres place the queues, arrows and counts and also decide which node a press hits; a
  // node without a centre is left out of all of them.
  RoutingPicture picture;
  const ReplayWindow* replay = nullptr;
  // Counts the paint events; the window gives it out through LayerPaints.
  int paints = 0;
  // The map or what is drawn over it changed: the kept picture goes.
  void Forget() {
    background_ = QPixmap();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  // The kept picture has the old size, so it is made again at the next paint.
  void resizeEvent(QResizeEvent*) override { background_ = QPixmap(); }
  void mousePressEvent(QMouseEvent* e) override {
    // The node whose symbol is nearest the press, within its ring.
    const QPointF at = e->position() / zoom + QPointF(origin);
    int best = -1;
    // The starting distance is also the limit: a press 16 or more form units from each centre
    // chooses nothing.
    double bestDistance = 16;
    for (const auto& [node, centre] : picture.centres) {
      const double d = std::hypot(at.x() - centre.x(), at.y() - centre.y());
      if (d < bestDistance) {
        bestDistance = d;
        best = node;
      }
    }
    if (best >= 0 && OnNode) OnNode(best);
  }

 private:
  void DrawBackground(const RoutingSummary* routing);

  const FormView* map_;
  QPixmap background_;
  // Only the address is compared, so a new trace must call Forget: its routing could lie where the
  // old one did.
  const RoutingSummary* drawn_ = nullptr;  // the routing the picture holds
};

void ReplayLayer::DrawBackground(const RoutingSummary* routing) {
  const qreal ratio = devicePixelRatioF();
  // Made in device pixels and told the ratio, so that it stays sharp on a scaled screen while the
  // drawing goes on in layer units.
  background_ = QPixmap(size() * ratio);
  background_.setDevicePixelRatio(ratio);
  background_.fill(palette().color(QPalette::Window));
  QPainter p(&background_);
  // The map as it is painted under the layer.
  const_cast<FormView*>(map_)->render(&p, QPoint(), QRegion(QRect(map_->mapFromParent(pos()), size())),
                                      QWidget::DrawWindowBackground);
  p.setRenderHint(QPainter::Antialiasing, true);
  // From here on the painter takes form coordinates, as paintEvent does.
  p.scale(zoom, zoom);
  p.translate(-QPointF(origin));
  // The trees of the routing in force, as the routing view draws them, a
  // little faded: what is on the air now stands out from them.
  picture.summary = routing;
  picture.font = font();
  picture.treeOpacity = 0.4;
  if (routing) PaintRouting(p, picture);
  else p.fillRect(kDrawingArea, QColor(255, 255, 255, 175));
  drawn_ = routing;
}

// The order is the stacking: kept picture, shades, queue bars, sends, then the counts on top.
void ReplayLayer::paintEvent(QPaintEvent*) {
  ++paints;
  const bool shown = replay && replay->Index();
  const RoutingSummary* routing = nullptr;
  if (shown) {
    const ReplayState& s = replay->State();
    const ReplayHeader& h = replay->Header();
    // A routing number outside the header's list, as before the first Route event, means that no
    // trees are drawn.
    if (s.routing >= 0 && s.routing < static_cast<int>(h.routings.size()))
      routing = &h.routings[static_cast<std::size_t>(s.routing)];
  }
  if (background_.isNull() || routing != drawn_) DrawBackground(routing);
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
  if (!shown) {
    p.setPen(palette().color(QPalette::Text));
    p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
               tr("Open a trace (Open Trace…), or trace the open network's next simulation (Trace the "
                  "Next Simulation): its sends, queues and receptions play here over the map."));
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(zoom, zoom);
  p.translate(-QPointF(origin));
  const ReplayState& s = replay->State();
  const ReplayTimeline& tl = replay->Index()->Timeline();
  const ReplayHeader& h = replay->Header();
  // False for a node that has no place on the map; the callers skip it.
  auto centre = [this](int node, QPointF& at) {
    auto it = picture.centres.find(node);
    if (it == picture.centres.end()) return false;
    at = QPointF(it->second);
    return true;
  };
  // The nodes that cannot start a send now.
  p.setPen(Qt::NoPen);
  p.setBrush(kBlockedShade);
  for (int n : replay->BlockedNodes()) {
    QPointF at;
    if (centre(n, at)) p.drawEllipse(at, 17, 17);
  }
  // Each node's queue that holds packets: a bar left of its symbol, video
  // below data, full height at the trace's longest queue (at least a sliver
  // for one packet).
  const double full = std::max(replay->Index()->PeakQueue(), 1);
  for (const auto& [node, c] : picture.centres) {
    const auto n = static_cast<std::size_t>(node);
    // A node the state has no queue for gets no bar.
    if (n >= s.videoQueue.size()) continue;
    const int video = s.videoQueue[n], data = s.dataQueue[n];
    if (video + data <= 0) continue;
    const QRectF frame(c.x() - 32, c.y() - 15, 6, 30);
    p.setBrush(QColor(255, 255, 255, 220));
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    p.drawRect(frame);
    // With a longest queue of 40, ten video packets are 7.5 high; one data packet would be 0.75
    // and is raised to 2.
    const double hv = video > 0 ? std::max(30 * video / full, 2.0) : 0;
    const double hd = data > 0 ? std::max(30 * data / full, 2.0) : 0;
    p.setPen(Qt::NoPen);
    p.setBrush(KindColour(PacketKind::Video));
    p.drawRect(QRectF(frame.left(), frame.bottom() - hv, 6, hv));
    p.setBrush(KindColour(PacketKind::Data));
    // The data part stands on the video part and gets at most the height left over, so that the
    // raised slivers cannot push it out of the frame.
    p.drawRect(QRectF(frame.left(), std::max(frame.top(), frame.bottom() - hv - hd), 6, std::min(hd, 30 - hv)));
  }
  // The sends in progress.
  for (int i : s.active) {
    const ReplaySend& send = tl.sends[static_cast<std::size_t>(i)];
    QPointF a, b;
    if (!centre(send.sender, a)) continue;
    for (int r : tl.ReceiversOf(send))
      if (centre(r, b)) {
        // A white casing keeps the arrow apart from the trees under it.
        PaintArrow(p, a, b, QColor(255, 255, 255, 230), 7.5, 16);
        PaintArrow(p, a, b, KindColour(send.kind), 4, 13);
        // The packet on its way: as far along as its airtime has gone.
        const double gone = send.end > send.begin ? static_cast<double>(s.time - send.begin) /
                                                        static_cast<double>(send.end - send.begin)
                                                  : 0;
        const QPointF at = a + (b - a) * std::clamp(0.2 + 0.6 * gone, 0.0, 1.0);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(KindColour(send.kind));
        p.drawEllipse(at, 5.5, 5.5);
      }
  }
  // The video packets each receiver has received so far.
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  const QFontMetricsF fm(f);
  for (int r : h.receivers) {
    QPointF at;
    const auto n = static_cast<std::size_t>(r);
    if (!centre(r, at) || n >= s.received.size()) continue;
    const QString text = QString::number(s.received[n]);
    const QRectF box(at + QPointF(12, -26), fm.size(0, text) + QSizeF(6, 2));
    // The receiver shown in the chart gets the thicker frame.
    const bool chosen = r == replay->ChosenReceiver();
    p.setPen(QPen(KindColour(PacketKind::Video), chosen ? 2.5 : 1.2));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(kInk);
    p.drawText(box, Qt::AlignCenter, text);
  }
}

// ---- the legend -------------------------------------------------------------------------

class ReplayLegend : public QWidget {
 public:
  // Take sets it; at 0 the entry for the queue names no number.
  int peak = 0;  // the longest queue of the trace shown
  explicit ReplayLegend(QWidget* parent) : QWidget(parent) {
    setObjectName("ReplayLegend");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Lay(width, nullptr); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    Lay(width(), &p);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const int h = heightForWidth(width());
    // A changed width can change the number of rows. The height is set only when it differs, so
    // the resize that follows from it ends here.
    if (h != height()) setFixedHeight(h);
  }

 private:
  // Returns the height the entries need at this width; with no painter it only measures.
  int Lay(int width, QPainter* p) const {
    const QFontMetrics fm(font());
    const int row = std::max(fm.height(), 17) + 4;
    struct Entry {
      QString text;
      std::function<void(QPainter&, QRectF)> icon;
    };
    auto arrow = [](PacketKind k) {
      return [k](QPainter& q, QRectF r) {
        // PaintArrow starts and ends a symbol's radius inside its points.
        PaintArrow(q, QPointF(r.left() - 10, r.center().y()), QPointF(r.right() + 11, r.center().y()),
                   KindColour(k), 3, 9);
        q.setPen(QPen(Qt::white, 1));
        q.setBrush(KindColour(k));
        q.drawEllipse(QPointF(r.center().x() - 3, r.center().y()), 4, 4);
      };
    };
    // Built at each call, since one text depends on the peak.
    const std::vector<Entry> entries{
        {tr("video send"), arrow(PacketKind::Video)},
        {tr("data send"), arrow(PacketKind::Data)},
        {tr("cannot send (sending, receiving or heard by a receiver)"),
         [](QPainter& q, QRectF r) {
           q.setPen(Qt::NoPen);
           q.setBrush(kBlockedShade);
           q.drawEllipse(QPointF(r.center().x(), r.center().y()), 8, 8);
         }},
        {peak > 0 ? tr("queue: video, data (full bar: %1 packets, the longest)").arg(peak)
                  : tr("queue: video, data (full bar: the longest)"),
         [](QPainter& q, QRectF r) {
           const QRectF bar(r.center().x() - 3, r.top() + 1, 6, r.height() - 2);
           q.setPen(QPen(QColor(60, 60, 60), 0.8));
           q.setBrush(Qt::white);
           q.drawRect(bar);
           q.setPen(Qt::NoPen);
           q.setBrush(KindColour(PacketKind::Video));
           q.drawRect(QRectF(bar.left(), bar.center().y(), 6, bar.height() / 2));
           q.setBrush(KindColour(PacketKind::Data));
           q.drawRect(QRectF(bar.left(), bar.top() + bar.height() / 4, 6, bar.height() / 4));
         }},
        {tr("video packets received"),
         [](QPainter& q, QRectF r) {
           const QRectF box(r.left() + 2, r.top() + 2, r.width() - 4, r.height() - 4);
           q.setPen(QPen(KindColour(PacketKind::Video), 1.2));
           q.setBrush(Qt::white);
           q.drawRoundedRect(box, 3, 3);
           QFont f = q.font();
           f.setBold(true);
           q.setFont(f);
           q.setPen(kInk);
           q.drawText(box, Qt::AlignCenter, QStringLiteral("12"));
         }},
        {tr("trees, gateways, UGW: as View → Routing"), [](QPainter& q, QRectF r) {
           q.setPen(QPen(kInk, 2));
           q.setBrush(Qt::NoBrush);
           q.drawRect(r.adjusted(4, 2, -4, -2));
         }},
    };
    constexpr int kPad = 6, kGap = 16, kIcon = 28;
    int x = kPad, y = 2;
    for (const Entry& e : entries) {
      const int w = kIcon + 4 + fm.horizontalAdvance(e.text);
      // An entry that would cross the right edge starts a new row, unless it is the first of its
      // row: one wider than the window stays there alone. At width 600, an entry 460 wide at x 154
      // would end at 614, past 594, and moves down.
      if (x > kPad && x + w > width - kPad) {
        x = kPad;
        y += row;
      }
      if (p) {
        // The icons change pen, brush and font; restoring keeps that from the texts and the
        // entries after.
        p->save();
        e.icon(*p, QRectF(x, y, kIcon, row - 2));
        p->restore();
        p->setPen(palette().color(QPalette::WindowText));
        p->drawText(QRect(x + kIcon + 4, y, w, row - 2), Qt::AlignLeft | Qt::AlignVCenter, e.text);
      }
      x += w + kGap;
    }
    return y + row + 2;
  }
};

// ---- the delay chart --------------------------------------------------------------------

// The chosen receiver's delay (ms) against the simulated time (s), each
// packet a point at its arrival, and the slider's time as a line.
class ReplayChart : public QWidget {
 public:
  explicit ReplayChart(QWidget* parent) : QWidget(parent) {
    setObjectName("ReplayChart");
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return QSize(600, 150); }
  // The points stay the window's and are not copied: this must be called again whenever the
  // window's delays are replaced. They must be in order of arrival. A duration of 0 would divide
  // by zero in X, so the default axis stands in for it.
  void Set(const std::vector<DelayPoint>* points, Micros duration, int receiver) {
    points_ = points;
    duration_ = duration > 0 ? duration : kNoTrace;
    receiver_ = receiver;
    drawn_ = QPixmap();
    update();
  }
  // Only the cursor moves, so the kept picture of the curve stays.
  void SetTime(Micros t) {
    if (t == time_) return;
    time_ = t;
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { drawn_ = QPixmap(); }
  void paintEvent(QPaintEvent*) override;

 private:
  // The plot leaves room for the title above, the time labels below and four digits at the left,
  // all measured in the current font.
  QRectF Plot() const {
    const QFontMetrics fm(font());
    return QRectF(fm.horizontalAdvance(QStringLiteral("0000")) + 10, fm.height() + 4,
                  width() - fm.horizontalAdvance(QStringLiteral("0000")) - 22,
                  height() - 2 * fm.height() - 12);
  }
  double X(Micros t) const { return Plot().left() + Plot().width() * static_cast<double>(t) / duration_; }
  // Microseconds to milliseconds to height: with a top of 50, a delay of 25000 lies halfway up.
  // `top_` is set in Draw, so Draw must have run for the present points.
  double Y(Micros d) const {
    return Plot().bottom() - Plot().height() * static_cast<double>(d) / 1000.0 / top_;
  }
  void Draw();

  static constexpr Micros kNoTrace = 100'000'000;  // the axis before a trace is open
  const std::vector<DelayPoint>* points_ = nullptr;
  Micros duration_ = kNoTrace, time_ = 0;
  int receiver_ = -1;
  double top_ = 1;  // ms
  // The axes and the curve without the cursor; null means that they must be drawn again.
  QPixmap drawn_;
};

void ReplayChart::Draw() {
  drawn_ = QPixmap(size() * devicePixelRatioF());
  drawn_.setDevicePixelRatio(devicePixelRatioF());
  drawn_.fill(palette().color(QPalette::Base));
  QPainter p(&drawn_);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF plot = Plot();
  const QFontMetrics fm(font());
  double peak = 0;
  if (points_)
    for (const DelayPoint& d : *points_) peak = std::max(peak, static_cast<double>(d.delay) / 1000.0);
  // A round top: 1, 2 or 5 times a power of ten.
  top_ = 1;
  // A peak of 37 goes from 1 by 2 and 5 to 10, then by 20 to 50, and stops there. A peak of 1 ms
  // or less keeps the top at 1.
  while (top_ < peak) {
    const double t = top_;
    top_ = t * 2;
    if (top_ < peak) top_ = t * 5;
    if (top_ < peak) top_ = t * 10;
  }
  p.setPen(palette().color(QPalette::Text));
  const QString title =
      receiver_ < 0 ? tr("Delay: choose a receiver")
                    : tr("Delay of the video packets at receiver %1 (ms), against the simulated time (s)")
                          .arg(receiver_);
  p.drawText(QRectF(plot.left(), 0, plot.width(), fm.height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(title, Qt::ElideRight, static_cast<int>(plot.width())));
  p.setPen(QPen(QColor(200, 200, 200), 1));
  for (int i = 0; i <= 4; ++i) {
    const double y = plot.bottom() - plot.height() * i / 4;
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  p.setPen(palette().color(QPalette::Text));
  for (int i = 0; i <= 4; ++i) {
    const double y = plot.bottom() - plot.height() * i / 4;
    // Quarters of the top: for 50 they read 0, 12.5, 25, 37.5 and 50.
    p.drawText(QRectF(0, y - fm.height() / 2.0, plot.left() - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(top_ * i / 4, 'g', 4));
  }
  const double seconds = static_cast<double>(duration_) / 1e6;
  const int ticks = 10;
  for (int i = 0; i <= ticks; ++i) {
    const double x = plot.left() + plot.width() * i / ticks;
    p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
    const QString label = QString::number(seconds * i / ticks, 'g', 4);
    const double w = fm.horizontalAdvance(label);
    // Centred under its tick, but held within the widget, so that the first and last labels are
    // not cut off.
    p.drawText(QRectF(std::clamp(x - w / 2, 0.0, width() - w), plot.bottom() + 4, w + 2, fm.height()),
               Qt::AlignCenter, label);
  }
  p.setPen(QPen(palette().color(QPalette::Text), 1));
  p.drawRect(plot);
  // The axes stay without a curve. The text is for a chosen receiver that got nothing; with none
  // chosen the title already asks for one.
  if (!points_ || points_->empty()) {
    if (receiver_ >= 0)
      p.drawText(plot, Qt::AlignCenter, tr("receiver %1 received no packet of the measured stream").arg(receiver_));
    return;
  }
  // One point per pixel column at most: the highest delay that fell in it.
  const QColor c = KindColour(PacketKind::Video);
  p.setPen(QPen(c, 1.5));
  QPainterPath path;
  bool first = true;
  for (const DelayPoint& d : *points_) {
    const QPointF at(X(d.arrival), Y(d.delay));
    if (first) path.moveTo(at);
    else path.lineTo(at);
    first = false;
  }
  p.drawPath(path);
}

void ReplayChart::paintEvent(QPaintEvent*) {
  // The size is compared in device pixels, so a move to a screen with another scale also draws it
  // anew.
  if (drawn_.isNull() || drawn_.size() != size() * devicePixelRatioF()) Draw();
  QPainter p(this);
  p.drawPixmap(0, 0, drawn_);
  const QRectF plot = Plot();
  const double x = X(std::clamp<Micros>(time_, 0, duration_));
  p.setPen(QPen(kInk, 1.5));
  p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  if (!points_ || points_->empty()) return;
  // The last packet that had arrived at the cursor, and its delay.
  auto it = std::upper_bound(points_->begin(), points_->end(), time_,
                             [](Micros t, const DelayPoint& d) { return t < d.arrival; });
  if (it == points_->begin()) return;
  const DelayPoint& d = *(it - 1);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(KindColour(PacketKind::Video));
  p.drawEllipse(QPointF(X(d.arrival), Y(d.delay)), 3.5, 3.5);
  const QString text = tr("packet %1: %2 ms").arg(d.sequence).arg(static_cast<double>(d.delay) / 1000.0, 0, 'f', 1);
  const QFontMetrics fm(font());
  const double w = fm.horizontalAdvance(text) + 8;
  // The tag goes to the left of the cursor where it would cross the plot's right edge.
  const double left = x + 6 + w < plot.right() ? x + 6 : x - 6 - w;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 225));
  p.drawRect(QRectF(left, plot.top() + 2, w, fm.height() + 2));
  p.setPen(kInk);
  p.drawText(QRectF(left, plot.top() + 2, w, fm.height() + 2), Qt::AlignCenter, text);
}

// ---- the map ----------------------------------------------------------------------------

// The open network's map, cut to the part of the drawing area its nodes
// take and scaled to fit, with the layer over it.
class ReplayMapArea : public QWidget {
 public:
  // Makes the map and the layer as its children and hands both to the window through the two
  // references. The window uses them but this area owns them.
  ReplayMapArea(QWidget* parent, FormView*& map, ReplayLayer*& layer) : QWidget(parent) {
    setObjectName("ReplayMap");
    setMinimumSize(320, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    map = map_ = new FormView(this);
    QFont font = map_->font();
    font.setPixelSize(11);
    map_->setFont(font);
    map_->setEnabled(false);  // a picture here: nothing on it edits the network
    layer = layer_ = new ReplayLayer(this, map_);
    layer_->setFont(font);
  }
  // The part of the map shown (form coordinates): the nodes' centres with
  // room for the symbols, bars and tags round them.
  void SetExtent(const std::map<int, QPoint>& centres) {
    QRect r;
    // A point has no area and would not widen the rectangle, so each centre goes in as one of 1 by
    // 1.
    for (const auto& [node, c] : centres) r = r.united(QRect(c, QSize(1, 1)));
    // Centres from (100, 100) to (300, 200) give the part from (52, 56) to (356, 240), cut to the
    // drawing area. Without centres the whole drawing area is shown, which also keeps its width
    // and height from being zero in Place.
    extent_ = r.isNull() ? kDrawingArea : r.adjusted(-48, -44, 56, 40).intersected(kDrawingArea);
    Place();
  }
  // As high as the part shown is at a width of 900.
  QSize sizeHint() const override { return QSize(900, 900 * extent_.height() / extent_.width()); }

 protected:
  void resizeEvent(QResizeEvent*) override { Place(); }

 private:
  // Fits the part shown into the widget and lays map and layer so that a form point falls on the
  // same pixel in both.
  void Place() {
    // The smaller of the two ratios, so that the part fits both ways; what is left over is split
    // evenly by `corner`.
    const double z = std::min(static_cast<double>(width()) / extent_.width(),
                              static_cast<double>(height()) / extent_.height());
    map_->SetZoom(z);
    // Read back from the map, so that the layer uses the zoom the map really has.
    const double zoom = map_->Zoom();
    const QSize shown(static_cast<int>(extent_.width() * zoom), static_cast<int>(extent_.height() * zoom));
    const QPoint corner((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    // The whole map is moved left and up until the part's corner meets the layer's: with zoom 2
    // and a part that starts at 100, the map begins 200 pixels left of the layer.
    map_->setGeometry(QRect(corner - QPoint(static_cast<int>(extent_.left() * zoom),
                                            static_cast<int>(extent_.top() * zoom)),
                            QSize(static_cast<int>(CanvasView::kMapWidth * zoom) + 1,
                                  static_cast<int>(CanvasView::kMapHeight * zoom) + 1)));
    layer_->setGeometry(QRect(corner, shown));
    layer_->zoom = zoom;
    layer_->origin = extent_.topLeft();
    layer_->picture.zoom = zoom;
    layer_->raise();
    // The layer may have moved without a change of size, and then its own resize event would not
    // drop the kept picture.
    layer_->Forget();
  }

  FormView* map_;
  ReplayLayer* layer_;
  QRect extent_ = kDrawingArea;
};

// ---- the window -------------------------------------------------------------------------

struct ReplayWindow::Reading {
  QString file;
  ReplayFile trace;
  std::unique_ptr<ReplayIndex> index;
  QString problem;
};

// In rising order. The speed box is filled in this same order, so a place in this list is also a
// place in the box.
const std::vector<double>& ReplayWindow::Speeds() {
  static const std::vector<double> speeds{0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};
  return speeds;
}

ReplayWindow::ReplayWindow(MainWindow& window) : QWidget(&window, Qt::Window), window_(window) {
  setObjectName("ReplayWindow");
  setWindowTitle(tr("Replay"));
  // Closing only hides the window, so ShowReplay finds it again with its trace.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  auto* open = new QPushButton(tr("Open Trace…"), this);
  open->setObjectName("ReplayOpen");
  connect(open, &QPushButton::clicked, this, [this] {
    // Over this window (the window's own dialogs open over the main one);
    // the tests' answers as the window's dialogs take them.
    const QString filter = tr("Traces (*.csv);;All files (*)");
    std::string chosen;
    QtHost& host = window_.Host();
    if (host.DialogHook) {
      if (!host.DialogHook(false, "Open Trace", filter, chosen)) return;
    } else {
      const QString f = QFileDialog::getOpenFileName(this, tr("Open Trace"),
                                                     Q(window_.Form().WorkingFolder.string()), filter);
      if (f.isEmpty()) return;
      chosen = S(f);
    }
    std::filesystem::path file = chosen;
    // A relative name is meant from the form's working folder, not from the folder the program was
    // started in.
    if (file.is_relative()) file = window_.Form().WorkingFolder / file;
    Open(Q(file.string()));
  });
  auto* traceNext = traceNext_ = new QPushButton(tr("Trace the Next Simulation"), this);
  traceNext->setObjectName("ReplayTraceNext");
  traceNext->setToolTip(tr("Simulate the open network once with the chosen variant, source, K and rate, "
                           "writing its trace beside the network's file, and play it"));
  connect(traceNext, &QPushButton::clicked, this, [this] { TraceNextSimulation(); });
  file_label_ = new QLabel(tr("No trace open"), this);
  file_label_->setObjectName("ReplayFile");
  file_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(open);
  // While the trace is made: a busy bar and Stop (the window's Cancel).
  busy_ = new QProgressBar(this);
  busy_->setObjectName("ReplayBusy");
  // An empty range makes Qt show a bar that moves without a percentage.
  busy_->setRange(0, 0);
  busy_->setMaximumWidth(120);
  busy_->hide();
  stop_ = new QPushButton(tr("Stop"), this);
  stop_->setObjectName("ReplayStop");
  stop_->setToolTip(tr("Stop the traced simulation (no trace is written)"));
  stop_->hide();
  connect(stop_, &QPushButton::clicked, this, [this] { window_.Runs().Cancel(); });
  // Puts back what TraceNextSimulation changed when it started the run.
  connect(&window_, &MainWindow::RunFinished, this, [this] {
    busy_->hide();
    stop_->hide();
    traceNext_->setEnabled(true);
  });
  top->addWidget(traceNext);
  top->addWidget(busy_);
  top->addWidget(stop_);
  top->addWidget(file_label_, 1);
  column->addLayout(top);

  status_ = new QLabel(this);
  status_->setObjectName("ReplayStatus");
  status_->setWordWrap(true);
  status_->hide();
  column->addWidget(status_);

  mapArea_ = new ReplayMapArea(this, map_, layer_);
  layer_->replay = this;
  // A click on a node always makes it the one for "Next Send of"; the chart changes only when the
  // node is a receiver.
  layer_->OnNode = [this](int node) {
    ChooseNode(node);
    if (std::find(header_.receivers.begin(), header_.receivers.end(), node) != header_.receivers.end())
      ChooseReceiver(node);
  };
  column->addWidget(mapArea_, 1);
  legend_ = new ReplayLegend(this);
  column->addWidget(legend_);

  auto* controls = new QHBoxLayout;
  play_ = new QPushButton(tr("Play"), this);
  play_->setObjectName("ReplayPlay");
  play_->setCheckable(true);
  play_->setShortcut(QKeySequence(Qt::Key_Space));
  connect(play_, &QPushButton::toggled, this, [this](bool on) { Play(on); });
  speedBox_ = new QComboBox(this);
  speedBox_->setObjectName("ReplaySpeed");
  for (double s : Speeds()) speedBox_->addItem(QStringLiteral("×%1").arg(s), s);
  // Entry 6 is ×1. It is chosen before the connection below is made, so this does not write
  // `speed_`.
  speedBox_->setCurrentIndex(6);
  connect(speedBox_, &QComboBox::currentIndexChanged, this,
          [this](int i) { speed_ = speedBox_->itemData(i).toDouble(); });
  auto* next = new QPushButton(tr("Next Event"), this);
  next->setObjectName("ReplayNextEvent");
  connect(next, &QPushButton::clicked, this, [this] { StepToNextEvent(); });
  nodeBox_ = new QComboBox(this);
  nodeBox_->setObjectName("ReplayNode");
  nodeBox_->setToolTip(tr("The node whose next send the button jumps to (or click the node on the map)"));
  // This signal comes from the person's choice only, not from setCurrentIndex, so ChooseNode can
  // set the box without being called again.
  connect(nodeBox_, &QComboBox::activated, this, [this](int i) { ChooseNode(nodeBox_->itemData(i).toInt()); });
  auto* nextSend = new QPushButton(tr("Next Send of"), this);
  nextSend->setObjectName("ReplayNextSend");
  connect(nextSend, &QPushButton::clicked, this, [this] { StepToNextSendOf(node_); });
  auto* nextDrop = new QPushButton(tr("Next Loss"), this);
  nextDrop->setObjectName("ReplayNextLoss");
  nextDrop->setToolTip(tr("The next lost packet: dropped at a full queue, or a video packet a receiver never got"));
  connect(nextDrop, &QPushButton::clicked, this, [this] { StepToNextLoss(); });
  clock_ = new QLabel(this);
  clock_->setObjectName("ReplayClock");
  clock_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  controls->addWidget(play_);
  controls->addWidget(new QLabel(tr("Speed"), this));
  controls->addWidget(speedBox_);
  controls->addWidget(next);
  controls->addWidget(nextSend);
  controls->addWidget(nodeBox_);
  controls->addWidget(nextDrop);
  controls->addStretch(1);
  column->addLayout(controls);
  column->addWidget(clock_);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("ReplaySlider");
  slider_->setRange(0, 0);
  slider_->setToolTip(tr("The simulated time, in milliseconds"));
  connect(slider_, &QSlider::valueChanged, this, [this](int ms) {
    // The slider counts milliseconds, the clock microseconds: a drag lands on whole milliseconds,
    // while steps and playing can stop between them.
    if (!sliding_) SetTime(static_cast<Micros>(ms) * 1000);
  });
  column->addWidget(slider_);

  auto* chartRow = new QHBoxLayout;
  receiverBox_ = new QComboBox(this);
  receiverBox_->setObjectName("ReplayReceiver");
  receiverBox_->setToolTip(tr("The receiver whose delay the chart shows (or click it on the map)"));
  connect(receiverBox_, &QComboBox::activated, this,
          [this](int i) { ChooseReceiver(receiverBox_->itemData(i).toInt()); });
  auto* chooser = new QVBoxLayout;
  chooser->addWidget(new QLabel(tr("Receiver"), this));
  chooser->addWidget(receiverBox_);
  chooser->addStretch(1);
  chartRow->addLayout(chooser);
  chart_ = new ReplayChart(this);
  chartRow->addWidget(chart_, 1);
  column->addLayout(chartRow);

  timer_ = new QTimer(this);
  // This sets how often the view moves, not how fast the replay runs: Tick measures the time that
  // really passed.
  timer_->setInterval(15);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
  resize(1000, 860);
  // With no trace yet, this leaves the controls disabled.
  Show();
}

ReplayWindow::~ReplayWindow() {
  // A QThread must not be destroyed while it runs, so a reading still going on is waited for.
  if (loader_) {
    loader_->wait();
    delete loader_;
  }
}

void ReplayWindow::closeEvent(QCloseEvent* event) {
  // Otherwise the timer would go on moving a window nobody sees.
  Play(false);
  QWidget::closeEvent(event);
}

void ReplayWindow::resizeEvent(QResizeEvent* event) {
  // The chart takes a fifth of the height: the map the rest.
  chart_->setFixedHeight(std::clamp(height() / 5, 130, 260));
  QWidget::resizeEvent(event);
}

Micros ReplayWindow::Duration() const { return index_ ? index_->Timeline().duration : 0; }

int ReplayWindow::LayerPaints() const { return layer_->paints; }

// Empty while the line is hidden, and also while the whole window is.
QString ReplayWindow::StatusText() const { return status_->isVisible() ? status_->text() : QString(); }

void ReplayWindow::Open(const QString& file) {
  // One file at a time: a call during a reading is ignored.
  if (loader_) return;
  Play(false);
  status_->setText(tr("Reading %1…").arg(QFileInfo(file).fileName()));
  status_->setStyleSheet(QString());
  status_->show();
  // Both closures hold the same pointer, so the Reading lives as long as either needs it, and the
  // last step can still move it out to Take.
  auto result = std::make_shared<std::unique_ptr<Reading>>(std::make_unique<Reading>());
  (*result)->file = file;
  loader_ = QThread::create([result] {
    Reading& l = **result;
    std::string why;
    if (!ReadReplayFile(S(l.file), l.trace, why)) {
      l.problem = Q(why);
      return;
    }
    // Built on the thread too, so that a long trace does not hold up the window.
    l.index = std::make_unique<ReplayIndex>(std::move(l.trace.timeline));
  });
  // Runs in the window's thread. The loader is cleared before Take, because Take emits Loaded and
  // whoever hears it may want to play or open another file, which both refuse while a loader is
  // set.
  connect(loader_, &QThread::finished, this, [this, result] {
    loader_->wait();
    delete loader_;
    loader_ = nullptr;
    Take(std::move(*result));
  }, Qt::QueuedConnection);
  loader_->start();
}

// Leaves the trace shown before, if there was one, as it was: only the status line and `problem_`
// change.
void ReplayWindow::Fail(const QString& why) {
  problem_ = why;
  status_->setText(why);
  status_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
  status_->show();
  emit Loaded(false);
}

// For remarks that are no failure: `problem_` stays as it is and nothing is emitted.
void ReplayWindow::Note(const QString& text) {
  status_->setText(text);
  status_->setStyleSheet(QString());
  status_->show();
}

// All the checks come before the first member is replaced, so that a refused file leaves the
// earlier trace playable.
void ReplayWindow::Take(std::unique_ptr<Reading> loaded) {
  if (!loaded->problem.isEmpty()) return Fail(loaded->problem);
  // The map is the open network's: the trace must be of it.
  if (!window_.Host().ModelFree())
    return Fail(tr("%1 is not opened while a run goes on: open it again when the run has ended.")
                    .arg(QFileInfo(loaded->file).fileName()));
  const TForm1& f = window_.Form();
  const std::string differs = NetworkDifference(loaded->trace.header, f);
  if (!differs.empty()) {
    const ReplayHeader& h = loaded->trace.header;
    const QString traced = QFileInfo(Q(h.networkName)).fileName();
    const QString open = window_.Document().FileName().isEmpty()
                             ? tr("a network never saved")
                             : QFileInfo(window_.Document().FileName()).fileName();
    return Fail(tr("%1 is a trace of another network than the one open: it traced %2 (%3 nodes, %4 links), "
                   "the window holds %5 (%6 nodes, %7 links); first difference: %8. Open %2 with File → "
                   "Open File… and open the trace again.")
                    .arg(QFileInfo(loaded->file).fileName(), traced)
                    .arg(h.nodes.size())
                    .arg(h.links.size())
                    .arg(open)
                    .arg(f.NumOfActiveNodes)
                    .arg(f.NumOfActiveEdges)
                    .arg(Q(differs)));
  }
  problem_.clear();
  status_->hide();
  file_ = loaded->file;
  header_ = std::move(loaded->trace.header);
  // The chart still points into the delays replaced here until FillChoices gives it new ones, so
  // nothing in between may make it draw.
  delays_ = std::move(loaded->trace.delays);
  losses_ = std::move(loaded->trace.losses);
  index_ = std::move(loaded->index);
  // A fresh state for the new index; SetTime(0) below then applies what happens at time 0.
  state_ = ReplayState{};
  // The map as the window shows the network now, and the layer's places.
  map_->Sync(f);
  // This also resets the picture's zoom, which SetExtent sets again through Place.
  layer_->picture = RoutingPicture{};
  layer_->picture.colours = f.AccessAreaColors;
  layer_->picture.source = header_.source;
  // One entry for each node number up to the highest in the trace, so numbers index it directly.
  neighbours_.assign(static_cast<std::size_t>(index_->Timeline().maxNode) + 1, {});
  for (const ReplayNode& n : header_.nodes) {
    const QPoint c = map_->SymbolCentre(n.node);
    // A negative centre means that the map shows no symbol for the node.
    if (c.x() >= 0) layer_->picture.centres[n.node] = c;
    const QRect l = map_->LabelRect(n.node);
    if (!l.isNull()) layer_->picture.labels[n.node] = l;
  }
  // Needs the centres just filled in, as they decide which part of the map is shown.
  mapArea_->SetExtent(layer_->picture.centres);
  layer_->Forget();
  for (const ReplayLink& l : header_.links)
    if (l.a >= 0 && l.b >= 0 && static_cast<std::size_t>(std::max(l.a, l.b)) < neighbours_.size()) {
      neighbours_[static_cast<std::size_t>(l.a)].push_back(l.b);
      neighbours_[static_cast<std::size_t>(l.b)].push_back(l.a);
    }
  setWindowTitle(tr("Replay — %1").arg(QFileInfo(file_).fileName()));
  file_label_->setText(tr("%1: %2, %3, source %4, seed %5")
                           .arg(QFileInfo(file_).fileName(), QFileInfo(Q(header_.networkName)).fileName(),
                                Q(header_.variant))
                           .arg(header_.source)
                           .arg(Q(header_.seed)));
  file_label_->setToolTip(QFileInfo(file_).absoluteFilePath());
  {
    // Without the blocker a changed range could move the slider's value and call SetTime halfway
    // through.
    const QSignalBlocker hold(slider_);
    slider_->setRange(0, static_cast<int>(Duration() / 1000));
    slider_->setPageStep(1000);
  }
  legend_->peak = index_->PeakQueue();
  // The peak is part of a legend text, which can wrap differently now and need another height.
  legend_->setFixedHeight(legend_->heightForWidth(legend_->width()));
  legend_->update();
  FillChoices();
  // Comes after the index and the choices are in place; through Show it also enables the controls.
  SetTime(0);
  emit Loaded(true);
}

void ReplayWindow::FillChoices() {
  // The boxes are cleared and filled without side effects, since they are connected to `activated`
  // alone.
  nodeBox_->clear();
  for (const ReplayNode& n : header_.nodes) nodeBox_->addItem(tr("node %1").arg(n.node), n.node);
  receiverBox_->clear();
  for (int r : header_.receivers) receiverBox_->addItem(tr("node %1").arg(r), r);
  node_ = header_.source;
  if (const int i = nodeBox_->findData(node_); i >= 0) nodeBox_->setCurrentIndex(i);
  // The chart starts with the receiver whose delay peaks highest: where a
  // delay jump shows first.
  int chosen = header_.receivers.empty() ? -1 : header_.receivers.front();
  // Starts below 0, so that a delay of 0 counts. Of equal peaks the first receiver wins: 40, 90,
  // 90 chooses the second.
  Micros peak = -1;
  for (int r : header_.receivers)
    if (r >= 0 && static_cast<std::size_t>(r) < delays_.size())
      for (const DelayPoint& d : delays_[static_cast<std::size_t>(r)])
        if (d.delay > peak) {
          peak = d.delay;
          chosen = r;
        }
  ChooseReceiver(chosen);
}

void ReplayWindow::ChooseNode(int node) {
  node_ = node;
  // A node missing from the box leaves the box's choice as it was, though `node_` changes.
  if (const int i = nodeBox_->findData(node); i >= 0) nodeBox_->setCurrentIndex(i);
}

void ReplayWindow::ChooseReceiver(int node) {
  receiver_ = node;
  if (const int i = receiverBox_->findData(node); i >= 0) receiverBox_->setCurrentIndex(i);
  // The delays reach only to the highest receiver that got a packet, so one beyond that, or -1,
  // gives the chart no points.
  const std::vector<DelayPoint>* points =
      node >= 0 && static_cast<std::size_t>(node) < delays_.size() ? &delays_[static_cast<std::size_t>(node)]
                                                                     : nullptr;
  chart_->Set(points, Duration(), node);
  // The thicker frame moves to the count of the new receiver.
  layer_->update();
}

// Every change of the time comes through here, which keeps it within the trace and the view in
// step with the state.
void ReplayWindow::SetTime(Micros t) {
  if (!index_) return;
  t = std::clamp<Micros>(t, 0, Duration());
  index_->Move(state_, t);
  Show();
}

std::vector<int> ReplayWindow::BlockedNodes() const {
  // A send in progress keeps its sender and its receivers from starting a
  // send, and every neighbour of a receiver (its send would be heard there).
  std::vector<int> blocked;
  if (!index_) return blocked;
  const ReplayTimeline& tl = index_->Timeline();
  // If 1 sends to 2, and 2 has links to 1 and 3, the list becomes 1, 2, 1, 3 and ends as 1, 2, 3.
  for (int i : state_.active) {
    const ReplaySend& s = tl.sends[static_cast<std::size_t>(i)];
    blocked.push_back(s.sender);
    for (int r : tl.ReceiversOf(s)) {
      blocked.push_back(r);
      if (r >= 0 && static_cast<std::size_t>(r) < neighbours_.size())
        blocked.insert(blocked.end(), neighbours_[static_cast<std::size_t>(r)].begin(),
                       neighbours_[static_cast<std::size_t>(r)].end());
    }
  }
  // Duplicates must go: the shade is translucent, and a node painted twice would look darker than
  // the others.
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  return blocked;
}

// Brings the whole window in line with the state without changing it; it may be called at any
// time, also before a trace is open.
void ReplayWindow::Show() {
  const bool have = index_ != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{play_, speedBox_, slider_, nodeBox_, receiverBox_})
    w->setEnabled(have);
  // "Trace the Next Simulation" is named ReplayTraceNext and so is not caught here: it has to work
  // without a trace.
  for (auto* b : findChildren<QPushButton*>())
    if (b->objectName().startsWith(QStringLiteral("ReplayNext"))) b->setEnabled(have);
  if (!have) {
    clock_->setText(QString());
    layer_->update();
    return;
  }
  {
    // Without the blocker the slider would call SetTime with its whole milliseconds: a time of
    // 1234567 would fall back to 1234000.
    const QSignalBlocker hold(slider_);
    slider_->setValue(static_cast<int>(state_.time / 1000));
  }
  QString text = tr("t = %1 s of %2 s · %3 send(s) on air · %4 dropped")
                     .arg(Seconds(state_.time))
                     .arg(static_cast<double>(Duration()) / 1e6, 0, 'g', 6)
                     .arg(state_.active.size())
                     .arg(state_.drops);
  if (Playing() && fps_ > 0) text += tr(" · %1 frames/s").arg(fps_, 0, 'f', 0);
  clock_->setText(text);
  chart_->SetTime(state_.time);
  layer_->update();
}

bool ReplayWindow::Playing() const { return timer_->isActive(); }

// Called by the button and by the code alike, and brings the button, its text and the timer to the
// same state.
void ReplayWindow::Play(bool on) {
  // Nothing can be played without a trace or while another is being read; going on as "off" also
  // releases the button that was just pressed.
  if (on && (!index_ || loader_)) on = false;
  // At the end, Play starts over from the beginning.
  if (on && state_.time >= Duration()) SetTime(0);
  if (play_->isChecked() != on) {
    // The button's own signal leads back here, so it is held while the code sets it.
    const QSignalBlocker hold(play_);
    play_->setChecked(on);
  }
  play_->setText(on ? tr("Pause") : tr("Play"));
  if (on == Playing()) return;
  if (on) {
    // Both clocks start here, so that the first tick does not count the time spent paused.
    wall_.start();
    fpsClock_.start();
    frames_ = 0;
    fps_ = 0;
    timer_->start();
  } else {
    timer_->stop();
    // The timer has stopped by now, so this takes the frame rate out of the clock's text.
    Show();
  }
}

void ReplayWindow::SetSpeed(double factor) {
  const std::vector<double>& s = Speeds();
  // Nearest by ratio, not by difference: 3.3 gives ×5, since 5 / 3.3 is 1.52 and 3.3 / 2 is 1.65.
  // The factor must be above 0. Changing the box then sets `speed_`.
  const auto it = std::min_element(s.begin(), s.end(), [factor](double a, double b) {
    return std::abs(std::log(a / factor)) < std::abs(std::log(b / factor));
  });
  speedBox_->setCurrentIndex(static_cast<int>(it - s.begin()));
}

// Advances by the real time since the last tick, so a slow repaint makes the steps larger but not
// the replay slower.
void ReplayWindow::Tick() {
  const qint64 ns = wall_.nsecsElapsed();
  wall_.restart();
  // Nanoseconds to microseconds, times the speed: 15 ms at ×2 is a step of 30000.
  const auto step = static_cast<Micros>(std::llround(static_cast<double>(ns) / 1000.0 * speed_));
  ++frames_;
  if (fpsClock_.elapsed() >= 1000) {
    // Frames counted over the time that really passed, at least a second: 66 in 1100 ms are 60.
    fps_ = frames_ * 1000.0 / static_cast<double>(fpsClock_.restart());
    frames_ = 0;
  }
  // At least one microsecond, so that a short tick at ×0.01, whose step rounds to 0, still moves
  // on; and never past the end.
  const Micros t = std::min(state_.time + std::max<Micros>(step, 1), Duration());
  SetTime(t);
  if (t >= Duration()) Play(false);
}

void ReplayWindow::StepToNextEvent() {
  if (!index_) return;
  const Micros t = index_->NextEvent(state_.time);
  // A negative time means that there is no further event, and the replay stays where it is.
  if (t >= 0) SetTime(t);
}

void ReplayWindow::StepToNextSendOf(int node) {
  if (!index_) return;
  const Micros t = index_->NextSendOf(node, state_.time);
  if (t >= 0) SetTime(t);
  else Note(tr("Node %1 sends nothing after %2 s.").arg(node).arg(Seconds(state_.time)));
}

void ReplayWindow::StepToNextLoss() {
  if (!index_) return;
  // The first loss strictly after the present time, so that pressing again moves on. Of several at
  // one moment only the first is told: with losses at 5, 5 and 8, two presses from 3 go to 5 and
  // then to 8.
  const auto it = std::upper_bound(losses_.begin(), losses_.end(), state_.time,
                                   [](Micros t, const ReplayLoss& l) { return t < l.time; });
  if (it == losses_.end()) {
    Note(tr("No packet is lost after %1 s.").arg(Seconds(state_.time)));
    return;
  }
  SetTime(it->time);
  if (it->dropped)
    Note(tr("At %1 s node %2 dropped %3 packet %4: its %3 queue was full (%5 packets).")
             .arg(Seconds(it->time))
             .arg(it->node)
             .arg(it->kind == PacketKind::Video ? tr("video") : tr("data"))
             .arg(it->id)
             .arg(it->length));
  else
    Note(tr("Video packet %1, sent by the source at %2 s, never reached receiver %3.")
             .arg(it->id)
             .arg(Seconds(it->time))
             .arg(it->node));
}

// One replay window for each main window: it is found among the direct children and made only the
// first time. The main window is its parent and so owns it.
ReplayWindow* ShowReplay(MainWindow& window) {
  auto* replay = window.findChild<ReplayWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!replay) replay = new ReplayWindow(window);
  replay->show();
  replay->raise();
  replay->activateWindow();
  return replay;
}

void ReplayWindow::TraceNextSimulation() {
  // On false StartTracedSimulation has already put the reason in the status line, so nothing here
  // may write over it.
  if (!StartTracedSimulation(window_, this)) return;
  Play(false);
  Note(tr("Tracing the next simulation of the open network… (Stop, or Cancel in the main window, stops it)"));
  busy_->show();
  stop_->show();
  // Enabled again when the main window says that the run has finished.
  traceNext_->setEnabled(false);
}

}  // namespace tess::gui
