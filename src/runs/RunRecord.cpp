/*
 * Keeps a run's description as an ordered list of key and value pairs, converts it to and from the
 * text of run-info.txt, and decides from it whether a new run fits a folder. Text and Parse are
 * the two halves of one format and have to change together; Write and Read put them on disk.
 * DifferencesFromFolder first finds out from the file names which kinds of files lie in the
 * folder, then compares the identifying keys of those kinds between the recorded and the new
 * record. The same key lists feed Identity, so an edit to them affects both the comparison and the
 * checksum.
 */
#include "runs/RunRecord.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "controls/SysUtils.h"

namespace tess::runs {

namespace fs = std::filesystem;

void RunRecord::Set(const std::string& key, const std::string& value) {
  for (auto& [k, v] : fields_)
    if (k == key) {
      // Replacing in place keeps the field's position, so Text writes the keys in the order they
      // were first added.
      v = value;
      return;
    }
  fields_.emplace_back(key, value);
}

void RunRecord::Remove(const std::string& key) {
  // Erases all fields with this key. Parse can store a key twice, while Set and Get deal with the
  // first match.
  fields_.erase(
      std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; }),
      fields_.end());
}

bool RunRecord::Has(const std::string& key) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; });
}

std::string RunRecord::Get(const std::string& key) const {
  for (const auto& [k, v] : fields_)
    if (k == key) return v;
  // An absent key and a key with an empty value look the same here; callers that must tell them
  // apart ask Has.
  return "";
}

std::string RunRecord::Text() const {
  std::string s;
  for (const auto& [key, value] : fields_) {
    s += key + ":";
    std::istringstream lines(value);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
      // The first line follows the colon after one space and later lines get two, which is how
      // Parse knows them as continuations. The value "a\nb" under key k becomes "k: a" and "  b";
      // one that starts with a newline leaves "k:" alone on its line.
      s += (first ? (line.empty() ? "" : " ") : "  ") + line + "\n";
      first = false;
    }
    // An empty value yields no line at all from getline, so the newline is added here; without it
    // the next key would run on behind this colon.
    if (first) s += "\n";
  }
  return s;
}

RunRecord RunRecord::Parse(const std::string& text) {
  RunRecord r;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Accepts files saved with CRLF line ends, whose '\r' would otherwise stay in the values and
    // make them compare unequal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == ' ') {
      const size_t text = line.find_first_not_of(' ');
      // An indented line before the first key has no value to join and is dropped; one made of
      // spaces alone adds nothing.
      if (!r.fields_.empty() && text != std::string::npos) {
        std::string& value = r.fields_.back().second;
        value += '\n';
        value.append(line, text);
      }
      continue;
    }
    // The first colon ends the key, so a value may contain colons itself: "k: a: b" gives key "k"
    // and value "a: b".
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // Takes off just the one space that Text adds; further spaces belong to the value.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    r.fields_.emplace_back(line.substr(0, colon), value);
  }
  return r;
}

RunRecord RunRecord::Read(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_regular_file(dir / RunInfoFileName, ec)) return {};
  try {
    return Parse(ReadFileBytes(dir / RunInfoFileName));
  } catch (const EFileError&) {
    return {};
  }
}

void RunRecord::Write(const fs::path& dir) const { WriteFileWhole(dir / RunInfoFileName, Text()); }

const std::vector<std::string>& CommonIdentifyingKeys() {
  // The order counts as well as the names: Identity joins the keys in this order, so moving one
  // changes the checksum of records that hold it and its neighbours.
  static const std::vector<std::string> keys = {"program", "parameter set", "parameter block",
                                                "experiment"};
  return keys;
}

const std::vector<std::string>& IdentifyingKeys(Products kind) {
  static const std::vector<std::string> sets = {"base checksum", "set trials"};
  static const std::vector<std::string> run = {"variants", "trials", "simulations", "multicast rate",
                                               "mode",     "seed",   "source node", "initial K"};
  static const std::vector<std::string> growing = {"start checksum", "algorithm",   "trials",
                                                   "simulations",    "multicast rate",
                                                   "source node",    "initial K"};
  return kind == Products::Sets ? sets : kind == Products::Run ? run : growing;
}

