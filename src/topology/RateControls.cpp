// Whole-network rate operations and the border controls of the rate chart.
#include <algorithm>
#include <climits>

#include "app/Unit1.h"

namespace tess {

void TForm1::FixMinDR() {
  DeleteAllEdges();
  const long double reach =
      static_cast<long double>(StrToInt(LabelBorderMax.Caption)) * MinDRRangeFactor;
  for (int i = 0; i < NumOfActiveNodes; ++i)
    for (int j = i + 1; j < NumOfActiveNodes; ++j) {
      const int a = ActiveNodeList[i], b = ActiveNodeList[j];
      const float d = static_cast<float>(NodeDistanceOf(a, b));
      if (d <= reach) CreateEdge(a, b, 1.0f, 1);
    }
}

void TForm1::ApplyDistBasedDRs() {
  // Every link takes the rate of its length, each exactly once: links of the
  // same length end with the same rate, whatever their place in the list.
  // The links keep their slots, their order and their islands; only the
  // value and its label change.
  for (int i = 0; i < NumOfActiveEdges; ++i) {
    const int e = ActiveEdgeList[i];
    TEdgeInformation& rec = EdgeInformation[e];
    const float r = RateFromDistance(static_cast<float>(NodeDistanceOf(rec.FirstNodeNum, rec.SecondNodeNum)));
    if (r == rec.EdgeValue) continue;
    rec.EdgeValue = r;
    if (TLabel* l = EdgeLabels[e].get()) l->SetCaption(FloatToStr(r));
  }
  RefreshThroughputTable();
}

namespace {
// v + left - 1 in 64 bits, held to the int range: a typed value near the
// integer limit is refused by the move operation, and its panel x must not
// overflow on the way there.
int PanelX(int v, int left) {
  const long long x = static_cast<long long>(v) + left - 1;
  return static_cast<int>(std::clamp<long long>(x, INT_MIN, INT_MAX));
}
}  // namespace

// Every border maps its value v to the panel x = v + left of the 11 Mbps bar
// - 1, the 2-1 border included, so that the four bars stay side by side on
// one axis (the move operations keep each bar's right edge on the next one).
void TForm1::EditBorder11_5_5KeyPress(char key) {
  if (key != 13) return;
  const int v = StrToInt(EditBorder11_5_5.Text);
  MoveBorder11_5_5(PanelX(v, Shape11Mbps.Left));
  LabelBorder11_5_5.SetCaption(EditBorder11_5_5.Text);
}

void TForm1::UpDownBorder11_5_5Changing() { BorderUpDownChanging = true; }

void TForm1::EditBorder11_5_5Change() {
  if (!BorderUpDownChanging) return;
  BorderUpDownChanging = false;
  LabelBorder11_5_5.SetCaption(EditBorder11_5_5.Text);
  MoveBorder11_5_5(PanelX(StrToInt(EditBorder11_5_5.Text), Shape11Mbps.Left));
}

void TForm1::EditBorder5_5_2KeyPress(char key) {
  if (key != 13) return;
  const int v = StrToInt(EditBorder5_5_2.Text);
  MoveBorder5_5_2(PanelX(v, Shape11Mbps.Left));
  LabelBorder5_5_2.SetCaption(EditBorder5_5_2.Text);
}

void TForm1::UpDownBorder5_5_2Changing() { BorderUpDownChanging = true; }

void TForm1::EditBorder5_5_2Change() {
  if (!BorderUpDownChanging) return;
  BorderUpDownChanging = false;
  LabelBorder5_5_2.SetCaption(EditBorder5_5_2.Text);
  MoveBorder5_5_2(PanelX(StrToInt(EditBorder5_5_2.Text), Shape11Mbps.Left));
}

void TForm1::EditBorder2_1KeyPress(char key) {
  if (key != 13) return;
  const int v = StrToInt(EditBorder2_1.Text);
  MoveBorder2_1(PanelX(v, Shape11Mbps.Left));
  LabelBorder2_1.SetCaption(EditBorder2_1.Text);
}

void TForm1::UpDownBorder2_1Changing() { BorderUpDownChanging = true; }

void TForm1::EditBorder2_1Change() {
  if (!BorderUpDownChanging) return;
  BorderUpDownChanging = false;
  LabelBorder2_1.SetCaption(EditBorder2_1.Text);
  MoveBorder2_1(PanelX(StrToInt(EditBorder2_1.Text), Shape11Mbps.Left));
}

}  // namespace tess
