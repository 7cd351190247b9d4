/*
 * Draws one folder's results as five charts with a shared legend and a text summary. Load reads
 * the folder into data_, refills the axis choice and ends in Draw, which asks CurvesOf for the
 * points and builds the charts anew; choosing another axis runs Draw alone on the data already
 * read. Colours, dashes and markers come from figures::StyleOf by variant number, both in the
 * charts and in the hand-painted legend, so the two agree.
 */
#include "gui/ResultsView.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "figures/Palette.h"

namespace tess::gui {

namespace {

QColor ColourOf(int variant) {
  return QColor::fromRgb(static_cast<QRgb>(figures::StyleOf(variant).rgb));
}

// Both triangle directions share one shape, as they do in the legend's painter, so two such
// variants differ only by colour, fill and dash. The return after the switch covers a value
// outside the enumerators.
QScatterSeries::MarkerShape ShapeOf(figures::Marker m) {
  switch (m) {
    case figures::Marker::Circle: return QScatterSeries::MarkerShapeCircle;
    case figures::Marker::Square: return QScatterSeries::MarkerShapeRectangle;
    case figures::Marker::TriangleUp:
    case figures::Marker::TriangleDown: return QScatterSeries::MarkerShapeTriangle;
    case figures::Marker::Diamond: return QScatterSeries::MarkerShapeRotatedRectangle;
    case figures::Marker::Cross: return QScatterSeries::MarkerShapeStar;
  }
  return QScatterSeries::MarkerShapeCircle;
}

}  // namespace

// The variants of the charts, one row each: a piece of the curve with its
// dash and marker, and the name (flagged when trials are missing).
class VariantLegend : public QWidget {
 public:
  explicit VariantLegend(QWidget* parent) : QWidget(parent) { setObjectName("ResultsLegend"); }
  struct Entry {
    int variant;
    QString name;
  };
  // The minimum height grows with the rows so that the layout does not squeeze the last ones out:
  // three entries need 3 * 18 + 4 = 58 pixels.
  void Set(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    setMinimumHeight(static_cast<int>(entries_.size()) * kRow + 4);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    int y = 2;
    for (const Entry& e : entries_) {
      const figures::VariantStyle& style = figures::StyleOf(e.variant);
      const QColor c = ColourOf(e.variant);
      QPen pen(c, 2);
      // Dash lengths are in units of the pen width, so this pen must keep the width of 2 used in
      // Draw to show the same pattern.
      if (style.dashCount > 0) {
        QList<qreal> dash;
        for (int i = 0; i < style.dashCount; ++i) dash << style.dash[static_cast<size_t>(i)];
        pen.setDashPattern(dash);
      }
      p.setPen(pen);
      const int mid = y + kRow / 2;
      p.drawLine(4, mid, 44, mid);
      // A fresh solid pen, otherwise the marker's outline would be dashed too.
      p.setPen(QPen(c, 1.5));
      p.setBrush(style.filled ? QBrush(c) : QBrush(Qt::white));
      const QPointF m(24, mid);
      switch (style.marker) {
        case figures::Marker::Circle: p.drawEllipse(m, 4.5, 4.5); break;
        case figures::Marker::Square: p.drawRect(QRectF(m - QPointF(4, 4), QSizeF(8, 8))); break;
        case figures::Marker::Diamond:
          p.drawPolygon(QPolygonF({m + QPointF(0, -5), m + QPointF(5, 0), m + QPointF(0, 5), m + QPointF(-5, 0)}));
          break;
        case figures::Marker::TriangleUp:
        case figures::Marker::TriangleDown:
          p.drawPolygon(QPolygonF({m + QPointF(0, -5), m + QPointF(5, 4), m + QPointF(-5, 4)}));
          break;
        case figures::Marker::Cross:
          p.drawLine(m + QPointF(-4, -4), m + QPointF(4, 4));
          p.drawLine(m + QPointF(-4, 4), m + QPointF(4, -4));
          break;
      }
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(QRect(52, y, width() - 54, kRow), Qt::AlignLeft | Qt::AlignVCenter, e.name);
      y += kRow;
    }
  }

