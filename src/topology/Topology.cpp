// The network model: nodes, gateways, edges, their lists and neighbour lists.
// Every change of the network goes through these operations, which keep the
// tables consistent; each edge creation and deletion refreshes the throughput
// table of the island tools.
#include <cmath>

#include "app/Unit1.h"

namespace tess {

namespace {
// Keeps the network in tables whose used entries are packed at the front with a count beside them,
// so an addition appends and a deletion moves the last entry into the gap. CreateEdge takes a slot
// from the free list and enters each end in the other's sorted neighbour list; DeleteEdge undoes
// both, and DeleteNode removes its node's edges through it. Positions in the active lists
// therefore change on deletion, while node numbers and edge slots stay put. FindEdge remembers
// positions between calls and so has to verify them before use.
std::string Num(long long v) { return IntToStr(v); }
}  // namespace

bool TForm1::IsActiveNode(int n) const {
  for (int i = 0; i < NumOfActiveNodes; ++i)
    if (ActiveNodeList[i] == n) return true;
  return false;
}

// Gives the smallest unused number, so the number of a deleted node is handed out again; -1 means
// that 1 to MAXNODENUM are all taken.
int TForm1::FirstFreeNodeNumber() const {
  for (int n = 1; n <= MAXNODENUM; ++n)
    if (!IsActiveNode(n)) return n;
  return -1;
}

int TForm1::ActiveListIndexOf(int n) const {
  for (int i = NumOfActiveNodes - 1; i >= 0; --i)
    if (ActiveNodeList[i] == n) return i;
  return -1;
}

// The checks come before the first table write, so a refusal leaves the network as it was. A
// number already in use returns true as well, with NodeAlreadyExisting set, so the return value
// alone does not tell a caller that a node was added.
bool TForm1::AddNode(int n, int x, int y, int type) {
  if (n < 1 || n > MAXNODENUM) {
    ShowMessage("Inappropriate input\nplease choose the number between 1 and " +
                Num(MaxNodeNumShown));
    return false;
  }
  if (IsActiveNode(n)) {
    NodeAlreadyExisting = true;
    ShowMessage("Node Already Existing\nPlease try another node number");
    return true;
  }
  // Every type other than 0 is a gateway; it is stored as 1 so that the
  // gateway list, the counters and the symbol geometry always agree.
  const bool gw = type != 0;
  // The smaller of the two limits applies, because GWList is written at index NumOfGWs further
  // down.
  const int gwCapacity = MAXGWNUM < Cap.gateways ? MAXGWNUM : Cap.gateways;
  if (gw && NumOfGWs >= gwCapacity) {
    ShowMessage("GW limit reached\nNode-" + Num(n) + " can not be added as a GW: the network "
                "already holds " + Num(gwCapacity) + " GWs");
    return false;
  }

  auto shape = std::make_unique<TShape>();
  shape->Name = "NodeShape" + Num(n);
  shape->Host = &Host;
  shape->Height = 17;
  // The symbol is centred on the point: with y = 100 the 17 rows run from 92 to 108.
  // SyncNodeLocationsFromShapes adds the same offsets back (8, or 11 across for a gateway), so a
  // change of size here needs the matching change there.
  shape->Top = y - 8;
  if (!gw) {
    shape->Shape = TShapeType::stCircle;
    shape->Width = 17;
    shape->Left = x - 8;
  } else {
    shape->Shape = TShapeType::stRectangle;
    shape->Brush.Color = clLime;
    shape->Width = 23;
    shape->Left = x - 11;
  }
  auto label = std::make_unique<TLabel>();
  label->Name = "NodeLabel" + Num(n);
  label->Host = &Host;
  label->SetCaption(Num(n));
  label->Left = gw ? x - 19 : x - 16;
  label->Top = gw ? y - 20 : y - 16;
  NodeShapes[n] = std::move(shape);
  NodeLabels[n] = std::move(label);

  if (!gw) {
    ++NumOfNonGWNodes;
  } else {
    GWList[NumOfGWs] = n;
    ++NumOfGWs;
  }
  NodeLocations[n] = {x, y};
  // NodeInformation counts from 0, hence n - 1, while NodeLocations, NodeShapes and NodeLabels are
  // indexed by the node number itself.
  NodeInformation[n - 1].NodeType = gw ? 1 : 0;
  ActiveNodeList[NumOfActiveNodes] = n;
  ++NumOfActiveNodes;
  EditItemNum.Text = Num(n + 1);
  return true;
}

// The position i is a hint that saves a search; a node that is not active makes the call do
// nothing.
void TForm1::DeleteNode(int n, int i) {
  // A stale position would delete the wrong entry; look the node up instead.
  if (i < 0 || i >= NumOfActiveNodes || ActiveNodeList[i] != n) i = ActiveListIndexOf(n);
  if (i < 0) return;
  TNodeInformation& rec = NodeInformation[n - 1];
  if (rec.NodeType == 1) {
    for (int k = 0; k < NumOfGWs; ++k)
      if (GWList[k] == n) {
        // The last gateway fills the gap, so GWList does not keep the order in which gateways were
        // added.
        GWList[k] = GWList[NumOfGWs - 1];
        GWList[NumOfGWs - 1] = -1;
        --NumOfGWs;
        break;
      }
  } else if (rec.NodeType == 0) {
    --NumOfNonGWNodes;
  }
  if (n == RandomNode) {
    RandomNode = -1;
    ButtonCreateRandomNode.Enabled = true;
    ButtonConnectNode.Enabled = false;
  }
  ActiveNodeList[i] = ActiveNodeList[NumOfActiveNodes - 1];
  ActiveNodeList[NumOfActiveNodes - 1] = -1;
  NodeShapes[n].reset();
  NodeLabels[n].reset();
  --NumOfActiveNodes;

  // The edges go last, which works because DeleteEdge needs the numbers in the edge record and not
  // the node's entry. With slots 4, 7, 9 active and k = 1, deleting 7 leaves 4, 9, and position 1
  // now holds 9.
  int k = 0;
  while (k < NumOfActiveEdges) {
    const TEdgeInformation& e = EdgeInformation[ActiveEdgeList[k]];
    if (e.FirstNodeNum == n || e.SecondNodeNum == n)
      DeleteEdge(k);  // the last edge moved into position k: look at it again
    else
      ++k;
  }
}

void TForm1::DeleteAllNodes() {
  while (NumOfActiveNodes > 0) DeleteNode(ActiveNodeList[0], 0);
}

// A value of -1 asks for the rate that follows from the distance of the two nodes. All refusals
// happen before the first write, so a refused edge changes no table.
void TForm1::CreateEdge(int a, int b, float value, int island) {
  if (NumOfFreeEdgeSlots <= 0) {
    ShowMessage("Edge creation error\nThere is no room for another edge");
    return;
  }
  if (FindEdge(a, b) != -1) {
    ShowMessage("The edge is already existing\nPlease delete it first to change its edge value");
    return;
  }
  // An edge joins two distinct existing nodes; anything else would leave the
  // neighbour lists and the drawing without a node to refer to.
  const std::string pair = Num(a) + "-" + Num(b);
  if (a == b) {
    ShowMessage("Edge creation error\nThe edge " + pair + " would join Node-" + Num(a) +
                " to itself");
    return;
  }
  for (int m : {a, b})
    if (m < 1 || m > MAXNODENUM || !IsActiveNode(m)) {
      ShowMessage("Edge creation error\nNode-" + Num(m) + " does not exist, so the edge " + pair +
                  " was not created");
      return;
    }
  // Both ends are tested before either list is touched; otherwise the second InsertNeighbor could
  // fail after the first had succeeded, and only one node would know the other.
  for (int m : {a, b})
    if (NodeInformation[m - 1].NumOfNeighbors >= Cap.neighbors) {
      ShowMessage("Edge creation error\nNode-" + Num(m) + " already has " + Num(Cap.neighbors) +
                  " neighbours, so the edge " + pair + " was not created");
      return;
    }

  // A distance outside the rate chart yields -1 again, and that is the value then stored and
  // shown.
  if (value == -1.0f) value = RateFromDistance(static_cast<float>(NodeDistanceOf(a, b)));
  const int e = FreeEdgeSlots[0];
  TEdgeInformation& rec = EdgeInformation[e];
  rec.FirstNodeNum = a;
  rec.SecondNodeNum = b;
  rec.EdgeValue = value;
  rec.EdgeIsland = island;
  ActiveEdgeList[NumOfActiveEdges] = e;

  auto label = std::make_unique<TLabel>();
  label->Name = "EdgeLabel" + Num(e);
  label->Host = &Host;
  label->SetCaption(FloatToStr(value));
  EdgeLabels[e] = std::move(label);

  ++NumOfActiveEdges;
  // The last free slot moves to the front, so slots are not used in numeric order: from 0, 1, 2
  // the first edge takes 0 and the next takes 2.
  FreeEdgeSlots[0] = FreeEdgeSlots[NumOfFreeEdgeSlots - 1];
  FreeEdgeSlots[NumOfFreeEdgeSlots - 1] = -1;
  --NumOfFreeEdgeSlots;
  InsertNeighbor(a, b);
  InsertNeighbor(b, a);
  RefreshThroughputTable();
}

// Returns a position in ActiveEdgeList, not a slot number, or -1. The direction of the pair does
// not matter.
int TForm1::FindEdge(int a, int b) const {
  // A pair is joined by one edge at most (CreateEdge refuses a second), so
  // the position last found for a neighbour of a, while it still holds an
  // edge of the pair, is the one a scan would find.
  int* known = nullptr;
  if (a >= 1 && a <= Cap.nodes && Cap.neighbors > 0) {
    const TNodeInformation& rec = NodeInformation[a - 1];
    const int deg = std::min(rec.NumOfNeighbors, Cap.neighbors);
    for (int k = 0; k < deg; ++k)
      if (rec.NeighborList[k] == b) {
        // Each node owns a row of Cap.neighbors entries: for a = 3, k = 4 and 20 neighbours a row,
        // the index is 2 * 20 + 4 = 44.
        known = &EdgePositions[static_cast<size_t>(a - 1) * static_cast<size_t>(Cap.neighbors) +
                               static_cast<size_t>(k)];
        const int i = *known;
        // The remembered position may be -1, past the end, or belong to another edge after
        // deletions and shifts in the neighbour list, so the record itself is compared before it
        // is trusted.
        if (i >= 0 && i < NumOfActiveEdges) {
          const TEdgeInformation& e = EdgeInformation[ActiveEdgeList[i]];
          if ((e.FirstNodeNum == a && e.SecondNodeNum == b) ||
              (e.FirstNodeNum == b && e.SecondNodeNum == a))
            return i;
        }
        break;
      }
  }
  const int i = ScanForEdge(a, b);
  if (known) *known = i;
  return i;
}

int TForm1::ScanForEdge(int a, int b) const {
  for (int i = 0; i < NumOfActiveEdges; ++i) {
    const TEdgeInformation& e = EdgeInformation[ActiveEdgeList[i]];
    if ((e.FirstNodeNum == a && e.SecondNodeNum == b) ||
        (e.FirstNodeNum == b && e.SecondNodeNum == a))
      return i;
  }
  return -1;
}

// Takes a position in ActiveEdgeList; one out of range is ignored. The last edge moves into
// position i, so a caller that loops must look at i again.
void TForm1::DeleteEdge(int i) {
  if (i < 0 || i >= NumOfActiveEdges) return;
  const int e = ActiveEdgeList[i];
  const TEdgeInformation& rec = EdgeInformation[e];
  RemoveNeighbor(rec.FirstNodeNum, rec.SecondNodeNum);
  RemoveNeighbor(rec.SecondNodeNum, rec.FirstNodeNum);
  EdgeLabels[e].reset();
  FreeEdgeSlots[NumOfFreeEdgeSlots] = e;
  ++NumOfFreeEdgeSlots;
  ActiveEdgeList[i] = ActiveEdgeList[NumOfActiveEdges - 1];
  ActiveEdgeList[NumOfActiveEdges - 1] = -1;
  --NumOfActiveEdges;
  RefreshThroughputTable();
}

void TForm1::DeleteAllEdges() {
  while (NumOfActiveEdges > 0) DeleteEdge(0);
}

namespace {
// First position whose entry is not below m, over the ascending valid entries.
int LowerBound(const int* list, int count, int m) {
  // For the list 2, 5, 9 the result is 1 for m = 5, 2 for m = 6 and 3, the count, for m = 10;
  // callers must test for the count before reading the entry.
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (list[mid] < m)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}
}  // namespace

bool TForm1::InsertNeighbor(int n, int m) {
  if (n < 1 || n > Cap.nodes) return false;
  TNodeInformation& rec = NodeInformation[n - 1];
  const int count = rec.NumOfNeighbors;
  const int p = LowerBound(rec.NeighborList, count, m);
  if (p < count && rec.NeighborList[p] == m) return false;
  if (count >= Cap.neighbors) return false;  // no room; CreateEdge refuses before this
  // Copying starts at the end so that no entry is overwritten before it has moved up.
  for (int k = count; k > p; --k) rec.NeighborList[k] = rec.NeighborList[k - 1];
  rec.NeighborList[p] = m;
  ++rec.NumOfNeighbors;
  return true;
}

// Closes the gap by shifting, not by moving the last entry in, because LowerBound relies on
// ascending order.
bool TForm1::RemoveNeighbor(int n, int m) {
  if (n < 1 || n > Cap.nodes) return false;
  TNodeInformation& rec = NodeInformation[n - 1];
  const int count = rec.NumOfNeighbors;
  const int p = LowerBound(rec.NeighborList, count, m);
  if (p >= count || rec.NeighborList[p] != m) return false;
  for (int k = p; k < count - 1; ++k) rec.NeighborList[k] = rec.NeighborList[k + 1];
  rec.NeighborList[count - 1] = -1;
  --rec.NumOfNeighbors;
  return true;
}

void TForm1::SyncNodeLocationsFromShapes() {
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    const TShape* s = NodeShapes[n].get();
    if (!s) continue;
    const int type = NodeInformation[n - 1].NodeType;
    if (type == 0)
      NodeLocations[n] = {s->Left + 8, s->Top + 8};
    else if (type == 1)
      NodeLocations[n] = {s->Left + 11, s->Top + 8};
  }
}

double TForm1::NodeDistance(int x1, int y1, int x2, int y2) {
  // Differences in double: file coordinates may be far apart.
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return std::sqrt(dx * dx + dy * dy);
}

double TForm1::NodeDistanceOf(int a, int b) const {
  if (a < 0 || a > Cap.nodes || b < 0 || b > Cap.nodes) return 0.0;
  return NodeDistance(NodeLocations[a].XCoord, NodeLocations[a].YCoord, NodeLocations[b].XCoord,
                      NodeLocations[b].YCoord);
}

void TForm1::AssignEdgeRateGroups() {
  for (int i = 0; i < NumOfActiveEdges; ++i) {
    TEdgeInformation& e = EdgeInformation[ActiveEdgeList[i]];
    // Exact comparison works because 1, 2, 5.5 and 11 have exact float values; an edge with
    // another value keeps the group it had.
    if (e.EdgeValue == 1.0f)
      e.EdgeRateGroup = 0;
    else if (e.EdgeValue == 2.0f)
      e.EdgeRateGroup = 1;
    else if (e.EdgeValue == 5.5f)
      e.EdgeRateGroup = 2;
    else if (e.EdgeValue == 11.0f)
      e.EdgeRateGroup = 3;
  }
}

}  // namespace tess
