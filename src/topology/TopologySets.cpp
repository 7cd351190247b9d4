// Topology sets: a base network grown trial by trial with randomly placed
// ordinary nodes, every stage saved as a topology file for the experiments.
#include <string>

#include "app/FolderNames.h"
#include "app/Unit1.h"
#include "controls/SysUtils.h"
#include "topology/TopologyFile.h"

namespace tess {

namespace {

// A placement whose node reaches nobody is undone and drawn again. When the
// network gives such a node no chance (nothing to connect to, or every place
// within reach taken off the area), the draws would go on for ever; after this
// many failed attempts in a row for one node the placement gives up.
constexpr int kMaxPlacementAttempts = 10000;

const char* const kNoFreeNodeNumber =
    "There is no more avaliable node number to add any new randomly located node"
    "please increment the MAXNODENUM constant";

std::string SetFileName(int trial, int step) {
  return names::SetFile(trial, step);
}

}  // namespace

void TForm1::ConnectWithinMinDRRange(int n) {
  // int times float: the reach is a single-precision product (72.45 with the
  // start borders).
  const float reach = StrToInt(LabelBorderMax.Caption) * MinDRRangeFactor;
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int m = ActiveNodeList[i];
    if (m == n) continue;
    if (static_cast<float>(NodeDistanceOf(n, m)) <= reach) CreateEdge(n, m, 1.0f, 1);
  }
}

void TForm1::PlaceRandomNodes() {
  int placed = 0;
  int failedInARow = 0;
  while (placed < NonGWNodeStep) {
    // x is drawn before y; both stay strictly inside the area borders.
    const int x = AreaLeftBorder + 1 + RandomBelow(AreaRightBorder - AreaLeftBorder - 1);
    const int y = AreaTopBorder + 1 + RandomBelow(AreaBottomBorder - AreaTopBorder - 1);
    const int n = FirstFreeNodeNumber();
    // No number is free: no later attempt can do better, so the operation ends
    // here with the message, once. The nodes placed so far stay.
    if (n == -1) throw Exception(kNoFreeNodeNumber);
    AddNode(n, x, y, 0);
    ConnectWithinMinDRRange(n);
    if (NodeInformation[n - 1].NumOfNeighbors > 0) {
      ++placed;
      failedInARow = 0;
      continue;
    }
    // Out of reach of every node: undo; the next attempt takes the same number.
    DeleteNode(n, ActiveListIndexOf(n));
    if (++failedInARow >= kMaxPlacementAttempts) {
      throw Exception("Random placement stopped: node " + IntToStr(n) +
                      " found no node within reach after " + IntToStr(kMaxPlacementAttempts) +
                      " attempts\n" + IntToStr(placed) + " of " + IntToStr(NonGWNodeStep) +
                      " nodes of this step were placed");
    }
  }
}

void TForm1::CreateTopologySets() { CreateTopologySets(NumOfTrials); }

int TForm1::CreateTopologySets(int trials, const std::function<void(int)>& trialWritten) {
  // A confirmed dialog loads the base and moves the working folder to it; a
  // cancelled one keeps the network on screen as the base. The base is read
  // once the folder is held, so a refused run leaves the network as it was.
  std::filesystem::path chosen;
  if (OpenDialogNodeText.Execute(Host)) {
    chosen = PathOf(OpenDialogNodeText.FileName);
    AdoptDialogFolder(OpenDialogNodeText.FileName);
  }
  const FolderLock folder = HoldWorkingFolder("Create Topology Sets");
  if (!chosen.empty()) {
    // A user's file: the reader of every user's file (line ends, a byte-order
    // mark); the set files below are the program's own.
    MemoNodeText.Lines.Items = ReadTopologyFileLines(chosen, OpenDialogNodeText.FileName);
    ParseTopologyText();
  }
  const std::string base = SetFileName(1, 1);
  BuildTopologyText();
  MemoNodeText.Lines.SaveToFile(PathOf(base));
  int written = 1;

  for (int t = 1; t <= trials; ++t) {
    int k = 1;
    // Every trial grows the base anew, with the draws that follow the
    // previous trial's.
    MemoNodeText.Lines.LoadFromFile(PathOf(base));
    ParseTopologyText();
    while (MaxNumOfNonGWNodes - NonGWNodeStep >= NumOfNonGWNodes) {
      CheckStop();
      if (t > 1 && k == 1) {
        BuildTopologyText();
        MemoNodeText.Lines.SaveToFile(PathOf(SetFileName(t, 1)));
        ++written;
      }
      PlaceRandomNodes();
      ++k;
      BuildTopologyText();
      MemoNodeText.Lines.SaveToFile(PathOf(SetFileName(t, k)));
      ++written;
    }
    if (trialWritten) trialWritten(t);
  }
  return written;
}

}  // namespace tess
