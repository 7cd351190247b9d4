// Times the brute force on a 10-node network (3150 seed sets x 4! orders =
// 75600 lines), once with the island records as the program leaves them
// (empty: every attachment fails with its message) and once with islands
// that accept the attached nodes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "BenchSupport.h"

namespace {
using tess::bench::CountingHost;
using tess::bench::StatusKb;


// Ten nodes on two rows, 100 pixels apart.
void BuildNetwork(tess::TForm1& f) {
  for (int n = 1; n <= 10; ++n) f.AddNode(n, 100 + 100 * ((n - 1) % 5), 100 + 100 * ((n - 1) / 5), 0);
}

void Run(const char* what, bool fillIslands) {
  CountingHost host;
  auto form = std::make_unique<tess::TForm1>(host);
  BuildNetwork(*form);
  if (fillIslands) {
    // Each island holds some of the seed candidates, with weights so that
    // the overall value is a real figure.
    const int members[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int k = 0; k < 3; ++k) {
      auto& isl = form->IslandInformation[k];
      for (int p = 0; p < 3; ++p) isl.IslandMembers[p] = members[k][p];
      isl.NumOfIslandMembers = 3;
      isl.NumOfIslandNodes = k + 1;
      isl.IslandAvgThroughput = 10.0f * (k + 1);
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  form->RunBruteForce();
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%s: %d lines in %.2f s, %ld messages, best line %s, best %s, progress %s\n", what,
              form->StringGridBruteForceTable.RowCount() - 1,
              std::chrono::duration<double>(t1 - t0).count(), host.Messages,
              form->LabelBruteForceResultingLineNum.Caption.c_str(),
              form->LabelBruteForceResultingThr.Caption.c_str(),
              form->LabelProgressBarStatus.Caption.c_str());
}
}  // namespace

// The largest table the brute force takes: 11 nodes, 3150 x 5! lines.
void BuildLargestTable() {
  CountingHost host;
  auto form = std::make_unique<tess::TForm1>(host);
  for (int n = 1; n <= 11; ++n) form->AddNode(n, 50 * n, 100, 0);
  const auto t0 = std::chrono::steady_clock::now();
  form->BuildBruteForceTable(11);
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("table of 11 nodes: %d lines built in %.2f s\n",
              form->StringGridBruteForceTable.RowCount() - 1,
              std::chrono::duration<double>(t1 - t0).count());
}

int main() {
  BuildLargestTable();
  std::printf("peak resident memory (VmHWM) after the 11-node table: %.1f MB\n",
              StatusKb("VmHWM:") / 1024.0);
  Run("empty islands", false);
  Run("filled islands", true);
  std::printf("peak resident memory (VmHWM): %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  return 0;
}
