// The exhaustive search for small networks: every choice of three disjoint
// seed pairs among the first ten nodes, one pair per island, combined with
// every order in which the remaining nodes are attached through the island
// connection. The line with the highest overall average throughput wins.
//
// Nodes are addressed by index, the 1-based position in ActiveNodeList.
#include <algorithm>
#include <vector>

#include "app/Unit1.h"

namespace tess {

namespace {
// Seed pairs always come from indices 1..10, whatever the network's size.
constexpr int kSeedIndices = 10;
// Attachment orders the permutation table takes on its own (9! rows).
constexpr int kMaxPermutationLength = 9;

long long Factorial(int M) {
  long long f = 1;
  for (int i = 2; i <= M; ++i) f *= i;
  return f;
}
}  // namespace

int TForm1::NodeOfIndex(int index) const {
  return index >= 1 && index <= NumOfActiveNodes ? ActiveNodeList[index - 1] : -1;
}

void TForm1::BuildCombinationTables(int N) {
  std::fill(std::begin(IsPairedNode), std::end(IsPairedNode), false);
  NumOfSelectedPairs = 0;

  TStringGrid& C = StringGridCombinationTable;
  C.SetRowCount(1);
  C.SetColCount(6);
  for (int c = 0; c < 6; ++c) C.SetCell(c, 0, "I" + IntToStr(c / 2 + 1));

  TStringGrid& temp = StringGridCombinationTableTemp;
  const int n = std::clamp(N, 0, Cap.nodes);
  temp.SetRowCount(1);
  temp.SetColCount(n);
  temp.SetRowCount(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      temp.SetCell(c, r, r < c ? IntToStr(r + 1) + "-" + IntToStr(c + 1) : std::string("0"));

  EnumeratePairSets(0, kSeedIndices);
  ShowMessage("combination table row count: " + IntToStr(C.RowCount()));
}

void TForm1::EnumeratePairSets(int start, int end) {
  end = std::min(end, Cap.nodes);
  TStringGrid& C = StringGridCombinationTable;
  for (int q = std::max(start, 0); q < end; ++q) {
    if (IsPairedNode[q]) continue;
    for (int i = q + 1; i < end; ++i) {
      if (IsPairedNode[i]) continue;
      if (NumOfSelectedPairs >= 3) return;  // the stack holds three pairs
      SelectedPairs[NumOfSelectedPairs] = {q + 1, i + 1};
      ++NumOfSelectedPairs;
      if (NumOfSelectedPairs < 3) {
        IsPairedNode[q] = IsPairedNode[i] = true;
        EnumeratePairSets(q + 1, end);
        IsPairedNode[q] = IsPairedNode[i] = false;
      } else {
        const int row = C.RowCount();
        C.SetRowCount(row + 1);
        for (int p = 0; p < 3; ++p) {
          C.SetCell(2 * p, row, IntToStr(SelectedPairs[p].FirstIndex));
          C.SetCell(2 * p + 1, row, IntToStr(SelectedPairs[p].SecondIndex));
        }
      }
      --NumOfSelectedPairs;
    }
  }
}

void TForm1::BuildPermutationTable(int M) {
  if (M > kMaxPermutationLength) {
    ShowMessage("The permutation table of " + IntToStr(M) + " numbers is too large\nAt most " +
                IntToStr(kMaxPermutationLength) + " numbers are taken; the table is unchanged");
    return;
  }
  TStringGrid& P = StringGridPermutationTable;
  const int cols = std::max(M, 0);
  P.SetRowCount(1);
  P.SetColCount(cols);
  std::vector<int> order(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) order[static_cast<size_t>(c)] = c + 1;
  auto writeRow = [&](int r) {
    for (int c = 0; c < cols; ++c) P.SetCell(c, r, IntToStr(order[static_cast<size_t>(c)]));
  };
  const long long rows = Factorial(M);
  P.SetRowCount(static_cast<int>(rows));
  writeRow(0);
  if (M <= 3) {
    // Each row swaps two neighbouring columns of the previous one; the pair
    // moves one column to the left each time and wraps around.
    int pos = M - 2;
    for (int r = 1; r < rows; ++r) {
      std::swap(order[static_cast<size_t>(pos)], order[static_cast<size_t>((pos + 1) % M)]);
      writeRow(r);
      pos = (pos - 1 + M) % M;
    }
  } else {
    // Longer orders in lexicographic sequence from 1..M: each exactly once.
    for (int r = 1; r < rows; ++r) {
      std::next_permutation(order.begin(), order.end());
      writeRow(r);
    }
  }
}

bool TForm1::BruteForceSizeAllowed(int N) {
  if (N < MinBruteForceNodes) {
    ShowMessage("The brute force needs at least " + IntToStr(MinBruteForceNodes) +
                " nodes\nIts seed pairs are taken from the first " + IntToStr(kSeedIndices) +
                " nodes and the network has " + IntToStr(N));
    return false;
  }
  if (N > MaxBruteForceNodes) {
    ShowMessage("The brute force takes at most " + IntToStr(MaxBruteForceNodes) +
                " nodes (" + IntToStr(3150 * Factorial(MaxBruteForceNodes - 6)) +
                " lines)\nThe network has " + IntToStr(N) + " nodes: its table of 3150 x " +
                IntToStr(N - 6) + "! lines cannot be held");
    return false;
  }
  return true;
}

bool TForm1::BuildBruteForceTable(int N) {
  if (!BruteForceSizeAllowed(N)) return false;
  BuildCombinationTables(N);
  const int M = N - 6;
  BuildPermutationTable(M);

  const TStringGrid& C = StringGridCombinationTable;
  const TStringGrid& P = StringGridPermutationTable;
  TStringGrid& B = StringGridBruteForceTable;
  B.SetRowCount(1);
  B.SetColCount(N + 2);
  B.SetCell(0, 0, "No");
  for (int c = 1; c <= 6; ++c)
    B.SetCell(c, 0, "I" + IntToStr((c + 1) / 2) + (c % 2 == 1 ? ".CN1" : ".CN2"));
  for (int c = 7; c <= N; ++c) B.SetCell(c, 0, "Add.S" + IntToStr(c - 6));
  B.SetCell(N + 1, 0, "Overall Thr.");
  B.ColWidths.assign(static_cast<size_t>(N + 2), 64);
  B.ColWidths[static_cast<size_t>(N + 1)] = 60;

  // The orders as numbers, read once instead of once per seed set.
  const int orders = P.RowCount();
  std::vector<int> order(static_cast<size_t>(orders) * M);
  for (int p = 0; p < orders; ++p)
    for (int c = 0; c < M; ++c) order[static_cast<size_t>(p) * M + c] = StrToInt(P.Cell(c, p));

  B.SetRowCount(1 + (C.RowCount() - 1) * orders);
  std::vector<int> remaining;
  int n = 1;
  for (int r = 1; r < C.RowCount(); ++r) {
    std::vector<char> seed(static_cast<size_t>(Cap.nodes) + 1, 0);
    for (int c = 0; c < 6; ++c) {
      const int idx = StrToInt(C.Cell(c, r));
      if (idx >= 1 && idx <= Cap.nodes) seed[idx] = true;
    }
    remaining.clear();
    for (int idx = 1; idx <= N; ++idx)
      if (!seed[idx]) remaining.push_back(idx);
    for (int p = 0; p < orders; ++p) {
      B.SetCell(0, n, IntToStr(n));
      for (int c = 1; c <= 6; ++c) B.SetCell(c, n, C.Cell(c - 1, r));
      for (int c = 7; c <= N; ++c)
        B.SetCell(c, n, IntToStr(remaining[static_cast<size_t>(order[p * M + (c - 7)] - 1)]));
      ++n;
    }
  }
  return true;
}

void TForm1::RunBruteForce() {
  const int N = NumOfActiveNodes;
  if (!BuildBruteForceTable(N)) return;  // refused before anything changed
  const TStringGrid& B = StringGridBruteForceTable;
  const int lines = B.RowCount() - 1;
  ProgressBarBruteForce.Max = lines;
  // A second run starts its bar from the beginning again.
  ProgressBarBruteForce.Position = 0;

  const long long orders = Factorial(N - 6);
  float best = 0.0f;
  int bestLine = 1;
  long long blockEnd = 0;
  for (int i = 1; i <= lines; ++i) {
    CheckStop();
    if (blockEnd < i) {  // first line of a new seed set
      DeleteAllEdges();
      blockEnd += orders;
      for (int k = 1; k <= 3; ++k)
        CreateEdge(NodeOfIndex(StrToInt(B.Cell(2 * k - 1, i))),
                   NodeOfIndex(StrToInt(B.Cell(2 * k, i))), -1.0f, k);
    }
    // The attached nodes are indices too and go through ActiveNodeList like
    // the seeds, so networks not numbered 1..N in list order work as well.
    for (int c = 7; c <= N; ++c) ConnectAtOwnLocation(NodeOfIndex(StrToInt(B.Cell(c, i))));
    const std::string overall = StringGridThroughputTable.Cell(10, 1);
    StringGridBruteForceTable.SetCell(N + 1, i, overall);
    const float value = static_cast<float>(StrToFloat(overall));
    if (best < value) {  // strictly greater: the first of equal maxima wins
      best = value;
      bestLine = StrToInt(B.Cell(0, i));
    }
    for (int c = N; c >= 7; --c) DisconnectNode(NodeOfIndex(StrToInt(B.Cell(c, i))));

    ProgressBarBruteForce.StepIt();
    LabelProgressBarStatus.SetCaption(IntToStr(ProgressBarBruteForce.Position) + "/" +
                                      IntToStr(ProgressBarBruteForce.Max));
    if (i % 100 == 0 || i == lines) {
      ProgressBarBruteForce.Refresh();
      LabelProgressBarStatus.Refresh();
    }
  }
  LabelBruteForceResultingLineNum.SetCaption(IntToStr(bestLine));
  LabelBruteForceResultingThr.SetCaption(FloatToStr(best));
}

void TForm1::ButtonCreateCombinationPermutationTablesClick() {
  BuildCombinationTables(NumOfActiveNodes);
}

}  // namespace tess
