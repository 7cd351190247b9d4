// A plan that grows in waves: more trials added to a plan whose first tasks
// ran (plan --extend), and a plan that goes on until a precision target is
// met (plan --precision plans its first wave; collect says whether the
// target is met and how many trials the next wave needs).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runs/Context.h"
#include "runs/ExperimentReport.h"
#include "runs/PlanWaves.h"
#include "runs/Precision.h"
#include "runs/RunFolder.h"

namespace tess::runs {

// plan --extend DIR --trials T: the options given with it, each of which
// must be what the plan holds (those not given are the plan's).
struct PlanExtension {
  std::string dir;
  int trials = 0;
  std::optional<int> simulations;
  std::optional<unsigned> seed;
  std::optional<std::string> multicastRate;
  std::optional<std::string> base;
  std::optional<std::string> parameterSet;
};

// Adds the tasks of trials T + 1 ... x.trials to the plan of x.dir (T
// trials): the topology sets are grown again from the plan's base in a
// scratch folder, those of trials 1 ... T must be the plan's byte for byte,
// those of the new trials are added; plan.txt is written again as the plan
// made at once with x.trials trials, and waves.txt names the waves, so that
// the tasks done before (their rows, locks and result files untouched) count
// as done. Refused (nothing changed) when the folder holds no usable plan, is
// in use, x.trials <= T, or an option given is not the plan's. Returns the
// exit code.
int ExtendPlanInFolder(const Context& ctx, const PlanExtension& x);

// plan --precision: the first wave (target.minTrials trials) planned as plan
// does, and the target recorded beside the plan (waves.txt, run-info.txt).
int PlanPrecisionInFolder(const Context& ctx, const RunOptions& opt,
                          const PrecisionTarget& target);

// Records the target beside the plan of dir (waves.txt and run-info.txt:
// its first wave and the target), or beside every point's plan when dir
// holds a study's, each of which then stops on its own. The caller holds the
// folder. Returns the exit code (the reason said).
int RecordPrecisionTarget(const Context& ctx, const std::filesystem::path& dir,
                          const PrecisionTarget& target);

// collect's part in a plan that grew in waves or has a precision target.
// Made once the run adopted the plan, before its report: the waves and the
// target go into its record (run-info.txt) and, when every task is done, the
// report's summary ends with the precision table (as that of experiment
// --precision does) and the record says whether the target is met.
class WavesOfCollect {
 public:
  // `baseline`: collect's --baseline (0: the plan's).
  WavesOfCollect(const std::filesystem::path& dir, const TaskPlan& plan, FolderRun& run,
                 int baseline);
  // After the report: whether the target is met and, if not, the trials the
  // next wave needs and the command that adds them (or that the most trials
  // are reached), on ctx.out, each line after `title` (a study's point) when
  // given. Nothing without a target.
  void Say(const Context& ctx, const std::string& title) const;
  // The variant of the paired differences: collect's --baseline when given
  // (`given` > 0), else the one the plan's target records (0: the first).
  int Baseline(int given) const;

 private:
  std::filesystem::path dir_;
  std::optional<PlanWaves> waves_;
  bool complete_ = false;
  PrecisionTarget target_;
  std::shared_ptr<PrecisionVerdict> verdict_;  // filled by the report
};

// "plan --extend DIR --trials T", quoted for a shell.
std::string ExtendCommand(const std::filesystem::path& dir, int trials);

// "3-4,7-8": task numbers as the ranges of a Slurm array.
std::string RangesText(const std::vector<int>& numbers);

}  // namespace tess::runs
