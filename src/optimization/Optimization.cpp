// Throughput optimization: a randomized local search that detaches one, two
// or three croppable island members and attaches them again through the
// island connection, recording after every step what the throughput table
// shows, until the overall average throughput stops growing.
#include <algorithm>
#include <string>

#include "app/Unit1.h"

namespace tess {

namespace {
const char* kStartingTopologyFile = "networkConfBeforeOpt.txt";

// A number as its cell text writes it, exactly: the value is
// (negative ? -1 : 1) x digits x 10^exponent, digits a decimal integer
// without leading zeros ("" for zero).
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

// Reads a cell text the way the text-to-float conversion does (blanks
// around it, a sign, digits with the locale's decimal separator, an exponent
// after E or e) but keeps every digit. A text that conversion refuses fails
// with its own message, as every other read of a cell does.
ExactDecimal ReadExactDecimal(const std::string& text) {
  StrToFloat(text);
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  const char sep = DecimalSeparator();
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  ExactDecimal d;
  size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  for (; i < e && isDigit(text[i]); ++i) d.digits += text[i];
  if (i < e && text[i] == sep)
    for (++i; i < e && isDigit(text[i]); ++i) {
      d.digits += text[i];
      --d.exponent;
    }
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < e && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    // Exponents this large mean a value the conversion has already refused
    // (too large) or one far below anything a float can show (too small);
    // they are held at a bound instead of overflowing.
    constexpr long long kBound = 1000000000000000LL;
    long long x = 0;
    for (; i < e && isDigit(text[i]); ++i) x = std::min(kBound, x * 10 + (text[i] - '0'));
    d.exponent += negativeExponent ? -x : x;
  }
  const size_t lead = d.digits.find_first_not_of('0');
  d.digits.erase(0, lead == std::string::npos ? d.digits.size() : lead);
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) d = ExactDecimal{};
  return d;
}

