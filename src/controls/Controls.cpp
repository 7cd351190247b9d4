/*
 * Moves text between files and a list of lines, and stores the cells of a string grid. Loading
 * reads the whole file as bytes and passes it to SetText, which replaces the old lines; saving
 * joins the lines through Text. Line ends are normalised on the way: however a line ended when
 * read, it is written with CR LF.
 */
#include "controls/Controls.h"

#include <fstream>
#include <sstream>

#include "app/Files.h"

namespace tess {

void TStrings::LoadFromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EFileError("Cannot open file \"" + file.string() + "\". No such file or directory");
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw EFileError("Cannot read file \"" + file.string() + "\"");
  SetText(ss.str());
}

void TStrings::SetText(const std::string& data) {
  Items.clear();
  std::string line;
  // True while characters follow the last line end, so "a\nb" gives two lines, while "a\n" gives
  // one with no empty line after it.
  bool pending = false;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      Items.push_back(line);
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) Items.push_back(line);
}

std::string TStrings::Text() const {
  std::string out;
  for (const auto& l : Items) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void TStrings::SaveToFile(const std::filesystem::path& file) const {
  WriteFileWhole(file, Text());
}

// Shrinking a grid drops the text of the rows or columns it loses.
void TStringGrid::SetColCount(int n) {
  cols_ = n < 0 ? 0 : n;
  for (auto& r : cells_)
    if (r.size() > static_cast<size_t>(cols_)) r.resize(static_cast<size_t>(cols_));
}
void TStringGrid::SetRowCount(int n) {
  rows_ = n < 0 ? 0 : n;
  if (cells_.size() > static_cast<size_t>(rows_)) cells_.resize(static_cast<size_t>(rows_));
}

const std::string& TStringGrid::Cell(int col, int row) const {
  static const std::string empty;
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= cells_.size()) return empty;
  const auto& r = cells_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= r.size()) return empty;
  return r[static_cast<size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  if (row < 0 || col < 0) return;
  // Storage grows on writing, independently of cols_ and rows_, so rows may differ in length; Cell
  // answers for the gaps with a shared empty string.
  if (static_cast<size_t>(row) >= cells_.size()) cells_.resize(static_cast<size_t>(row) + 1);
  auto& r = cells_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= r.size()) r.resize(static_cast<size_t>(col) + 1);
  r[static_cast<size_t>(col)] = text;
}

}  // namespace tess
