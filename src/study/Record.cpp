// The resolved block of a point as the run's record keeps it: the lines of
// run-info.txt, the values of every member, the block read back from the
// recorded lines, and the point table.
#include <charconv>
#include <sstream>

#include "app/Unit1.h"
#include "study/Members.h"
#include "study/Study.h"

namespace tess::study {

using P = SimulationParameters;

// Turns a resolved point into text and reads a parameter block back from such text. RunInfoLines
// writes the experiment options and then the pairs from BlockValues; BlockFromLines reverses the
// pairs, checking each value and then how some members fit together. PointTable writes one
// comma-separated row per point. The caption lookup gives an empty string for an item outside 0 to
// 3.
const char* MulticastRateCaption(int item) {
  static const char* const kRates[4] = {"1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"};
  return item >= 0 && item < 4 ? kRates[item] : "";
}

std::vector<std::string> RunInfoLines(const StudyPoint& point) {
  const StudySettings& s = point.settings;
  std::vector<std::string> lines;
  lines.push_back("base: " + s.base.string());
  lines.push_back(std::string("parameter set: ") + ParameterSetName(s.parameterSet));
  lines.push_back("trials: " + std::to_string(s.trials));
  lines.push_back("simulations per topology: " + std::to_string(s.simulations));
  std::string variants;
  for (int v : s.variants) variants += (variants.empty() ? "" : " ") + std::to_string(v);
  lines.push_back("variants: " + variants);
  lines.push_back(std::string("multicast rate: ") + MulticastRateCaption(s.multicastRate));
  lines.push_back("parameter block:");
  for (const auto& [name, value] : BlockValues(point.parameters))
    lines.push_back("  " + name + " = " + value);
  return lines;
}

std::vector<std::pair<std::string, std::string>> BlockValues(const SimulationParameters& block) {
  std::vector<std::pair<std::string, std::string>> v;
  // The reference for leaving out capacities: an int member marked recordedWhenSet is skipped when
  // it equals this value.
  const P own = ParametersOf(ParameterSet::A);  // the capacities are alike in both sets
  for (const Member& m : Members())
    if (!m.recordedWhenSet || m.i == nullptr || block.*m.i != own.*m.i)
      v.emplace_back(m.name, TextOf(ValueOf(block, m)));
  return v;
}

bool BlockFromLines(const std::string& lines, ParameterSet set, SimulationParameters& block,
                    std::string& why) {
  const P own = ParametersOf(set);
  // Parsing works on a copy that starts from the set's values, so the caller's block stays
  // untouched on failure and unlisted capacities keep the set's value.
  P p = own;
  std::vector<bool> seen(Members().size(), false);
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // The separator is three characters long, hence eq + 3 below: in "NonGWNodeStep = 10" it
    // starts at 13 and the value at 16.
    const size_t eq = line.find(" = ");
    const Member* m = eq == std::string::npos ? nullptr : FindMember(line.substr(0, eq));
    if (!m) {
      why = "the parameter block has a line it cannot read: " + line;
      return false;
    }
    const size_t index = static_cast<size_t>(m - Members().data());
    Value v{m->kind};
    // A repeated member is refused even with the same value, rather than letting the last line
    // win.
    if (seen[index]) {
      why = std::string("the parameter block lists ") + m->name + " twice";
      return false;
    }
    // Compared with the set's block and not the partly filled one, so the order of the lines does
    // not matter.
    if (!ReadBack(*m, line.substr(eq + 3), v) || !Acceptable(*m, v, own)) {
      why = "the parameter block has a value that no study gives: " + line;
      return false;
    }
    seen[index] = true;
    Apply(p, *m, v);
  }
  // The counterpart of the omission in BlockValues: just the members marked recordedWhenSet may be
  // absent.
  for (size_t k = 0; k < Members().size(); ++k)
    if (!seen[k] && !Members()[k].recordedWhenSet) {
      why = std::string("the parameter block lacks ") + Members()[k].name;
      return false;
    }
  // The bounds of the arrays that hold a run's figures.
  if (p.MaxNumOfTopologiesPerTrial != p.MaxNumOfNonGWNodes / p.NonGWNodeStep + 1 ||
      1LL * p.VideoDuration * p.VideoPacketsPerSecond > p.MaxNumOfReceptionTimes ||
      p.MaxNumOfTopologiesPerTrial > p.MAXNODENUM + 1) {
    // These relations span several members, so they are tested once all lines are applied. A
    // maximum of 100 with a step of 10 must come with a recorded topology count of 11.
    why = "the parameter block's members do not fit together (MaxNumOfTopologiesPerTrial, or "
          "VideoDuration x VideoPacketsPerSecond beyond MaxNumOfReceptionTimes measured packets)";
    return false;
  }
  block = p;
  return true;
}

std::string PointTable(const Study& study) {
  std::string t = "point,folder";
  // The header takes its names from the study and the rows take their values from the points, so
  // both must keep the same order for the columns to line up.
  for (const std::string& n : study.swept) t += "," + n;
  t += "\n";
  for (const StudyPoint& p : study.points) {
    t += std::to_string(p.number) + "," + p.folder;
    for (const SweptValue& v : p.swept) t += "," + v.text;
    t += "\n";
  }
  return t;
}

}  // namespace tess::study
