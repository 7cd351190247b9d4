#include "app/FolderNames.h"

#include <string_view>

namespace tess::names {

namespace {

// The number at the start of `s` (one to six digits), and the rest.
bool TakeNumber(std::string_view& s, int& value) {
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > 6) return false;
  value = std::stoi(std::string(s.substr(0, n)));
  s.remove_prefix(n);
  return true;
}

bool Take(std::string_view& s, std::string_view word) {
  if (s.substr(0, word.size()) != word) return false;
  s.remove_prefix(word.size());
  return true;
}

}  // namespace

std::string SetFile(int trial, int step) {
  return "_TOPOLOGY_Tr" + std::to_string(trial) + "_Topo" + std::to_string(step) + ".txt";
}

std::string GrowingStageFile(int stage, int trial) {
  return "_Topology_" + std::to_string(stage) + "of" + std::to_string(trial) + ".txt";
}

std::string ResultFile(int trial, int variant) {
  std::string name = "ResultingMatlabDataTrial" + std::to_string(trial);
  if (variant > 0) name += "Alg" + std::to_string(variant);
  return name + ".txt";
}

std::string RowsFile(int variant, int trial) {
  return "Trial" + std::to_string(trial) + "Alg" + std::to_string(variant) + ".txt";
}

std::string TaskLockFile(int variant, int trial) {
  return "Trial" + std::to_string(trial) + "Alg" + std::to_string(variant) + ".lock";
}

std::string TaskMessagesFile(int variant, int trial) {
  return "Trial" + std::to_string(trial) + "Alg" + std::to_string(variant) + ".messages";
}

std::string PointFolder(int number, int count) {
  const std::string digits = std::to_string(number);
  const size_t width = std::to_string(count).size();
  return "point-" + std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::optional<TrialAndNumber> ParseSetFile(const std::string& name) {
  std::string_view s = name;
  TrialAndNumber r;
  if (Take(s, "_TOPOLOGY_Tr") && TakeNumber(s, r.trial) && Take(s, "_Topo") &&
      TakeNumber(s, r.number) && s == ".txt")
    return r;
  return std::nullopt;
}

std::optional<TrialAndNumber> ParseGrowingStageFile(const std::string& name) {
  std::string_view s = name;
  TrialAndNumber r;
  if (Take(s, "_Topology_") && TakeNumber(s, r.number) && Take(s, "of") &&
      TakeNumber(s, r.trial) && s == ".txt")
    return r;
  return std::nullopt;
}

std::optional<TrialAndNumber> ParseResultFile(const std::string& name) {
  std::string_view s = name;
  TrialAndNumber r;
  if (!Take(s, "ResultingMatlabDataTrial") || !TakeNumber(s, r.trial)) return std::nullopt;
  if (Take(s, "Alg") && !TakeNumber(s, r.number)) return std::nullopt;
  if (s != ".txt") return std::nullopt;
  return r;
}

std::optional<int> ParsePointFolder(const std::string& name) {
  std::string_view s = name;
  int n = 0;
  if (Take(s, "point-") && TakeNumber(s, n) && s.empty()) return n;
  return std::nullopt;
}

}  // namespace tess::names
