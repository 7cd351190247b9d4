/*
 * Turns a plan's waves and its optional precision target into checksummed text and back, and
 * refuses text it would not have written itself. Writing goes through Body, which lays out the
 * lines, and Text, which adds a checksum over them. ParseWaves goes the other way: checksum first,
 * then the wave lines, then the target, and last a comparison with the text rendered anew.
 * ReadWaves then cuts the list down to the waves up to the given plan. Writer and parser share the
 * keys and the layout, so a change to a key, the line order or a number's format makes existing
 * files unreadable.
 */
#include "runs/PlanWaves.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "app/Files.h"
#include "figures/Plot.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeaderKey = "tessaran waves";
constexpr const char* kWavesKey = "waves";
constexpr const char* kChecksumKey = "waves checksum";
constexpr const char* kPrecisionKey = "precision";
constexpr const char* kFiguresKey = "precision figures";
constexpr const char* kScopeKey = "precision scope";
constexpr const char* kBaselineKey = "precision baseline";
constexpr const char* kMinKey = "min trials";
constexpr const char* kMaxKey = "max trials";

std::string Refused(const std::string& why) { return std::string(WavesFileName) + " " + why; }

// Nine digits at most keep std::stoi within a 32-bit int (999999999 is below 2147483647). Signs
// and blanks are refused, and value is left alone on failure.
bool WholeNumber(const std::string& s, int& value) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(s);
  return true;
}

// The shortest text that reads back as the same double.
std::string ExactText(double v) {
  // The shortest form of a double takes far fewer than 64 characters, so the conversion cannot run
  // out of room. The exact round trip matters because ParseWaves renders the target again and
  // compares the texts.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string WaveLine(size_t i, const PlanWave& w) {
  return std::to_string(i + 1) + " trials " + std::to_string(w.first) + "-" +
         std::to_string(w.last) + " plan " + w.plan;
}

// The record of the waves, without the checksum line.
RunRecord Body(const PlanWaves& w) {
  RunRecord r;
  r.Set(kHeaderKey, std::to_string(w.waves.size()) + (w.waves.size() == 1 ? " wave" : " waves") +
                        " of the plan; the rows of a task of an earlier wave carry its plan's "
                        "checksum");
  std::string list;
  // Each entry starts with a line break, so the first wave stands below its key and not beside it;
  // ParseWaves skips the empty line this may leave.
  for (size_t i = 0; i < w.waves.size(); ++i) list += "\n" + WaveLine(i, w.waves[i]);
  r.Set(kWavesKey, list);
  if (w.target) {
    const PrecisionTarget& t = *w.target;
    r.Set(kPrecisionKey, ExactText(t.gamma));
    r.Set(kFiguresKey, FiguresText(t.figures));
    r.Set(kScopeKey, t.scope == PrecisionScope::Paired ? "paired" : "variant");
    // The line is left out for 0, so a missing baseline reads back as 0, the default choice.
    if (t.baseline > 0) r.Set(kBaselineKey, std::to_string(t.baseline));
    r.Set(kMinKey, std::to_string(t.minTrials));
    // The effective cap is written: a maxTrials of 0 is stored as 1000 and comes back as 1000,
    // which renders to the same text.
    r.Set(kMaxKey, std::to_string(t.Cap()));
  }
  return r;
}

}  // namespace

std::string PlanWaves::Text() const {
  const std::string body = Body(*this).Text();
  return body + kChecksumKey + ": " + ContentChecksum(body) + "\n";
}

// The target is kept whole while later waves are cut off: of three waves, the plan of the second
// gets waves 1 and 2.
std::optional<PlanWaves> PlanWaves::Of(const std::string& plan) const {
  for (size_t i = 0; i < waves.size(); ++i)
    if (waves[i].plan == plan) {
      PlanWaves w = *this;
      w.waves.resize(i + 1);
      return w;
    }
  return std::nullopt;
}

// For waves 1-2 and 3-5, the plan of the second gets one entry, last trial 2 with the first plan's
// checksum. The first wave's plan and a plan that is not listed both get an empty list.
std::vector<EarlierWave> PlanWaves::Earlier(const std::string& plan) const {
  std::vector<EarlierWave> earlier;
  const auto own = Of(plan);
  if (!own) return earlier;
  for (size_t i = 0; i + 1 < own->waves.size(); ++i)
    earlier.push_back({own->waves[i].last, own->waves[i].plan});
  return earlier;
}

