// The pieces of the task mode that a study's plan, tasks and collection share
// with the plan, run-task and collect of one experiment.
#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runs/RunFolder.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

// A word as a shell reads it back (quoted when it has to be).
std::string Quoted(const std::string& s);

// The form whose settings every task of the plan takes: the plan's parameter
// set and multicast rate, the folder, and the plan's own parameter block when
// its record holds one (a study's point; `prepare`, if given, comes first).
// EPlanRefused when the recorded block cannot be read back.
std::unique_ptr<Session> SettingsOf(const Context& ctx, const TaskPlan& plan,
                                    const std::filesystem::path& dir,
                                    const std::function<void(TForm1&)>& prepare = {});

// A plan that is being made while its first tasks run (experiment --jobs N):
// the set files are grown trial by trial, and plan.txt, whose checksum names
// the run in every task's rows, is written once every set file is. A task
// may start as soon as the sets of its trial are whole; it waits for the
// plan before it writes anything. The growing thread says how far it got,
// the task threads wait for it.
class PlanInMaking {
 public:
  // Every set file of trials 1 ... trial is written.
  void TrialWritten(int trial);
  // plan.txt is written; its checksum is `identity`.
  void Made(std::string identity);
  // The plan could not be made (an error, or the person stopped it): no task
  // may write anything.
  void Failed();

  // Waits until the sets of `trial` are whole; false when the plan failed.
  bool WaitForTrial(int trial);
  // Waits until the plan is made and gives its identity; EAbort when it
  // failed.
  const std::string& WaitForPlan();
  // EAbort when the plan failed; returns at once otherwise.
  void CheckNotFailed() const;
  bool HasFailed() const;

  // A task made `file` (its lock) while the plan was being made; a plan that
  // fails takes such files away again, so that the folder is left as a plan
  // that fails before any task leaves it.
  void Created(const std::filesystem::path& file);
  void RemoveCreated();

 private:
  enum class State { Making, Made, Failed };
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int trials_ = 0;
  State state_ = State::Making;
  std::string identity_;
  std::vector<std::filesystem::path> created_;
};

// Runs task n of the plan in dir on a fresh copy of `settings`, holding the
// task's own lock: its result file, then its rows. A task that is done is not
// run again unless `force`; returns false for such a one. `callbacks` gives
// the progress (and is told of the finished task). With `making`, the plan is
// still being made: the task waits for its identity before it reads or
// writes any rows. The task's messages are kept beside its rows
// (TaskMessagesFile) with the place each came first, and go to `tally` too
// when given (which shows each the first time it comes), never to `host`.
// A task whose rows the plan identified as `carried` wrote (the same run's
// earlier wave, whose tasks are this plan's too) is done as well: its rows
// are given this plan's identity and it is not run again.
bool RunPlannedTask(const TaskPlan& plan, const std::filesystem::path& dir, int n,
                    const TForm1& settings, THost& host, const ExperimentOptions& callbacks,
                    bool force, PlanInMaking* making = nullptr, MessageTally* tally = nullptr,
                    const std::string& carried = {});

// The tasks ns of one trial of the plan, each as RunPlannedTask runs it
// (never forced) with hosts[i], side by side on this thread so that the
// work their variants have in common is done once (TForm1::RunExperimentTasks;
// one task that is not done runs alone). Returns which of them ran;
// errors[i] takes the error that ended task ns[i].
std::vector<bool> RunPlannedTasks(const TaskPlan& plan, const std::filesystem::path& dir,
                                  const std::vector<int>& ns, const TForm1& settings,
                                  const std::vector<THost*>& hosts,
                                  const ExperimentOptions& callbacks, PlanInMaking* making,
                                  MessageTally* tally, std::vector<std::exception_ptr>& errors,
                                  const std::string& carried = {});

// How many of the plan's tasks are done.
int DoneCount(const TaskPlan& plan, const std::filesystem::path& dir);

// Reads the plan of dir and checks that its set files are as planned. False
// (with the reason given to the sink) otherwise; `what` ends the message.
bool UsablePlan(const Context& ctx, const std::filesystem::path& dir, TaskPlan& plan,
                const std::string& what);

// The same for one task: reads the plan, takes the task's number from
// `taskOf` (0: none, with the reason on stderr) into n, and checks the set
// files of that task's trial only, so that a task's start-up does not grow
// with the plan.
bool UsablePlanForTask(const Context& ctx, const std::filesystem::path& dir, TaskPlan& plan,
                       const std::function<int(const TaskPlan&)>& taskOf, int& n,
                       const std::string& what);

// Plans the run of `opt` into opt.dir as the plan command does: the folder's
// lock, the topology sets grown from the base with `prepare` giving the form
// its block first, plan.txt, and the record of a planned run. Returns the
// exit code; the plan is in `plan`.
int PlanFolder(const Context& ctx, const RunOptions& opt,
               const std::function<void(TForm1&)>& prepare, TaskPlan& plan);

// Runs task n of the plan in dir in this process, with its progress to the
// sink ("task shown/of"), and says on the output stream what it wrote;
// `title` names the task there. Returns the exit code.
int RunTaskOfPlan(const Context& ctx, const std::filesystem::path& dir, const TaskPlan& plan, int n,
                  bool force, const std::string& title, int shown, int of);

// The report of the plan's tasks into the run's folder. Each task that is not
// done is named in a note with the command that runs it: `rerun(n)` gives
// its title and command for task n of the plan. `missing` gets their count.
// Returns the exit code.
int ReportPlan(const Context& ctx, FolderRun& run, const TaskPlan& plan, int baseline, int rc,
               const std::string& endedBy,
               const std::function<std::string(int n)>& rerun, int& missing);

// The command that (re)runs task n of the plan in dir.
std::string RerunCommand(const std::filesystem::path& dir, int n);

// What plan prints: the n tasks planned in dir (done of them done already)
// and the commands that run them.
void PrintHowToRun(const Context& ctx, const std::filesystem::path& dir, int n, int done);

// The number of the task that run-task is to run: --task, else
// SLURM_ARRAY_TASK_ID. False (with the reason given to the sink) when there is none or
// it is not one of 1 ... count.
bool TaskNumberOf(const Context& ctx, const RunOptions& opt, const std::filesystem::path& dir,
                  int count, int& n);

// The variants of the plan's tasks, in their order.
std::vector<int> VariantsOfPlan(const TaskPlan& plan);

}  // namespace tess::runs
