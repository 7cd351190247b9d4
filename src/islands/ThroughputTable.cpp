// The throughput table of the island tools: for every combination of the
// three link rates a new node could have towards islands 1, 2 and 3, the
// island and overall throughputs before the node joins and after it joins
// each island. All figures live as cell texts and are read back from them.
#include <bit>

#include "app/Unit1.h"

namespace tess {

void TForm1::RefreshThroughputTable() {
  ++ThroughputTableRefreshes;
  TStringGrid& g = StringGridThroughputTable;
  // The table depends on the link rates and the island records only: with
  // the inputs of the last refresh and its cells in place, it would come out
  // the same (a topology file refreshes it after every edge it reads).
  ThroughputTableInputs inputs{};
  for (int k = 0; k < 3; ++k) {
    inputs.linkRates[k] = IslandLinkRates[k];
    inputs.nodes[k] = IslandInformation[k].NumOfIslandNodes;
    inputs.airtime[k] = std::bit_cast<unsigned>(IslandInformation[k].IslandAirtimeSum);
    inputs.average[k] = std::bit_cast<unsigned>(IslandInformation[k].IslandAvgThroughput);
  }
  auto cellsInPlace = [&] {
    for (int r = 1; r <= 27; ++r)
      for (int c = 1; c <= 13; ++c)
        if (g.Cell(c, r) != ThroughputTableLastCells[r - 1][c - 1]) return false;
    return true;
  };
  if (ThroughputTableFilled && inputs == ThroughputTableLastInputs && cellsInPlace()) return;
  ThroughputTableFilled = false;  // until this refresh has written every cell
  int row = 1;
  for (int i1 = 0; i1 < 3; ++i1)
    for (int i2 = 0; i2 < 3; ++i2)
      for (int i3 = 0; i3 < 3; ++i3) {
        g.SetCell(1, row, IntToStr(IslandLinkRates[i1]));
        g.SetCell(2, row, IntToStr(IslandLinkRates[i2]));
        g.SetCell(3, row, IntToStr(IslandLinkRates[i3]));
        ++row;
      }

  auto value = [&g](int col, int r) { return static_cast<float>(StrToFloat(g.Cell(col, r))); };
  for (int r = 1; r <= 27; ++r) {
    for (int k = 0; k < 3; ++k)
      g.SetCell(4 + k, r, FloatToStr(IslandInformation[k].IslandAvgThroughput));
    for (int k = 0; k < 3; ++k) {
      // Single precision throughout, like every other figure of the table.
      const float R = static_cast<float>(StrToInt(g.Cell(1 + k, r)));
      const float after = 108.0f / (108.0f / R + IslandInformation[k].IslandAirtimeSum);
      g.SetCell(7 + k, r, FloatToStr(after));
    }

    float S = 0.0f;
    int W = 0;
    for (int k = 0; k < 3; ++k) {
      const TIslandInformation& isl = IslandInformation[k];
      if (isl.NumOfIslandNodes == 0) continue;
      S = S + static_cast<float>(isl.NumOfIslandNodes) * isl.IslandAvgThroughput;
      W = W + isl.NumOfIslandNodes;
    }
    g.SetCell(10, r, W == 0 ? std::string("-1") : FloatToStr(S / W));

    for (int k = 1; k <= 3; ++k) {
      float s = 0.0f;
      int w = 0;
      for (int j = 1; j <= 3; ++j) {
        const int nj = IslandInformation[j - 1].NumOfIslandNodes;
        if (j == k || nj == 0) continue;
        s = static_cast<float>(s + value(3 + j, r) * 1000000.0 * nj);
        w = w + nj;
      }
      const int nk = IslandInformation[k - 1].NumOfIslandNodes;
      s = static_cast<float>(s + value(6 + k, r) * 1000000.0 * (nk + 1));
      w = w + nk + 1;
      // w is never 0 here unless a weight is negative; a zero sum of weights
      // would give no figure, so the cell then says -1 as column 10 does.
      g.SetCell(10 + k, r, w == 0 ? std::string("-1") : FloatToStr(s / w * 0.000001));
    }
  }
  for (int r = 1; r <= 27; ++r)
    for (int c = 1; c <= 13; ++c) ThroughputTableLastCells[r - 1][c - 1] = g.Cell(c, r);
  ThroughputTableLastInputs = inputs;
  ThroughputTableFilled = true;
}

int TForm1::FindThroughputRow(int r1, int r2, int r3) const {
  const TStringGrid& g = StringGridThroughputTable;
  // A cell that holds no integer (the table before its first refresh) matches
  // only the wildcard 0.
  auto matches = [&g](int col, int row, int rate) {
    if (rate == 0) return true;
    try {
      return StrToInt(g.Cell(col, row)) == rate;
    } catch (const EConvertError&) {
      return false;
    }
  };
  for (int row = 1; row <= 27; ++row)
    if (matches(1, row, r1) && matches(2, row, r2) && matches(3, row, r3)) return row;
  return -1;
}

}  // namespace tess