 private:
  static constexpr int kRow = 18;
  std::vector<Entry> entries_;
};

// Load runs last because it writes to the folder field and the axis list and ends in Draw, which
// needs the charts, the legend and the summary to exist.
ResultsView::ResultsView(const QString& folder, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Results"));
  setObjectName("ResultsView");
  auto* top = new QHBoxLayout;
  folder_ = new QLineEdit(folder, this);
  auto* choose = new QPushButton(tr("Choose folder…"), this);
  auto* reload = new QPushButton(tr("Reload"), this);
  xAxis_ = new QComboBox(this);
  xAxis_->setObjectName("ResultsAxis");
  top->addWidget(new QLabel(tr("Folder:"), this));
  top->addWidget(folder_, 1);
  top->addWidget(choose);
  top->addWidget(reload);
  top->addWidget(new QLabel(tr("against:"), this));
  top->addWidget(xAxis_);
  auto* grid = new QGridLayout;
  for (int k = 0; k < kFigureCount; ++k) {
    auto* view = new QChartView(this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 220);
    charts_[static_cast<size_t>(k)] = view;
    // The grid is three wide, so k = 4 goes to row 1, column 1. That leaves row 1, column 2 for
    // the legend and summary added below.
    grid->addWidget(view, k / 3, k % 3);
  }
  summary_ = new QLabel(this);
  summary_->setObjectName("ResultsSummary");
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  legend_ = new VariantLegend(this);
  auto* side = new QVBoxLayout;
  side->addWidget(legend_);
  side->addWidget(summary_, 1);
  grid->addLayout(side, 1, 2);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addLayout(grid, 1);
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, tr("Folder of the results"), folder_->text());
    if (!d.isEmpty()) Load(d);
  });
  connect(reload, &QPushButton::clicked, this, [this] { Load(folder_->text()); });
  connect(folder_, &QLineEdit::returnPressed, this, [this] { Load(folder_->text()); });
  // activated comes only from the user's choice, not from the clear and addItem calls in Load, so
  // Load draws once and not again for its own changes to the list.
  connect(xAxis_, &QComboBox::activated, this, [this] { Draw(); });
  resize(1100, 720);
  Load(folder);
}

QString ResultsView::Summary() const { return summary_->text(); }

// The pointer lasts only until the next Draw, which deletes the chart and sets a new one.
QChart* ResultsView::Chart(int k) const { return charts_[static_cast<size_t>(k)]->chart(); }

// Keeps the mean lines: the bands are area series, and their edges are not added to the chart
// themselves, so neither is listed.
QStringList ResultsView::CurveNames(int k) const {
  QStringList names;
  for (QAbstractSeries* s : Chart(k)->series())
    if (qobject_cast<QLineSeries*>(s) && !qobject_cast<QScatterSeries*>(s) && !s->name().isEmpty())
      names << s->name();
  return names;
}

void ResultsView::Load(const QString& folder) {
  folder_->setText(folder);
  data_ = ReadResults(folder);
  xAxis_->clear();
  if (data_.sweptNames.isEmpty()) {
    xAxis_->addItem(tr("Non-GW nodes"), -1);
  } else {
    // The item data carries the index for CurvesOf, with -1 for the node count. The swept
    // parameters stand first, so the first of them is the axis drawn right after a study is
    // loaded.
    for (int i = 0; i < data_.sweptNames.size(); ++i) xAxis_->addItem(data_.sweptNames[i], i);
    xAxis_->addItem(tr("Non-GW nodes"), -1);
  }
  xAxis_->setEnabled(xAxis_->count() > 1);
  Draw();
}

