// The experiment commands: topology sets from a base network, "Run Simulation"
// over them, both in one go, and the trial button's growing experiment. Each
// command drives one form from a fresh start, as one session of the window
// would, so its files are the bytes the window writes for the same clicks.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>

#include "app/Files.h"
#include "app/FolderLock.h"
#include "cli/Cli.h"
#include "cli/ExperimentReport.h"
#include "cli/RunRecord.h"
#include "controls/SysUtils.h"
#include "experiment/TaskRows.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string base;
  std::string file;
  std::string dir = "results";
  int trials = 0;
  int simulations = 0;
  int algorithm = 0;
  int jobs = 0;       // 0: the one generator of the form, in order
  unsigned seed = 1;  // base seed of the parallel mode
  std::string multicastRate = "1";
  bool overwrite = false;  // write over the files of another run
  std::vector<int> variants;         // algorithm numbers; empty: the window's
  std::vector<std::string> runInfo;  // "key: value" lines that the record adds
  std::string command = "experiment";
};

}  // namespace

// The bundled example networks: next to the program (an installed copy), or
// in the source tree the program was built from.
fs::path ExamplesFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& p : {exe.parent_path() / "examples",
                              exe.parent_path().parent_path() / "share" / "tessaran" / "examples"})
      if (fs::is_directory(p, ec)) return p;
  }
#ifdef TESSARAN_SOURCE_EXAMPLES
  return fs::path(TESSARAN_SOURCE_EXAMPLES);
#else
  return fs::path("examples");
#endif
}

