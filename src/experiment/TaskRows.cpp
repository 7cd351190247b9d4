// A rows file, line by line:
//   task rows
//   run <identity of the run>
//   variant <v>
//   trial <t>
//   result <result file name> <checksum of its bytes>
//   topology <k> <non-GW nodes> <throughput> <delay> <jitter> <coverage> <delivery>
//   simulation <s> <throughput> <delay> <jitter> <coverage> <delivery>   (of the topology above)
//   ...
//   end
// The means are the result file's numbers, written the same way.
#include "experiment/TaskRows.h"

#include <charconv>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "controls/SysUtils.h"

namespace tess {

namespace {

constexpr const char* kHeader = "task rows";

// The order here must stay that of ReadFigures, since the five numbers carry no labels and a swap
// on one side would pass as valid figures.
std::string FiguresText(const Figures& f) {
  return ResultNumberText(f.throughput) + " " + ResultNumberText(f.delay) + " " +
         ResultNumberText(f.jitter) + " " + ResultNumberText(f.coverage) + " " +
         ResultNumberText(f.delivery);
}

// The figures stay text, so RowsDisagreement can compare them with the result file word for word.
// Five words of any kind pass here; MeanText is where a simulation's figure must parse as a
// number.
bool ReadFigures(std::istringstream& in, FigureTexts& f) {
  return static_cast<bool>(in >> f.throughput >> f.delay >> f.jitter >> f.coverage >> f.delivery);
}

bool ReadInt(std::istringstream& in, int& value) {
  std::string word;
  // Digits only, so a sign or a decimal point is refused. Nine digits at most keep std::stoi from
  // overflowing: 999999999 still fits a 32-bit int.
  if (!(in >> word) || word.empty() || word.size() > 9 ||
      word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(word);
  return true;
}

// Succeeds when only whitespace is left, so trailing blanks are accepted but one more word makes
// the line invalid.
bool AtEnd(std::istringstream& in) {
  std::string rest;
  return !(in >> rest);
}

}  // namespace

std::string TaskRowsFileName(int variant, int trial) { return names::RowsFile(variant, trial); }

// Turns a decimal comma into a point, as WriteResultFile does for its lines, so that the same
// float gives the same word in both files.
std::string ResultNumberText(float value) {
  return StringReplace(FloatToStr(value), ",", ".", true);
}

// The run identity and the result file name must each be a single word without blanks, because
// ParseTaskRows splits lines at whitespace. Topologies are numbered from 1, and simulations from 1
// again within each topology; the parser insists on both sequences.
std::string TaskRowsText(const TaskRecord& record, const std::string& run) {
  std::string s = std::string(kHeader) + "\n";
  s += "run " + run + "\n";
  s += "variant " + IntToStr(record.variant) + "\n";
  s += "trial " + IntToStr(record.trial) + "\n";
  s += "result " + record.resultFile + " " + ContentChecksum(record.resultBytes) + "\n";
  for (size_t k = 0; k < record.topologies.size(); ++k) {
    const TopologyFigures& t = record.topologies[k];
    s += "topology " + IntToStr(static_cast<long long>(k) + 1) + " " + IntToStr(t.nonGWNodes) +
         " " + FiguresText(t.mean) + "\n";
    for (size_t i = 0; i < t.simulations.size(); ++i)
      s += "simulation " + IntToStr(static_cast<long long>(i) + 1) + " " +
           FiguresText(t.simulations[i]) + "\n";
  }
  return s + "end\n";
}

// Reads the lines in one pass and gives nullopt at the first that does not fit. An empty line has
// an empty key and is refused too. A repeated run, variant, trial or result line replaces the
// earlier value.
std::optional<TaskRows> ParseTaskRows(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
  TaskRows rows;
  bool ended = false, haveResult = false;
  while (std::getline(lines, line)) {
    if (ended) return std::nullopt;  // nothing follows the end
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "end") {
      ended = AtEnd(in);
      if (!ended) return std::nullopt;
    } else if (key == "run") {
      if (!(in >> rows.run) || !AtEnd(in)) return std::nullopt;
    } else if (key == "variant") {
      if (!ReadInt(in, rows.variant) || !AtEnd(in)) return std::nullopt;
    } else if (key == "trial") {
      if (!ReadInt(in, rows.trial) || !AtEnd(in)) return std::nullopt;
    } else if (key == "result") {
      if (!(in >> rows.resultFile >> rows.resultChecksum) || !AtEnd(in)) return std::nullopt;
      haveResult = true;
    } else if (key == "topology") {
      int k = 0;
      TaskRows::Topology t;
      // The number must continue the sequence: with two topologies read, only "topology 3" is
      // accepted, so a lost, doubled or reordered line is noticed.
      if (!ReadInt(in, k) || k != static_cast<int>(rows.topologies.size()) + 1 ||
          !ReadInt(in, t.nonGWNodes) || !ReadFigures(in, t.mean) || !AtEnd(in))
        return std::nullopt;
      rows.topologies.push_back(std::move(t));
    } else if (key == "simulation") {
      int s = 0;
      FigureTexts f;
      // A simulation belongs to the last topology read, so one that comes before any topology is
      // refused. This test must come first, since back() needs a non-empty vector.
      if (rows.topologies.empty() || !ReadInt(in, s) ||
          s != static_cast<int>(rows.topologies.back().simulations.size()) + 1 ||
          !ReadFigures(in, f) || !AtEnd(in))
        return std::nullopt;
      rows.topologies.back().simulations.push_back(std::move(f));
    } else {
      return std::nullopt;
    }
  }
  // Without the closing end line the text may have been cut off, even between two complete lines,
  // so it is not accepted.
  if (!ended || !haveResult || rows.run.empty()) return std::nullopt;
  return rows;
}

namespace {

// The words of each line of a result file (node counts, throughput, delay,
// jitter, coverage).
std::vector<std::vector<std::string>> ResultColumns(const std::string& bytes) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // An empty line is kept as an empty entry, so the later lines keep their index.
    lines.push_back(std::move(w));
  }
  return lines;
}

