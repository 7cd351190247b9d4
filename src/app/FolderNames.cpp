/*
 * Builds the names and relative paths of a results folder's files and parses them back with two
 * small helpers that eat text from the front of a view. Paths depend on a Layout: files of a trial
 * below its `from` stay flat, later ones go in a folder named by a range of trial numbers. The
 * limits that decide when grouping starts are one process-wide value behind a mutex, read as a
 * copy. A Layout, once chosen, no longer consults those limits, and its text form can be parsed
 * back to the same values.
 */
#include "app/FolderNames.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace tess::names {

namespace {

// The number at the start of `s` (one to six digits), and the rest.
bool TakeNumber(std::string_view& s, int& value) {
  // All digits are counted before the length is judged, so "1234567" is refused rather than read
  // as 123456 with a 7 left over. Six digits also keep std::stoi within int. On failure `s` and
  // `value` are unchanged.
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > 6) return false;
  value = std::stoi(std::string(s.substr(0, n)));
  s.remove_prefix(n);
  return true;
}

// Removes `word` from the front of `s` only on a match, so a failed try leaves `s` ready for
// another. substr clamps to the length of `s`, so a shorter text simply compares unequal.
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

// The width comes from the count: point 7 of 120 gives "point-007". A number longer than the count
// is not cut.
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

// Here the stage comes first in the name and the trial second, so the fields are filled in the
// opposite order to ParseSetFile: "_Topology_3of12.txt" gives number 3, trial 12.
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
  // "Alg" may be absent, which leaves number at 0; once it is there, a number must follow.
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

// ---- the layout of large runs ------------------------------------------------------

namespace {

struct Limits {
  int flatTrials = 200, flatPoints = 500, perFolder = 100;
};

// "T,P,G" with each a whole number >= 1; false otherwise.
bool ParseLimits(const std::string& text, Limits& out) {
  std::string_view s = text;
  Limits l;
  if (!TakeNumber(s, l.flatTrials) || !Take(s, ",") || !TakeNumber(s, l.flatPoints) ||
      !Take(s, ",") || !TakeNumber(s, l.perFolder) || !s.empty() || l.flatTrials < 1 ||
      l.flatPoints < 1 || l.perFolder < 1)
    return false;
  // Written only when the whole text has passed, so a malformed text leaves the caller's limits as
  // they were.
  out = l;
  return true;
}

std::mutex& LimitsLock() {
  static std::mutex m;
  return m;
}

// Hands out a reference to the shared value, so callers hold LimitsLock() while they use it. The
// environment is read once, on the first call; later changes to the variable have no effect.
Limits& CurrentLimits() {
  static Limits limits = [] {
    Limits l;
    if (const char* env = std::getenv("TESSARAN_LAYOUT_LIMITS")) ParseLimits(env, l);
    return l;
  }();
  return limits;
}

Limits LimitsNow() {
  std::lock_guard<std::mutex> guard(LimitsLock());
  return CurrentLimits();
}

std::string Padded(int n, size_t width) {
  const std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// "0001-0100": the range of `per` numbers that holds n.
std::string RangeOf(int n, int per) {
  // With per = 100, n = 250 gives 249 / 100 * 100 + 1 = 201 and last = 300, so "0201-0300"; n =
  // 200 still falls in "0101-0200". `n` and `per` must be at least 1.
  const int first = (n - 1) / per * per + 1;
  const int last = first + per - 1;
  // Both ends take the width of the larger one: n = 10000 gives "09901-10000".
  const size_t width = std::max<size_t>(4, std::to_string(last).size());
  return Padded(first, width) + "-" + Padded(last, width);
}

// The range of a "<first>-<last>" name.
bool ParseRange(const std::string& name, int& first, int& last) {
  std::string_view s = name;
  return TakeNumber(s, first) && Take(s, "-") && TakeNumber(s, last) && s.empty() &&
         first >= 1 && last >= first;
}

// Text() writes these pieces and Parse() demands them exactly, so changing one makes layouts
// already recorded unreadable. The "<first>-<last>" parts are literal text, not filled in.
constexpr const char* kLayoutStart = "trials from ";
constexpr const char* kLayoutMiddle = " on in folders of ";
constexpr const char* kLayoutEnd = " trials (trials/<first>-<last>, tasks/<first>-<last>)";

}  // namespace

int FlatTrials() { return LimitsNow().flatTrials; }
int FlatPoints() { return LimitsNow().flatPoints; }
int PerFolder() { return LimitsNow().perFolder; }

// Empty text restores the built-in 200, 500 and 100, not the environment's values; malformed text
// changes nothing.
void SetLimitsForTests(const std::string& limits) {
  Limits l;
  if (!limits.empty() && !ParseLimits(limits, l)) return;
  std::lock_guard<std::mutex> guard(LimitsLock());
  CurrentLimits() = l;
}

std::string PointPath(int number, int count) {
  // One copy serves both tests below, so a concurrent change of limits cannot mix two sets of
  // them.
  const Limits l = LimitsNow();
  const std::string folder = PointFolder(number, count);
  if (count <= l.flatPoints) return folder;
  return std::string(PointsFolder) + "/" + RangeOf(number, l.perFolder) + "/" + folder;
}

// Takes the range from the path itself and not from the current limits, so a path made under other
// limits still parses. "points/0001-0100/point-150" is refused because 150 lies outside its
// folder's range.
std::optional<int> ParsePointPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ParsePointFolder(path);
  const auto n = ParsePointFolder(path.substr(slash + 1));
  const std::string head = path.substr(0, slash);
  const std::string prefix = std::string(PointsFolder) + "/";
  int first = 0, last = 0;
  if (!n || head.rfind(prefix, 0) != 0 || !ParseRange(head.substr(prefix.size()), first, last) ||
      *n < first || *n > last)
    return std::nullopt;
  return n;
}

