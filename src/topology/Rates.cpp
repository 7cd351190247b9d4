// The rate of a link from its length, and the borders of the rate chart.
#include "app/Unit1.h"

namespace tess {

namespace {
// The border factor is the single-precision value of 0.3; products are formed
// in extended precision.
constexpr float kBorderFactor = 0.3f;
long double Limit(int border) { return static_cast<long double>(border) * kBorderFactor; }
}  // namespace

float TForm1::RateFromDistance(float d) {
  const int b11 = StrToInt(LabelBorder11_5_5.Caption);
  const int b5 = StrToInt(LabelBorder5_5_2.Caption);
  const int b2 = StrToInt(LabelBorder2_1.Caption);
  const int bmax = StrToInt(LabelBorderMax.Caption);
  const long double x = d;
  if (x <= 0 || x > Limit(bmax)) return -1.0f;
  if (x <= Limit(b11)) return 11.0f;
  if (x > Limit(b11) && x <= Limit(b5)) return 5.5f;
  if (x > Limit(b5) && x <= Limit(b2)) return 2.0f;
  if (x > Limit(b2) && x <= Limit(bmax)) return 1.0f;
  return 0.0f;
}

namespace {
const char* kBorderMessage =
    "Inappropriate input\nInput has minus sign or is bigger than the next border value";

// Moves the left edge of `above` to x, widening it and narrowing `below` by
// the same amount, and places the border label and the bar's label.
void ShiftBar(TShape& above, TShape& below, TLabel& borderLabel, TLabel& barLabel, int x) {
  const int delta = above.Left - x;
  above.Left = x;
  above.Width += delta;
  below.Width -= delta;
  borderLabel.Left = x - 10;
  barLabel.Left = x + 3;
}
}  // namespace

void TForm1::MoveBorder11_5_5(int x) {
  const int v = StrToInt(EditBorder11_5_5.Text);
  if (v / 2 > 0 && v / 2 < StrToInt(LabelBorder5_5_2.Caption) / 2)
    ShiftBar(Shape5_5Mbps, Shape11Mbps, LabelBorder11_5_5, Label5_5Mbps, x);
  else
    ShowMessage(kBorderMessage);
}

void TForm1::MoveBorder5_5_2(int x) {
  const int v = StrToInt(EditBorder5_5_2.Text);
  if (v / 2 < 500 && v / 2 > StrToInt(LabelBorder11_5_5.Caption) / 2)
    ShiftBar(Shape2Mbps, Shape5_5Mbps, LabelBorder5_5_2, Label2Mbps, x);
  else
    ShowMessage(kBorderMessage);
}

void TForm1::MoveBorder2_1(int x) {
  const int v = StrToInt(EditBorder2_1.Text);
  if (v / 2 < 500 && v / 2 > StrToInt(LabelBorder5_5_2.Caption) / 2)
    ShiftBar(Shape1Mbps, Shape2Mbps, LabelBorder2_1, Label1Mbps, x);
  else
    ShowMessage(kBorderMessage);
}

}  // namespace tess