// The whole text must be a number: "1.5x" stops at the x and fails. std::from_chars ignores the
// locale and expects a decimal point.
bool ParseFloat(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The mean of the simulations of one figure, as AverageOverSimulations takes
// it; false when a figure is not a number.
bool MeanText(const std::vector<FigureTexts>& simulations, std::string FigureTexts::*figure,
              std::string& text) {
  // Summed in single precision and in simulation order, like AverageOverSimulations, because the
  // result is compared as text and another rounding could change a digit. Simulations of 10 and 15
  // give 25 / 2 = 12.5. The list must not be empty, as its size is the divisor.
  float sum = 0;
  for (const FigureTexts& s : simulations) {
    float v = 0;
    if (!ParseFloat(s.*figure, v)) return false;
    sum += v;
  }
  text = ResultNumberText(sum / static_cast<float>(simulations.size()));
  return true;
}

}  // namespace

// Returns the first disagreement as a phrase for a message, or an empty string when rows and
// result file agree.
std::string RowsDisagreement(const TaskRows& rows, const std::string& resultBytes) {
  struct Column {
    const char* name;
    std::string FigureTexts::*figure;
    int line;  // in the result file; -1: not there (the delivery ratio)
  };
  static const Column columns[] = {{"throughput", &FigureTexts::throughput, 1},
                                   {"delay", &FigureTexts::delay, 2},
                                   {"jitter", &FigureTexts::jitter, 3},
                                   {"coverage", &FigureTexts::coverage, 4},
                                   {"delivery ratio", &FigureTexts::delivery, -1}};
  const auto lines = ResultColumns(resultBytes);
  const size_t count = rows.topologies.size();
  // Checking the first line's length here makes lines[0][k] valid in the loop below; the other
  // four lines are checked column by column.
  if (lines.size() < 5 || lines[0].size() != count)
    return "they hold " + std::to_string(count) + " topologies, the result file " +
           std::to_string(lines.empty() ? 0 : lines[0].size());
  for (size_t k = 0; k < count; ++k) {
    const TaskRows::Topology& t = rows.topologies[k];
    const std::string where = "topology " + std::to_string(k + 1) + ": ";
    if (lines[0][k] != IntToStr(t.nonGWNodes))
      return where + "node count " + IntToStr(t.nonGWNodes) + ", the result file's " + lines[0][k];
    for (const Column& c : columns) {
      const std::string& mine = t.mean.*c.figure;
      // The length is tested before the word is read, so a line that is too short or too long is
      // reported as "(none)" instead of being indexed out of range.
      if (c.line > 0 && (lines[static_cast<size_t>(c.line)].size() != count ||
                         lines[static_cast<size_t>(c.line)][k] != mine))
        return where + c.name + " " + mine + ", the result file's " +
               (lines[static_cast<size_t>(c.line)].size() == count
                    ? lines[static_cast<size_t>(c.line)][k]
                    : std::string("(none)"));
      // Without simulation rows there is nothing to average, and the mean has only been compared
      // with the result file.
      if (t.simulations.empty()) continue;
      std::string mean;
      if (!MeanText(t.simulations, c.figure, mean))
        return where + "a simulation's " + c.name + " is not a number";
      if (mean != mine)
        return where + c.name + " " + mine + " is not the mean of its simulations (" + mean + ")";
    }
  }
  return {};
}

}  // namespace tess
