/*
 * Feeds a table view from a string grid that cannot be read at every moment. GridView::Sync works
 * out which rows are on screen and passes them to GridModel::Sync, which takes the grid's size and
 * copies those cells. When the view paints, data() reads the grid itself if modelFree_ allows it
 * and the copy otherwise. The row and column counts come from the last Sync, so the view's shape
 * changes only there.
 */
#include "gui/GridModel.h"

#include <QBrush>
#include <QHeaderView>
#include <algorithm>

#include "gui/GuiSupport.h"

namespace tess::gui {

GridModel::GridModel(const TStringGrid& grid, std::function<bool()> modelFree, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), modelFree_(std::move(modelFree)) {}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int r = index.row(), c = index.column();
  if (role == Qt::BackgroundRole) {
    if (r < fixedRows_ || c < fixedCols_) return QBrush(ToQColor(clBtnFace));
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  if (modelFree_()) return Q(grid_.Cell(c, r));
  // Rows outside the copied span stay blank until a later Sync. With cacheFirst_ 40 and 15 rows
  // copied, row 54 gives k = 14 and has text, row 55 gives 15 and has none.
  const int k = r - cacheFirst_;
  if (k < 0 || k >= static_cast<int>(cache_.size())) return {};
  const auto& row = cache_[static_cast<size_t>(k)];
  return c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)] : QString();
}

void GridModel::Sync(int first, int last) {
  const int rows = grid_.RowCount(), cols = grid_.ColCount();
  const bool reshaped = rows != rows_ || cols != cols_;
  if (reshaped) beginResetModel();
  rows_ = rows;
  cols_ = cols;
  fixedRows_ = grid_.FixedRows;
  fixedCols_ = grid_.FixedCols;
  // first is clamped before last because it is the lower bound for last. Rows 5 to 30 asked of a
  // 20-row grid become 5 to 19, so 15 are copied.
  first = std::clamp(first, 0, std::max(0, rows - 1));
  last = std::clamp(last, first, std::max(0, rows - 1));
  cacheFirst_ = first;
  cache_.assign(rows > 0 ? static_cast<size_t>(last - first + 1) : 0, {});
  for (size_t k = 0; k < cache_.size(); ++k) {
    auto& row = cache_[k];
    row.resize(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) row[static_cast<size_t>(c)] = Q(grid_.Cell(c, first + static_cast<int>(k)));
  }
  if (reshaped) {
    endResetModel();
  } else if (rows > 0 && cols > 0) {
    emit dataChanged(index(first, 0), index(last, cols - 1));
  }
}

GridView::GridView(const TStringGrid& grid, std::function<bool()> modelFree, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(new GridModel(grid, std::move(modelFree), this)) {
  setModel(model_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(20);
  horizontalHeader()->setDefaultSectionSize(64);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setObjectName(Q(grid.Name));
}

void GridView::Sync() {
  const int rows = grid_.RowCount();
  // Must be compared before model_->Sync, which overwrites these counts.
  const bool reshaped = rows != model_->rowCount() || grid_.ColCount() != model_->columnCount();
  int first = rowAt(0);
  int last = rowAt(viewport()->height() - 1);
  if (first < 0) first = 0;
  // rowAt gives -1 where no row lies, so the end is estimated from the default row height of 20.
  if (last < 0) last = std::min(rows - 1, first + viewport()->height() / 20 + 1);
  model_->Sync(first, last + 2);
  if (reshaped || grid_.ColWidths != widths_) {
    widths_ = grid_.ColWidths;
    for (size_t c = 0; c < widths_.size(); ++c) setColumnWidth(static_cast<int>(c), widths_[c]);
  }
}

}  // namespace tess::gui
