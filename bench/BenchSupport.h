// What every benchmark program shares: a host that answers nothing and only
// counts messages (each repeat of a counted one), and the process's peak memory.
#pragma once

#include <fstream>
#include <string>

#include "controls/Controls.h"

namespace tess::bench {

class CountingHost : public THost {
 public:
  long Messages = 0;
  void ShowMessage(const std::string&) override { ++Messages; }
  // A message that a simulation gives once with its count counts as often as
  // it came, as the step-by-step reference engine shows it each time.
  void ShowRepeatedMessage(const std::string&, unsigned long long count) override {
    Messages += static_cast<long>(count);
  }
  bool ExecuteOpenDialog(TOpenDialog&) override { return false; }
  bool ExecuteSaveDialog(TSaveDialog&) override { return false; }
};

// A field of /proc/self/status in kB (VmHWM: peak resident memory), -1 if absent.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

}  // namespace tess::bench