PlanWaves ParseWaves(const std::string& text) {
  const std::string marker = std::string("\n") + kChecksumKey + ": ";
  // The last marker is taken, because the checksum line closes the text and covers what stands
  // before it.
  const size_t at = text.rfind(marker);
  if (text.rfind(std::string(kHeaderKey) + ": ", 0) != 0 || at == std::string::npos)
    throw EPlanRefused(Refused("is not a list of waves of tessaran-cli"));
  // The line break before the checksum key belongs to the body, since Text computes the checksum
  // over a body that ends in one.
  const std::string body = text.substr(0, at + 1);
  std::string recorded = text.substr(at + marker.size());
  // Line breaks at the very end are forgiven; the comparison at the end of this function puts back
  // exactly one.
  while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
    recorded.pop_back();
  if (recorded != ContentChecksum(body))
    throw EPlanRefused(Refused("was changed after it was made (its checksum does not match its "
                               "lines)"));
  const RunRecord r = RunRecord::Parse(body);
  PlanWaves w;
  std::istringstream lines(r.Get(kWavesKey));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string number, word, range, planWord, plan;
    PlanWave wave;
    int n = 0;
    const bool read = static_cast<bool>(in >> number >> word >> range >> planWord >> plan);
    const size_t dash = range.find('-');
    // Waves must be numbered from 1 and join without gap or overlap: after 1-2 the next line has
    // to be number 2 and start at trial 3. Words after the plan's checksum are not noticed here,
    // but they are lost in the new rendering and so fail the last comparison.
    if (!read || !WholeNumber(number, n) || n != static_cast<int>(w.waves.size()) + 1 ||
        word != "trials" || planWord != "plan" || dash == std::string::npos ||
        !WholeNumber(range.substr(0, dash), wave.first) ||
        !WholeNumber(range.substr(dash + 1), wave.last) || wave.first > wave.last ||
        wave.first != (w.waves.empty() ? 1 : w.waves.back().last + 1))
      throw EPlanRefused(Refused("has a wave line it cannot read: " + line));
    wave.plan = plan;
    w.waves.push_back(wave);
  }
  if (w.waves.empty()) throw EPlanRefused(Refused("lists no wave"));
  if (r.Has(kPrecisionKey)) {
    PrecisionTarget t;
    PrecisionScope scope = PrecisionScope::Variant;
    // Each step runs only while why is empty, so the first problem is the one reported.
    std::string why = ParsePrecision(r.Get(kPrecisionKey), t.gamma);
    if (why.empty()) why = ParsePrecisionFigures(r.Get(kFiguresKey), t.figures);
    if (why.empty()) why = ParsePrecisionScope(r.Get(kScopeKey), scope);
    t.scope = scope;
    if (why.empty() && (!WholeNumber(r.Get(kMinKey), t.minTrials) ||
                        !WholeNumber(r.Get(kMaxKey), t.maxTrials) ||
                        (r.Has(kBaselineKey) && !WholeNumber(r.Get(kBaselineKey), t.baseline))))
      why = "a count that is no whole number";
    if (!why.empty()) throw EPlanRefused(Refused("holds a precision target it cannot read: " + why));
    w.target = t;
  }
  // Only the program writes the list: one it would not write back holds a
  // line the record's reader skipped.
  if (w.Text() != text.substr(0, at + marker.size()) + recorded + "\n")
    throw EPlanRefused(Refused("has lines that no list of waves of tessaran-cli holds"));
  return w;
}

std::optional<PlanWaves> ReadWaves(const fs::path& dir, const TaskPlan& plan) {
  std::error_code ec;
  if (!fs::exists(dir / WavesFileName, ec)) return std::nullopt;
  return ParseWaves(ReadFileBytes(dir / WavesFileName)).Of(plan.identity);
}

void WriteWaves(const fs::path& dir, const PlanWaves& waves) {
  // A single wave without a target says nothing that plan.txt does not, so a list left from before
  // is removed. A file that does not exist is no error here.
  if (waves.waves.size() <= 1 && !waves.target) {
    std::error_code ec;
    fs::remove(dir / WavesFileName, ec);
    return;
  }
  WriteFileWhole(dir / WavesFileName, waves.Text());
}

std::string TargetText(const PrecisionTarget& t) {
  // The first wave is worded within 1 and the cap: a minTrials of 50 with a cap of 40 reads as 40.
  const int first = std::max(1, std::min(t.minTrials, t.Cap()));
  return PercentText(t.gamma) + " relative precision of " + FiguresText(t.figures) +
         (t.scope == PrecisionScope::Paired ? " (paired to the baseline)" : " (each variant)") +
         ", 95 % Student t half width at most " + Fixed(t.Adjusted() * 100, 2) +
         " % of the mean; first wave " + std::to_string(first) + " trials, at most " +
         std::to_string(t.Cap());
}

// A plan of one wave without a target leaves the record as it was. Under "precision" the record
// gets the whole sentence, whereas waves.txt holds the bare number under the same key, so
// ParsePrecision cannot read the record's value.
void RecordWaves(RunRecord& record, const PlanWaves& w) {
  if (w.target) record.Set("precision", TargetText(*w.target));
  if (w.waves.size() > 1 || w.target) {
    std::string list;
    for (size_t i = 0; i < w.waves.size(); ++i) list += "\n" + WaveLine(i, w.waves[i]);
    record.Set("waves", list);
  }
}

}  // namespace tess::runs
