// Whole simulations of the reference engine on grown topologies: prints, for
// every routing variant, simulations per second and events (passes of the run
// loop) per second, and at the end the peak resident memory.
//
// The topologies are the bundled base networks grown with the random
// placement of the topology sets (4 connected nodes a step) to about 10, 26
// and 42 non-gateway nodes with parameter set A and 92 with set B, so every
// run of the benchmark measures the same networks.
//
// Usage: engine_bench [simulations per variant, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/Unit1.h"

namespace {

class SilentHost : public tess::THost {
 public:
  int messages = 0;
  void ShowMessage(const std::string&) override { ++messages; }
  bool ExecuteOpenDialog(tess::TOpenDialog&) override { return false; }
  bool ExecuteSaveDialog(tess::TSaveDialog&) override { return false; }
};

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// The base network grown until it has at least `nonGW` non-gateway nodes, as
// topology text.
std::string GrownTopology(tess::ParameterSet set, const char* base, int nonGW) {
  SilentHost host;
  auto f = std::make_unique<tess::TForm1>(host, set);
  f->MemoNodeText.Lines.LoadFromFile(std::string(TESSARAN_EXAMPLES) + "/" + base);
  f->ParseTopologyText();
  while (f->NumOfNonGWNodes < nonGW) f->PlaceRandomNodes();
  f->BuildTopologyText();
  return f->MemoNodeText.Lines.Text();
}

}  // namespace

int main(int argc, char** argv) {
  const int S = argc > 1 ? std::atoi(argv[1]) : 3;
  if (S < 1 || S > tess::NUM_SIMULATIONS_CAP) {
    std::fprintf(stderr, "simulations per variant: 1..%d\n", tess::NUM_SIMULATIONS_CAP);
    return 2;
  }
  struct Size {
    tess::ParameterSet set;
    const char* base;
    int nonGW;
  } sizes[] = {{tess::ParameterSet::A, "base-a.txt", 10},
               {tess::ParameterSet::A, "base-a.txt", 26},
               {tess::ParameterSet::A, "base-a.txt", 42},
               {tess::ParameterSet::B, "base-b.txt", 92}};
  std::printf("%-4s %-6s %-16s %5s %10s %10s %12s %10s %9s\n", "set", "nonGW", "variant", "sims",
              "s/sim", "sims/s", "events/s", "events", "coverage");
  for (const Size& size : sizes) {
    const std::string text = GrownTopology(size.set, size.base, size.nonGW);
    for (int item = 0; item < 8; ++item) {
      SilentHost host;
      auto f = std::make_unique<tess::TForm1>(host, size.set);
      f->MemoNodeText.Lines.SetText(text);
      f->ParseTopologyText();
      f->AssignEdgeRateGroups();
      f->ComboBoxAlgorithmSet.SetItemIndex(item);
      unsigned long long events = 0;
      float coverage = 0;
      const auto t0 = std::chrono::steady_clock::now();
      for (int s = 0; s < S; ++s) {
        f->PrepareSimulation();
        f->RunSimulation(0);
        f->BuildVideoReceiverList(0);
        f->ComputeSimulationStatistics(s);
        events += f->SimulationEventCount;
        coverage += f->CoverageOfSimulation[s];
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%-4s %-6d %-16s %5d %10.3f %10.2f %12.0f %10llu %8.1f%%\n",
                  tess::ParameterSetName(size.set), f->NumOfNonGWNodes,
                  f->ComboBoxAlgorithmSet.Text.c_str(), S, seconds / S, S / seconds,
                  events / seconds, events / S, coverage / S);
      std::fflush(stdout);
    }
  }
  std::printf("peak resident memory (VmHWM): %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  return 0;
}
