// Prints how long a whole form takes to build and the peak memory it needs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "BenchSupport.h"

namespace {
using tess::bench::CountingHost;
using tess::bench::StatusKb;

}  // namespace

int main() {
  CountingHost host;
  for (auto set : {tess::ParameterSet::A, tess::ParameterSet::B}) {
    const auto t0 = std::chrono::steady_clock::now();
    // The form lives on the heap, off the stack, and is freed at the end of each pass, after t1,
    // so its destruction is not timed and the two forms never exist together.
    auto form = std::make_unique<tess::TForm1>(host, set);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("set %s: form built in %.1f ms, sizeof(TForm1) = %.1f MB\n",
                tess::ParameterSetName(set),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                sizeof(tess::TForm1) / 1048576.0);
  }
  // The high-water mark survives the freeing of both forms, so it reflects the larger moment, not
  // a sum.
  std::printf("peak resident memory (VmHWM): %.1f MB\n", StatusKb("VmHWM:") / 1024.0);
  return 0;
}
