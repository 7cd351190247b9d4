// Small island tools: random link rates, the random node, the neighbour and
// croppable-node listings, the croppable-node lists themselves and the time
// stamp of the present moment.
#include <algorithm>

#include "app/Unit1.h"

namespace tess {

void TForm1::RandomizeEdges() {
  // DeleteEdge moves the last edge into position i and CreateEdge appends the
  // new one at the end, so the count stays the same and the loop ends after
  // NumOfActiveEdges passes.
  for (int i = 0; i < NumOfActiveEdges; ++i) {
    const int k = RandomBelow(3);
    const TEdgeInformation e = EdgeInformation[ActiveEdgeList[i]];
    DeleteEdge(i);
    CreateEdge(e.FirstNodeNum, e.SecondNodeNum, static_cast<float>(IslandLinkRates[k]),
               e.EdgeIsland);
  }
}

void TForm1::CreateRandomNode() {
  if (RandomNode != -1) return;
  const int x = RandomBelow(880);
  const int y = RandomBelow(610);
  const int n = StrToInt(EditItemNum.Text);
  const int type = ComboBoxItemType.ItemIndex == 1 ? 1 : 0;
  // AddNode answers true for a number already in use too; only a node that
  // was not there before becomes the random node.
  const bool existed = n >= 1 && n <= Cap.nodes && IsActiveNode(n);
  if (!AddNode(n, x, y, type) || existed) return;
  RandomNode = n;
  if (NodeShapes[n]) NodeShapes[n]->Brush.Color = clLime;
  ButtonCreateRandomNode.Enabled = false;
  ButtonConnectNode.Enabled = true;
}

namespace {
// Entry j of a list of `slots` slots (MAXNODENUM); the listing goes two entries past
// the count, and a position beyond the array shows "0" (the start value of
// every slot) instead of memory that is not the list's.
std::string ListEntry(const int* list, int slots, int j) {
  return j < slots ? IntToStr(list[j]) : std::string("0");
}
}  // namespace

void TForm1::ShowNeighbors() {
  TStrings& out = MemoNodeText.Lines;
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    out.Add("neighbors of the node number " + IntToStr(n));
    if (n < 1 || n > Cap.nodes) continue;
    const TNodeInformation& rec = NodeInformation[n - 1];
    for (int q = 0; q < rec.NumOfNeighbors; ++q) out.Add(IntToStr(rec.NeighborList[q]));
  }
  BuildCroppableNodes();
  out.Add(" ");
  out.Add("Croppable Nodes");
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j <= NumOfCroppableNodes[k] + 1; ++j)
      out.Add(ListEntry(CroppableNodes[k], Cap.nodes, j));
    out.Add(" ");
    out.Add(" ");
  }
  for (int j = 0; j < 3; ++j) {
    const TIslandInformation& isl = IslandInformation[j];
    out.Add("members of island " + IntToStr(j));
    const int last = std::clamp(isl.NumOfIslandMembers, 0, Cap.nodes) + 1;
    for (int p = 0; p <= last; ++p) out.Add(ListEntry(isl.IslandMembers, Cap.nodes, p));
  }
}

void TForm1::BuildCroppableNodes() {
  for (int k = 0; k < 3; ++k) NumOfCroppableNodes[k] = 0;
  for (int k = 0; k < 3; ++k) {
    const TIslandInformation& isl = IslandInformation[k];
    if (isl.NumOfIslandMembers <= 2) continue;
    const int count = std::min(isl.NumOfIslandMembers, Cap.nodes);
    for (int p = 0; p < count; ++p) {
      const int r = isl.IslandMembers[p];
      if (r < 1 || r > Cap.nodes) continue;  // not a node number: no neighbour record
      const TNodeInformation& rec = NodeInformation[r - 1];
      bool croppable = true;
      if (rec.NumOfNeighbors >= 2) {
        // r can go when every other neighbour still reaches the first one
        // without passing through r.
        const int t = rec.NeighborList[0];
        for (int q = 1; q < rec.NumOfNeighbors && croppable; ++q) {
          for (int i = 0; i < NumOfActiveNodes; ++i) {
            const int v = ActiveNodeList[i];
            if (v >= 1 && v <= Cap.nodes) IsVisited[v] = false;
          }
          IsVisited[r] = true;
          croppable = Reach(rec.NeighborList[q], t);
        }
      }
      if (croppable) CroppableNodes[k][NumOfCroppableNodes[k]++] = r;
    }
  }
}

bool TForm1::Reach(int s, int t) { return ReachWithin(s, t, 0); }

bool TForm1::ReachWithin(int s, int t, int depth) {
  // Each call follows the marking of a node not marked before, so the depth
  // stays below the number of nodes; the bound only guards the stack.
  if (s < 1 || s > Cap.nodes || depth > Cap.nodes) return false;
  const TNodeInformation& rec = NodeInformation[s - 1];
  for (int q = 0; q < rec.NumOfNeighbors; ++q) {
    const int v = rec.NeighborList[q];
    if (v < 1 || v > Cap.nodes || IsVisited[v]) continue;
    IsVisited[v] = true;
    if (v == t) return true;
    // A node with a single neighbour is a dead end: the path cannot go on.
    if (NodeInformation[v - 1].NumOfNeighbors > 1 && ReachWithin(v, t, depth + 1)) return true;
  }
  return false;
}

void TForm1::Button6Click() {
  ShowMessage("number value of time: " + FloatToStr(TimeStampOf(Now())));
}

}  // namespace tess
