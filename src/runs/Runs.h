// The calls a front end makes to run work into a results folder. Each takes
// the front end's Context (its streams, its stop) and the options of the run,
// holds the folder's lock for as long as it writes there, leaves the folder
// either with whole files of this run or as it found it (the folder rules of
// RunFolder.h), records the run in run-info.txt, and returns the exit code:
// 0 done, 1 refused or failed (the reason said on the error stream), 130
// stopped (every file finished so far is whole).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runs/Context.h"
#include "runs/RunFolder.h"

namespace tess::runs {

// The topology sets grown from opt.base into opt.dir ("Create Topology Sets").
int GenerateSetsInFolder(const Context& ctx, const RunOptions& opt);
// "Run Simulation" over the sets of opt.dir: in order with the form's one
// generator, or in the task mode on opt.jobs threads.
int RunSetsInFolder(const Context& ctx, const RunOptions& opt);
// The sets grown from opt.base (the parameter set's bundled one when empty),
// then "Run Simulation" over them. `prepare` gets the session's form before
// the base is read.
int ExperimentInFolder(const Context& ctx, const RunOptions& opt,
                       const std::function<void(TForm1&)>& prepare);
// The Trial Button's growing experiment from the network opt.file with
// variant opt.algorithm.
int TrialExperimentInFolder(const Context& ctx, const RunOptions& opt);

// The task mode, step by step: the plan of an experiment (or, with opt.study,
// of a study) into opt.dir; one task of the folder's plan (opt.task, else
// SLURM_ARRAY_TASK_ID); the report of the plan's tasks.
int PlanInFolder(const Context& ctx, const RunOptions& opt);
int RunTaskInFolder(const Context& ctx, const RunOptions& opt);
int CollectFolder(const Context& ctx, const RunOptions& opt);

// One experiment into a folder, as the `experiment` command runs it: the
// folder's lock for the whole run, the topology sets grown from `base`, "Run
// Simulation" over them, the result files and every task's rows, then
// results.csv, the plots, the summary and run-info.txt of this run's tasks.
// `prepare` gets the session's form before the base is read; `runInfo` holds
// "key: value" lines (longer values on indented lines below) that the record
// in run-info.txt adds to its own. Returns the exit code.
struct ExperimentRun {
  std::string base;
  std::string dir;
  int trials = 0;       // 0: NumOfTrials
  int simulations = 0;  // 0: NumOfSimulationsPerTopology
  int jobs = 0;
  unsigned seed = 1;
  int multicastRate = 0;  // item of the rate box: 0 "1 Mbps" ... 3 "11 Mbps"
  bool overwrite = false;  // write over the files of another run in dir
  // Algorithm numbers, ascending; empty: "TIA Enh1" ... "AllEnhancements".
  std::vector<int> variants;
  std::function<void(TForm1&)> prepare;
  std::vector<std::string> runInfo;
  std::string command;  // names the run in the lock and the record; empty: "experiment"
  std::vector<ResultRow>* reported = nullptr;  // if given, gets the rows of the run's report
  bool checkNetwork = true;  // false: the base was checked already (a study's point)
  // With precision.gamma > 0: trials in waves until the target is met (see
  // RunOptions::precision), in the task mode on max(1, jobs) threads.
  PrecisionTarget precision;
};
int RunExperimentFolder(const Context& ctx, const ExperimentRun& run);

}  // namespace tess::runs
