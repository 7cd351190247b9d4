// Editing the network with the mouse and the editing column, and drawing the
// edges in the colours of their islands.
#include <cmath>

#include "app/Unit1.h"

namespace tess {

// Adding takes two steps: this arms the item, and the next FormClick inside the drawing area
// places it. The button stays disabled in between, and the first test makes a repeated call do
// nothing.
void TForm1::ButtonAddItemClick() {
  if (!ButtonAddItem.Enabled) return;
  ButtonAddItem.Enabled = false;
  AddItemPending = true;
}

// FormClick receives no coordinates, so the position is kept here and this handler has to run
// first.
void TForm1::FormMouseDown(int x, int y) {
  MouseDownX = x;
  MouseDownY = y;
}

void TForm1::FormClick() {
  if (!AddItemPending) return;
  const int x = MouseDownX, y = MouseDownY;
  if (!(AreaLeftBorder < x && x < AreaRightBorder && AreaTopBorder < y && y < AreaBottomBorder))
    return;  // outside the drawing area: the item stays armed
  const int n = StrToInt(EditItemNum.Text);  // a conversion error leaves it armed
  AddNode(n, x, y, ComboBoxItemType.ItemIndex);
  // The item is disarmed only after AddNode has returned, so an exception before this point lets
  // the user correct the input and click again.
  ButtonAddItem.Enabled = true;
  AddItemPending = false;
  NodeAlreadyExisting = false;
}

// Nothing is deleted yet: the next left press on a node's symbol does it in ShapesMouseDown. A
// press elsewhere leaves the request pending.
void TForm1::ButtonDeleteItemClick() { DeleteItemPending = true; }

void TForm1::ShapesMouseDown(const TShape* shape, bool leftButton) {
  if (!leftButton || shape == nullptr) return;
  int pos = -1;
  // The symbol is matched by pointer. The position in ActiveNodeList is kept besides the node
  // number because DeleteNode takes both.
  for (int i = 0; i < NumOfActiveNodes; ++i)
    if (NodeShapes[ActiveNodeList[i]].get() == shape) {
      pos = i;
      break;
    }
  if (pos < 0) return;  // not the symbol of an existing node
  DraggedNode = ActiveNodeList[pos];
  if (DraggedNode == -1) {
    ShowMessage("Error: Node number can not be obtained");
    return;
  }
  if (DeleteItemPending) {
    DeleteNode(DraggedNode, pos);
    DeleteItemPending = false;
    // Clearing the flag keeps a drag from starting on the symbol of the node just deleted.
    NodeDragStarted = false;
  } else {
    NodeDragStarted = true;  // the window starts dragging the symbol at once
  }
}

bool TForm1::FormDragOver(const TShape* source) const {
  if (source == nullptr) return false;
  for (int i = 0; i < NumOfActiveNodes; ++i)
    if (NodeShapes[ActiveNodeList[i]].get() == source) return true;
  return false;
}

void TForm1::FormDragDrop(int x, int y) {
  NodeDragStarted = false;
  const int d = DraggedNode;
  // DraggedNode persists between presses, so the number may be out of range or its node gone by
  // now; the range is tested before the number is used as an index.
  if (d < 1 || d > Cap.nodes || !IsActiveNode(d)) return;
  TShape& s = *NodeShapes[d];
  // The symbol is centred on the drop point: a width of 21 dropped at x = 100 gives Left = 90.
  // NodeLocations stores the centre, not the corner, since the edges are drawn from it.
  s.Left = x - (s.Width - 1) / 2;
  s.Top = y - (s.Height - 1) / 2;
  NodeLocations[d] = {x, y};
  TLabel& l = *NodeLabels[d];
  l.Left = s.Left - 8;
  l.Top = s.Top - 8;
}

void TForm1::ButtonCreateEdgeClick() {
  // All fields are converted before anything changes, so a conversion error leaves the network and
  // both flags as they were.
  const int a = StrToInt(EditFirstEdgeNode.Text);
  const int b = StrToInt(EditSecondEdgeNode.Text);
  const float value = static_cast<float>(StrToFloat(EditEdgeValue.Text));
  const int island = ComboBoxEdgeIsland.ItemIndex + 1;
  FirstEdgeNodeFound = false;
  SecondEdgeNodeFound = false;
  if (a == b) {
    ShowMessage("Two edge node numbers are same\nPlease try different node numbers to create edge");
    return;
  }
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    // The else is enough because equal numbers have already been turned away above.
    if (ActiveNodeList[i] == a)
      FirstEdgeNodeFound = true;
    else if (ActiveNodeList[i] == b)
      SecondEdgeNodeFound = true;
  }
  // A value beyond single precision (infinite) or one whose text does not fit
  // the EdgeValue column could be drawn but never saved and read back.
  const bool finite = std::isfinite(value);
  const std::string written = finite ? FloatToStr(value) : std::string();
  // At most 19 characters pass. A value that is not finite has an empty text, which would pass on
  // length alone, so finite is tested as well.
  const bool storable = finite && written.size() < 20;
  // The value is complained about only when both nodes exist; otherwise the missing node is
  // reported first.
  if (FirstEdgeNodeFound && SecondEdgeNodeFound && !storable)
    ShowMessage("Edge creation error\nThe edge value " + EditEdgeValue.Text +
                " can not be stored, so the edge " + IntToStr(a) + "-" + IntToStr(b) +
                " was not created\n" +
                (finite ? "Widened as the file writes it, it takes the text \"" + written + "\" (" +
                              IntToStr(static_cast<int>(written.size())) +
                              " characters), which does not fit the 19 characters of the "
                              "EdgeValue column"
                        : std::string("It lies beyond single precision, so the file could not "
                                      "hold it")));
  else if (FirstEdgeNodeFound && SecondEdgeNodeFound)
    CreateEdge(a, b, value, island);
  else if (FirstEdgeNodeFound)
    ShowMessage("Second Edge Node does not exist\nPlease try again");
  else if (SecondEdgeNodeFound)
    ShowMessage("First Edge Node does not exist\nPlease try again");
  else
    ShowMessage("First and Second Edge Nodes do not exist\nPlease try again");
}

