// The info screen: the notebook "Throughput Table", "Distance vs Capacity
// Chart", "Optimization History", "Brute Force" over the drawing area, with
// the grids, the rate chart and the controls of each page.
#pragma once

#include <QObject>

class QTabWidget;

namespace tess::gui {

class MainWindow;

class InfoNotebook : public QObject {
  Q_OBJECT

 public:
  explicit InfoNotebook(MainWindow& window);
  QTabWidget* Notebook() const { return notebook_; }

 private:
  void StaggerBorderLabels();

  MainWindow& window_;
  QTabWidget* notebook_;
};

}  // namespace tess::gui
