/*
 * Compares what the form draws with the network it holds, and brings the two together when they
 * differ. LinesOfNetwork computes the expected lines, MapShowsNetwork checks symbols, lines and
 * labels against the data, and FollowNetwork repairs and redraws only when that check fails.
 * ForgetEarlierNetworks works on the records alone, clearing unused node numbers and renumbering
 * the edge slots. Node numbers start at 1: NodeInformation is indexed by number minus one, while
 * NodeShapes and NodeLocations are indexed by the number itself.
 */
#include "gui/MapState.h"

#include <algorithm>

#include "app/Unit1.h"

namespace tess::gui {

namespace {

constexpr int kLineWidth = 3;

// Where the node's position must be for its symbol (the symbol's centre).
bool CentreOfSymbol(const TForm1& f, int n, TNodeLocation& at) {
  // A symbol at Left 100, Top 50 gives (108, 58) for type 0 and (111, 58) for type 1. With no
  // shape or another type the result is false, `at` stays unset, and the caller skips the node.
  const TShape* s = f.NodeShapes[n].get();
  if (!s) return false;
  const int type = f.NodeInformation[n - 1].NodeType;
  if (type == 0) at = {s->Left + 8, s->Top + 8};
  else if (type == 1) at = {s->Left + 11, s->Top + 8};
  else return false;
  return true;
}

bool ValidNode(int n) { return n >= 1 && n <= MAXNODENUM_CAP; }

bool IsMember(const TForm1& f, int n) {
  const TNodeInformation& rec = f.NodeInformation[n - 1];
  return std::any_of(std::begin(rec.IsMemberOfMulticastGroup),
                     std::end(rec.IsMemberOfMulticastGroup), [](bool b) { return b; });
}

// A video member's symbol is hatched, every other symbol is not.
bool HatchShowsMembership(const TForm1& f, int n) {
  const TShape* s = f.NodeShapes[n].get();
  // A node without a shape counts as agreeing. FollowNetwork relies on this: it dereferences the
  // shape only after this function has returned false.
  return !s || (s->Brush.Style == TBrushStyle::bsDiagCross) == IsMember(f, n);
}

}  // namespace

std::vector<TCanvasLine> LinesOfNetwork(const TForm1& f) {
  std::vector<TCanvasLine> lines;
  for (int i = 0; i < f.NumOfActiveEdges && i < MAXEDGENUM_CAP; ++i) {
    const TEdgeInformation& rec = f.EdgeInformation[f.ActiveEdgeList[i]];
    // The end numbers index NodeLocations below, so an edge with an end out of range yields no
    // line.
    if (!ValidNode(rec.FirstNodeNum) || !ValidNode(rec.SecondNodeNum)) continue;
    const TNodeLocation& p = f.NodeLocations[rec.FirstNodeNum];
    const TNodeLocation& q = f.NodeLocations[rec.SecondNodeNum];
    // The island indexes IslandColors, so only 0 to 5 may reach it; other values are drawn black.
    const bool coloured = rec.EdgeIsland >= 0 && rec.EdgeIsland <= 5;
    lines.push_back({p.XCoord, p.YCoord, q.XCoord, q.YCoord,
                     coloured ? f.IslandColors[rec.EdgeIsland] : clBlack, kLineWidth});
  }
  return lines;
}

bool MapShowsNetwork(const TForm1& f, std::string* why) {
  // Returns false whether or not a reason is wanted, so each check can report and fail in one
  // statement.
  const auto say = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  for (int i = 0; i < f.NumOfActiveNodes && i < MAXNODENUM_CAP; ++i) {
    const int n = f.ActiveNodeList[i];
    TNodeLocation at;
    if (!ValidNode(n) || !CentreOfSymbol(f, n, at)) continue;
    if (!HatchShowsMembership(f, n))
      return say("node " + std::to_string(n) + (IsMember(f, n) ? " is a video member drawn plain"
                                                              : " is drawn as a member but is none"));
    const TNodeLocation& kept = f.NodeLocations[n];
    if (at.XCoord != kept.XCoord || at.YCoord != kept.YCoord)
      return say("node " + std::to_string(n) + " is drawn at (" + std::to_string(at.XCoord) + ", " +
                 std::to_string(at.YCoord) + ") but stored at (" + std::to_string(kept.XCoord) +
                 ", " + std::to_string(kept.YCoord) + ")");
  }
  const std::vector<TCanvasLine> want = LinesOfNetwork(f);
  const std::vector<TCanvasLine>& have = f.Canvas.Lines;
  if (want.size() != have.size())
    return say(std::to_string(have.size()) + " lines drawn for " + std::to_string(want.size()) +
               " edges");
  // Lines are compared position by position, so the same lines in another order count as a
  // difference.
  for (size_t i = 0; i < want.size(); ++i) {
    const TCanvasLine& a = want[i];
    const TCanvasLine& b = have[i];
    if (a.X1 != b.X1 || a.Y1 != b.Y1 || a.X2 != b.X2 || a.Y2 != b.Y2 || a.Color != b.Color ||
        a.Width != b.Width)
      return say("line " + std::to_string(i + 1) + " does not show edge slot " +
                 std::to_string(f.ActiveEdgeList[i]));
  }
  for (int i = 0; i < f.NumOfActiveEdges && i < MAXEDGENUM_CAP; ++i) {
    const int e = f.ActiveEdgeList[i];
    const TLabel* l = f.EdgeLabels[e].get();
    const TEdgeInformation& rec = f.EdgeInformation[e];
    if (!l || !ValidNode(rec.FirstNodeNum) || !ValidNode(rec.SecondNodeNum)) continue;
    const TNodeLocation& p = f.NodeLocations[rec.FirstNodeNum];
    const TNodeLocation& q = f.NodeLocations[rec.SecondNodeNum];
    // The integer halves must match the way labels are placed. Ends at x = 100 and 201 with a
    // label 30 wide need Left = 301 / 2 - 15 = 135; a label one pixel off makes the whole check
    // fail and causes a redraw.
    if (l->Left != (p.XCoord + q.XCoord) / 2 - l->Width / 2 ||
        l->Top != (p.YCoord + q.YCoord) / 2 - l->Height / 2)
      return say("the label of edge slot " + std::to_string(e) + " is not at its line");
  }
  return true;
}

bool FollowNetwork(TForm1& f) {
  if (MapShowsNetwork(f)) return false;
  // A node added again under a number that was a member keeps the
  // membership: its symbol shows it.
  for (int i = 0; i < f.NumOfActiveNodes && i < MAXNODENUM_CAP; ++i) {
    const int n = f.ActiveNodeList[i];
    if (!ValidNode(n) || HatchShowsMembership(f, n)) continue;
    f.NodeShapes[n]->Brush.Style = IsMember(f, n) ? TBrushStyle::bsDiagCross : TBrushStyle::bsSolid;
  }
  f.RefreshEdges();  // positions from the symbols, then every line anew
  return true;
}

void ForgetEarlierNetworks(TForm1& f) {
  // Indexed by node number, hence one element more than the cap; element 0 stays unused.
  bool held[MAXNODENUM_CAP + 1] = {};
  for (int i = 0; i < f.NumOfActiveNodes && i < MAXNODENUM_CAP; ++i)
    if (ValidNode(f.ActiveNodeList[i])) held[f.ActiveNodeList[i]] = true;
  for (int n = 1; n <= MAXNODENUM_CAP; ++n) {
    if (held[n]) continue;
    TNodeInformation& rec = f.NodeInformation[n - 1];
    std::fill(std::begin(rec.NeighborList), std::end(rec.NeighborList), -1);
    rec.NumOfNeighbors = 0;
    rec.NodeType = -1;
    std::fill(std::begin(rec.IsMemberOfMulticastGroup), std::end(rec.IsMemberOfMulticastGroup),
              false);
    f.NodeLocations[n] = TNodeLocation{};
  }

  // The edges into the slots a fresh form hands out (1, 1000, 999, ...), the
  // pool in the order it would then have, every other slot as new.
  const int count = std::clamp(f.NumOfActiveEdges, 0, MAXEDGENUM_CAP);
  // Edges are set aside in list order before every slot is wiped. The labels are moved out because
  // each slot owns its label, and the reset below would destroy any left behind.
  std::vector<TEdgeInformation> records(static_cast<size_t>(count));
  std::vector<std::unique_ptr<TLabel>> labels(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int e = f.ActiveEdgeList[i];
    records[static_cast<size_t>(i)] = f.EdgeInformation[e];
    records[static_cast<size_t>(i)].EdgeRateGroup = -1;
    labels[static_cast<size_t>(i)] = std::move(f.EdgeLabels[e]);
  }
  for (auto& rec : f.EdgeInformation) rec = TEdgeInformation{};
  for (auto& l : f.EdgeLabels) l.reset();
  const int slots = std::min(f.MAXEDGENUM, MAXEDGENUM_CAP);
  int free = slots;
  for (int i = 0; i < slots; ++i) f.FreeEdgeSlots[i] = i + 1;
  for (int i = 0; i < count; ++i) {
    const int e = f.FreeEdgeSlots[0];
    f.EdgeInformation[e] = records[static_cast<size_t>(i)];
    f.EdgeLabels[e] = std::move(labels[static_cast<size_t>(i)]);
    f.ActiveEdgeList[i] = e;
    // The last free slot fills the gap at the front. With five slots the pool 1 2 3 4 5 hands out
    // 1 and becomes 5 2 3 4 -1, then hands out 5 and becomes 4 2 3 -1 -1, so the order is 1, 5, 4,
    // 3, 2.
    f.FreeEdgeSlots[0] = f.FreeEdgeSlots[free - 1];
    f.FreeEdgeSlots[free - 1] = -1;
    --free;
  }
  for (int i = count; i < MAXEDGENUM_CAP; ++i) f.ActiveEdgeList[i] = -1;
  f.NumOfFreeEdgeSlots = free;
}

}  // namespace tess::gui
