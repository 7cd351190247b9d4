// A window that draws the result files of a folder as four charts against
// the non-GW node count, one curve per algorithm, averaged over the trials.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
QT_FORWARD_DECLARE_CLASS(QChartView)

namespace tess::gui {

class ResultsView : public QDialog {
  Q_OBJECT

 public:
  ResultsView(const QString& folder, QWidget* parent);
  void Load(const QString& folder);
  int CurveCount() const { return curves_; }
  QString Summary() const;

 private:
  QLineEdit* folder_;
  QLabel* summary_;
  std::array<QChartView*, 4> charts_{};
  int curves_ = 0;
};

}  // namespace tess::gui
