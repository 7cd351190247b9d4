#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/Cli.h"
#include "controls/SysUtils.h"

namespace {

// A form is one block of several megabytes, made and freed for every point
// of a study and every task. glibc raises its threshold for mapping a block
// to the size of the last one freed, so the next forms come from the heap
// between smaller blocks that stay, and the process grows with the points
// (a plan of 1,000 points: 17 MB to 1.1 GB from run to run). A fixed
// threshold keeps such blocks mapped and gives them back when freed.
void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeBlocksMapped();
  tess::UseLocaleDecimalSeparator();
  tess::cli::InstallInterruptHandler();
  return tess::cli::Run(argc, argv, std::cout, std::cerr);
}
