// The task mode of "Run Simulation": `plan` grows the topology sets and
// writes the plan into the results folder; `run-task` runs one of its
// (variant, trial) tasks, in a process of its own, wherever the folder can be
// seen (a Slurm array task, a job of another scheduler, xargs -P); `collect`
// reports the tasks. `experiment --jobs N` is the same three steps in one
// process. Every task runs on a fresh form whose generators depend only on
// the plan's seed and the task (and, for the traffic, the simulation), so the
// folder ends with the same bytes however and wherever its tasks ran.
#include <atomic>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "runs/ExperimentReport.h"
#include "runs/Network.h"
#include "runs/PlanExtend.h"
#include "runs/RunFolder.h"
#include "runs/Runs.h"
#include "runs/StudyTasks.h"
#include "runs/TaskMode.h"
#include "runs/TaskPlan.h"
#include "runs/TraceChoice.h"
#include "study/Study.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPairedTraffic =
    "task mode: in every simulation all variants saw the same ON/OFF traffic and sender draws; "
    "the routing draws per variant and trial";

std::string TaskTitle(const TaskPlan& plan, int n) {
  return "task " + std::to_string(n) + " (" + TaskText(plan.tasks[static_cast<size_t>(n - 1)]) +
         ")";
}

int NumberOf(const RunRecord& r, const char* key) {
  try {
    return std::stoi(r.Get(key));
  } catch (const std::exception&) {
    return 0;
  }
}

// The lock file of a task, beside its rows.
fs::path TaskLockFile(const fs::path& dir, const TaskPlan& plan, const TaskKey& task) {
  return dir / plan.layout.TaskLockPath(task.variant, task.trial);
}

}  // namespace

std::vector<int> VariantsOfPlan(const TaskPlan& plan) {
  std::vector<int> v;
  for (const TaskKey& t : plan.tasks)
    if (std::find(v.begin(), v.end(), t.variant) == v.end()) v.push_back(t.variant);
  return v;
}

std::string Quoted(const std::string& s) {
  if (s.find_first_of(" \t'\"\\$`!*?[]{}()<>|&;#~") == std::string::npos && !s.empty()) return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string RerunCommand(const fs::path& dir, int n) {
  return "tessaran-cli run-task --dir " + Quoted(dir.string()) + " --task " + std::to_string(n);
}

std::unique_ptr<Session> SettingsOf(const Context& ctx, const TaskPlan& plan, const fs::path& dir,
                                    const std::function<void(TForm1&)>& prepare) {
  Context c = ctx;
  c.parameterSet = plan.record.Get("parameter set");
  auto s = std::make_unique<Session>(c, plan.record.Get("multicast rate"));
  if (prepare) prepare(*s->form);
  // A study's point: the block its record holds, read back whole.
  if (plan.record.Has("parameter block")) {
    SimulationParameters block{};
    std::string why;
    if (!study::BlockFromLines(plan.record.Get("parameter block"), c.Set(), block, why))
      throw EPlanRefused("the plan in \"" + dir.string() + "\" cannot be run: " + why);
    s->form->SetParameters(block);
  }
  s->form->WorkingFolder = dir;
  s->form->FileLayout = plan.layout;
  return s;
}

void PlanInMaking::TrialWritten(int trial) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    trials_ = std::max(trials_, trial);
  }
  changed_.notify_all();
}

void PlanInMaking::Made(std::string identity) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    identity_ = std::move(identity);
    state_ = State::Made;
  }
  changed_.notify_all();
}

void PlanInMaking::Failed() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = State::Failed;
  }
  changed_.notify_all();
}

bool PlanInMaking::WaitForTrial(int trial) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return trials_ >= trial || state_ != State::Making; });
  return state_ != State::Failed;
}

const std::string& PlanInMaking::WaitForPlan() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return state_ != State::Making; });
  if (state_ == State::Failed) throw EAbort();
  return identity_;
}

void PlanInMaking::CheckNotFailed() const {
  if (HasFailed()) throw EAbort();
}

bool PlanInMaking::HasFailed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return state_ == State::Failed;
}

void PlanInMaking::Created(const fs::path& file) {
  std::lock_guard<std::mutex> guard(lock_);
  created_.push_back(file);
}

void PlanInMaking::RemoveCreated() {
  std::lock_guard<std::mutex> guard(lock_);
  std::error_code ec;
  for (const fs::path& file : created_) fs::remove(file, ec);
  created_.clear();
}