// The exact product of a decimal and a small positive factor.
ExactDecimal Times(ExactDecimal d, int factor) {
  std::string out(d.digits.size(), '0');
  int carry = 0;
  for (size_t k = d.digits.size(); k-- > 0;) {
    const int v = (d.digits[k] - '0') * factor + carry;
    out[k] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  for (; carry > 0; carry /= 10) out.insert(out.begin(), static_cast<char>('0' + carry % 10));
  d.digits = out;
  return d;
}

// -1, 0 or 1 as the magnitude of a is below, equal to or above that of b.
int CompareMagnitude(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.digits.empty() || b.digits.empty()) return !a.digits.empty() - !b.digits.empty();
  // The power of ten just above the leading digit decides first.
  const long long ta = static_cast<long long>(a.digits.size()) + a.exponent;
  const long long tb = static_cast<long long>(b.digits.size()) + b.exponent;
  if (ta != tb) return ta < tb ? -1 : 1;
  for (size_t k = 0; k < std::max(a.digits.size(), b.digits.size()); ++k) {
    const char ca = k < a.digits.size() ? a.digits[k] : '0';
    const char cb = k < b.digits.size() ? b.digits[k] : '0';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// a > b, exactly.
bool Greater(const ExactDecimal& a, const ExactDecimal& b) {
  const bool aNegative = a.negative && !a.digits.empty();
  const bool bNegative = b.negative && !b.digits.empty();
  if (aNegative != bNegative) return bNegative;
  const int m = CompareMagnitude(a, b);
  return aNegative ? m < 0 : m > 0;
}
}  // namespace

// Connection orders of the triple step; the detach order is the reverse.
const int TForm1::TrialOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                       {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

void TForm1::DisconnectNode(int node) {
  if (node < 1 || node > Cap.nodes) return;
  const TNodeInformation& rec = NodeInformation[node - 1];
  // Each deletion removes the first neighbour from the list, so the first
  // entry is always the next one to go.
  while (rec.NumOfNeighbors > 0) {
    const int i = FindEdge(node, rec.NeighborList[0]);
    if (i < 0) break;  // a neighbour entry without an edge: nothing left to delete
    DeleteEdge(i);
  }
}

int TForm1::PickCroppableNode() {
  BuildCroppableNodes();
  const int T = NumOfCroppableNodes[0] + NumOfCroppableNodes[1] + NumOfCroppableNodes[2];
  int r = RandomBelow(T);
  if (T == 0) return -1;
  int node = -1;
  for (int k = 0; k < 3 && node == -1; ++k) {
    if (r < NumOfCroppableNodes[k])
      node = CroppableNodes[k][r];
    else
      r -= NumOfCroppableNodes[k];
  }
  DisconnectNode(node);
  return node;
}

float TForm1::ReadOverallThroughput() {
  return static_cast<float>(StrToFloat(StringGridThroughputTable.Cell(10, 1)));
}

long double TForm1::ReadOverallThroughputExact() const {
  return StrToFloat(StringGridThroughputTable.Cell(10, 1));
}

void TForm1::ConnectAtOwnLocation(int node) {
  if (node < 1 || node > Cap.nodes) return;
  ConnectNodeToIsland(node, NodeLocations[node].XCoord, NodeLocations[node].YCoord);
}

void TForm1::ReconnectNodes(const int* nodes, int count) {
  for (int i = 0; i < count; ++i) ConnectAtOwnLocation(nodes[i]);
}

int TForm1::BestTrialOrder(const float (&trialThroughput)[6]) {
  int best = 0;
  for (int t = 1; t < 6; ++t)
    if (trialThroughput[t] > trialThroughput[best]) best = t;
  return best;
}

bool TForm1::PairKeepsSecondOrder(float firstOrderThroughput, long double secondReading) {
  // The first reading was rounded to single precision, the second is not:
  // equal texts that a float cannot hold exactly compare as different.
  return !(secondReading < static_cast<long double>(firstOrderThroughput));
}

bool TForm1::ApplyStep(StepKind kind) {
  switch (kind) {
    case StepKind::Single: {
      const int x = PickCroppableNode();
      if (x < 0) return false;
      ConnectAtOwnLocation(x);
      return true;
    }
    case StepKind::Pair: {
      const int u = PickCroppableNode();
      if (u < 0) return false;
      const int v = PickCroppableNode();
      // A later pick always finds at least the node detached before it (it
      // has no neighbour left); should it find nothing, the step is undone.
      if (v < 0) {
        ReconnectNodes(&u, 1);
        return false;
      }
      ConnectAtOwnLocation(u);
      ConnectAtOwnLocation(v);
      const float FirstOrderThroughput = ReadOverallThroughput();
      DisconnectNode(v);
      DisconnectNode(u);
      ConnectAtOwnLocation(v);
      ConnectAtOwnLocation(u);
      const long double secondReading = ReadOverallThroughputExact();
      if (!PairKeepsSecondOrder(FirstOrderThroughput, secondReading)) {
        DisconnectNode(u);
        DisconnectNode(v);
        ConnectAtOwnLocation(u);
        ConnectAtOwnLocation(v);
      }
      return true;
    }
    case StepKind::Triple: {
      int picked[3];
      for (int p = 0; p < 3; ++p) {
        picked[p] = PickCroppableNode();
        if (picked[p] < 0) {
          ReconnectNodes(picked, p);
          return false;
        }
      }
      float TrialThroughput[6];
      for (int trial = 0; trial < 6; ++trial) {
        const int* order = TrialOrders[trial];
        for (int j = 0; j < 3; ++j) ConnectAtOwnLocation(picked[order[j]]);
        TrialThroughput[trial] = ReadOverallThroughput();
        for (int j = 2; j >= 0; --j) DisconnectNode(picked[order[j]]);
      }
      const int* order = TrialOrders[BestTrialOrder(TrialThroughput)];
      for (int j = 0; j < 3; ++j) ConnectAtOwnLocation(picked[order[j]]);
      return true;
    }
  }
  return false;
}

bool TForm1::OptimizationStopRuleFires(int i) const {
  if (i <= 20) return false;
  const TStringGrid& H = StringGridOptimizationDB;
  // 0.05 x cur > cur - old is 20 x old > 19 x cur. Neither 0.05 nor most
  // decimal texts have an exact binary value, so binary arithmetic would
  // stop some runs that grew by exactly 5 % (cur 7, old 6.65): the two
  // products are taken exactly on the digits the cells hold.
  const ExactDecimal cur = ReadExactDecimal(H.Cell(4, i + 2));
  const ExactDecimal old = ReadExactDecimal(H.Cell(4, i - 18));
  return Greater(Times(old, 20), Times(cur, 19));
}

void TForm1::RunOptimizationSteps(StepKind kind, bool timedHistory) {
  int StepIndex = 0;
  bool KeepGoing = true;
  while (KeepGoing) {
    CheckStop();
    if (!ApplyStep(kind)) {
      if (!NoCroppableNodeReported) {
        NoCroppableNodeReported = true;
        ShowMessage("There is no croppable node in the islands\nThe optimization run ends after " +
                    IntToStr(StepIndex) + " steps");
      }
      return;
    }
    if (timedHistory)
      AddOptimizationHistoryRow(StepIndex);
    else
      AddStepHistoryRow(StepIndex);
    if (OptimizationStopRuleFires(StepIndex)) KeepGoing = false;
    ++StepIndex;
    // An overall value of 0 or below (the table's "-1" for islands without
    // weight) never lets the stop rule fire; the run is bounded instead.
    if (KeepGoing && StepIndex >= MaxOptimizationSteps) {
      KeepGoing = false;
      if (!StepBoundReported) {
        StepBoundReported = true;
        ShowMessage("The optimization run ends after " + IntToStr(MaxOptimizationSteps) +
                    " steps\nThe overall throughput never met the stop rule");
      }
    }
  }
}

bool TForm1::RunOptimizationSeries(StepKind kind, int N) {
  if (N < 1) {
    ShowMessage("Inappropriate number of optimization runs: " + IntToStr(N) +
                "\nPlease choose a number of 1 or more");
    return false;
  }
  NoCroppableNodeReported = false;
  StepBoundReported = false;
  BuildTopologyText();
  MemoNodeText.Lines.SaveToFile(PathOf(kStartingTopologyFile));
  MemoOptimisationDataForMatlab.Lines.Clear();
  StartOptimizationHistory(true);
  RunOptimizationSteps(kind, true);
  ResampleFirstRun();

  ProgressBarOptimization.Max = N - 1;
  ProgressBarOptimization.Position = 0;
  for (int run = 1; run < N; ++run) {
    MemoNodeText.Lines.LoadFromFile(PathOf(kStartingTopologyFile));
    ParseTopologyText();
    StartOptimizationHistory(false);
    RunOptimizationSteps(kind, true);
    AccumulateRun();
    ProgressBarOptimization.StepIt();
    LabelOptimizationProgressStatus.SetCaption(IntToStr(ProgressBarOptimization.Position) + "/" +
                                               IntToStr(ProgressBarOptimization.Max));
    ProgressBarOptimization.Refresh();
    LabelOptimizationProgressStatus.Refresh();
  }
  AverageRuns(N);
  return true;
}

void TForm1::RunSingleOptimization(StepKind kind) {
  NoCroppableNodeReported = false;
  StepBoundReported = false;
  MemoOptimisationDataForMatlab.Lines.Clear();
  StartStepHistory();
  RunOptimizationSteps(kind, false);
  WriteStepPlotData();
}

void TForm1::ButtonOptimizeThroughputClick() {
  if (RunOptimizationSeries(StepKind::Single, 1)) WriteOptimizationPlotData();
}

void TForm1::ButtonOptimizeThroughputV2Click() {
  const int N = StrToInt(ComboBoxOptimizationNumber.Text);
  if (RunOptimizationSeries(StepKind::Single, N)) WriteOptimizationPlotData();
}

void TForm1::ButtonOptimizeThroughput2V2Click() {
  const int N = StrToInt(ComboBoxOptimizationNumber.Text);
  if (RunOptimizationSeries(StepKind::Pair, N)) WriteOptimizationPlotData();
}

void TForm1::ButtonOptimizeThroughput3V2Click() {
  const int N = StrToInt(ComboBoxOptimizationNumber.Text);
  if (RunOptimizationSeries(StepKind::Triple, N)) WriteOptimizationPlotData();
}

void TForm1::ButtonOptimizeThroughput2Click() { RunSingleOptimization(StepKind::Pair); }

void TForm1::ButtonOptimizeThroughput3Click() { RunSingleOptimization(StepKind::Triple); }

}  // namespace tess
