// The task mode of "Run Simulation": `plan` grows the topology sets and
// writes the plan into the results folder; `run-task` runs one of its
// (variant, trial) tasks, in a process of its own, wherever the folder can be
// seen (a Slurm array task, a job of another scheduler, xargs -P); `collect`
// reports the tasks. `experiment --jobs N` is the same three steps in one
// process. Every task runs on a fresh form whose generators depend only on
// the plan's seed and the task (and, for the traffic, the simulation), so the
// folder ends with the same bytes however and wherever its tasks ran.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "app/Files.h"
#include "cli/ExperimentReport.h"
#include "cli/RunFolder.h"
#include "cli/TaskPlan.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

// ReportPlan hands this sentence to the run's pairing report, for a direct run and for collect
// alike.
constexpr const char* kPairedTraffic =
    "task mode: in every simulation all variants saw the same ON/OFF traffic and sender draws; "
    "the routing draws per variant and trial";

// Makes a word that a POSIX shell reads back unchanged, for the commands printed for pasting.
// Plain words stay as they are; others go into single quotes, where an inner quote closes, escapes
// and reopens them: it's becomes 'it'\''s'. An empty string becomes '' so that the argument does
// not vanish.
std::string Quoted(const std::string& s) {
  if (s.find_first_of(" \t'\"\\$`!*?[]{}()<>|&;#~") == std::string::npos && !s.empty()) return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The command that (re)runs task n of the plan in dir.
std::string RerunCommand(const fs::path& dir, int n) {
  return "tessaran-cli run-task --dir " + Quoted(dir.string()) + " --task " + std::to_string(n);
}

// Task numbers count from 1 and the vector from 0, so n must lie in 1 ... tasks.size(); nothing is
// checked here.
std::string TaskTitle(const TaskPlan& plan, int n) {
  return "task " + std::to_string(n) + " (" + TaskText(plan.tasks[static_cast<size_t>(n - 1)]) +
         ")";
}

// Takes the highest trial number among the tasks, not a count of them; a plan without tasks gives
// 0.
int TrialsOf(const TaskPlan& plan) {
  int trials = 0;
  for (const TaskKey& t : plan.tasks) trials = std::max(trials, t.trial);
  return trials;
}

// Gives each variant once, in the order in which the tasks first name it.
std::vector<int> VariantsOfPlan(const TaskPlan& plan) {
  std::vector<int> v;
  for (const TaskKey& t : plan.tasks)
    if (std::find(v.begin(), v.end(), t.variant) == v.end()) v.push_back(t.variant);
  return v;
}

// Text that is no number, or a number too large for an int, gives 0 instead of an exception, so a
// caller cannot tell it from a recorded 0.
int NumberOf(const RunRecord& r, const char* key) {
  try {
    return std::stoi(r.Get(key));
  } catch (const std::exception&) {
    return 0;
  }
}

// The form whose settings every task of the plan takes: the plan's parameter
// set and multicast rate (and a study's block through `prepare`), the folder.
std::unique_ptr<Session> SettingsOf(const Context& ctx, const TaskPlan& plan, const fs::path& dir,
                                    const std::function<void(TForm1&)>& prepare) {
  // The plan decides the parameter set, not the command line of the process that runs the task.
  // The change is made on a copy, so the caller's context stays as it was.
  Context c = ctx;
  c.parameterSet = plan.record.Get("parameter set");
  auto s = std::make_unique<Session>(c, plan.record.Get("multicast rate"));
  // The block is applied on top of the plan's parameter set, and the folder is set last, so
  // `prepare` cannot redirect the run.
  if (prepare) prepare(*s->form);
  s->form->WorkingFolder = dir;
  return s;
}

// The lock file of a task, beside its rows.
fs::path TaskLockFile(const fs::path& dir, const TaskKey& task) {
  // Trial 2 of variant 3 gives Trial2Alg3.lock, so tasks of different pairs do not hold each other
  // up.
  return dir / TaskRowsFolder /
         ("Trial" + std::to_string(task.trial) + "Alg" + std::to_string(task.variant) + ".lock");
}

// Runs task n of the plan on a fresh copy of `settings`, holding the task's
// own lock: its result file, then its rows. A task that is done is not run
// again unless `force`; returns false for such a one. `callbacks` gives the
// progress (and is told of the finished task).
bool RunPlannedTask(const TaskPlan& plan, const fs::path& dir, int n, const TForm1& settings,
                    THost& host, const ExperimentOptions& callbacks, bool force) {
  // Expects n in 1 ... tasks.size(); RunTaskCommand checks the range and RunInTaskMode counts
  // within it.
  const TaskKey& task = plan.tasks[static_cast<size_t>(n - 1)];
  // Taken before the test for a done task and held until the function returns, so the test, the
  // run and the writing of the rows belong together. Testing first would let two processes both
  // find the task undone.
  const FolderLock lock =
      FolderLock::AcquireFile(TaskLockFile(dir, task),
                              "Task " + std::to_string(n) + " (" + TaskText(task) +
                                  ") of the plan in \"" + dir.string() + "\"",
                              "tessaran-cli run-task");
  std::string why;
  // The rows are tested against the plan's identity, the same one they are written with below, so
  // being done is a matter of this plan and not just of a file being there.
  if (!force && DoneTaskRows(dir, task, plan.identity, why)) return false;
  ExperimentOptions o = callbacks;
  // The numbers come from the plan's record, so processes started with different options still
  // compute the same experiment. Unlike the two counts, a seed that is no number throws here
  // instead of turning into 0.
  o.trials = NumberOf(plan.record, "trials");
  o.simulations = NumberOf(plan.record, "simulations");
  o.seed = static_cast<unsigned>(std::stoul(plan.record.Get("seed")));
  // The rows are written before the caller is told, so an error in the writing keeps the task from
  // being announced as finished. The references held here are good because they are used only
  // while RunExperimentTask runs below.
  o.onTaskFinished = [&](const TaskRecord& r) {
    WriteTaskRows(dir, r, plan.identity);
    if (callbacks.onTaskFinished) callbacks.onTaskFinished(r);
  };
  // The plan counts variants and trials from 1, the form from 0: variant 3 of trial 2 is passed as
  // 2 and 1.
  settings.RunExperimentTask(task.variant - 1, task.trial - 1, o, host);
  return true;
}

// How many of the plan's tasks are done.
int DoneCount(const TaskPlan& plan, const fs::path& dir) {
  // Asks for the rows of every task again, so the number reflects the folder at the time of the
  // call. The reasons for tasks that are not done are dropped.
  int done = 0;
  std::string why;
  for (const TaskKey& t : plan.tasks) done += DoneTaskRows(dir, t, plan.identity, why) ? 1 : 0;
  return done;
}

// Plans the run of `record` into the run's folder: claims it, grows the sets
// (when `growSets`), and writes plan.txt. The tasks are in `plan` from the
// start, so a run that ends early can name them. Returns the exit code.
int MakePlan(const Context& ctx, TForm1& f, FolderRun& run, RunRecord record, const FolderUse& use,
             const RunOptions& opt, bool growSets, TaskPlan& plan, std::string& endedBy) {
  const fs::path& dir = run.Dir();
  ExperimentOptions o;
  // What the command line gives wins. An empty list of variants, or 0 for trials or simulations,
  // falls back to what the form holds.
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  // Checked before the folder is claimed, so a bad baseline ends the run without a claim, and the
  // callers then return the code without a report.
  if (!CheckBaseline(ctx, opt.baseline, variants)) return 1;
  RunOptions taskMode = opt;
  // The record is made with at least one job, also when no number of jobs was given, as happens
  // with the plan command.
  taskMode.jobs = std::max(1, opt.jobs);
  AddRunKeys(record, taskMode, VariantsText(variants), trials, sims);
  AddRunInfo(record, opt.runInfo);
  plan.record = record;
  plan.tasks = TasksOf(variants, trials);
  if (!run.Claim(record, use, opt.overwrite)) return 1;
  if (growSets) {
    int written = 0;
    // A failed or interrupted growth ends here with its own code, before plan.txt is written;
    // `endedBy` carries the reason to the caller's report.
    if (const int rc = GrowSets(ctx, f, dir, opt.trials, written, endedBy); rc != 0) return rc;
  }
  try {
    plan.sets = SetFilesOf(dir, trials);
    // Each trial needs at least its first topology file, for instance _TOPOLOGY_Tr2_Topo1.txt for
    // trial 2. This matters most when the sets were not grown here, as the folder may then hold
    // fewer trials than the run asks for.
    for (int t = 1; t <= trials; ++t) {
      const std::string first = "_TOPOLOGY_Tr" + std::to_string(t) + "_Topo1.txt";
      if (std::none_of(plan.sets.begin(), plan.sets.end(),
                       [&](const auto& s) { return s.first == first; }))
        throw EPlanRefused("the folder \"" + dir.string() + "\" holds no topology set of trial " +
                           std::to_string(t) + " (" + first + " is missing)");
    }
    // Written after the check of the sets, so this call leaves no new plan whose tasks would lack
    // their topologies.
    WriteFileWhole(dir / PlanFileName, plan.Text());
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "\n";
    endedBy = std::string("error: ") + OneLine(e.what());
    return 1;
  }
  // From here the run carries the plan's record and identity. CollectCommand makes the same call
  // after reading a plan, so ReportPlan meets the same state on both ways.
  run.Adopt(plan.Record(), plan.identity);
  return 0;
}

// The report of the plan's tasks, with the command that reruns each missing one.
int ReportPlan(const Context& ctx, FolderRun& run, const TaskPlan& plan, int baseline, int rc,
               const std::string& endedBy) {
  // The shared end of a direct run and of collect: it registers the tasks and the pairing first,
  // then lets Finish call back for each missing task. The return value is the code that Finish
  // gives, not `rc` itself.
  run.Plan(plan.tasks, true);
  run.Pairing(baseline, kPairedTraffic);
  int missing = 0;
  const int finished = run.Finish(rc, endedBy, [&](const TaskKey& t) {
    // The callback gets only the key, while run-task wants a number, so the number is recovered
    // from the position in the plan: the first task is 1.
    const auto at = std::find(plan.tasks.begin(), plan.tasks.end(), t);
    const int n = static_cast<int>(at - plan.tasks.begin()) + 1;
    // The heading is printed with the first missing task only, so a complete plan prints none.
    if (missing++ == 0) *ctx.err << "tasks not done (run each again with the command after it):\n";
    *ctx.err << "  " << TaskTitle(plan, n) << ": " << RerunCommand(run.Dir(), n) << "\n";
  });
  if (missing > 0)
    *ctx.err << missing << " of " << plan.tasks.size()
             << " tasks are not done; collect again when they are\n";
  return finished;
}

// Reads the plan of dir and checks that its set files are as planned. False
// (with the reason on stderr) otherwise; `what` ends the message.
bool UsablePlan(const Context& ctx, const fs::path& dir, TaskPlan& plan, const std::string& what) {
  // An unreadable plan is reported as a message and a false return, so the callers need no handler
  // of their own.
  try {
    plan = ReadPlan(dir);
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "; " << what << "\n";
    return false;
  }
  // The tasks depend on the topology files as they were when planned. Mixing results from changed
  // sets would make the report compare different networks, so a single change refuses the plan;
  // all changes are listed in the message.
  const std::vector<std::string> changes = PlanChanges(dir, plan);
  if (changes.empty()) return true;
  std::string list;
  for (const std::string& c : changes) list += (list.empty() ? "" : "; ") + c;
  *ctx.err << "error: the plan in \"" << dir.string()
           << "\" no longer matches the folder's topology sets: " << list << "; " << what
           << ". Make the plan again (tessaran-cli plan --dir with its options) and run its "
              "tasks\n";
  return false;
}

// An empty path means failure, with the message already printed; the callers test for it. The
// error_code form of is_directory does not throw, so a folder that cannot be looked at is reported
// as missing too.
fs::path ExistingFolder(const Context& ctx, const std::string& dir) {
  const fs::path p = fs::absolute(dir);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return p;
  *ctx.err << "error: the folder \"" << p.string() << "\" does not exist\n";
  return {};
}

// Does the slow common work once, growing the sets and writing the plan, and leaves the tasks to
// other processes. The folder is locked first, and the base network is loaded into the form before
// MakePlan grows the sets from it.
int PlanCommand(const Context& ctx, const RunOptions& opt) {
  const std::string base = opt.base.empty() ? DefaultBase(ctx) : opt.base;
  FolderRun run(ctx, PrepareFolder(opt.dir), "plan");
  if (!run.Lock()) return 1;
  std::string checksum;
  if (!FileChecksum(ctx, base, "the base network", checksum)) return 1;
  Session s(ctx, opt.multicastRate);
  if (!LoadBase(ctx, *s.form, base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, "plan", "Run Simulation");
  // The last argument tells whether the base is the default one, as opt.base is empty only when
  // --base was not given.
  AddSetKeys(record, base, checksum, trials, opt.base.empty());
  TaskPlan plan;
  std::string endedBy;
  const int rc = MakePlan(ctx, *s.form, run, record, {{Products::Sets, Products::Run}, {}, {}}, opt,
                          true, plan, endedBy);
  // Once the folder is claimed, the run has to be closed with its reason; before that it only
  // returns the code.
  if (rc != 0) return run.Claimed() ? run.FinishWithoutReport(rc, endedBy, "") : rc;
  // Planning again in the same folder can find tasks that are already done for this plan, so the
  // status and the message count them.
  const int done = DoneCount(plan, run.Dir());
  const int n = static_cast<int>(plan.tasks.size());
  run.Record().Set("status", "planned (" + std::to_string(done) + " of " + std::to_string(n) +
                                 " tasks done; run them with run-task, then collect)");
  if (!run.WriteRecordNow()) return 1;
  // Quoted once for all the commands below, so they can be pasted even when the path holds spaces.
  const std::string d = Quoted(run.Dir().string());
  *ctx.out << "planned " << n << (n == 1 ? " task" : " tasks") << " in "
           << (run.Dir() / PlanFileName).string()
           << (done > 0 ? " (" + std::to_string(done) + " done already)" : "") << "\n"
           << "run them in any order, anywhere that sees the folder, e.g.\n"
           << "  tessaran-cli run-task --dir " << d << " --task N        (N = 1 ... " << n << ")\n"
           << "  seq 1 " << n << " | xargs -P 8 -I{} tessaran-cli run-task --dir " << d
           << " --task {}\n"
           << "  scripts/slurm/submit.sh " << d << " [sbatch options]\n"
           << "then: tessaran-cli collect --dir " << d << "\n";
  return 0;
}

// Checks the folder, the plan and the task number in that order, then runs the one task through
// RunPlannedTask. It writes no report; that is left to collect.
int RunTaskCommand(const Context& ctx, const RunOptions& opt) {
  const fs::path dir = ExistingFolder(ctx, opt.dir);
  if (dir.empty()) return 1;
  // The folder is shared with the other tasks of the plan; plan and collect
  // are kept out while a task runs.
  FolderLock folder;
  try {
    folder = FolderLock::AcquireShared(dir, "tessaran-cli run-task");
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "; the task did not run\n";
    return 1;
  }
  TaskPlan plan;
  if (!UsablePlan(ctx, dir, plan, "the task did not run")) return 1;
  // SettingsOf gets no `prepare` here and can restore only the parameter set and the multicast
  // rate. A study point's own block would be lost and the task would run with other parameters, so
  // such a plan is refused.
  if (plan.record.Has("parameter block")) {
    *ctx.err << "error: the plan in \"" << dir.string()
             << "\" sets its own parameter block (a study's point); run-task runs the plans of "
                "a parameter set as it stands, so the task did not run (study --jobs runs the "
                "point's tasks)\n";
    return 1;
  }
  const int count = static_cast<int>(plan.tasks.size());
  // Ends before the task number is looked at, so --check works without --task and outside a Slurm
  // array.
  if (opt.check) {
    *ctx.out << count << " tasks in the plan of " << dir.string() << ", " << DoneCount(plan, dir)
             << " done\n";
    return 0;
  }
  int n = opt.task;
  // Zero means that --task was not given, as its range starts at 1. The number then comes from the
  // environment of the array task.
  if (n == 0) {
    const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
    if (id == nullptr) {
      *ctx.err << "error: give the task's number with --task N (1 ... " << count
               << "), or run it as a task of a Slurm array (SLURM_ARRAY_TASK_ID)\n";
      return 1;
    }
    try {
      size_t used = 0;
      n = std::stoi(id, &used);
      // stoi stops at the first character that is no digit, so the whole text must have been used:
      // "12x" uses 2 of 3 characters and becomes -1, which the range test below refuses.
      if (used != std::string(id).size()) n = -1;
    } catch (const std::exception&) {
      n = -1;
    }
  }
  // The option's own range knows nothing of this plan, so the real count is tested here. A
  // negative n can come only from the environment variable, so the message shows that text as it
  // was set and getenv is not null there.
  if (n < 1 || n > count) {
    *ctx.err << "error: the plan in \"" << dir.string() << "\" has the tasks 1 ... " << count
             << "; there is no task "
             << (n < 0 ? std::string(std::getenv("SLURM_ARRAY_TASK_ID")) : std::to_string(n))
             << "\n";
    return 1;
  }
  auto settings = SettingsOf(ctx, plan, dir, nullptr);
  const TaskKey& task = plan.tasks[static_cast<size_t>(n - 1)];
  int nonGW = 0, gateways = 0;
  // The node counts of the trial's first topology give the progress display its starting size.
  CountsOf(dir / ("_TOPOLOGY_Tr" + std::to_string(task.trial) + "_Topo1.txt"), nonGW, gateways);
  const TForm1& f = *settings->form;
  Progress progress(*ctx.err, IsTerminal(ctx), static_cast<int>(VariantsOfPlan(plan).size()),
                    TrialsOf(plan), NumberOf(plan.record, "simulations"), nonGW, gateways,
                    f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  progress.OneTask(n, count);
  ExperimentOptions callbacks;
  callbacks.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
  // Set inside the loop's function. It stays false when the task was done before, which is a
  // success with another message, not an error.
  bool ran = false;
  std::string endedBy;
  const int rc = RunLoop(
      ctx, progress, ("interrupted: " + TaskTitle(plan, n) + " wrote nothing").c_str(),
      [&] { ran = RunPlannedTask(plan, dir, n, f, settings->host, callbacks, opt.force); },
      endedBy);
  if (rc != 0) return rc;
  if (!ran)
    *ctx.out << TaskTitle(plan, n) << " is done already; skipped (--force runs it again)\n";
  else
    *ctx.out << TaskTitle(plan, n) << " done: " << ResultFileName(task.trial, task.variant)
             << " and " << TaskRowsFolder << "/" << TaskRowsFileName(task.variant, task.trial)
             << " in " << dir.string() << "\n";
  return 0;
}

// Computes no simulation: it takes the plan from the folder and reports whatever tasks are done.
// The lock comes before the plan is read, so the plan and the rows are looked at under it.
int CollectCommand(const Context& ctx, const RunOptions& opt) {
  const fs::path dir = ExistingFolder(ctx, opt.dir);
  if (dir.empty()) return 1;
  FolderRun run(ctx, dir, "collect");
  if (!run.Lock()) return 1;
  TaskPlan plan;
  if (!UsablePlan(ctx, dir, plan, "nothing was written")) return 1;
  // Tested against the variants of the plan, before the run adopts it, so a baseline that is not
  // among them writes no report.
  if (!CheckBaseline(ctx, opt.baseline, VariantsOfPlan(plan))) return 1;
  run.Adopt(plan.Record(), plan.identity);
  // The code handed over is 0 because nothing failed here; the text is the reason given to Finish
  // for tasks that are missing.
  return ReportPlan(ctx, run, plan, opt.baseline, 0, "tasks not done yet");
}

}  // namespace

// Plans, runs and reports in one process. The passed session serves only the planning, and the
// sets grow from the network its form holds, as no base is loaded here. The tasks run on settings
// built anew from the plan, as in run-task, and `prepare` adds a study point's block to them.
int RunInTaskMode(const Context& ctx, Session& session, FolderRun& run, RunRecord record,
                  const FolderUse& use, const RunOptions& opt,
                  const std::function<void(TForm1&)>& prepare, bool growSets) {
  TaskPlan plan;
  std::string endedBy;
  int rc = MakePlan(ctx, *session.form, run, record, use, opt, growSets, plan, endedBy);
  // Without a claim the folder is not this run's to report on, so only the code is returned.
  if (rc != 0 && !run.Claimed()) return rc;
  if (rc != 0) {
    // The plan was not made: the run's tasks are all missing.
    run.Plan(plan.tasks, false);
    return run.Finish(rc, endedBy);
  }
  const fs::path& dir = run.Dir();
  // One settings form serves all worker threads; RunPlannedTask takes it as const.
  auto settings = SettingsOf(ctx, plan, dir, prepare);
  TForm1& f = *settings->form;
  int nonGW = 0, gateways = 0;
  // MakePlan has already made sure that the first topology of trial 1 is there.
  CountsOf(dir / "_TOPOLOGY_Tr1_Topo1.txt", nonGW, gateways);
  const int count = static_cast<int>(plan.tasks.size());
  Progress progress(*ctx.err, IsTerminal(ctx), static_cast<int>(VariantsOfPlan(plan).size()),
                    TrialsOf(plan), NumberOf(plan.record, "simulations"), nonGW, gateways,
                    f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  progress.CountTasks(count);
  std::mutex lock;  // the progress line, from the worker threads
  int skipped = 0;
  ExperimentOptions callbacks;
  // This callback is shared by all tasks and called from their threads, so the progress display is
  // used under the mutex.
  callbacks.onSimulationStart = [&](const ExperimentProgress& p) {
    std::lock_guard<std::mutex> guard(lock);
    progress(p);
  };
  const auto start = std::chrono::steady_clock::now();
  rc = RunLoop(
      ctx, progress,
      "interrupted: every task finished so far is whole; the running ones wrote nothing",
      [&] {
        // The loop counts from 0, the plan's tasks from 1. A task that is done is not forced, so
        // starting the same run again continues where an earlier one ended.
        f.RunTasksInParallel(count, opt.jobs, [&](int i, THost& host) {
          const bool ran = RunPlannedTask(plan, dir, i + 1, f, host, callbacks, false);
          // Taken only after the task has run, so the threads wait for each other just for the
          // bookkeeping. Holding it during the run would also block on the progress callback,
          // which locks the same mutex.
          std::lock_guard<std::mutex> guard(lock);
          const TaskKey& task = plan.tasks[static_cast<size_t>(i)];
          if (ran) {
            progress.TaskFinished(task.variant, task.trial);
          } else {
            ++skipped;
            progress.TaskSkipped();
          }
        });
      },
      endedBy);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << (rc == 0 ? "experiment finished" : "experiment ended early") << " in " << Clock(secs)
           << " (" << Seconds(secs) << " s wall, " << opt.jobs
           << (opt.jobs == 1 ? " thread" : " threads") << ", " << count << " tasks"
           << (skipped > 0 ? ", " + std::to_string(skipped) + " of them done before" : "") << ")\n";
  // Reached after an interrupt or an error too, so the finished tasks are reported and the missing
  // ones named with their commands.
  return ReportPlan(ctx, run, plan, opt.baseline, rc, endedBy);
}

// The three commands share one set of options, kept alive by the callbacks' copies of the pointer.
// Each command binds the fields it needs, and parsing only stores the chosen job in `handler`.
void AddTaskCommands(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<RunOptions>();

  CLI::App* plan = app.add_subcommand(
      "plan",
      "Grow the topology sets from a base network and write the plan of the experiment's "
      "(variant, trial) tasks into the folder (plan.txt); nothing else is computed");
  plan->add_option("--dir", opt->dir, "Folder of the topology sets, the plan and the results")
      ->capture_default_str();
  plan->add_option("--base", opt->base,
                   "Base network (default: the bundled examples/base-a.txt or base-b.txt)");
  // The range starts at 1, which leaves 0 free to mean "not given" for MakePlan.
  plan->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
      ->check(CLI::Range(1, 1000));
  plan->add_option("--simulations", opt->simulations,
                   "Simulations per topology (default: all of the parameter set)")
      ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
  plan->add_option("--seed", opt->seed, "Base seed of the tasks' generators")
      ->capture_default_str();
  AddMulticastRateOption(*plan, opt->multicastRate);
  plan->add_flag("--overwrite", opt->overwrite,
                 "Write over the files of another run in the folder (other options, base, "
                 "parameter set, seed or program version than its run-info.txt records)");
  plan->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return PlanCommand(ctx, *opt); }; });

  CLI::App* task = app.add_subcommand(
      "run-task",
      "Run one task of the folder's plan: its result file and its rows, each whole or absent; a "
      "task that is done is skipped. Tasks of one plan may run side by side, in any order, on "
      "any host that sees the folder");
  task->add_option("--dir", opt->dir, "Folder of the plan")->capture_default_str();
  // A rough upper bound for typing errors; RunTaskCommand compares the number with the plan's own
  // count.
  task->add_option("--task", opt->task,
                   "Number of the task (1 ... the plan's count; default: SLURM_ARRAY_TASK_ID)")
      ->check(CLI::Range(1, 1000000));
  task->add_flag("--force", opt->force, "Run the task again when it is done");
  task->add_flag("--check", opt->check,
                 "Check the plan and its topology sets and print the number of tasks; run none");
  task->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return RunTaskCommand(ctx, *opt); }; });

  CLI::App* collect = app.add_subcommand(
      "collect",
      "Report the tasks of the folder's plan: results.csv, simulations.csv, paired.csv, the "
      "plots, the summary and run-info.txt; names every task that is not done with the command "
      "that runs it");
  collect->add_option("--dir", opt->dir, "Folder of the plan")->capture_default_str();
  AddBaselineOption(*collect, opt->baseline);
  collect->callback(
      [&ctx, &handler, opt] { handler = [&ctx, opt] { return CollectCommand(ctx, *opt); }; });
}

}  // namespace tess::cli