namespace {

// A task of the plan made ready to run: its lock held, its messages kept,
// its options with the callbacks that write its rows.
struct PlannedTask {
  int n = 0;
  FolderLock lock;
  MessageTally messages;
  std::unique_ptr<TallyHost> host;
  ExperimentOptions options;
};

// Takes task n: its lock, and whether it is done already (then nothing is
// made ready, unless `force`).
std::unique_ptr<PlannedTask> ReadyTask(const TaskPlan& plan, const fs::path& dir, int n,
                                       THost& host, const ExperimentOptions& callbacks, bool force,
                                       PlanInMaking* making, MessageTally* tally,
                                       const std::string& carried) {
  const TaskKey& task = plan.tasks[static_cast<size_t>(n - 1)];
  std::error_code ec;
  const fs::path lockFile = TaskLockFile(dir, plan, task);
  if (making && !fs::exists(lockFile, ec)) making->Created(lockFile);
  auto ready = std::make_unique<PlannedTask>();
  ready->n = n;
  ready->lock =
      FolderLock::AcquireFile(lockFile,
                              "Task " + std::to_string(n) + " (" + TaskText(task) +
                                  ") of the plan in \"" + dir.string() + "\"",
                              "tessaran-cli run-task");
  // The rows carry the plan's identity: while the plan is being made, it is
  // waited for, and only a task that has rows already can be done.
  auto identity = [&plan, making]() -> const std::string& {
    return making ? making->WaitForPlan() : plan.identity;
  };
  std::string why;
  const bool mayBeDone =
      !making || fs::exists(dir / plan.layout.RowsPath(task.variant, task.trial), ec);
  if (!force && mayBeDone && DoneTaskRows(dir, plan.layout, task, identity(), why, plan.earlier))
    return nullptr;
  if (!force && !carried.empty() && mayBeDone &&
      DoneTaskRows(dir, plan.layout, task, carried, why)) {
    const fs::path file = dir / plan.layout.RowsPath(task.variant, task.trial);
    const std::string text = ReadFileBytes(file);
    const std::string old = "run " + carried + "\n";
    const size_t at = text.find(old);
    WriteFileWhole(file, text.substr(0, at) + "run " + identity() + "\n" +
                             text.substr(at + old.size()));
    return nullptr;
  }
  ExperimentOptions& o = ready->options;
  o = callbacks;
  o.trials = NumberOf(plan.record, "trials");
  o.simulations = NumberOf(plan.record, "simulations");
  o.seed = static_cast<unsigned>(std::stoul(plan.record.Get("seed")));
  // The task's messages, with the place each came first, are kept beside its
  // rows (written before them: rows that are there have their messages), so
  // that the report lists them the same wherever and in whichever order the
  // tasks ran; `tally`, the run's, shows each the first time it comes.
  ready->host = std::make_unique<TallyHost>(host, ready->messages, tally);
  TallyHost& tallied = *ready->host;
  MessageTally& messages = ready->messages;
  o.onSimulationStart = [&tallied, callbacks](const ExperimentProgress& p) {
    tallied.At(p);
    if (callbacks.onSimulationStart) callbacks.onSimulationStart(p);
  };
  o.onTaskFinished = [&messages, &plan, task, dir, identity, callbacks](const TaskRecord& r) {
    std::error_code ec;
    const fs::path file = dir / plan.layout.TaskMessagesPath(task.variant, task.trial);
    if (!messages.Empty())
      WriteFileWhole(file, TallyText(messages));
    else if (fs::exists(file, ec))
      fs::remove(file);
    WriteTaskRows(dir, plan.layout, r, identity());
    if (callbacks.onTaskFinished) callbacks.onTaskFinished(r);
  };
  return ready;
}

}  // namespace

bool RunPlannedTask(const TaskPlan& plan, const fs::path& dir, int n, const TForm1& settings,
                    THost& host, const ExperimentOptions& callbacks, bool force,
                    PlanInMaking* making, MessageTally* tally, const std::string& carried) {
  const std::unique_ptr<PlannedTask> ready =
      ReadyTask(plan, dir, n, host, callbacks, force, making, tally, carried);
  if (!ready) return false;
  const TaskKey& task = plan.tasks[static_cast<size_t>(n - 1)];
  settings.RunExperimentTask(task.variant - 1, task.trial - 1, ready->options, *ready->host);
  return true;
}