std::string Layout::Group(int trial) const {
  // The empty result is how TrialFolder and TaskFolder recognise a flat trial. The perFolder test
  // also keeps RangeOf from dividing by zero.
  if (Flat() || trial < from || perFolder < 1) return {};
  return RangeOf(trial, perFolder);
}

std::filesystem::path Layout::TrialFolder(int trial) const {
  const std::string g = Group(trial);
  // Joining a file name to an empty path gives the name alone, so flat trials need no special case
  // in SetPath and ResultPath.
  return g.empty() ? std::filesystem::path() : std::filesystem::path(TrialsFolder) / g;
}

std::filesystem::path Layout::TaskFolder(int trial) const {
  const std::string g = Group(trial);
  return g.empty() ? std::filesystem::path(RowsFolder) : std::filesystem::path(RowsFolder) / g;
}

std::filesystem::path Layout::SetPath(int trial, int step) const {
  return TrialFolder(trial) / SetFile(trial, step);
}

std::filesystem::path Layout::ResultPath(int trial, int variant) const {
  return TrialFolder(trial) / ResultFile(trial, variant);
}

std::filesystem::path Layout::RowsPath(int variant, int trial) const {
  return TaskFolder(trial) / RowsFile(variant, trial);
}

std::filesystem::path Layout::TaskLockPath(int variant, int trial) const {
  return TaskFolder(trial) / TaskLockFile(variant, trial);
}

std::filesystem::path Layout::TaskMessagesPath(int variant, int trial) const {
  return TaskFolder(trial) / TaskMessagesFile(variant, trial);
}

std::filesystem::path Layout::Place(const std::string& fileName) const {
  if (Flat()) return fileName;
  // Only set and result names are moved. Growing-stage names start with "_Topology_", which
  // differs in case from the set files' prefix, so they stay in the run's folder.
  if (const auto set = ParseSetFile(fileName)) return TrialFolder(set->trial) / fileName;
  if (const auto result = ParseResultFile(fileName)) return TrialFolder(result->trial) / fileName;
  return fileName;
}