void TForm1::ButtonDeleteEdgeClick() {
  const int a = StrToInt(EditFirstEdgeNode.Text);
  const int b = StrToInt(EditSecondEdgeNode.Text);
  if (a >= 1 && a <= MAXNODENUM && b >= 1 && b <= MAXNODENUM) {
    // FindEdge gives -1 when no edge joins the two nodes; any other result is handed to DeleteEdge
    // as it is.
    const int i = FindEdge(a, b);
    if (i == -1)
      ShowMessage("The node numbers are not matched with the existing edge node numbers");
    else
      DeleteEdge(i);
  } else {
    ShowMessage("One or more node numbers are not between 0-" + IntToStr(MAXNODENUM));
  }
}

void TForm1::RefreshEdges() {
  // The order matters: the repaint comes first because it would wipe lines drawn before it, and
  // the positions are synchronised before any line uses them. Labels and symbols are refreshed
  // last so that they lie over the lines.
  Repaint();
  Canvas.PenWidth = 3;
  SyncNodeLocationsFromShapes();
  for (int i = 0; i < NumOfActiveEdges; ++i) {
    const int e = ActiveEdgeList[i];
    const TEdgeInformation& rec = EdgeInformation[e];
    const TNodeLocation& p = NodeLocations[rec.FirstNodeNum];
    const TNodeLocation& q = NodeLocations[rec.SecondNodeNum];
    // Islands without a colour of their own (a file may hold any number) are
    // drawn in black.
    const bool coloured = rec.EdgeIsland >= 0 && rec.EdgeIsland <= 5;
    Canvas.PenColor = coloured ? IslandColors[rec.EdgeIsland] : clBlack;
    Canvas.MoveTo(p.XCoord, p.YCoord);
    Canvas.LineTo(q.XCoord, q.YCoord);
    if (TLabel* l = EdgeLabels[e].get()) {
      // The label is centred on the middle of the edge: ends at x = 100 and 200 with a width of 20
      // give Left = 140.
      l->Left = (p.XCoord + q.XCoord) / 2 - l->Width / 2;
      l->Top = (p.YCoord + q.YCoord) / 2 - l->Height / 2;
    }
  }
  for (int i = 0; i < NumOfActiveEdges; ++i)
    if (const TLabel* l = EdgeLabels[ActiveEdgeList[i]].get()) l->Refresh();
  for (int i = 0; i < NumOfActiveNodes; ++i)
    if (const TShape* s = NodeShapes[ActiveNodeList[i]].get()) s->Refresh();
  for (int i = 0; i < NumOfActiveNodes; ++i)
    if (const TLabel* l = NodeLabels[ActiveNodeList[i]].get()) l->Refresh();
}

void TForm1::ShowAllGWs() {
  TStrings& lines = MemoNodeText.Lines;
  lines.Add("");
  lines.Add("Show All GWs of the Topology");
  // Gateways are numbered from 1 in the text but stored from 0, so GW-1 is GWList[0].
  for (int k = 1; k <= NumOfGWs; ++k)
    lines.Add("Node number of GW-" + IntToStr(k) + ": " + IntToStr(GWList[k - 1]));
}

void TForm1::ButtonOpenInfoClick() {
  // The caption names what the next click will do, so it has to change together with the
  // visibility.
  if (TabbedNotebookInfoScreen.Visible) {
    TabbedNotebookInfoScreen.Visible = false;
    ButtonOpenInfo.Caption = "Open Info Screen";
  } else {
    TabbedNotebookInfoScreen.Visible = true;
    ButtonOpenInfo.Caption = "Close Info Screen";
  }
}

}  // namespace tess