std::vector<bool> RunPlannedTasks(const TaskPlan& plan, const fs::path& dir,
                                  const std::vector<int>& ns, const TForm1& settings,
                                  const std::vector<THost*>& hosts,
                                  const ExperimentOptions& callbacks, PlanInMaking* making,
                                  MessageTally* tally, std::vector<std::exception_ptr>& errors,
                                  const std::string& carried) {
  std::vector<bool> ran(ns.size(), false);
  errors.assign(ns.size(), nullptr);
  std::vector<std::unique_ptr<PlannedTask>> ready;
  std::vector<size_t> at;  // index in ns of each task that runs
  for (size_t i = 0; i < ns.size(); ++i) {
    try {
      if (auto r = ReadyTask(plan, dir, ns[i], *hosts[i], callbacks, false, making, tally,
                             carried)) {
        ready.push_back(std::move(r));
        at.push_back(i);
      }
    } catch (...) {
      // The first failure ends the run: the others of the group do not start.
      errors[i] = std::current_exception();
      for (size_t k = 0; k < ns.size(); ++k)
        if (k != i) errors[k] = std::make_exception_ptr(EAbort());
      return ran;
    }
  }
  if (ready.empty()) return ran;
  const int trial = plan.tasks[static_cast<size_t>(ready[0]->n - 1)].trial;
  if (ready.size() == 1) {
    const TaskKey& task = plan.tasks[static_cast<size_t>(ready[0]->n - 1)];
    try {
      settings.RunExperimentTask(task.variant - 1, task.trial - 1, ready[0]->options,
                                 *ready[0]->host);
      ran[at[0]] = true;
    } catch (...) {
      errors[at[0]] = std::current_exception();
    }
    return ran;
  }
  std::vector<int> items;
  std::vector<ExperimentOptions> options;
  std::vector<THost*> tallied;
  for (const auto& r : ready) {
    items.push_back(plan.tasks[static_cast<size_t>(r->n - 1)].variant - 1);
    options.push_back(r->options);
    tallied.push_back(r->host.get());
  }
  std::vector<std::exception_ptr> taskErrors;
  settings.RunExperimentTasks(items, trial - 1, options, tallied, taskErrors);
  for (size_t k = 0; k < ready.size(); ++k) {
    errors[at[k]] = taskErrors[k];
    ran[at[k]] = !taskErrors[k];
  }
  return ran;
}

int DoneCount(const TaskPlan& plan, const fs::path& dir) {
  int done = 0;
  std::string why;
  for (const TaskKey& t : plan.tasks)
    done += DoneTaskRows(dir, plan.layout, t, plan.identity, why, plan.earlier) ? 1 : 0;
  return done;
}