namespace {

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

std::string Clock(double seconds) {
  if (seconds < 0 || seconds > 1e7) return "--:--:--";
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

// The progress line on stderr. On a terminal it is redrawn in place at every
// simulation; otherwise one plain line a topology. The estimate weighs every
// simulation by the square of the node count of its topology: bigger networks
// carry more traffic through longer buffers, and take that much longer.
class Progress {
 public:
  Progress(std::ostream& err, bool terminal, int variants, int trials, int simulations,
           int firstNonGW, int gateways, int maxNonGW, int step, bool growing)
      : err_(err), terminal_(terminal), variants_(variants), trials_(trials),
        simulations_(simulations), gateways_(gateways), step_(step),
        start_(std::chrono::steady_clock::now()) {
    // The topologies a trial steps through, as the experiment loops count them.
    for (int n = firstNonGW; n <= maxNonGW || (!growing && topologies_ == 0); n += step)
      ++topologies_;
    for (int k = 0; k < topologies_; ++k) weightOfTrial_ += Weight(firstNonGW + k * step);
    total_ = weightOfTrial_ * simulations * trials * variants;
    firstNonGW_ = firstNonGW;
  }
  ~Progress() { Finish(); }

  void operator()(const ExperimentProgress& p) {
    if (p.variant != variant_) {
      ++variantOrdinal_;
      variant_ = p.variant;
    }
    done_ = DoneBefore(p);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double left = done_ > 0 ? elapsed * (total_ - done_) / done_ : -1;
    std::string line = "Alg" + std::to_string(p.variant) + " " + VariantCaption(p.variant) + " (" +
                       std::to_string(variantOrdinal_) + "/" + std::to_string(variants_) +
                       ")  trial " + std::to_string(p.trial) + "/" + std::to_string(trials_) +
                       "  topology " + std::to_string(p.topology) + "/" +
                       std::to_string(topologies_) + " (" + std::to_string(p.nonGWNodes) +
                       " non-GW)  simulation " + std::to_string(p.simulation) + "/" +
                       std::to_string(simulations_) + "  elapsed " + Clock(elapsed) + "  left ~" +
                       Clock(left);
    if (terminal_) {
      err_ << "\r" << line << "\x1b[K" << std::flush;
      open_ = true;
    } else if (p.simulation == 1) {
      err_ << line << "\n" << std::flush;
    }
  }

  // Ends the redrawn line so that what follows starts on a line of its own.
  void Finish() {
    if (open_) err_ << "\n" << std::flush;
    open_ = false;
  }

 private:
  double Weight(int nonGW) const {
    const double nodes = nonGW + gateways_ + 1.0;
    return nodes * nodes;
  }
  double DoneBefore(const ExperimentProgress& p) const {
    double w = (variantOrdinal_ - 1) * trials_ * simulations_ * weightOfTrial_;
    w += (p.trial - 1) * simulations_ * weightOfTrial_;
    for (int k = 0; k < p.topology - 1; ++k) w += simulations_ * Weight(firstNonGW_ + k * step_);
    w += (p.simulation - 1) * Weight(p.nonGWNodes);
    return w;
  }

  std::ostream& err_;
  bool terminal_;
  int variants_, trials_, simulations_, gateways_, step_;
  int firstNonGW_ = 0;
  int topologies_ = 0;
  double weightOfTrial_ = 0, total_ = 0, done_ = 0;
  int variant_ = -1, variantOrdinal_ = 0;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_;
};

bool IsTerminal(const Context& ctx) { return ctx.err == &std::cerr && ::isatty(STDERR_FILENO); }

struct Session {
  Session(const Context& ctx, const Options& opt)
      : host(*ctx.err), form(std::make_unique<TForm1>(host, ctx.Set())) {
    form->ComboBoxFixRateSelection.SetItemIndex(MulticastRateItemOf(opt.multicastRate));
  }
  CliHost host;
  std::unique_ptr<TForm1> form;
};

fs::path PrepareFolder(const std::string& dir) {
  fs::path p = fs::absolute(dir);
  fs::create_directories(p);
  return p;
}

// A (variant, trial) task: variant = algorithm number of the file name.
struct TaskKey {
  int variant = 0, trial = 0;
  bool operator==(const TaskKey&) const = default;
};

// "Alg2 trial 2; Alg3 trials 1-2": the tasks, grouped by variant, trials as ranges.
std::string TaskListText(const std::vector<TaskKey>& tasks) {
  std::string s;
  for (size_t i = 0; i < tasks.size();) {
    const int v = tasks[i].variant;
    std::string trials;
    int count = 0;
    while (i < tasks.size() && tasks[i].variant == v) {
      size_t j = i;
      while (j + 1 < tasks.size() && tasks[j + 1].variant == v &&
             tasks[j + 1].trial == tasks[j].trial + 1)
        ++j;
      trials += (trials.empty() ? "" : ",") + std::to_string(tasks[i].trial);
      if (j > i) trials += "-" + std::to_string(tasks[j].trial);
      count += static_cast<int>(j - i) + 1;
      i = j + 1;
    }
    s += (s.empty() ? "" : "; ") + ("Alg" + std::to_string(v)) +
         (count == 1 ? " trial " : " trials ") + trials;
  }
  return s;
}

// One run of an experiment command in its folder: the folder's lock for the
// whole run, the check that the folder holds no other run's files, the rows
// every task writes beside its result file, and at the end the report of the
// tasks this run finished and its record in run-info.txt.
class FolderRun {
 public:
  FolderRun(const Context& ctx, fs::path dir, std::string command)
      : ctx_(ctx), dir_(std::move(dir)), command_(std::move(command)) {}

  const fs::path& Dir() const { return dir_; }
  bool Claimed() const { return claimed_; }

  // Takes the folder's lock. False (with the reason on stderr, nothing
  // written) when another run holds it.
  bool Lock() {
    try {
      lock_ = FolderLock::Acquire(dir_, "tessaran-cli " + command_);
      return true;
    } catch (const EFolderInUse& e) {
      *ctx_.err << "error: " << e.what() << "; this run stopped and wrote nothing\n";
    } catch (const std::exception& e) {
      *ctx_.err << "error: " << e.what() << "\n";
    }
    return false;
  }

  // Takes the folder for the run of `record`, after comparing it with the
  // folder's record. False (with the differences on stderr, nothing written)
  // when the folder holds another run's files and --overwrite was not given.
  bool Claim(RunRecord record, const FolderUse& use, bool overwrite) {
    const RunRecord recorded = RunRecord::Read(dir_);
    const std::vector<std::string> differences =
        DifferencesFromFolder(dir_, recorded, record, use);
    std::string list;
    for (const std::string& d : differences) list += (list.empty() ? "" : "; ") + d;
    if (!differences.empty() && !overwrite) {
      *ctx_.err << "error: the folder \"" << dir_.string()
                << "\" holds the files of another run: " << list
                << ". Give --overwrite to write over them, or choose another folder; nothing "
                   "was written\n";
      return false;
    }
    if (!differences.empty())
      *ctx_.err << "note: writing over the files of another run (" << list << ")\n";
    record_ = std::move(record);
    identity_ = record_.Identity();
    record_.Set("status", "running (process " + std::to_string(::getpid()) + ")");
    try {
      record_.Write(dir_);
      fs::create_directories(dir_ / TaskRowsFolder);
    } catch (const std::exception& e) {
      *ctx_.err << "error: " << e.what() << "\n";
      return false;
    }
    claimed_ = true;
    return true;
  }

  void Plan(std::vector<TaskKey> tasks) { planned_ = std::move(tasks); }

  // Called as each task has written its result file: its rows go beside it.
  void TaskFinished(const TaskRecord& r) {
    written_.push_back(r.resultFile);
    WriteFileWhole(dir_ / TaskRowsFolder / TaskRowsFileName(r.variant, r.trial),
                   TaskRowsText(r, identity_));
    finished_.push_back({r.variant, r.trial});
  }

  // The report of the tasks this run finished, marked partial when some of
  // the planned ones are missing, and the run's record. Returns the exit
  // code: rc, or 1 when rc was 0 and a report file could not be written.
  int Finish(int rc, const std::string& endedBy) {
    std::vector<ResultRow> rows;
    std::vector<TaskKey> missing;
    for (const TaskKey& task : planned_) {
      const bool ran = std::find(finished_.begin(), finished_.end(), task) != finished_.end();
      std::vector<ResultRow> taskRows;
      if (ran && RowsOf(task, taskRows)) rows.insert(rows.end(), taskRows.begin(), taskRows.end());
      else missing.push_back(task);
    }
    std::string partial;
    if (!missing.empty())
      partial = std::to_string(planned_.size() - missing.size()) + " of " +
                std::to_string(planned_.size()) + " tasks finished; missing: " +
                TaskListText(missing);
    const std::string why = endedBy.empty() ? "a task's rows could not be read back" : endedBy;
    record_.Set("status", missing.empty() ? std::string("complete") : "partial (" + why + ")");
    if (!missing.empty() && rc == 0) rc = 1;
    record_.Set("finished", std::to_string(planned_.size() - missing.size()) + " of " +
                                std::to_string(planned_.size()) + " tasks");
    if (missing.empty()) record_.Remove("missing");
    else record_.Set("missing", TaskListText(missing));
    try {
      WriteReport(dir_, rows, *ctx_.out, *ctx_.err, partial);
    } catch (const std::exception& e) {
      *ctx_.err << "error: " << e.what() << "\n";
      record_.Set("report", std::string("not written: ") + e.what());
      if (rc == 0) rc = 1;
    }
    PrintSummary(rows, *ctx_.out, partial);
    NoteOtherResultFiles();
    return WriteRecord(rc);
  }

  // The record of a run that writes no report (the topology sets).
  int FinishWithoutReport(int rc, const std::string& endedBy, const std::string& what) {
    record_.Set("status", rc == 0 ? "complete" : "ended early (" + endedBy + ")");
    if (!what.empty()) record_.Set("written", what);
    return WriteRecord(rc);
  }

 private:
  // The rows of a finished task, read back as a later collection would read
  // them: whole, of this run, and matching the result file beside them.
  bool RowsOf(const TaskKey& task, std::vector<ResultRow>& rows) const {
    const fs::path file = dir_ / TaskRowsFolder / TaskRowsFileName(task.variant, task.trial);
    try {
      const auto parsed = ParseTaskRows(ReadFileBytes(file));
      if (parsed && parsed->run == identity_ && parsed->variant == task.variant &&
          parsed->trial == task.trial &&
          ContentChecksum(ReadFileBytes(dir_ / parsed->resultFile)) == parsed->resultChecksum) {
        rows = RowsOfTask(*parsed);
        return true;
      }
      *ctx_.err << "warning: " << file.string()
                << " is not a whole rows file of this run's task, or the task's result file "
                   "changed; the task counts as missing\n";
    } catch (const std::exception& e) {
      *ctx_.err << "warning: " << e.what() << "; the task counts as missing\n";
    }
    return false;
  }

  void NoteOtherResultFiles() const {
    int others = 0;
    for (const std::string& name : ResultFilesIn(dir_))
      others += std::find(written_.begin(), written_.end(), name) == written_.end();
    if (others > 0)
      *ctx_.out << "note: the folder also holds " << others
                << (others == 1 ? " result file" : " result files")
                << " that this run did not write; the report leaves them out\n";
  }

  int WriteRecord(int rc) {
    try {
      record_.Write(dir_);
    } catch (const std::exception& e) {
      *ctx_.err << "error: " << e.what() << "\n";
      if (rc == 0) rc = 1;
    }
    return rc;
  }

  const Context& ctx_;
  fs::path dir_;
  std::string command_;
  FolderLock lock_;
  RunRecord record_;
  std::string identity_;
  std::vector<TaskKey> planned_, finished_;
  std::vector<std::string> written_;  // result files this run wrote
  bool claimed_ = false;
};

// Node counts of a topology file, read from its node lines (the type field
// starts at column 46) without touching a form: the session's form stays as
// a window session would have it, and no second form is built.
bool CountsOf(const fs::path& file, int& nonGW, int& gateways) {
  TStrings lines;
  try {
    lines.LoadFromFile(file);
  } catch (const std::exception&) {
    return false;
  }
  nonGW = gateways = 0;
  bool nodes = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& l = lines[i];
    if (l.find("NodeNum           XCoord       YCoord     NodeType") != std::string::npos) {
      nodes = true;
    } else if (nodes && l.empty()) {
      break;
    } else if (nodes && l.size() > 45) {
      if (l.compare(45, 2, "1 ") == 0) ++gateways;
      else if (l.compare(45, 2, "0 ") == 0) ++nonGW;
    }
  }
  return nodes;
}

// What every record says: the program, the parameter set, the kind of
// experiment its files belong to and the command that wrote it.
RunRecord CommonRecord(const Context& ctx, const std::string& command, const char* experiment) {
  RunRecord r;
  r.Set("program", std::string("tessaran-cli ") + TESSARAN_VERSION);
  r.Set("command", command);
  r.Set("parameter set", ctx.parameterSet);
  r.Set("experiment", experiment);
  return r;
}

// The checksum of a network file; false (with the error on stderr) when it
// cannot be read.
bool FileChecksum(const Context& ctx, const std::string& file, const char* what,
                  std::string& checksum) {
  try {
    checksum = ContentChecksum(ReadFileBytes(file));
    return true;
  } catch (const std::exception& e) {
    *ctx.err << "error: cannot read " << what << " " << file << ": " << e.what() << "\n";
    return false;
  }
}

void AddSetKeys(RunRecord& r, const std::string& base, const std::string& checksum, int trials) {
  r.Set("base", fs::absolute(base).string());
  r.Set("base checksum", checksum);
  r.Set("set trials", std::to_string(trials));
}

// How the results of the folder were made: the counts, the rate, the mode
// and, in the parallel mode, the seed and the rule that gives every task its
// generator.
void AddRunKeys(RunRecord& r, const Options& opt, const std::string& variants, int trials,
                int simulations) {
  r.Set("variants", variants);
  r.Set("trials", std::to_string(trials));
  r.Set("simulations", std::to_string(simulations));
  r.Set("multicast rate", MulticastRateText(MulticastRateItemOf(opt.multicastRate)));
  if (opt.jobs > 0) {
    r.Set("mode", "parallel");
    r.Set("jobs", std::to_string(opt.jobs));
    r.Set("seed", std::to_string(opt.seed));
    r.Set("generator of a task",
          "std::mt19937 seeded with std::seed_seq{seed, variant, trial}\n"
          "(variant = the algorithm number of the result file name, trial from 1); the\n"
          "result files are the same for every number of jobs");
  } else {
    r.Set("mode", "default");
    r.Set("generator",
          "the form's one std::mt19937 from its start state, in order over every\n"
          "variant, trial, topology and simulation");
  }
}

// Loads the base network into the session's form. False (with the error on
// stderr) when it cannot be read or holds no node.
bool LoadBase(const Context& ctx, Session& s, const std::string& base) {
  TForm1& f = *s.form;
  std::string error;
  if (!LoadTopology(f, base, error)) {
    *ctx.err << "error: cannot read the base network " << base << ": " << error << "\n";
    return false;
  }
  if (f.NumOfActiveNodes == 0) {
    *ctx.err << "error: the base network " << base << " has no node\n";
    return false;
  }
  return true;
}

// Grows the topology sets from the loaded base into dir. Returns the exit
// code; `endedBy` says why it ended early.
int GrowSets(const Context& ctx, Session& s, const fs::path& dir, int trials, int& written,
             std::string& endedBy) {
  TForm1& f = *s.form;
  f.WorkingFolder = dir;
  const int n = trials > 0 ? trials : f.NumOfTrials;
  try {
    // The dialog is answered with Cancel: the loaded base is used.
    written = f.CreateTopologySets(n);
  } catch (const EAbort&) {
    *ctx.err << "interrupted while the topology sets were generated\n";
    endedBy = "stopped by the user";
    return 130;
  } catch (const std::exception& e) {
    *ctx.err << "error: " << e.what() << "\n";
    endedBy = std::string("error: ") + OneLine(e.what());
    return 1;
  }
  *ctx.out << "wrote " << written << " topology set " << (written == 1 ? "file" : "files")
           << " for " << n << (n == 1 ? " trial" : " trials") << " in " << dir.string()
           << ", up to " << f.NumOfNonGWNodes << " non-GW nodes\n";
  return 0;
}

// The node counts of the folder's first set file; false (with the error on
// stderr) when there is none.
bool FirstSetCounts(const Context& ctx, const fs::path& dir, int& nonGW, int& gateways) {
  if (CountsOf(dir / "_TOPOLOGY_Tr1_Topo1.txt", nonGW, gateways)) return true;
  *ctx.err << "error: no topology set in " << dir.string()
           << " (_TOPOLOGY_Tr1_Topo1.txt is missing or unreadable); make one with generate-sets\n";
  return false;
}

std::vector<int> VariantsOf(const ExperimentOptions& o, const TForm1& f) {
  std::vector<int> v;
  const int last = o.lastAlgorithm < 0 ? f.NumOfAlgorithms - 1 : o.lastAlgorithm;
  for (int a = o.firstAlgorithm; a <= last; ++a) v.push_back(a + 1);
  return v;
}

std::string VariantsText(const std::vector<int>& variants) {
  std::string s;
  for (int v : variants) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

std::vector<TaskKey> TasksOf(const std::vector<int>& variants, int trials) {
  std::vector<TaskKey> tasks;
  for (int v : variants)
    for (int t = 1; t <= trials; ++t) tasks.push_back({v, t});
  return tasks;
}

// Runs an experiment loop. Returns the exit code: 0, 130 when the person
// stopped it, 1 on an error; `endedBy` then says which, for the record.
int RunLoop(const Context& ctx, Progress& progress, const char* interrupted,
            const std::function<void()>& loop, std::string& endedBy) {
  int rc = 0;
  try {
    loop();
  } catch (const EAbort&) {
    progress.Finish();
    *ctx.err << interrupted << "\n";
    rc = 130;
    endedBy = "stopped by the user";
  } catch (const std::exception& e) {
    progress.Finish();
    *ctx.err << "error: " << e.what() << "\n";
    rc = 1;
    endedBy = std::string("error: ") + OneLine(e.what());
  }
  progress.Finish();
  return rc;
}

// The lines a caller adds to the record ("key: value", longer values on
// indented lines below): a key the record holds already with the same value
// is said once.
void AddRunInfo(RunRecord& record, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const RunRecord added = RunRecord::Parse(text);
  for (const auto& [key, value] : added.Fields())
    if (record.Get(key) != value || !record.Has(key)) record.Set(key, value);
}

// Runs the experiment of the form over the sets in the run's folder and
// reports it. `record` holds the set keys (if any); the run keys are added.
int RunSets(const Context& ctx, Session& s, FolderRun& run, RunRecord record, const FolderUse& use,
            const Options& opt, const std::function<int(std::string&)>& before = {}) {
  TForm1& f = *s.form;
  const fs::path& dir = run.Dir();
  f.WorkingFolder = dir;
  ExperimentOptions o;
  o.trials = opt.trials;
  o.simulations = opt.simulations;
  o.jobs = opt.jobs;
  o.seed = opt.seed;
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  AddRunKeys(record, opt, VariantsText(variants), trials, sims);
  AddRunInfo(record, opt.runInfo);
  if (!run.Claim(record, use, opt.overwrite)) return 1;
  run.Plan(TasksOf(variants, trials));
  o.onTaskFinished = [&](const TaskRecord& r) { run.TaskFinished(r); };

  // The experiment command grows its sets first, as part of the run.
  if (before) {
    std::string endedBy;
    if (const int rc = before(endedBy); rc != 0) return run.Finish(rc, endedBy);
  }
  int nonGW = 0, gateways = 0;
  if (!FirstSetCounts(ctx, dir, nonGW, gateways)) return run.Finish(1, "error: no topology set");
  Progress progress(*ctx.err, IsTerminal(ctx), static_cast<int>(variants.size()), trials, sims,
                    nonGW, gateways, f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  o.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
  const auto start = std::chrono::steady_clock::now();
  std::string endedBy;
  const int rc = RunLoop(
      ctx, progress,
      "interrupted: every result file finished so far is whole; the running trial wrote none",
      [&] {
        // The folder dialog is answered with Cancel: dir is used.
        if (opt.variants.empty()) {
          f.RunExperiment(o);
          return;
        }
        // A list of variants runs as its consecutive stretches, in order: the
        // same draws as one run when the list has no gap.
        for (size_t i = 0; i < variants.size();) {
          size_t j = i;
          while (j + 1 < variants.size() && variants[j + 1] == variants[j] + 1) ++j;
          o.firstAlgorithm = variants[i] - 1;
          o.lastAlgorithm = variants[j] - 1;
          f.RunExperiment(o);
          i = j + 1;
        }
      },
      endedBy);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << (rc == 0 ? "experiment finished" : "experiment ended early") << " in "
           << Clock(secs) << " (" << Seconds(secs) << " s wall, "
           << (opt.jobs > 0 ? std::to_string(opt.jobs) + " threads" : std::string("one core"))
           << ")\n";
  return run.Finish(rc, endedBy);
}

// The experiment command: sets from the base, then Run Simulation over them.
// `prepare` gets the session's form before the base is read.
int ExperimentInFolder(const Context& ctx, const Options& opt,
                       const std::function<void(TForm1&)>& prepare) {
  std::string base = opt.base;
  if (base.empty())
    base = (ExamplesFolder() / (ctx.Set() == ParameterSet::B ? "base-b.txt" : "base-a.txt"))
               .string();
  FolderRun run(ctx, PrepareFolder(opt.dir), opt.command);
  if (!run.Lock()) return 1;
  std::string checksum;
  if (!FileChecksum(ctx, base, "the base network", checksum)) return 1;
  Session s(ctx, opt);
  if (prepare) prepare(*s.form);
  if (!LoadBase(ctx, s, base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, opt.command, "Run Simulation");
  AddSetKeys(record, base, checksum, trials);
  const auto start = std::chrono::steady_clock::now();
  const int rc = RunSets(ctx, s, run, record, {{Products::Sets, Products::Run}, {}, {}}, opt,
                         [&](std::string& endedBy) {
                           int written = 0;
                           return GrowSets(ctx, s, run.Dir(), opt.trials, written, endedBy);
                         });
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.Claimed()) *ctx.out << "total wall time " << Clock(secs) << "\n";
  return rc;
}

int GenerateSetsCommand(const Context& ctx, const Options& opt) {
  FolderRun run(ctx, PrepareFolder(opt.dir), "generate-sets");
  if (!run.Lock()) return 1;
  std::string checksum;
  if (!FileChecksum(ctx, opt.base, "the base network", checksum)) return 1;
  Session s(ctx, opt);
  if (!LoadBase(ctx, s, opt.base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, "generate-sets", "Run Simulation");
  AddSetKeys(record, opt.base, checksum, trials);
  // The result files of older sets depend on them: their record must agree.
  if (!run.Claim(record, {{Products::Sets}, {}, {Products::Run}}, opt.overwrite)) return 1;
  int written = 0;
  std::string endedBy;
  const int rc = GrowSets(ctx, s, run.Dir(), opt.trials, written, endedBy);
  return run.FinishWithoutReport(rc, endedBy,
                                 rc == 0 ? std::to_string(written) + " topology set files" : "");
}

int RunSetsCommand(const Context& ctx, const Options& opt) {
  FolderRun run(ctx, PrepareFolder(opt.dir), "run-sets");
  if (!run.Lock()) return 1;
  int nonGW = 0, gateways = 0;
  if (!FirstSetCounts(ctx, run.Dir(), nonGW, gateways)) return 1;
  Session s(ctx, opt);
  RunRecord record = CommonRecord(ctx, "run-sets", "Run Simulation");
  // The sets are this run's input: what the folder's record says of them stays.
  const RunRecord recorded = RunRecord::Read(run.Dir());
  if (recorded.Get("experiment") == "Run Simulation")
    for (const char* key : {"base", "base checksum", "set trials"})
      if (recorded.Has(key)) record.Set(key, recorded.Get(key));
  return RunSets(ctx, s, run, record, {{Products::Run}, {Products::Sets}, {}}, opt);
}

int TrialExperimentCommand(const Context& ctx, const Options& opt) {
  FolderRun run(ctx, PrepareFolder(opt.dir), "trial-experiment");
  if (!run.Lock()) return 1;
  std::string checksum;
  if (!FileChecksum(ctx, opt.file, "the starting network", checksum)) return 1;
  Session s(ctx, opt);
  TForm1& f = *s.form;
  std::string error;
  if (!LoadTopology(f, opt.file, error)) {
    *ctx.err << "error: cannot read " << opt.file << ": " << error << "\n";
    return 1;
  }
  f.WorkingFolder = run.Dir();
  f.ComboBoxAlgorithmSet.SetItemIndex(opt.algorithm - 1);
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  RunRecord record = CommonRecord(ctx, "trial-experiment", "Trial Button");
  record.Set("start", fs::absolute(opt.file).string());
  record.Set("start checksum", checksum);
  record.Set("algorithm",
             std::to_string(opt.algorithm) + " (" + VariantCaption(opt.algorithm) + ")");
  record.Set("trials", std::to_string(trials));
  record.Set("simulations", std::to_string(sims));
  record.Set("multicast rate", MulticastRateText(MulticastRateItemOf(opt.multicastRate)));
  record.Set("mode", "default");
  record.Set("generator",
             "the form's one std::mt19937 from its start state, in order over every trial,\n"
             "topology and simulation");
  if (!run.Claim(record, {{Products::Growing}, {}, {}}, opt.overwrite)) return 1;
  run.Plan(TasksOf({opt.algorithm}, trials));

  ExperimentOptions o;
  o.trials = opt.trials;
  o.simulations = opt.simulations;
  o.onTaskFinished = [&](const TaskRecord& r) { run.TaskFinished(r); };
  Progress progress(*ctx.err, IsTerminal(ctx), 1, trials, sims, f.NumOfNonGWNodes, f.NumOfGWs,
                    f.MaxNumOfNonGWNodes, f.NonGWNodeStep, true);
  o.onSimulationStart = [&](const ExperimentProgress& p) { progress(p); };
  std::string endedBy;
  const int rc =
      RunLoop(ctx, progress, "interrupted: every result file finished so far is whole",
              [&] { f.RunGrowingTopologyExperiment(o); }, endedBy);
  return run.Finish(rc, endedBy);
}

}  // namespace

int RunExperimentFolder(const Context& ctx, const ExperimentRun& run) {
  Options opt;
  opt.base = run.base;
  opt.dir = run.dir;
  opt.trials = run.trials;
  opt.simulations = run.simulations;
  opt.jobs = run.jobs;
  opt.seed = run.seed;
  opt.multicastRate = MulticastRateText(run.multicastRate);
  opt.overwrite = run.overwrite;
  opt.variants = run.variants;
  opt.runInfo = run.runInfo;
  if (!run.command.empty()) opt.command = run.command;
  return ExperimentInFolder(ctx, opt, run.prepare);
}

void AddExperimentCommands(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<Options>();
  auto addCounts = [&](CLI::App* c, bool simulations) {
    c->add_option("--dir", opt->dir, "Folder of the topology sets and the results")
        ->capture_default_str();
    c->add_option("--trials", opt->trials, "Trials to run (default: all of the parameter set)")
        ->check(CLI::Range(1, 1000));
    if (simulations) {
      c->add_option("--simulations", opt->simulations,
                    "Simulations per topology (default: all of the parameter set)")
          ->check(CLI::Range(1, NUM_SIMULATIONS_CAP));
      AddMulticastRateOption(*c, opt->multicastRate);
    }
    c->add_flag("--overwrite", opt->overwrite,
                "Write over the files of another run in the folder (other options, base, "
                "parameter set, seed or program version than its run-info.txt records)");
  };

  auto addJobs = [&](CLI::App* c) {
    c->add_option("--jobs", opt->jobs,
                  "Run the (variant, trial) tasks on N threads, each with its own generator "
                  "seeded from (seed, variant, trial); the results are the same for every N. "
                  "Without it the one generator runs every task in order")
        ->check(CLI::Range(1, 256));
    c->add_option("--seed", opt->seed, "Base seed of the --jobs mode")->capture_default_str();
  };

  CLI::App* exp = app.add_subcommand(
      "experiment",
      "Generate the topology sets from a base network and run every algorithm variant over them; "
      "writes the result files, results.csv and plots");
  exp->add_option("--base", opt->base,
                  "Base network (default: the bundled examples/base-a.txt or base-b.txt)");
  addCounts(exp, true);
  addJobs(exp);
  exp->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return ExperimentInFolder(ctx, *opt, nullptr); };
  });

