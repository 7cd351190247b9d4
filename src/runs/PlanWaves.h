// The waves of a plan that grows. `plan --extend` adds trials to a plan and
// writes plan.txt again as the plan made at once with all of them; the tasks
// done before keep their rows, which carry the checksum of the plan they ran
// under. waves.txt, beside plan.txt, lists every wave with its trials and the
// checksum of its plan, and, for a run that goes on until a precision target
// is met (`plan --precision`), the target:
//
//   tessaran waves: 2 waves of the plan; the rows of a task of an earlier wave carry its plan's checksum
//   waves:
//     1 trials 1-2 plan ff59e14666da6ba8
//     2 trials 3-5 plan 0a7a94dbcf383c51
//   precision: 20 %
//   precision figures: delay, jitter, throughput
//   precision scope: variant
//   min trials: 2
//   max trials: 40
//   waves checksum: 5c0c3bd3b6a4e31f     (of every line above)
//
// The list holds for the plan whose checksum is one of its waves' (a plan
// written again between two waves finds its own and those before it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/FolderNames.h"
#include "runs/Precision.h"
#include "runs/RunRecord.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

inline constexpr const char* WavesFileName = names::Waves;

struct PlanWave {
  int first = 0, last = 0;  // its trials
  std::string plan;         // the checksum of the plan that had trials 1 ... last
};

struct PlanWaves {
  std::vector<PlanWave> waves;
  std::optional<PrecisionTarget> target;

  std::string Text() const;
  // The waves up to the one of `plan` (the plan's own wave last); nothing
  // when none of them is the plan's.
  std::optional<PlanWaves> Of(const std::string& plan) const;
  // The earlier waves whose rows count for the tasks of `plan` (its own
  // wave left out).
  std::vector<EarlierWave> Earlier(const std::string& plan) const;
};

// The waves of a waves.txt text; EPlanRefused when it is none or was changed
// after it was made.
PlanWaves ParseWaves(const std::string& text);
// The waves of dir's plan: nothing when dir has no waves.txt or its waves
// belong to another plan; EPlanRefused when it cannot be read.
std::optional<PlanWaves> ReadWaves(const std::filesystem::path& dir, const TaskPlan& plan);
// Writes dir/waves.txt whole; removes it for a plan of one wave without target.
void WriteWaves(const std::filesystem::path& dir, const PlanWaves& waves);

// The waves and the target as run-info.txt records them.
void RecordWaves(RunRecord& record, const PlanWaves& waves);

// The target as run-info.txt records it ("precision"), in the words of
// experiment --precision: "20 % relative precision of delay (each variant),
// 95 % Student t half width at most 16.67 % of the mean; first wave 2
// trials, at most 40".
std::string TargetText(const PrecisionTarget& target);

}  // namespace tess::runs
