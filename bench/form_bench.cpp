// Prints how long a whole form takes to build and the peak memory it needs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/Unit1.h"

namespace {
class SilentHost : public tess::THost {
 public:
  void ShowMessage(const std::string&) override {}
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
}  // namespace

int main() {
  SilentHost host;
  for (auto set : {tess::ParameterSet::A, tess::ParameterSet::B}) {
    const auto t0 = std::chrono::steady_clock::now();
    auto form = std::make_unique<tess::TForm1>(host, set);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("set %s: form built in %.1f ms, sizeof(TForm1) = %.1f MB\n",
                tess::ParameterSetName(set),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                sizeof(tess::TForm1) / 1048576.0);
  }
  std::printf("peak resident memory (VmHWM): %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  return 0;
}
