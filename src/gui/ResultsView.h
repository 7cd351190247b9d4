// A window that draws the results of a folder: five charts (throughput,
// delay and jitter in ms, coverage, delivery ratio), one curve per variant
// in the colour, marker and dash the plot files give it, the mean over the
// trials with its 95 % band; against the non-GW node count for a run, or
// against a swept parameter for a study. A variant with fewer trials than
// the others is flagged; a file that holds nothing is named, not counted.
#pragma once

#include <QDialog>
#include <array>

#include "gui/ResultFiles.h"

class QComboBox;
class QLabel;
class QLineEdit;
QT_FORWARD_DECLARE_CLASS(QChartView)
QT_FORWARD_DECLARE_CLASS(QChart)

namespace tess::gui {

class VariantLegend;

class ResultsView : public QDialog {
  Q_OBJECT

 public:
  ResultsView(const QString& folder, QWidget* parent);
  void Load(const QString& folder);
  int CurveCount() const { return curves_; }
  QString Summary() const;
  // The legend names of the curves of chart k (for tests and pictures).
  QStringList CurveNames(int k) const;
  QChart* Chart(int k) const;

 private:
  void Draw();

  QLineEdit* folder_;
  QComboBox* xAxis_;
  QLabel* summary_;
  VariantLegend* legend_;
  std::array<QChartView*, kFigureCount> charts_{};
  ResultData data_;
  int curves_ = 0;
};

}  // namespace tess::gui