namespace {

// Takes the run's folder for the plan of `record`: the plan's record and its
// tasks, which are in `plan` from the start, so a run that ends early can name
// them, and its file layout: that of its size when it grows its sets
// (`growSets`), else the one its sets lie in (the form takes it, and its
// folders are made). Returns the exit code.
int ClaimPlan(const Context& ctx, TForm1& f, FolderRun& run, RunRecord record,
              const FolderUse& use, const RunOptions& opt, bool growSets, TaskPlan& plan) {
  ExperimentOptions o;
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  if (!CheckBaseline(ctx, opt.baseline, variants)) return 1;
  RunOptions taskMode = opt;
  taskMode.jobs = std::max(1, opt.jobs);
  AddRunKeys(record, taskMode, VariantsText(variants), trials, sims);
  AddRunInfo(record, opt.runInfo);
  plan.record = record;
  plan.tasks = TasksOf(variants, trials);
  plan.layout = growSets ? names::LayoutForTrials(trials) : names::LayoutOfSets(run.Dir(), trials);
  f.FileLayout = plan.layout;
  run.SetFileLayout(plan.layout);
  if (const int rc = Fail(ctx, run.Claim(record, use, opt.overwrite)); rc != 0) return rc;
  try {
    MakeLayoutFolders(run.Dir(), plan.layout, trials);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Writes plan.txt into dir with the checksum of every set file of the
// plan's trials (which sets plan.identity). Returns the exit code.
int WritePlan(const Context& ctx, const fs::path& dir, TaskPlan& plan, std::string& endedBy) {
  const int trials = TrialsOf(plan);
  try {
    plan.sets = SetFilesOf(dir, trials, plan.layout);
    std::vector<bool> found(static_cast<size_t>(trials) + 1, false);
    for (const auto& [file, checksum] : plan.sets)
      if (const auto set = names::ParseSetFile(file); set && set->number == 1)
        found[static_cast<size_t>(set->trial)] = true;
    for (int t = 1; t <= trials; ++t)
      if (!found[static_cast<size_t>(t)])
        throw EPlanRefused("the folder \"" + dir.string() + "\" holds no topology set of trial " +
                           std::to_string(t) + " (" + plan.layout.SetPath(t, 1).string() +
                           " is missing)");
    WriteFileWhole(dir / PlanFileName, plan.Text());
    // A new plan is one wave without a target: the waves of a plan made here
    // before (plan --extend, plan --precision) are not its own.
    std::error_code gone;
    fs::remove(dir / names::Waves, gone);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    endedBy = std::string("error: ") + OneLine(e.what());
    return 1;
  }
  return 0;
}

// Plans the run of `record` into the run's folder: claims it, grows the sets
// (when `growSets`), and writes plan.txt. Returns the exit code.
int MakePlan(const Context& ctx, TForm1& f, FolderRun& run, RunRecord record, const FolderUse& use,
             const RunOptions& opt, bool growSets, TaskPlan& plan, std::string& endedBy) {
  if (const int rc = ClaimPlan(ctx, f, run, std::move(record), use, opt, growSets, plan); rc != 0)
    return rc;
  if (growSets) {
    int written = 0;
    if (const int rc = GrowSets(ctx, f, run.Dir(), opt.trials, written, endedBy); rc != 0)
      return rc;
  }
  if (const int rc = WritePlan(ctx, run.Dir(), plan, endedBy); rc != 0) return rc;
  run.Adopt(plan.Record(), plan.identity);
  return 0;
}

fs::path ExistingFolder(const Context& ctx, const std::string& dir) {
  const fs::path p = fs::absolute(dir);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return p;
  ErrorLine(ctx, Code::BadInput) << "the folder \"" << p.string() << "\" does not exist\n";
  return {};
}

}  // namespace

int ReportPlan(const Context& ctx, FolderRun& run, const TaskPlan& plan, int baseline, int rc,
               const std::string& endedBy, const std::function<std::string(int n)>& rerun,
               int& missing) {
  run.Plan(plan.tasks, true);
  run.SetFileLayout(plan.layout);
  run.Pairing(baseline, kPairedTraffic);
  return run.Finish(rc, endedBy, [&](const TaskKey& t) {
    const auto at = std::find(plan.tasks.begin(), plan.tasks.end(), t);
    const int n = static_cast<int>(at - plan.tasks.begin()) + 1;
    if (missing++ == 0) *ctx.err << "tasks not done (run each again with the command after it):\n";
    *ctx.err << "  " << rerun(n) << "\n";
  });
}

bool UsablePlan(const Context& ctx, const fs::path& dir, TaskPlan& plan, const std::string& what) {
  const Status loaded = LoadPlan(dir, plan, what);
  Fail(ctx, loaded);
  return loaded.IsOk();
}

bool UsablePlanForTask(const Context& ctx, const fs::path& dir, TaskPlan& plan,
                       const std::function<int(const TaskPlan&)>& taskOf, int& n,
                       const std::string& what) {
  const Status loaded = LoadPlanForTask(dir, plan, taskOf, n, what);
  Fail(ctx, loaded);
  return loaded.IsOk() && n >= 1 && n <= static_cast<int>(plan.tasks.size());
}

int PlanFolder(const Context& ctx, const RunOptions& opt,
               const std::function<void(TForm1&)>& prepare, TaskPlan& plan) {
  const std::string base = opt.base.empty() ? DefaultBase(ctx) : opt.base;
  std::vector<std::string> problems;
  if (const Status checked = CheckNetworkOf(ctx, opt, base, "the base network", problems);
      !checked)
    return checked.ExitCode();
  FolderRun run(ctx, NewFolder{opt.dir}, opt.command);
  run.HeldBy(opt.holder);
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  std::string checksum;
  if (!FileChecksum(ctx, base, "the base network", checksum)) return 1;
  Session s(ctx, opt.multicastRate);
  if (prepare) prepare(*s.form);
  if (!LoadBase(ctx, *s.form, base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, opt.command, "Run Simulation");
  AddSetKeys(record, base, checksum, trials, opt.base.empty());
  RecordNetworkProblems(record, problems);
  std::string endedBy;
  const int rc = MakePlan(ctx, *s.form, run, record, {{Products::Sets, Products::Run}, {}, {}}, opt,
                          true, plan, endedBy);
  if (rc != 0) return run.Claimed() ? run.FinishWithoutReport(rc, endedBy, "") : rc;
  const int done = DoneCount(plan, run.Dir());
  const int n = static_cast<int>(plan.tasks.size());
  run.Record().Set("status", "planned (" + std::to_string(done) + " of " + std::to_string(n) +
                                 " tasks done; run them with run-task, then collect)");
  return run.WriteRecordNow() ? 0 : 1;
}

void PrintHowToRun(const Context& ctx, const fs::path& dir, int n, int done) {
  const std::string d = Quoted(dir.string());
  *ctx.out << "planned " << n << (n == 1 ? " task" : " tasks") << " in "
           << (dir / PlanFileName).string()
           << (done > 0 ? " (" + std::to_string(done) + " done already)" : "") << "\n"
           << "run them in any order, anywhere that sees the folder, e.g.\n"
           << "  tessaran-cli run-task --dir " << d << " --task N        (N = 1 ... " << n << ")\n"
           << "  seq 1 " << n << " | xargs -P 8 -I{} tessaran-cli run-task --dir " << d
           << " --task {}\n"
           << "  scripts/slurm/submit.sh " << d << " [sbatch options]\n"
           << "then: tessaran-cli collect --dir " << d << "\n";
}

bool TaskNumberOf(const Context& ctx, const RunOptions& opt, const fs::path& dir, int count,
                  int& n) {
  n = opt.task;
  const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
  if (n == 0) {
    if (id == nullptr) {
      ErrorLine(ctx, Code::BadInput)
          << "give the task's number with --task N (1 ... " << count
          << "), or run it as a task of a Slurm array (SLURM_ARRAY_TASK_ID)\n";
      return false;
    }
    try {
      size_t used = 0;
      n = std::stoi(id, &used);
      if (used != std::string(id).size()) n = -1;
    } catch (const std::exception&) {
      n = -1;
    }
  }
  if (n >= 1 && n <= count) return true;
  ErrorLine(ctx, Code::BadInput)
      << "the plan in \"" << dir.string() << "\" has the tasks 1 ... "
      << count
      << "; there is no task " << (n < 0 ? std::string(id) : std::to_string(n)) << "\n";
  return false;
}

int RunTaskOfPlan(const Context& ctx, const fs::path& dir, const TaskPlan& plan, int n, bool force,
                  const std::string& title, int shown, int of) {
  std::unique_ptr<Session> settings;
  try {
    settings = SettingsOf(ctx, plan, dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the task did not run\n";
    return 1;
  }
  const TaskKey& task = plan.tasks[static_cast<size_t>(n - 1)];
  int nonGW = 0, gateways = 0;
  CountsOf(dir / plan.layout.SetPath(task.trial, 1), nonGW, gateways);
  const TForm1& f = *settings->form;
  Progress progress(ctx, static_cast<int>(VariantsOfPlan(plan).size()),
                    TrialsOf(plan), NumberOf(plan.record, "simulations"), nonGW, gateways,
                    f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  progress.OneTask(shown, of);
  ExperimentOptions callbacks;
  callbacks.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
  bool ran = false;
  std::string endedBy;
  const int rc = RunLoop(
      ctx, progress, ("interrupted: " + title + " wrote nothing").c_str(),
      [&] { ran = RunPlannedTask(plan, dir, n, f, settings->host, callbacks, force); }, endedBy);
  if (rc != 0) return rc;
  if (!ran)
    *ctx.out << title << " is done already; skipped (--force runs it again)\n";
  else
    *ctx.out << title << " done: " << plan.layout.ResultPath(task.trial, task.variant).string()
             << " and " << plan.layout.RowsPath(task.variant, task.trial).string() << " in "
             << dir.string() << "\n";
  return 0;
}

int PlanInFolder(const Context& ctx, const RunOptions& opt) {
  if (!opt.study.empty()) return StudyPlanCommand(ctx, opt);
  RunOptions o = opt;
  o.command = "plan";
  TaskPlan plan;
  if (const int rc = PlanFolder(ctx, o, nullptr, plan); rc != 0) return rc;
  const fs::path dir = fs::absolute(opt.dir);
  PrintHowToRun(ctx, dir, static_cast<int>(plan.tasks.size()), DoneCount(plan, dir));
  return 0;
}

int RunTaskInFolder(const Context& ctx, const RunOptions& opt) {
  const fs::path dir = ExistingFolder(ctx, opt.dir);
  if (dir.empty()) return 1;
  // The folder is shared with the other tasks of the plan; plan and collect
  // are kept out while a task runs.
  FolderLock folder;
  try {
    folder = FolderLock::AcquireShared(dir, "tessaran-cli run-task");
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the task did not run\n";
    return 1;
  }
  if (IsStudyPlan(dir)) return StudyRunTaskCommand(ctx, dir, opt);
  TaskPlan plan;
  if (opt.check) {
    if (!UsablePlan(ctx, dir, plan, "the task did not run")) return 1;
    *ctx.out << plan.tasks.size() << " tasks in the plan of " << dir.string() << ", "
             << DoneCount(plan, dir) << " done\n";
    return 0;
  }
  // A task checks the sets of its own trial only.
  int n = 0;
  if (!UsablePlanForTask(
          ctx, dir, plan,
          [&](const TaskPlan& p) {
            int m = 0;
            return TaskNumberOf(ctx, opt, dir, static_cast<int>(p.tasks.size()), m) ? m : 0;
          },
          n, "the task did not run"))
    return 1;
  const int count = static_cast<int>(plan.tasks.size());
  return RunTaskOfPlan(ctx, dir, plan, n, opt.force, TaskTitle(plan, n), n, count);
}

int CollectFolder(const Context& ctx, const RunOptions& opt) {
  const fs::path dir = ExistingFolder(ctx, opt.dir);
  if (dir.empty()) return 1;
  FolderRun run(ctx, dir, "collect");
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  if (IsStudyPlan(dir)) return StudyCollectCommand(ctx, dir, opt);
  TaskPlan plan;
  if (!UsablePlan(ctx, dir, plan, "nothing was written")) return 1;
  if (!CheckBaseline(ctx, opt.baseline, VariantsOfPlan(plan))) return 1;
  run.Adopt(plan.Record(), plan.identity, plan.earlier);
  // A plan that grew in waves, or goes on until a precision target is met.
  const WavesOfCollect waves(dir, plan, run, opt.baseline);
  int missing = 0;
  const int rc = ReportPlan(ctx, run, plan, waves.Baseline(opt.baseline), 0, "tasks not done yet",
                            [&](int n) { return TaskTitle(plan, n) + ": " + RerunCommand(dir, n); },
                            missing);
  if (missing > 0)
    *ctx.err << missing << " of " << plan.tasks.size()
             << " tasks are not done; collect again when they are\n";
  waves.Say(ctx, "");
  return rc;
}

namespace {

// The tasks in the order the threads take them: trial by trial, so that the
// first tasks need only the sets grown first.
std::vector<int> TrialByTrial(const std::vector<TaskKey>& tasks) {
  std::vector<int> order(tasks.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return tasks[static_cast<size_t>(x)].trial < tasks[static_cast<size_t>(y)].trial;
  });
  return order;
}

// The tasks by trial, each trial's tasks in the plan's order, the trials in
// the order their first tasks come in `order` (none: the plan's order): a
// thread runs the variants of one trial side by side.
std::vector<std::vector<int>> TrialGroups(const std::vector<TaskKey>& tasks,
                                          const std::vector<int>& order) {
  std::vector<std::vector<int>> groups;
  std::vector<int> trialOf;  // trial of each group
  for (size_t k = 0; k < tasks.size(); ++k) {
    const int i = order.empty() ? static_cast<int>(k) : order[k];
    const int trial = tasks[static_cast<size_t>(i)].trial;
    const auto at = std::find(trialOf.begin(), trialOf.end(), trial);
    if (at == trialOf.end()) {
      trialOf.push_back(trial);
      groups.push_back({i});
    } else {
      groups[static_cast<size_t>(at - trialOf.begin())].push_back(i);
    }
  }
  for (std::vector<int>& g : groups) std::sort(g.begin(), g.end());
  return groups;
}

// The plan made on a thread of its own while the first tasks run: the sets
// grown trial by trial, then plan.txt. What it says on stderr is kept until
// it has ended, so that it never cuts into a progress line.
class Planner {
 public:
  Planner(const Context& ctx, TForm1& f, const fs::path& dir, const RunOptions& opt,
          TaskPlan& plan)
      : ctx_(ctx) {
    ctx_.err = &err_;
    ctx_.sink = nullptr;  // its errors wait in err_ with the rest
    thread_ = std::thread([this, &f, dir, trials = opt.trials, &plan] {
      try {
        int written = 0;
        rc_ = GrowSets(ctx_, f, dir, trials, written, endedBy_,
                       [this](int t) { making_.TrialWritten(t); });
        if (rc_ == 0) rc_ = WritePlan(ctx_, dir, plan, endedBy_);
      } catch (...) {
        // The tasks wait for the plan: it must end either way.
        err_ << "error: the plan could not be made\n";
        endedBy_ = "error: the plan could not be made";
        rc_ = 1;
      }
      if (rc_ == 0)
        making_.Made(plan.identity);
      else
        making_.Failed();
    });
  }
  ~Planner() { Join(); }
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;

  PlanInMaking& Making() { return making_; }
  // Waits until the plan is made or failed, and passes on what it said.
  void Join(std::ostream* err = nullptr) {
    if (thread_.joinable()) thread_.join();
    if (err) {
      *err << err_.str();
      err_.str("");
    }
  }
  int Rc() const { return rc_; }
  const std::string& EndedBy() const { return endedBy_; }

 private:
  Context ctx_;
  std::ostringstream err_;
  PlanInMaking making_;
  int rc_ = 0;
  std::string endedBy_;
  std::thread thread_;
};

// The rows of the tasks that finish, read back as the report reads them
// (DoneTaskRows) on a thread of its own while the other tasks still run, and
// handed to the run's report. The rows it keeps are allocated by this thread
// alone, apart from the memory that the task threads take and give back task
// after task.
class RowsReader {
 public:
  RowsReader(FolderRun& run, const fs::path& dir, std::function<const std::string&()> identity)
      : thread_([this, &run, dir, identity = std::move(identity)] {
          try {
            for (TaskKey task; Next(task);) {
              std::string why;
              if (auto rows = DoneTaskRows(dir, run.FileLayout(), task, identity(), why))
                run.RowsReadBack(task, std::move(*rows));
            }
          } catch (...) {
            // No plan (it failed): nothing to read; the report reads what it needs.
          }
        }) {}
  ~RowsReader() { Finish(); }
  RowsReader(const RowsReader&) = delete;
  RowsReader& operator=(const RowsReader&) = delete;

  // Task `task` wrote its rows.
  void Add(const TaskKey& task) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      queue_.push_back(task);
    }
    changed_.notify_one();
  }
  // Waits until every task added is read.
  void Finish() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      finished_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  bool Next(TaskKey& task) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return !queue_.empty() || finished_; });
    if (queue_.empty()) return false;
    task = queue_.front();
    queue_.pop_front();
    return true;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TaskKey> queue_;
  bool finished_ = false;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace

int RunInTaskMode(const Context& ctx, Session& session, FolderRun& run, RunRecord record,
                  const FolderUse& use, const RunOptions& opt,
                  const std::function<void(TForm1&)>& prepare, bool growSets) {
  TaskPlan plan;
  std::string endedBy;
  std::unique_ptr<BatchTraces> traces;
  if (const Status t = MakeBatchTraces(opt, run.Dir(), traces); !t) return Fail(ctx, t);
  if (traces)
    if (const Status t = CheckBatchTraces(*traces, opt, *session.form, run.Dir(), growSets); !t)
      return Fail(ctx, t);
  // The plan was not made: the run's tasks are all missing.
  auto planFailed = [&](int rc) {
    if (!run.Claimed()) return rc;
    run.Plan(plan.tasks, false);
    return run.Finish(rc, endedBy);
  };
  // Grown sets: the plan is made beside the tasks. Sets that are there: the
  // plan is made first.
  std::unique_ptr<Planner> planner;
  int rc = growSets ? ClaimPlan(ctx, *session.form, run, record, use, opt, true, plan)
                    : MakePlan(ctx, *session.form, run, record, use, opt, false, plan, endedBy);
  if (rc != 0) return planFailed(rc);
  session.host.Tally = &run.Messages();
  const fs::path& dir = run.Dir();
  PlanInMaking* making = nullptr;
  auto planEnded = [&] {
    if (!planner) return false;
    planner->Join(ctx.err);
    if (planner->Rc() == 0) return false;
    endedBy = planner->EndedBy();
    return true;
  };
  if (growSets) {
    planner = std::make_unique<Planner>(ctx, *session.form, dir, opt, plan);
    making = &planner->Making();
    if (!making->WaitForTrial(1)) {
      planEnded();
      return planFailed(planner->Rc());
    }
  }
  auto settings = SettingsOf(ctx, plan, dir, prepare);
  TForm1& f = *settings->form;
  int nonGW = 0, gateways = 0;
  CountsOf(dir / plan.layout.SetPath(1, 1), nonGW, gateways);
  const int count = static_cast<int>(plan.tasks.size());
  const int simulations = NumberOf(plan.record, "simulations");
  ExperimentOptions callbacks;
  if (traces) traces->Attach(callbacks);
  Progress progress(ctx, static_cast<int>(VariantsOfPlan(plan).size()),
                    TrialsOf(plan), simulations, nonGW, gateways, f.MaxNumOfNonGWNodes,
                    f.NonGWNodeStep, false);
  progress.CountTasks(count);
  std::mutex lock;  // the progress line, from the worker threads
  int skipped = 0;
  callbacks.onSimulationStart = [&](const ExperimentProgress& p) {
    if (making) {
      // A task's result file is written right after its last simulation:
      // that one starts only once the plan is made, so a plan that fails
      // leaves no task's files.
      making->CheckNotFailed();
      if (p.simulation == simulations && p.nonGWNodes + f.NonGWNodeStep > f.MaxNumOfNonGWNodes)
        making->WaitForPlan();
    }
    std::lock_guard<std::mutex> guard(lock);
    progress(p);
  };
  std::atomic<int> taken{0};
  std::atomic<bool> plotsStarted{false};
  run.PlotsAtOnce(opt.jobs);
  RowsReader reader(run, dir, [&]() -> const std::string& {
    return making ? making->WaitForPlan() : plan.identity;
  });
  const auto start = std::chrono::steady_clock::now();
  rc = RunLoop(
      ctx, progress,
      "interrupted: every task finished so far is whole; the running ones wrote nothing",
      [&] {
        try {
          f.RunTaskGroupsInParallel(
              count, TrialGroups(plan.tasks, making ? TrialByTrial(plan.tasks) : std::vector<int>{}),
              opt.jobs,
              [&](const std::vector<int>& group, const std::vector<THost*>& hosts,
                  std::vector<std::exception_ptr>& errors) {
                const int trial = plan.tasks[static_cast<size_t>(group[0])].trial;
                taken += static_cast<int>(group.size());
                if (making && !making->WaitForTrial(trial)) throw EAbort();
                std::vector<int> ns;
                for (int i : group) ns.push_back(i + 1);
                const std::vector<bool> ran = RunPlannedTasks(
                    plan, dir, ns, f, hosts, callbacks, making, &run.Messages(), errors, opt.carried);
                for (size_t k = 0; k < group.size(); ++k)
                  if (ran[k]) reader.Add(plan.tasks[static_cast<size_t>(group[k])]);
                // Every task is under way: this thread has none left, and the
                // report's gnuplot processes can start on it.
                if (taken == count && !plotsStarted.exchange(true)) run.StartPlotsAhead();
                std::lock_guard<std::mutex> guard(lock);
                for (size_t k = 0; k < group.size(); ++k) {
                  const TaskKey& task = plan.tasks[static_cast<size_t>(group[k])];
                  if (ran[k]) {
                    progress.TaskFinished(task.variant, task.trial);
                  } else if (!errors[k]) {
                    ++skipped;
                    progress.TaskSkipped();
                  }
                }
              });
        } catch (...) {
          // The tasks that a failed plan stopped are not the run's end: the
          // plan's error is.
          if (making) planner->Join();
          if (!making || !making->HasFailed()) throw;
        }
      },
      endedBy);
  reader.Finish();
  if (planEnded()) {
    making->RemoveCreated();
    return planFailed(planner->Rc());
  }
  if (planner) run.Adopt(plan.Record(), plan.identity);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << (rc == 0 ? "experiment finished" : "experiment ended early") << " in " << Clock(secs)
           << " (" << Seconds(secs) << " s wall, " << opt.jobs
           << (opt.jobs == 1 ? " thread" : " threads") << ", " << count << " tasks"
           << (skipped > 0 ? ", " + std::to_string(skipped) + " of them done before" : "") << ")\n";
  int missing = 0;
  const int reported =
      ReportPlan(ctx, run, plan, opt.baseline, rc, endedBy,
                 [&](int n) { return TaskTitle(plan, n) + ": " + RerunCommand(dir, n); }, missing);
  if (missing > 0)
    *ctx.err << missing << " of " << plan.tasks.size()
             << " tasks are not done; collect again when they are\n";
  return ReportTraces(ctx, traces.get(), reported);
}

}  // namespace tess::runs
