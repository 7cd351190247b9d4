// A table view's model over one of the form's string grids.
//
// When the model is free to read (no run, or the worker waits for the GUI)
// cells are read from the grid itself. During a run the view shows the rows
// copied at the last synchronisation: only the rows the view shows (a big
// brute-force table has tens of thousands), so a synchronisation stays cheap.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <vector>

#include "controls/Controls.h"

namespace tess::gui {

class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  GridModel(const TStringGrid& grid, std::function<bool()> modelFree, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Called while the model may be read: takes the grid's size and copies the
  // rows first..last (the part the view shows).
  void Sync(int firstVisibleRow, int lastVisibleRow);

 private:
  const TStringGrid& grid_;
  std::function<bool()> modelFree_;
  int rows_ = 0, cols_ = 0, fixedRows_ = 0, fixedCols_ = 0;
  int cacheFirst_ = 0;
  std::vector<std::vector<QString>> cache_;  // rows cacheFirst_.. of the last sync
};

// A table view bound to a grid: column widths from the grid, no own headers
// (the grid's fixed rows and columns are its headers).
class GridView : public QTableView {
  Q_OBJECT

 public:
  GridView(const TStringGrid& grid, std::function<bool()> modelFree, QWidget* parent);
  void Sync();
  GridModel* Model() const { return model_; }

 private:
  const TStringGrid& grid_;
  GridModel* model_;
  std::vector<int> widths_;
};

}  // namespace tess::gui