void ResultsView::Draw() {
  const int swept = xAxis_->currentData().isValid() ? xAxis_->currentData().toInt() : -1;
  const ResultCurves rc = CurvesOf(data_, swept);
  curves_ = static_cast<int>(rc.curves.size());
  QStringList flagged;
  for (const Curve& c : rc.curves)
    if (c.trials < rc.mostTrials)
      flagged << tr("%1 has %2 of %3 trials").arg(AlgorithmTitle(c.variant)).arg(c.trials).arg(rc.mostTrials);
  for (int k = 0; k < kFigureCount; ++k) {
    const FigureInfo& fig = Figure(k);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("%1 vs %2").arg(tr(fig.title), rc.xTitle));
    QAbstractAxis* ax = nullptr;
    // The first point replaces the starting range through the flag, so points from 20 to 60 give a
    // range from 20 and not from 0. ymax includes the half width, so that the band fits too.
    double xmin = 0, xmax = 1, ymax = 0;
    bool any = false;
    for (const Curve& c : rc.curves)
      for (const CurvePoint& p : c.figures[static_cast<size_t>(k)]) {
        xmin = any ? std::min(xmin, p.x) : p.x;
        xmax = any ? std::max(xmax, p.x) : p.x;
        ymax = std::max(ymax, p.mean + p.half);
        any = true;
      }
    if (!rc.xLabels.isEmpty()) {
      auto* cat = new QCategoryAxis;
      for (int i = 0; i < rc.xLabels.size(); ++i) cat->append(rc.xLabels[i], i + 1.5);
      cat->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
      ax = cat;
      xmin = 0.5;
      xmax = rc.xLabels.size() + 0.5;
    } else {
      auto* v = new QValueAxis;
      v->setLabelFormat(swept < 0 ? "%d" : "%g");
      // A single x would give a range of no width, so 20 becomes 19 to 21. Without points the
      // range stays 0 to 1.
      if (xmax <= xmin) {
        xmin -= 1;
        xmax += 1;
      }
      v->setRange(xmin, xmax);
      v->applyNiceNumbers();
      ax = v;
    }
    ax->setTitleText(rc.xTitle);
    auto* ay = new QValueAxis;
    ay->setTitleText(QStringLiteral("%1 (%2)").arg(tr(fig.title), QString::fromUtf8(fig.unit)));
    // Ticks fall on 0, 20 ... 100, and the range ends at 105 so that a curve at 100 % does not lie
    // on the chart's edge.
    if (fig.share) {
      ay->setRange(0, 105);
      ay->setTickType(QValueAxis::TicksDynamic);
      ay->setTickAnchor(0);
      ay->setTickInterval(20);
      ay->setLabelFormat("%d");
    } else {
      // Leaves 8 % above the highest band edge, 54 for a maximum of 50, before applyNiceNumbers
      // rounds; with nothing above zero the axis is 0 to 1.
      ay->setRange(0, ymax > 0 ? ymax * 1.08 : 1);
      ay->applyNiceNumbers();
    }
    // The axes have to belong to the chart before a series can be attached to them below.
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    if (k == 4 && !data_.hasDelivery && !data_.rows.empty())
      chart->setTitle(tr("Delivery ratio: not in these files (results.csv holds it)"));
    for (const Curve& c : rc.curves) {
      const auto& points = c.figures[static_cast<size_t>(k)];
      if (points.empty()) continue;
      const figures::VariantStyle& style = figures::StyleOf(c.variant);
      const QColor colour = ColourOf(c.variant);
      // The band first, under the line.
      auto* upper = new QLineSeries;
      auto* lower = new QLineSeries;
      for (const CurvePoint& p : points) {
        upper->append(p.x, p.mean + p.half);
        // The axis starts at zero, so a mean of 3 with a half width of 5 gets a lower edge of 0,
        // not -2.
        lower->append(p.x, std::max(0.0, p.mean - p.half));
      }
      auto* band = new QAreaSeries(upper, lower);
      // The area does not own its edges: they go with it.
      upper->setParent(band);
      lower->setParent(band);
      QColor fill = colour;
      fill.setAlpha(28);
      band->setBrush(fill);
      band->setPen(Qt::NoPen);
      chart->addSeries(band);
      auto* line = new QLineSeries;
      QString name = AlgorithmTitle(c.variant);
      if (c.trials < rc.mostTrials) name += tr(" — %1 of %2 trials").arg(c.trials).arg(rc.mostTrials);
      line->setName(name);
      QPen pen(colour, 2);
      if (style.dashCount > 0) {
        QList<qreal> dash;
        for (int i = 0; i < style.dashCount; ++i) dash << style.dash[static_cast<size_t>(i)];
        pen.setDashPattern(dash);
      }
      line->setPen(pen);
      auto* marks = new QScatterSeries;
      marks->setMarkerShape(ShapeOf(style.marker));
      marks->setMarkerSize(8);
      marks->setPen(QPen(colour, 1.5));
      marks->setBrush(style.filled ? QBrush(colour) : QBrush(Qt::white));
      for (const CurvePoint& p : points) {
        line->append(p.x, p.mean);
        marks->append(p.x, p.mean);
      }
      chart->addSeries(line);
      chart->addSeries(marks);
      // attachAxis works only for a series already in the chart, so this follows the addSeries
      // calls. Sharing both axes keeps band, line and markers on the same scale.
      for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(line),
                                 static_cast<QAbstractSeries*>(marks)}) {
        s->attachAxis(ax);
        s->attachAxis(ay);
      }
      for (QLegendMarker* m : chart->legend()->markers(band)) m->setVisible(false);
      for (QLegendMarker* m : chart->legend()->markers(marks)) m->setVisible(false);
    }
    chart->legend()->setVisible(false);  // one legend for all five, beside them
    // setChart makes the view own the new chart and releases the old one to the caller, so it is
    // deleted here, after the exchange. The first time this is the empty chart the view starts
    // with.
    QChart* old = charts_[static_cast<size_t>(k)]->chart();
    charts_[static_cast<size_t>(k)]->setChart(chart);
    delete old;
  }

  std::vector<VariantLegend::Entry> entries;
  for (const Curve& c : rc.curves) {
    QString name = AlgorithmTitle(c.variant);
    if (c.trials < rc.mostTrials) name += tr(" — %1 of %2 trials").arg(c.trials).arg(rc.mostTrials);
    entries.push_back({c.variant, name});
  }
  legend_->Set(std::move(entries));

  QStringList text;
  // A folder with unreadable files takes the other branch, so its problems are reported and it is
  // not called empty.
  if (data_.rows.empty() && data_.problems.isEmpty()) {
    text << tr("No results.csv and no file \"ResultingMatlabDataTrial…txt\" in this folder");
  } else {
    text << tr("%1: %2 row(s) of %3 variant(s), %4 trial(s) at most; the bands are 95 % intervals over the trials")
                .arg(data_.source)
                .arg(data_.rows.size())
                .arg(curves_)
                .arg(rc.mostTrials);
    if (data_.source != QLatin1String("results.csv")) text.last() += tr(" (%1 file(s) counted)").arg(data_.files);
  }
  if (!data_.partial.isEmpty()) text << tr("Partial: %1").arg(data_.partial);
  if (!flagged.isEmpty()) text << tr("Missing trials: %1").arg(flagged.join(QStringLiteral("; ")));
  if (!data_.problems.isEmpty()) text << tr("Not counted: %1").arg(data_.problems.join(QStringLiteral("; ")));
  // With K and rate swept and the charts drawn against K, a trial's rows for all rates at one K
  // fall into the same mean.
  if (swept >= 0 && data_.sweptNames.size() > 1)
    text << tr("Each point of a value is averaged over the other swept parameters");
  summary_->setText(text.join('\n'));
}

}  // namespace tess::gui
