// Moving and scaling the whole network. A transform moves every node or,
// when any node centre would reach an area border, none. Only the symbols and
// labels move; NodeLocations follow at the next RefreshEdges.
#include "app/Unit1.h"

namespace tess {

namespace {
// Offset from a symbol's left edge to its centre.
int CentreOffsetX(int nodeType) { return nodeType == 1 ? 11 : 8; }
int Scaled(int v, int c, float f) {
  return static_cast<int>(static_cast<long double>(v - c) * f) + c;
}
}  // namespace

void TForm1::MoveTopology(MoveDirection dir) {
  const int d = StrToInt(EditMoveTopology.Text);
  const bool vertical = dir == MoveDirection::Up || dir == MoveDirection::Down;
  // In 64 bits: the negation of the lowest integer does not fit in an int.
  const long long step =
      (dir == MoveDirection::Up || dir == MoveDirection::Left) ? -static_cast<long long>(d) : d;
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    const TShape& s = *NodeShapes[n];
    if (vertical) {
      const long long centre = s.Top + step + 8;
      if (!(AreaTopBorder < centre && centre < AreaBottomBorder)) return;
    } else {
      const long long centre = s.Left + step + CentreOffsetX(NodeInformation[n - 1].NodeType);
      if (!(AreaLeftBorder < centre && centre < AreaRightBorder)) return;
    }
  }
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    TShape& s = *NodeShapes[n];
    TLabel& l = *NodeLabels[n];
    // Every centre lies inside the area after the move, so the step is small.
    const int by = static_cast<int>(step);
    if (vertical) {
      s.Top += by;
      l.Top += by;
    } else {
      s.Left += by;
      l.Left += by;
    }
  }
}

void TForm1::ScaleTopology() {
  const float f = static_cast<float>(StrToFloat(EditScaleTopology.Text));
  const int cx = (AreaLeftBorder + AreaRightBorder) / 2;
  const int cy = (AreaTopBorder + AreaBottomBorder) / 2;
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    const TShape& s = *NodeShapes[n];
    const long double left = static_cast<long double>(s.Left - cx) * f + cx;
    const long double top = static_cast<long double>(s.Top - cy) * f + cy;
    // Checked in extended precision first so that a huge factor cannot
    // overflow the integer conversion.
    if (!(left > AreaLeftBorder - 20 && left < AreaRightBorder + 20 && top > AreaTopBorder - 20 &&
          top < AreaBottomBorder + 20))
      return;
    const int newLeft = Scaled(s.Left, cx, f), newTop = Scaled(s.Top, cy, f);
    const int centreX = newLeft + CentreOffsetX(NodeInformation[n - 1].NodeType);
    if (!(AreaLeftBorder < centreX && centreX < AreaRightBorder && AreaTopBorder < newTop + 8 &&
          newTop + 8 < AreaBottomBorder))
      return;
  }
  for (int i = 0; i < NumOfActiveNodes; ++i) {
    const int n = ActiveNodeList[i];
    TShape& s = *NodeShapes[n];
    TLabel& l = *NodeLabels[n];
    s.Left = Scaled(s.Left, cx, f);
    s.Top = Scaled(s.Top, cy, f);
    l.Left = Scaled(l.Left, cx, f);
    l.Top = Scaled(l.Top, cy, f);
  }
}

}  // namespace tess
