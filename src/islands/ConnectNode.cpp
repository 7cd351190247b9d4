// Connecting a node to one of the three islands with one new edge.
//
// For each island the member nearest to the node gives a distance and, by the
// rate-chart borders, a link rate of 54, 12 or 1 Mbps (or no link). The island
// is then chosen either by the overall throughput the throughput table
// predicts for those rates ("System") or by the highest link rate ("User"),
// and the node is joined to the nearest member of that island.
#include <algorithm>

#include "app/Unit1.h"

namespace tess {

namespace {
const char* kButtonNoRow =
    "Error in ConnectRandNode button, choosing an island part\n"
    "There is no match for that rates at throughput table";
const char* kButtonNoConnection =
    "Error in ConnectRandNode button, choosing an island part\n"
    "There can be no connection between node and islands";
const char* kConnectNoRow =
    "Error in ConnectNodeToIsland function, choosing an island part\n"
    "There is no match for that rates at throughput table";
const char* kConnectNoConnection =
    "Error in ConnectNodeToIsland function, choosing an island part\n"
    "There can be no connection between node and islands";
const char* kUserNoConnection = "there is no connection between the node and the islands";
}  // namespace

void TForm1::FindIslandLink(int k, int node, int x, int y, TIslandConnectionPair& pair,
                            float& minDistance) {
  const TIslandInformation& isl = IslandInformation[k - 1];
  const int count = std::clamp(isl.NumOfIslandMembers, 0, Cap.nodes);
  int nearest = -1;
  float best = -1.0f;
  for (int p = 0; p < count; ++p) {
    const int m = isl.IslandMembers[p];
    // The node itself is no partner: joining it would be an edge to itself.
    if (m == node || m < 1 || m > Cap.nodes) continue;
    const float d = static_cast<float>(
        NodeDistance(x, y, NodeLocations[m].XCoord, NodeLocations[m].YCoord));
    if (nearest == -1 || d < best) {  // a later member wins only when strictly nearer
      nearest = m;
      best = d;
    }
  }
  minDistance = best;
  if (nearest == -1) {
    pair.Rate = 0;
    return;
  }
  pair.NodeToConnect = nearest;
  // The borders are read anew each time: the rate chart may have moved them.
  const long double border54 = StrToFloat(LabelBorder11_5_5.Caption);
  const long double border12 = StrToFloat(LabelBorder5_5_2.Caption);
  if (best < border54)
    pair.Rate = IslandLinkRates[2];
  else if (best < border12)
    pair.Rate = IslandLinkRates[1];
  else if (best < 1000.0f)
    pair.Rate = IslandLinkRates[0];
  else
    pair.Rate = 0;
}

namespace {
// What the "System" choice reads: the "Add I1".."Add I3" figures of the found
// row of the throughput table and the islands the node has a link to, in
// island order.
struct SystemChoice {
  long double A[3];
  int linked[3];
  int count = 0;
};

SystemChoice ReadSystemChoice(const TStringGrid& table, int row, const TIslandConnectionPair* pairs) {
  SystemChoice c{};
  for (int j = 0; j < 3; ++j) c.A[j] = StrToFloat(table.Cell(11 + j, row));
  for (int j = 0; j < 3; ++j)
    if (pairs[j].Rate != 0) c.linked[c.count++] = j + 1;
  return c;
}
}  // namespace

void TForm1::ShowIslandRates(const TIslandConnectionPair (&pairs)[3]) {
  LabelRandomNodeIsland1.SetCaption("RN-Island 1 : " + IntToStr(pairs[0].Rate) + " Mbps");
  LabelRandomNodeIsland2.SetCaption("RN-Island 2 : " + IntToStr(pairs[1].Rate) + " Mbps");
  LabelRandomNodeIsland3.SetCaption("RN-Island 3 : " + IntToStr(pairs[2].Rate) + " Mbps");
}

int TForm1::IslandByLinkRate(int r1, int r2, int r3) {
  if (r1 < r2) return r2 < r3 ? 3 : 2;
  if (r1 < r3) return 3;
  return r1 != 0 ? 1 : 0;
}

int TForm1::EqualCase(int a, int b, int row) {
  if (ComboBoxEqualCaseMode.ItemIndex != 0) {  // "BalanceIslandThr.s"
    const long double ba = StrToFloat(StringGridThroughputTable.Cell(3 + a, row));
    const long double bb = StrToFloat(StringGridThroughputTable.Cell(3 + b, row));
    if (ba > bb) return a;
    if (ba < bb) return b;
  }
  return a + (b - a) * RandomBelow(2);
}

int TForm1::EqualCase3(int row) {
  if (ComboBoxEqualCaseMode.ItemIndex == 0) return RandomBelow(3) + 1;  // "Random"
  long double B[3];
  for (int k = 0; k < 3; ++k) B[k] = StrToFloat(StringGridThroughputTable.Cell(4 + k, row));
  const long double top = std::max({B[0], B[1], B[2]});
  int sharing[3];
  int n = 0;
  for (int k = 0; k < 3; ++k)
    if (B[k] == top) sharing[n++] = k + 1;
  if (n == 1) return sharing[0];
  if (n == 2) return sharing[0] + (sharing[1] - sharing[0]) * RandomBelow(2);
  return RandomBelow(3) + 1;
}

void TForm1::ButtonConnectNodeClick() {
  // The button is enabled only while a random node exists; a caller that
  // presses it without one gets told instead of reading a location that is
  // not there.
  if (RandomNode < 1 || RandomNode > Cap.nodes) {
    ShowMessage("There is no random node to connect\nCreate a random node first");
    return;
  }
  const int x = NodeLocations[RandomNode].XCoord;
  const int y = NodeLocations[RandomNode].YCoord;
  for (int k = 1; k <= 3; ++k) {
    float d = -1.0f;
    FindIslandLink(k, RandomNode, x, y, RandomNodeIslandPairs[k - 1], d);
    ShowMessage(IntToStr(k) + " th island's minDistance is : " + FloatToStr(d));
  }
  RefreshThroughputTable();
  ShowIslandRates(RandomNodeIslandPairs);
  const TIslandConnectionPair* p = RandomNodeIslandPairs;
  const int row = FindThroughputRow(p[0].Rate, p[1].Rate, p[2].Rate);
  ShowMessage("RN_I1: " + IntToStr(p[0].Rate) + "\nRN_I2: " + IntToStr(p[1].Rate) +
              "\nRN_I3: " + IntToStr(p[2].Rate) + "\nRowNumber: " + IntToStr(row) +
              "\nNodeToConnect_I1: " + IntToStr(p[0].NodeToConnect) +
              "\nNodeToConnect_I2: " + IntToStr(p[1].NodeToConnect) +
              "\nNodeToConnect_I3: " + IntToStr(p[2].NodeToConnect));
  if (row == -1) {
    ShowMessage(kButtonNoRow);
    return;
  }

  int k = 0;
  if (ComboBoxConnectRandNodeOption.ItemIndex == 0) {  // "System"
    const SystemChoice c = ReadSystemChoice(StringGridThroughputTable, row, p);
    const long double* A = c.A;
    const long double A1 = A[0], A2 = A[1], A3 = A[2];
    const int* linked = c.linked;
    const int n = c.count;
    if (n == 0) {
      ShowMessage(kButtonNoConnection);
      return;
    }
    if (n == 1) {
      k = linked[0];
    } else if (n == 2) {
      const int a = linked[0], b = linked[1];
      k = A[a - 1] < A[b - 1] ? b : a;
    } else if (A3 > A1 && A3 > A2) {
      k = 3;
    } else if (A2 > A1 && A2 >= A3) {
      k = 2;
    } else {
      k = 1;
    }
  } else {
    k = IslandByLinkRate(p[0].Rate, p[1].Rate, p[2].Rate);
    if (k == 0) {
      ShowMessage(kUserNoConnection);
      return;
    }
  }
  CreateEdge(RandomNode, p[k - 1].NodeToConnect, static_cast<float>(p[k - 1].Rate), k);
}

void TForm1::ConnectNodeToIsland(int node, int x, int y) {
  TIslandConnectionPair pairs[3];
  for (int k = 1; k <= 3; ++k) {
    float d = -1.0f;
    FindIslandLink(k, node, x, y, pairs[k - 1], d);
  }
  RefreshThroughputTable();
  ShowIslandRates(pairs);
  const int row = FindThroughputRow(pairs[0].Rate, pairs[1].Rate, pairs[2].Rate);
  if (row == -1) {
    ShowMessage(kConnectNoRow);
    return;
  }

  int k = 0;
  if (ComboBoxConnectRandNodeOption.ItemIndex == 0) {  // "System"
    const SystemChoice c = ReadSystemChoice(StringGridThroughputTable, row, pairs);
    const long double* A = c.A;
    const long double A1 = A[0], A2 = A[1], A3 = A[2];
    const int* linked = c.linked;
    const int n = c.count;
    if (n == 0) {
      ShowMessage(kConnectNoConnection);
      return;
    }
    if (n == 1) {
      k = linked[0];
    } else if (n == 2) {
      const int a = linked[0], b = linked[1];
      if (A[a - 1] < A[b - 1])
        k = b;
      else if (A[a - 1] == A[b - 1])
        k = EqualCase(a, b, row);
      else
        k = a;
    } else if (A3 > A1 && A3 > A2) {
      k = 3;
    } else if (A2 > A1 && A2 > A3) {
      k = 2;
    } else if (A1 > A2 && A1 > A3) {
      k = 1;
    } else if (A1 == A2 && A1 > A3) {
      k = EqualCase(1, 2, row);
    } else if (A2 == A3 && A2 > A1) {
      k = EqualCase(2, 3, row);
    } else if (A1 == A3 && A1 > A2) {
      k = EqualCase(1, 3, row);
    } else {  // all three equal
      k = EqualCase3(row);
    }
  } else {
    k = IslandByLinkRate(pairs[0].Rate, pairs[1].Rate, pairs[2].Rate);
    if (k == 0) {
      ShowMessage(kUserNoConnection);
      return;
    }
  }
  CreateEdge(node, pairs[k - 1].NodeToConnect, static_cast<float>(pairs[k - 1].Rate), k);
}

}  // namespace tess
