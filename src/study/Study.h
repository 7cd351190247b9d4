// Parameter studies: one experiment configuration in a TOML file, with model
// parameters set by name and swept over lists of values.
//
//   base = "../examples/base-a.txt"    # relative to the study file's folder
//   parameter-set = "A"                # the block the study starts from
//   trials = 10
//   simulations = 10                   # per topology, 1 ... 10
//   variants = [2, 3, 4, 5, 6, 7, 8]   # algorithm numbers or captions
//   seed = 1                           # of the --jobs mode
//   multicast-rate = "1 Mbps"          # or 1, 2, 5.5, 11
//   [model]
//   DataBufferSize = 1000
//   [sweep]
//   OnToOnProbability = [0.2, 0.3, 0.4, 0.5]
//   [precision]                        # optional: trials found per point (StudyPrecision)
//   target = "5%"
//
// Every key but parameter-set is optional; left out, it takes the value of
// the parameter set (the bundled base of the set for `base`, "TIA Enh1" ...
// "AllEnhancements" for `variants`, "1 Mbps" for `multicast-rate`).
//
// The study is the cartesian product of the [sweep] lists. Its points are
// numbered as nested loops over the swept names in the order the file gives
// them, the first name outermost and each list in its own order: sweeping
// a = [1, 2] then b = [10, 20] gives (1, 10), (1, 20), (2, 10), (2, 20).
// A study without [sweep] has one point.
//
// LoadStudy checks everything before anything runs: the file, every name,
// type and value, every point's block as a whole, and the base network (read
// and checked as every command reads and checks a user's network). A refused
// study comes back as a StudyRefused with every problem found, each with the
// file, the line and a message; nothing is written.
//
// The reading is bounded: only a regular file is read (a folder, a FIFO, a
// device is refused before anything is read from it), at most
// kMaxStudyFileBytes; a swept list holds at most kMaxStudyPoints values and
// the product of the lists is checked before any value is; every check is
// linear in the file. A stop asked for through StudyOverrides::stop ends any
// phase at once with StudyStopped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Parameters.h"

namespace tess::study {

// One problem of a study file, at a line of it (0 when it concerns the file
// as a whole, e.g. one that cannot be read).
struct StudyProblem {
  std::string file;
  int line = 0;
  std::string message;
  std::string Text() const;  // "file:line: message"
};

constexpr std::uintmax_t kMaxStudyFileBytes = 1u << 20;
// A study beyond this many points is almost surely a mistake in the lists.
constexpr size_t kMaxStudyPoints = 10000;

class StudyRefused : public std::runtime_error {
 public:
  explicit StudyRefused(std::vector<StudyProblem> problems);
  const std::vector<StudyProblem>& Problems() const { return problems_; }

 private:
  std::vector<StudyProblem> problems_;
};

// A study's [precision] table: each point runs its trials in waves, in the
// task mode, until the chosen figures of every variant meet the relative
// target (the experiment's --precision options, key by key):
//   [precision]
//   target = "5%"                     # or 0.05
//   figures = ["delay", "jitter", "throughput"]
//   scope = "variant"                 # or "paired"
//   min-trials = 10                   # the first wave
//   max-trials = 200                  # at most 1000
struct StudyPrecision {
  double target = 0;                 // 0: no [precision] table
  std::vector<std::string> figures;  // figure names; empty: delay, jitter, throughput
  std::string scope = "variant";
  int minTrials = 10;
  int maxTrials = 0;  // 0: 1000
};

// The experiment options of a study: the same for every point.
struct StudySettings {
  std::filesystem::path base;  // absolute
  ParameterSet parameterSet = ParameterSet::A;
  int trials = 0;
  int simulations = 0;        // per topology
  std::vector<int> variants;  // algorithm numbers 1 ... 8, ascending
  unsigned seed = 1;          // base seed of the --jobs mode
  int multicastRate = 0;      // item of ComboBoxFixRateSelection: 0 1 Mbps ... 3 11 Mbps
  StudyPrecision precision;   // trials is then the first wave's
};

// The value one swept parameter takes at a point.
struct SweptValue {
  std::string name;
  std::string text;  // as run-info.txt and the point table write it
};

// One run of the study: a whole parameter block and the experiment options.
struct StudyPoint {
  int number = 0;      // 1-based, in the order above
  std::string folder;  // "point-1" ..., zero-padded to the width of the count (names::PointPath)
  std::vector<SweptValue> swept;
  SimulationParameters parameters{};
  StudySettings settings;
};

// The reading was stopped on request (StudyOverrides::stop).
class StudyStopped : public std::runtime_error {
 public:
  StudyStopped() : std::runtime_error("the study check was stopped") {}
};

struct Study {
  std::filesystem::path file;
  // The base network's problems, "file:line: message" each, when the study
  // was read with acceptBaseProblems (empty otherwise: they refuse it).
  std::vector<std::string> baseProblems;
  StudySettings settings;
  std::vector<std::string> overridden;  // the [model] names, in file order
  std::vector<std::string> swept;       // the [sweep] names, in file order
  std::vector<StudyPoint> points;
};

// What a front end may change for a quick look, checked like the file's own
// values (0: the file's value).
struct StudyOverrides {
  int trials = 0;
  int simulations = 0;
  // Go on with a base network that the network check finds faults in (they
  // are kept in Study::baseProblems) instead of refusing the study.
  bool acceptBaseProblems = false;
  // Polled while the study is read; true stops the reading (StudyStopped).
  std::function<bool()> stop;
};

// Reads, checks and resolves a study file. `bundledExamples` is the folder of
// the bundled networks, for a study that names no base. Throws StudyRefused.
Study LoadStudy(const std::filesystem::path& file, const std::filesystem::path& bundledExamples,
                const StudyOverrides& overrides = {});
// The same from the text of a file; `file` names it in messages and anchors
// relative paths.
Study ParseStudy(const std::string& text, const std::filesystem::path& file,
                 const std::filesystem::path& bundledExamples,
                 const StudyOverrides& overrides = {});

// The lines that record a point in run-info.txt: the experiment options and
// every member of the parameter block as "Name = value", in the block's order.
std::vector<std::string> RunInfoLines(const StudyPoint& point);

// Every member of a block with its value as run-info.txt writes it
// ("OnToOnProbability", "0.4"), in the block's order.
std::vector<std::pair<std::string, std::string>> BlockValues(const SimulationParameters& block);

// The block that the recorded lines "Name = value" give back (the value of
// the "parameter block" key of a run's record, one member a line), on the
// block of `set`. Every member must be there once, with a value a study could
// give it (the capacities as the set has them): false, with the reason in
// `why`, otherwise.
bool BlockFromLines(const std::string& lines, ParameterSet set, SimulationParameters& block,
                    std::string& why);

// The point table of a study: "point,folder,<swept names>" and one line each.
std::string PointTable(const Study& study);

// Caption of an item of ComboBoxFixRateSelection ("1 Mbps" ...).
const char* MulticastRateCaption(int item);

// The members a study may set in [model] and [sweep], in the block's order.
std::vector<std::string> SettableMembers();

}  // namespace tess::study
