// Moving and scaling the whole network.
#include <gtest/gtest.h>

#include "support/TestForm.h"

namespace tess::test {
namespace {

TEST(Transforms, MoveStopsAtTheAreaBorders) {
  struct Case {
    TForm1::MoveDirection dir;
    int x, y, type;  // one node's centre
    bool moves;
  };
  using D = TForm1::MoveDirection;
  // Each pair brackets a limit on the node's centre by one pixel, with a step of 10. Going left,
  // 33 ends on 23 and is allowed, while 32 would end on 22 and is refused. The last allowed
  // centres are therefore 23 and 1147 across, 21 and 637 down. The left limit is the same for
  // types 0 and 1.
  const Case cases[] = {
      {D::Up, 300, 30, 0, false},    {D::Up, 300, 31, 1, true},
      {D::Left, 32, 300, 0, false},  {D::Left, 33, 300, 0, true},
      {D::Left, 32, 300, 1, false},  {D::Left, 33, 300, 1, true},
      {D::Right, 1138, 300, 0, false}, {D::Right, 1137, 300, 1, true},
      {D::Down, 300, 628, 0, false}, {D::Down, 300, 627, 0, true},
  };
  for (const Case& c : cases) {
    TestForm f;
    // Node 1 sits mid-area and could move in every case, so it stays put only when node 2 blocks
    // the whole move.
    f->AddNode(1, 500, 300, 0);
    f->AddNode(2, c.x, c.y, c.type);
    const int left = f->NodeShapes[2]->Left, top = f->NodeShapes[2]->Top;
    const int labelLeft = f->NodeLabels[2]->Left, labelTop = f->NodeLabels[2]->Top;
    f->MoveTopology(c.dir);
    // The test never sets a step, so 10 is what a fresh form supplies.
    const int dx = c.dir == D::Left ? -10 : c.dir == D::Right ? 10 : 0;
    const int dy = c.dir == D::Up ? -10 : c.dir == D::Down ? 10 : 0;
    const int k = c.moves ? 1 : 0;
    EXPECT_EQ(f->NodeShapes[2]->Left, left + k * dx) << c.x << "," << c.y;
    EXPECT_EQ(f->NodeShapes[2]->Top, top + k * dy) << c.x << "," << c.y;
    EXPECT_EQ(f->NodeLabels[2]->Left, labelLeft + k * dx);
    EXPECT_EQ(f->NodeLabels[2]->Top, labelTop + k * dy);
    EXPECT_EQ(f->NodeShapes[1]->Left, 492 + k * dx);  // all or none
    EXPECT_EQ(f->NodeLocations[2].XCoord, c.x);      // until RefreshEdges
  }
}

TEST(Transforms, MoveOfZeroAndBadStep) {
  TestForm f;
  // This centre is already on the left and upper limits.
  f->AddNode(1, 23, 21, 0);
  f->EditMoveTopology.Text = "0";
  f->MoveTopology(TForm1::MoveDirection::Left);
  EXPECT_EQ(f->NodeShapes[1]->Left, 15);
  f->EditMoveTopology.Text = "ten";
  // Text that isn't a number makes the handler fail before any shape has moved.
  EXPECT_FALSE(f->Invoke([&] { f->ButtonMoveTopologyUpClick(); }));
  EXPECT_EQ(f->NodeShapes[1]->Top, 13);
}

TEST(Transforms, ScaleAboutTheAreaCentre) {
  TestForm f;
  f->AddNode(1, 108, 300, 0);   // symbol left 100
  f->AddNode(2, 1009, 300, 0);  // symbol left 1001
  f->AddNode(3, 600, 200, 1);
  f->EditScaleTopology.Text = "0.5";
  f->ButtonScaleTopologyClick();
  // Left 100 is 485 short of the centre at 585: trunc(-242.5) + 585 = 343. Truncation goes toward
  // zero, so rounding down would give 342.
  EXPECT_EQ(f->NodeShapes[1]->Left, 343);
  EXPECT_EQ(f->NodeShapes[2]->Left, 793);
  EXPECT_EQ(f->NodeShapes[1]->Top, 311);  // trunc((292 - 329) * 0.5) + 329
  // The label is scaled from its own left edge, so its gap to the symbol shrinks too, from 8 to 4.
  EXPECT_EQ(f->NodeLabels[1]->Left, 339);  // label left 92: trunc(-246.5) + 585
  EXPECT_EQ(f->NodeShapes[3]->Left, 587);  // left 589: trunc(2) + 585

  const int before = f->NodeShapes[2]->Left;
  f->EditScaleTopology.Text = "1";
  f->ScaleTopology();
  EXPECT_EQ(f->NodeShapes[2]->Left, before);

  // Left 793 would become 208 * 3 + 585 = 1209.
  f->EditScaleTopology.Text = "3";  // node 2 would leave the area: nothing moves
  f->ScaleTopology();
  EXPECT_EQ(f->NodeShapes[1]->Left, 343);
  EXPECT_EQ(f->NodeShapes[2]->Left, 793);
  // The products here are far beyond the range of int, and the positions must still hold.
  f->EditScaleTopology.Text = "1e30";
  f->ScaleTopology();
  EXPECT_EQ(f->NodeShapes[2]->Left, 793);
}

TEST(Transforms, SavingBeforeRefreshWritesOldPositions) {
  TestForm f;
  f->AddNode(1, 300, 300, 0);
  f->MoveTopology(TForm1::MoveDirection::Right);
  // The move has shifted only the shapes and labels, so the text still shows x as 300 until
  // RefreshEdges runs.
  f->BuildTopologyText();
  EXPECT_EQ(f->MemoNodeText.Lines[4].substr(19, 4), "300 ");
  f->RefreshEdges();
  f->BuildTopologyText();
  EXPECT_EQ(f->MemoNodeText.Lines[4].substr(19, 4), "310 ");
}

}  // namespace
}  // namespace tess::test