  CLI::App* gen = app.add_subcommand("generate-sets", "Grow topology sets from a base network");
  gen->add_option("base", opt->base, "Base network file")->required();
  addCounts(gen, false);
  gen->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return GenerateSetsCommand(ctx, *opt); };
  });

  CLI::App* run = app.add_subcommand(
      "run-sets", "Run every algorithm variant over the topology sets of a folder (Run Simulation)");
  addCounts(run, true);
  addJobs(run);
  run->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return RunSetsCommand(ctx, *opt); };
  });

  CLI::App* trial = app.add_subcommand(
      "trial-experiment",
      "Grow a network from FILE and simulate every stage with one algorithm (the Trial Button)");
  trial->add_option("file", opt->file, "Starting network file")->required();
  trial->add_option("--algorithm", opt->algorithm,
                    "Algorithm number: 1 Original Paper, 2 TIA Enh1, 3 TIA Enh2, 4 Enhanced TIA, "
                    "5 LCRT Enh1, 6 LCRT Enh2, 7 Enhanced LCRT, 8 AllEnhancements")
      ->required()
      ->check(CLI::Range(1, 8));
  addCounts(trial, true);
  trial->callback([&ctx, &handler, opt] {
    handler = [&ctx, opt] { return TrialExperimentCommand(ctx, *opt); };
  });
}

}  // namespace tess::cli
