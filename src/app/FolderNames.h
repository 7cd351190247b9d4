// Every name of a results folder, made and read back in one place: the
// topology set files, the result files, the tasks' rows and locks, the plan,
// the run record, the folder's lock, the reports and a study's point
// folders. The experiment, the library that runs work, its reports and the
// window's results view take their names from here, so a folder written by
// one is read by the others without a pattern of their own.
//
//   _TOPOLOGY_Tr<t>_Topo<k>.txt          set file k of trial t ("Create Topology Sets")
//   _Topology_<k>of<t>.txt               stage k of trial t of the Trial Button
//   ResultingMatlabDataTrial<t>Alg<v>.txt  result file of variant v, trial t (Run Simulation)
//   ResultingMatlabDataTrial<t>.txt      result file of trial t (Trial Button)
//   tasks/Trial<t>Alg<v>.txt             the rows of task (v, t); tasks/Trial<t>Alg<v>.lock its lock,
//   tasks/Trial<t>Alg<v>.messages        and its messages, when it had any
//   plan.txt, waves.txt, run-info.txt, .tessaran.lock
//   results.csv, simulations.csv, paired.csv, summary.txt, points.csv
//   point-<n>                            a study's point, zero-padded to the width of the count
//
// A large run keeps its files in folders of a hundred trials or points, so
// that no folder holds more than a few thousand entries (Layout below):
//   trials/0201-0300/_TOPOLOGY_Tr<t>_Topo<k>.txt, .../ResultingMatlabDataTrial<t>Alg<v>.txt
//   tasks/0201-0300/Trial<t>Alg<v>.txt (.lock, .messages)
//   points/0101-0200/point-<n>           a point of a study of more than FlatPoints() points
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tess::names {

inline constexpr const char* RunRecord = "run-info.txt";
inline constexpr const char* Plan = "plan.txt";
inline constexpr const char* Waves = "waves.txt";  // beside plan.txt: the waves of a plan that grew
inline constexpr const char* Lock = ".tessaran.lock";
inline constexpr const char* RowsFolder = "tasks";
inline constexpr const char* ResultsCsv = "results.csv";
inline constexpr const char* SimulationsCsv = "simulations.csv";
inline constexpr const char* PairedCsv = "paired.csv";
inline constexpr const char* Summary = "summary.txt";
inline constexpr const char* Points = "points.csv";

// Made.
std::string SetFile(int trial, int step);
std::string GrowingStageFile(int stage, int trial);
// variant 0: the Trial Button's file of the trial.
std::string ResultFile(int trial, int variant);
// In RowsFolder.
std::string RowsFile(int variant, int trial);
std::string TaskLockFile(int variant, int trial);
// The messages of task (v, t), beside its rows when it had any: "Trial<t>Alg<v>.messages".
std::string TaskMessagesFile(int variant, int trial);
// Point `number` of a study of `count` points.
std::string PointFolder(int number, int count);
// The place of that point in the study's folder: PointFolder itself up to
// FlatPoints() points, "points/<first>-<last>/" + PointFolder above.
std::string PointPath(int number, int count);

// Read back: the numbers of a name, or nothing when it is not such a name
// (numbers of more than six digits are not taken).
struct TrialAndNumber {
  int trial = 0;
  int number = 0;  // the step of a set file, the stage of a growing one, the variant of a result
};
std::optional<TrialAndNumber> ParseSetFile(const std::string& name);
std::optional<TrialAndNumber> ParseGrowingStageFile(const std::string& name);
// number 0: the Trial Button's result file.
std::optional<TrialAndNumber> ParseResultFile(const std::string& name);
// The number of "point-<n>".
std::optional<int> ParsePointFolder(const std::string& name);
// The number of a PointPath ("point-<n>", or "points/<first>-<last>/point-<n>"
// with n in the range).
std::optional<int> ParsePointPath(const std::string& path);

// "trials", "tasks", "points": the folders that hold the groups of a large run.
inline constexpr const char* TrialsFolder = "trials";
inline constexpr const char* PointsFolder = "points";

// The largest run whose files all lie in its folder itself (and its rows in
// tasks/), as every run's did before large runs were grouped; and the largest
// study whose point folders all lie in its folder. Above, a run's trials and
// a study's points go in folders of PerFolder() each.
int FlatTrials();  // 200
int FlatPoints();  // 500
int PerFolder();   // 100
// For tests only: other limits ("<flat trials>,<flat points>,<per folder>",
// each >= 1), e.g. to try the large layout on a tiny run. Empty: the defaults.
// The environment variable TESSARAN_LAYOUT_LIMITS gives the same when the
// process starts. A plan records the layout it took, so only the process that
// plans needs it.
void SetLimitsForTests(const std::string& limits);

// Where the topology set files, result files and task files of a planned run
// lie, relative to its folder. The plan records it (plan.txt's "file layout",
// written only when the run is grouped), and every reader and writer of the
// run's files takes their places from it.
//
// Flat (the default): every file lies where it always did, in the folder
// itself and in tasks/. Grouped: trial t >= from lies in the trial folder of
// its hundred, trials/0001-0100 for trials 1 ... 100, its rows in
// tasks/0001-0100; trials below `from` stay flat (a plan extended beyond
// FlatTrials() keeps the files it has where they are). A trial's folder
// depends on its number only, so adding trials never moves a file.
struct Layout {
  int from = 0;      // the first trial in a trial folder; 0: flat
  int perFolder = 0; // trials per trial folder (when grouped)

  bool Flat() const { return from <= 0; }
  bool operator==(const Layout&) const = default;

  // "" for a flat trial, else "0001-0100" (the folder's range of trials; at
  // least four digits, more when the numbers need them).
  std::string Group(int trial) const;
  // The folder of trial t's set and result files, and of its task files.
  std::filesystem::path TrialFolder(int trial) const;  // "" or trials/<group>
  std::filesystem::path TaskFolder(int trial) const;   // tasks or tasks/<group>
  // The places of the files, relative to the run's folder.
  std::filesystem::path SetPath(int trial, int step) const;
  std::filesystem::path ResultPath(int trial, int variant) const;  // variant 0: the Trial Button's
  std::filesystem::path RowsPath(int variant, int trial) const;
  std::filesystem::path TaskLockPath(int variant, int trial) const;
  std::filesystem::path TaskMessagesPath(int variant, int trial) const;
  // The place of a file named as the experiment names it: a set or result
  // file goes where the layout puts its trial; any other name is kept.
  std::filesystem::path Place(const std::string& fileName) const;
  // The folders that trials 1 ... trials need (none when flat), in order.
  std::vector<std::filesystem::path> Folders(int trials) const;

  // plan.txt's "file layout" value ("" when flat) and back; nothing when the
  // text is no layout.
  std::string Text() const;
  static std::optional<Layout> Parse(const std::string& text);
};

// The layout a new plan of `trials` trials takes: flat up to FlatTrials(),
// grouped from trial 1 above.
Layout LayoutForTrials(int trials);
// The layout of a plan of layout `now` extended to `trials` trials: a grouped
// one stays as it is; a flat one that grows beyond FlatTrials() puts the
// trials it gains (from its trial `planned` + 1 on) in trial folders.
Layout ExtendedLayout(const Layout& now, int planned, int trials);
// The layout of the topology sets that lie in `dir` already (made by a run
// before): grouped when trials/ holds set files, flat when the folder itself
// holds the set file of trial 1, otherwise LayoutForTrials(trials).
Layout LayoutOfSets(const std::filesystem::path& dir, int trials);
// The folders of dir that hold a run's set and result files: dir itself,
// then every trial folder under trials/ (for scans of what a folder holds).
std::vector<std::filesystem::path> RunFileFolders(const std::filesystem::path& dir);

}  // namespace tess::names