std::vector<std::filesystem::path> Layout::Folders(int trials) const {
  std::vector<std::filesystem::path> folders;
  if (Flat()) return folders;
  std::string last;
  for (int t = from; t <= trials; ++t) {
    const std::string g = Group(t);
    // Trials are visited in ascending order, so those of one group are adjacent and comparing with
    // the last group is enough. With from = 150, perFolder = 100 and trials = 250, the groups are
    // 0101-0200 and 0201-0300, each adding a trial folder and a task folder.
    if (g == last) continue;
    last = g;
    folders.push_back(TrialFolder(t));
    folders.push_back(TaskFolder(t));
  }
  return folders;
}

std::string Layout::Text() const {
  if (Flat()) return {};
  return kLayoutStart + std::to_string(from) + kLayoutMiddle + std::to_string(perFolder) +
         kLayoutEnd;
}

std::optional<Layout> Layout::Parse(const std::string& text) {
  // Empty text is the valid flat layout, matching Text(); nullopt is kept for text that cannot be
  // understood.
  if (text.empty()) return Layout{};
  std::string_view s = text;
  Layout l;
  if (!Take(s, kLayoutStart) || !TakeNumber(s, l.from) || !Take(s, kLayoutMiddle) ||
      !TakeNumber(s, l.perFolder) || s != kLayoutEnd || l.from < 1 || l.perFolder < 1)
    return std::nullopt;
  return l;
}

Layout LayoutForTrials(int trials) {
  const Limits l = LimitsNow();
  if (trials <= l.flatTrials) return {};
  return {1, l.perFolder};
}

Layout ExtendedLayout(const Layout& now, int planned, int trials) {
  if (!now.Flat()) return now;
  const Limits l = LimitsNow();
  // Extending 150 planned trials to 300 with a flat limit of 200 gives from = 151. Trial 151 then
  // goes in 0101-0200, while trials up to 150 keep their flat places.
  if (trials <= l.flatTrials || trials <= planned) return now;
  return {planned + 1, l.perFolder};
}

Layout LayoutOfSets(const std::filesystem::path& dir, int trials) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The trial folder of the lowest range: its first set file is the layout's
  // first grouped trial.
  int lowest = 0, per = 0;
  fs::path folder;
  for (fs::directory_iterator it(dir / TrialsFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    int first = 0, last = 0;
    if (!it->is_directory(ec) || !ParseRange(it->path().filename().string(), first, last))
      continue;
    // Directory order is unspecified, so the lowest range is sought by number. Its width gives the
    // folder size: 0101-0200 means 100.
    if (lowest == 0 || first < lowest) {
      lowest = first;
      per = last - first + 1;
      folder = it->path();
    }
  }
  int from = 0;
  for (fs::directory_iterator it(folder, ec), end; !folder.empty() && !ec && it != end;
       it.increment(ec)) {
    const auto set = ParseSetFile(it->path().filename().string());
    // The folder's range alone does not give `from`, since grouping may start inside it: if
    // 0101-0200 holds sets from trial 151 on, `from` is 151.
    if (set && (from == 0 || set->trial < from)) from = set->trial;
  }
  // Without a set file in the lowest trial folder `from` stays 0, and the flat file of trial 1 is
  // tried next, then the current limits.
  if (from > 0) return {from, per};
  if (fs::exists(dir / SetFile(1, 1), ec)) return {};
  return LayoutForTrials(trials);
}

std::vector<std::filesystem::path> RunFileFolders(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders{dir};
  std::vector<fs::path> groups;
  std::error_code ec;
  for (fs::directory_iterator it(dir / TrialsFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    int first = 0, last = 0;
    if (it->is_directory(ec) && ParseRange(it->path().filename().string(), first, last))
      groups.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting makes the result repeatable, with `dir` itself
  // kept first.
  std::sort(groups.begin(), groups.end());
  folders.insert(folders.end(), groups.begin(), groups.end());
  return folders;
}

}  // namespace tess::names
