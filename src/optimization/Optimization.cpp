// Throughput optimization: a randomized local search that detaches one, two
// or three croppable island members and attaches them again through the
// island connection, recording after every step what the throughput table
// shows, until the overall average throughput stops growing.
#include "app/Unit1.h"

namespace tess {

namespace {
const char* kStartingTopologyFile = "networkConfBeforeOpt.txt";
}  // namespace

// Connection orders of the triple step; the detach order is the reverse.
const int TForm1::TrialOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                       {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

void TForm1::DisconnectNode(int node) {
  if (node < 1 || node > MAXNODENUM_CAP) return;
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
  if (node < 1 || node > MAXNODENUM_CAP) return;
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
  // Double precision, so that growth of exactly 5 % compares as equal (in
  // extended precision 0.05 x cur would come out a hair above cur / 20).
  const double cur = static_cast<double>(StrToFloat(H.Cell(4, i + 2)));
  const double old = static_cast<double>(StrToFloat(H.Cell(4, i - 18)));
  return 0.05 * cur > cur - old;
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
