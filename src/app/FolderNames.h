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
//   plan.txt, run-info.txt, .tessaran.lock
//   results.csv, simulations.csv, paired.csv, summary.txt, points.csv
//   point-<n>                            a study's point, zero-padded to the width of the count
#pragma once

#include <optional>
#include <string>

namespace tess::names {

inline constexpr const char* RunRecord = "run-info.txt";
inline constexpr const char* Plan = "plan.txt";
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

}  // namespace tess::names
