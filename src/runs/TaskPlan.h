// The plan of a run in the task mode: what the run is (the keys run-info.txt
// records), the checksum of every topology set file it reads, and its
// (variant, trial) tasks by number. `plan` writes it into the results folder
// as plan.txt; every process that runs a task, and collect, reads it from
// there, so the tasks may run in any order, in any process, on any host that
// sees the folder.
//
//   tessaran plan: 14 tasks; run-task runs one, collect reports them
//   program: tessaran-cli 0.1.0
//   ...                                (the run's keys)
//   file layout: trials from 1 on in folders of 100 trials (...)   (a large run only)
//   set files:
//     _TOPOLOGY_Tr1_Topo1.txt 5c0c3bd3b6a4e31f
//     ...
//   tasks:
//     1 Alg2 trial 1
//     ...
//   plan checksum: 0f6d...             (of every line above)
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runs/RunFolder.h"
#include "runs/RunRecord.h"
#include "runs/Status.h"
#include "app/FolderNames.h"
#include "controls/SysUtils.h"

namespace tess::runs {

inline constexpr const char* PlanFileName = names::Plan;

// A plan that cannot be used, with the reason.
class EPlanRefused : public Exception {
 public:
  using Exception::Exception;
};

struct TaskPlan {
  RunRecord record;                                       // the run, as run-info.txt records it
  std::vector<std::pair<std::string, std::string>> sets;  // set file, checksum of its bytes
  std::vector<TaskKey> tasks;                             // task n is tasks[n - 1]
  // Where the run's set, result and task files lie (flat unless the run is
  // large); the set files above are named without their folder.
  names::Layout layout;
  std::string identity;  // the plan checksum: the rows of its tasks carry it
  // The earlier waves of an extended plan (waves.txt, read with the plan):
  // the rows of their tasks carry their own plans' checksums.
  std::vector<EarlierWave> earlier;

  // The text of plan.txt; sets `identity`.
  std::string Text();
  // The record of the run that the plan makes (run-info.txt without the status).
  RunRecord Record() const;
};

// The plan of a plan.txt text; EPlanRefused with the reason when it is none,
// or when it was changed after it was made.
TaskPlan ParsePlan(const std::string& text);
// The plan of a folder; EPlanRefused when it has none or a changed one.
TaskPlan ReadPlan(const std::filesystem::path& dir);

// The plan of dir, checked against the folder's set files. PlanRefused
// when it has none, a changed one, or its set files changed since it was
// made; the message ends with `what` ("the task did not run").
Status LoadPlan(const std::filesystem::path& dir, TaskPlan& plan, const std::string& what);

// The same for one task: reads the plan, takes the task's number from
// `taskOf` into n (out of the plan's range: nothing more is checked, the
// caller refuses it), and checks the set files of that task's trial only, so
// that a task's start-up does not grow with the plan.
Status LoadPlanForTask(const std::filesystem::path& dir, TaskPlan& plan,
                       const std::function<int(const TaskPlan&)>& taskOf, int& n,
                       const std::string& what);

// The topology set files of trials 1 ... trials in dir, each where `layout`
// puts it, with the checksums of their bytes, trial by trial, step by step.
std::vector<std::pair<std::string, std::string>> SetFilesOf(const std::filesystem::path& dir,
                                                            int trials,
                                                            const names::Layout& layout);

// The highest trial of the plan's tasks.
int TrialsOf(const TaskPlan& plan);

// Makes the folders that the layout gives trials 1 ... trials (none when flat).
void MakeLayoutFolders(const std::filesystem::path& dir, const names::Layout& layout, int trials);

// What changed in dir since the plan was made: a line for every set file
// that changed, went missing or was added to the planned trials. Empty: none.
std::vector<std::string> PlanChanges(const std::filesystem::path& dir, const TaskPlan& plan);

// The same for the set files of one trial of the plan: what one of its tasks
// runs on.
std::vector<std::string> TrialSetChanges(const std::filesystem::path& dir, const TaskPlan& plan,
                                         int trial);

}  // namespace tess::runs
