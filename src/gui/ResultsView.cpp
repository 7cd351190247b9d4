/*
 * Builds the results dialog and fills its four charts from the averaged series of a folder. The
 * constructor, the folder chooser, the Reload button and Return in the folder field lead to Load,
 * which reads the files again and replaces the charts and the summary line. Nothing of an earlier
 * folder is kept.
 */
#include "gui/ResultsView.h"

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "gui/ResultFiles.h"

namespace tess::gui {

namespace {
const char* kTitles[4] = {"Throughput", "Delay", "Jitter", "Coverage"};
// The micro sign is not ASCII, so these go through fromUtf8 where the titles can use Latin-1.
const char* kUnits[4] = {"kbit/s", "µs", "µs", "%"};
}  // namespace

ResultsView::ResultsView(const QString& folder, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Results"));
  setObjectName("ResultsView");
  auto* top = new QHBoxLayout;
  folder_ = new QLineEdit(folder, this);
  auto* choose = new QPushButton(tr("Choose folder…"), this);
  auto* reload = new QPushButton(tr("Reload"), this);
  top->addWidget(new QLabel(tr("Folder:"), this));
  top->addWidget(folder_, 1);
  top->addWidget(choose);
  top->addWidget(reload);
  auto* grid = new QGridLayout;
  for (int k = 0; k < 4; ++k) {
    charts_[static_cast<size_t>(k)] = new QChartView(this);
    charts_[static_cast<size_t>(k)]->setRenderHint(QPainter::Antialiasing);
    charts_[static_cast<size_t>(k)]->setMinimumSize(420, 300);
    grid->addWidget(charts_[static_cast<size_t>(k)], k / 2, k % 2);
  }
  summary_ = new QLabel(this);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addLayout(grid, 1);
  lay->addWidget(summary_);
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, tr("Folder of the result files"),
                                                        folder_->text());
    if (!d.isEmpty()) Load(d);
  });
  // Takes the field's text, so a folder typed but not yet confirmed is loaded too.
  connect(reload, &QPushButton::clicked, this, [this] { Load(folder_->text()); });
  connect(folder_, &QLineEdit::returnPressed, this, [this] { Load(folder_->text()); });
  resize(1000, 720);
  // Comes last because Load writes to the field, the chart views and the summary label made above.
  Load(folder);
}

QString ResultsView::Summary() const { return summary_->text(); }

void ResultsView::Load(const QString& folder) {
  folder_->setText(folder);
  const ResultFolder rf = ReadResultFolder(folder);
  curves_ = 0;
  for (int k = 0; k < 4; ++k) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("%1 vs non-GW nodes").arg(QLatin1String(kTitles[k])));
    auto* ax = new QValueAxis;
    ax->setTitleText(tr("Non-GW nodes"));
    ax->setLabelFormat("%d");
    auto* ay = new QValueAxis;
    ay->setTitleText(QStringLiteral("%1 (%2)").arg(QLatin1String(kTitles[k]), QString::fromUtf8(kUnits[k])));
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    // The axes keep 0 to 1 when there is no point at all; the first point replaces both ranges, so
    // the defaults never stretch real data.
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    bool first = true;
    for (const ResultSeries& s : rf.series) {
      auto* line = new QLineSeries;
      line->setName(AlgorithmTitle(s.algorithm));
      line->setPointsVisible(true);
      for (size_t i = 0; i < s.nodes.size(); ++i) {
        const double x = s.nodes[i], y = s.figures[static_cast<size_t>(k)][i];
        line->append(x, y);
        if (first) {
          xmin = xmax = x;
          ymin = ymax = y;
          first = false;
        }
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
      }
      // A series can be attached to an axis only when both already belong to the chart, hence axes
      // first, then the series, then attachAxis.
      chart->addSeries(line);
      line->attachAxis(ax);
      line->attachAxis(ay);
      // The four charts show the same series, so the curves are counted in the first one alone.
      if (k == 0) ++curves_;
    }
    if (xmax <= xmin) xmax = xmin + 1;
    // Five percent of headroom, or 1 for flat data: values from 100 to 300 end at 310, a constant
    // 50 at 51, before the rounding to nice numbers. Without negative values the axis starts at 0.
    const double pad = (ymax - ymin) * 0.05 + (ymax == ymin ? 1 : 0);
    ax->setRange(xmin, xmax);
    ay->setRange(ymin >= 0 ? 0.0 : ymin - pad, ymax + pad);
    ay->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignRight);
    // setChart hands the previous chart back to the caller, so it is deleted here, after the view
    // has let go of it.
    QChart* old = charts_[static_cast<size_t>(k)]->chart();
    charts_[static_cast<size_t>(k)]->setChart(chart);
    delete old;
  }
  QString text = tr("%1 result file(s), %2 curve(s)").arg(rf.files).arg(curves_);
  if (!rf.errors.isEmpty()) text += tr("; not read: ") + rf.errors.join("; ");
  // Replaces the counts only when nothing matched; if matching files failed, their errors stay in
  // the text.
  if (rf.files == 0 && rf.errors.isEmpty())
    text = tr("No file \"ResultingMatlabDataTrial…txt\" in this folder");
  summary_->setText(text);
}

}  // namespace tess::gui