std::string RunRecord::Identity() const {
  std::string text;
  std::set<std::string> seen;
  // Some keys, such as "trials", stand in more than one list; `seen` lets them into the text once.
  // Absent keys are left out, and fields outside the lists do not affect the result.
  auto add = [&](const std::vector<std::string>& keys) {
    for (const std::string& k : keys)
      if (seen.insert(k).second && Has(k)) text += k + ": " + Get(k) + "\n";
  };
  add(CommonIdentifyingKeys());
  for (Products kind : {Products::Sets, Products::Run, Products::Growing})
    add(IdentifyingKeys(kind));
  return ContentChecksum(text);
}

namespace {

// The seed means something only in the mode that records it; the mode itself
// tells the runs apart otherwise.
bool Optional(const std::string& key) { return key == "seed"; }

// A run that sets members of the parameter block records the whole block; a
// record without one ran the parameter set's own block.
constexpr const char* kBlockKey = "parameter block";
constexpr const char* kOwnBlock = "the parameter set's own";

bool AbsentMeansOwnBlock(const std::string& key) { return key == kBlockKey; }

// Gives an absent block a text of its own, so two records without one compare equal and a record
// with a block differs from one without.
std::string BlockOf(const RunRecord& r) { return r.Has(kBlockKey) ? r.Get(kBlockKey) : kOwnBlock; }

// "OnToOnProbability: recorded 0.4, this run 0.2; ...": the members whose
// lines ("Name = value") differ.
std::string BlockDifference(const RunRecord& recorded, const RunRecord& mine) {
  if (!recorded.Has(kBlockKey) || !mine.Has(kBlockKey))
    return std::string(kBlockKey) + " (recorded " +
           (recorded.Has(kBlockKey) ? "a block of its own" : kOwnBlock) + ", this run " +
           (mine.Has(kBlockKey) ? "a block of its own" : kOwnBlock) + ")";
  auto members = [](const std::string& block) {
    std::vector<std::pair<std::string, std::string>> m;
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t eq = line.find(" = ");
      if (eq != std::string::npos) m.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
    return m;
  };
  // The loop runs over this run's members. One that the record lacks shows as "recorded none"; one
  // that only the record has is not listed, so if nothing else differs the text falls back to "its
  // members differ".
  const auto a = members(recorded.Get(kBlockKey)), b = members(mine.Get(kBlockKey));
  std::string list;
  for (const auto& [name, value] : b) {
    std::string was = "none";
    for (const auto& [n, v] : a)
      if (n == name) was = v;
    if (was != value)
      list += (list.empty() ? "" : ", ") + name + ": recorded " + was + ", this run " + value;
  }
  return std::string(kBlockKey) + " (" + (list.empty() ? "its members differ" : list) + ")";
}

bool Contains(const std::vector<Products>& v, Products p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

std::vector<Products> KindsIn(const fs::path& dir) {
  bool s = false, r = false, g = false;
  // A large run's files lie in its trial folders too.
  for (const fs::path& folder : names::RunFileFolders(dir)) {
    std::error_code ec;
    // The error code keeps the iterator from throwing: a folder that cannot be listed ends the
    // loop and adds no kinds.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const auto result = names::ParseResultFile(name);
      s = s || names::ParseSetFile(name);
      // Both experiments leave result files, and the parsed number tells them apart: above 0
      // counts as Run, 0 as Growing.
      r = r || (result && result->number > 0);
      g = g || names::ParseGrowingStageFile(name) || (result && result->number == 0);
      if (s && r && g) break;
    }
  }
  std::vector<Products> kinds;
  if (s) kinds.push_back(Products::Sets);
  if (r) kinds.push_back(Products::Run);
  if (g) kinds.push_back(Products::Growing);
  return kinds;
}

const char* KindText(Products kind) {
  switch (kind) {
    case Products::Sets:
      return "topology set files";
    case Products::Run:
      return "result files of a Run Simulation experiment";
    case Products::Growing:
      return "files of a Trial Button experiment";
  }
  return "";
}

// Settings of the routing that a record names only when a run changed them
// (the window's Source Node # and Initial K): an absent key is the form's
// start value, on either side.
bool AbsentMeansStartValue(const std::string& key) {
  return key == "source node" || key == "initial K";
}

// A file key ("base checksum") is shown by its file's name.
std::string Difference(const std::string& key, const RunRecord& recorded, const RunRecord& mine) {
  if (AbsentMeansOwnBlock(key)) return BlockDifference(recorded, mine);
  const std::string suffix = " checksum";
  // For "base checksum" the 9 characters of the suffix come off the 13 and leave "base", the key
  // whose value names the file.
  if (key.size() > suffix.size() &&
      key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string file = key.substr(0, key.size() - suffix.size());
    // Same file name but another checksum: the contents changed, so the message gives the name
    // once.
    if (recorded.Get(file) == mine.Get(file))
      return file + " (" + mine.Get(file) + " changed since the recorded run)";
    return file + " (recorded " + recorded.Get(file) + ", this run " + mine.Get(file) +
           "; their contents differ)";
  }
  return key + " (recorded " + recorded.Get(key) + ", this run " + mine.Get(key) + ")";
}

}  // namespace

// Works in two passes over the kinds present, the strict one first. A folder that holds none of
// the kinds gives an empty list, however much the records differ.
std::vector<std::string> DifferencesFromFolder(const fs::path& dir, const RunRecord& recorded,
                                               const RunRecord& mine, const FolderUse& use) {
  std::vector<std::string> out;
  // Keys already compared, so that one shared by several kinds is reported once. This is also why
  // the strict pass must come first: a lenient look at a key marks it, and its absence from the
  // record would then go unreported.
  std::set<std::string> checked;
  // Keys the files of a kind must agree on; `strict`: a key the record lacks
  // is a difference too (files of unknown making).
  auto compare = [&](const std::vector<std::string>& keys, bool strict) {
    for (const std::string& key : keys) {
      if (AbsentMeansOwnBlock(key)) {
        // A missing block has a meaning only in a record that says how the files were made, and
        // "program" is the sign of that.
        if (recorded.Has("program") && checked.insert(key).second &&
            BlockOf(recorded) != BlockOf(mine))
          out.push_back(Difference(key, recorded, mine));
        continue;
      }
      if (AbsentMeansStartValue(key)) {
        auto shown = [&](const RunRecord& r) { return r.Has(key) ? r.Get(key) : "the start value"; };
        if (recorded.Has("program") && checked.insert(key).second &&
            recorded.Get(key) != mine.Get(key))
          out.push_back(key + " (recorded " + shown(recorded) + ", this run " + shown(mine) + ")");
        continue;
      }
      // A key this run does not have is passed over, even if the record holds it.
      if (!mine.Has(key) || !checked.insert(key).second) continue;
      if (recorded.Has(key)) {
        if (recorded.Get(key) != mine.Get(key)) out.push_back(Difference(key, recorded, mine));
      } else if (strict && !Optional(key)) {
        out.push_back(key + " (not recorded)");
      }
    }
  };
  const std::vector<Products> present = KindsIn(dir);
  bool unrecorded = false;
  // The kinds this run writes over, or that depend on what it writes, first:
  // their keys must all be recorded.
  for (Products kind : present) {
    const bool writes = Contains(use.writes, kind);
    const bool dependent = Contains(use.dependent, kind);
    if (!writes && !dependent) continue;
    // Without "program" there is nothing to compare key by key; one general reason is given at the
    // end instead.
    if (!recorded.Has("program")) {
      unrecorded = true;
      continue;
    }
    compare(CommonIdentifyingKeys(), true);
    if (writes) compare(IdentifyingKeys(kind), true);
    if (dependent)
      for (Products w : use.writes) compare(IdentifyingKeys(w), true);
  }
  // The kinds it reads agree where both records say something; any other
  // kind belongs to another kind of run.
  for (Products kind : present) {
    if (Contains(use.writes, kind) || Contains(use.dependent, kind)) continue;
    if (!Contains(use.reads, kind)) {
      out.push_back(std::string("it holds ") + KindText(kind));
      continue;
    }
    compare(CommonIdentifyingKeys(), false);
    compare(IdentifyingKeys(kind), false);
  }
  // Put at the front so that this reason is read before the others.
  if (unrecorded)
    out.insert(out.begin(), recorded.Fields().empty()
                                ? "it holds files of a run without a run-info.txt that says how "
                                  "they were made"
                                : "its run-info.txt was written by an older version that does not "
                                  "say how the files were made");
  return out;
}

std::vector<std::string> ResultFilesIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const fs::path& folder : names::RunFileFolders(dir)) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (names::ParseResultFile(name)) found.push_back(name);
    }
  }
  // Directory order is unspecified, so the names are sorted, as plain text: Trial10 comes before
  // Trial2. They carry no folder, and a name found in two folders appears twice.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tess::runs
