/*
 * Runs an experiment inside its results folder and reports how far it has got. A FolderRun is used
 * in sequence: Lock, then Claim (or Adopt for a plan already in the folder), Plan, TaskFinished as
 * tasks end, and Finish, which collects the rows, writes the report and saves the record last.
 * Rows reach the report through files stamped with the run's identity, so tasks of other processes
 * can be collected too. Progress turns simulation starts into a weighted estimate of the time
 * left. The free functions build the record's keys, grow and inspect topology sets, and turn
 * exceptions into exit codes.
 */
#include "runs/RunFolder.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "runs/ExperimentReport.h"
#include "runs/FolderState.h"
#include "runs/Network.h"
#include "controls/SysUtils.h"

namespace tess::runs {

namespace fs = std::filesystem;

// The host is declared before the form in Session, so it exists when the form is built on it and
// outlives the form on destruction.
Session::Session(const Context& ctx, const std::string& multicastRate)
    : host(*ctx.err, ctx.stopRequested), form(std::make_unique<TForm1>(host, ctx.Set())) {
  form->ComboBoxFixRateSelection.SetItemIndex(MulticastRateItemOf(multicastRate));
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

// Rounds to the nearest second: 3661.4 gives "1:01:01". Dashes stand for a time that is not known,
// such as the -1 that Progress puts in `left` before it can estimate, and for values above 1e7
// seconds.
std::string Clock(double seconds) {
  if (seconds < 0 || seconds > 1e7) return "--:--:--";
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}


// ---- progress ----------------------------------------------------------------

namespace {
// Null when the context brings its own sink; the private Progress constructor then takes that one.
// Otherwise the sink made here is owned by the Progress.
std::unique_ptr<Sink> StreamSinkOf(const Context& ctx) {
  if (ctx.sink) return nullptr;
  return std::make_unique<StreamSink>(*ctx.out, *ctx.err, ctx.terminal);
}
}  // namespace

Progress::Progress(const Context& ctx, int variants, int trials, int simulations, int firstNonGW,
                   int gateways, int maxNonGW, int step, bool growing)
    : Progress(StreamSinkOf(ctx), ctx.sink, variants, trials, simulations, firstNonGW, gateways,
               maxNonGW, step, growing) {}

Progress::Progress(Sink& sink, int variants, int trials, int simulations, int firstNonGW,
                   int gateways, int maxNonGW, int step, bool growing)
    : Progress(nullptr, &sink, variants, trials, simulations, firstNonGW, gateways, maxNonGW, step,
               growing) {}

Progress::Progress(std::ostream& err, bool terminal, int variants, int trials, int simulations,
                   int firstNonGW, int gateways, int maxNonGW, int step, bool growing)
    : Progress(std::make_unique<StreamSink>(err, err, terminal), nullptr, variants, trials,
               simulations, firstNonGW, gateways, maxNonGW, step, growing) {}

// At least one of `own` and `sink` must be non-null, and `sink` wins. own_ is declared before
// sink_, so it already holds the moved pointer when the reference binds to it. AddRun comes in the
// body because ShapeOf reads firstNonGW_, gateways_ and growing_.
Progress::Progress(std::unique_ptr<Sink> own, Sink* sink, int variants, int trials,
                   int simulations, int firstNonGW, int gateways, int maxNonGW, int step,
                   bool growing)
    : own_(std::move(own)),
      sink_(sink ? *sink : *own_),
      firstNonGW_(firstNonGW),
      gateways_(gateways),
      growing_(growing),
      start_(std::chrono::steady_clock::now()) {
  AddRun(variants, trials, simulations, maxNonGW, step);
}

Progress::Shape Progress::ShapeOf(int variants, int trials, int simulations, int maxNonGW,
                                  int step) const {
  // Starts with topologies at 0 and counts node numbers from firstNonGW_ to maxNonGW: 10 to 30 by
  // 10 gives 3 topologies. A run that does not grow counts at least one, even when its first size
  // lies above the maximum; a growing one may count none. `step` must be positive for the loop to
  // end.
  Shape s{variants, trials, simulations, step};
  // The topologies a trial steps through, as the experiment loops count them.
  for (int n = firstNonGW_; n <= maxNonGW || (!growing_ && s.topologies == 0); n += step)
    ++s.topologies;
  // Sums the weights of one simulation on each topology. With 1 gateway and sizes 10, 20 and 30
  // that is 144 + 484 + 1024 = 1652.
  for (int k = 0; k < s.topologies; ++k) s.weightOfTrial += Weight(firstNonGW_ + k * step);
  return s;
}

// Adds the whole run to the total: a trial weight of 1652 with 5 simulations, 2 trials and 3
// variants adds 49560. The new run is not selected by this.
int Progress::AddRun(int variants, int trials, int simulations, int maxNonGW, int step) {
  runs_.push_back(ShapeOf(variants, trials, simulations, maxNonGW, step));
  const Shape& s = runs_.back();
  total_ += s.weightOfTrial * simulations * trials * variants;
  return static_cast<int>(runs_.size()) - 1;
}

// An index out of range keeps the run selected before, but the prefix is replaced either way.
void Progress::Select(int index, std::string prefix) {
  if (index >= 0 && static_cast<size_t>(index) < runs_.size()) current_ = static_cast<size_t>(index);
  prefix_ = std::move(prefix);
}

// The 1.0 keeps the weight above zero for an empty network and makes the square a double, so it
// cannot overflow an int.
double Progress::Weight(int nonGW) const {
  const double nodes = nonGW + gateways_ + 1.0;
  return nodes * nodes;
}

// A count above zero also changes how operator() settles simulations: a report from one task then
// no longer ends those of the others.
void Progress::CountTasks(int tasks) { tasks_ = tasks; }

// Replaces the total by the weight of one trial of the selected run, so it has to follow Select
// and any AddRun. A task number above zero also tells operator() that a single task is under way.
void Progress::OneTask(int number, int tasks) {
  taskNumber_ = number;
  tasks_ = tasks;
  const Shape& s = runs_[current_];
  total_ = s.weightOfTrial * s.simulations;
}

// Looks the task up under the selected run, so Select must name the right run first. A task's last
// simulation has no later report to settle it, so its weight moves to done_ here. The task is
// counted even if no simulation of it was under way.
void Progress::TaskFinished(int variant, int trial) {
  const int run = static_cast<int>(current_);
  for (size_t i = 0; i < running_.size(); ++i)
    if (running_[i].run == run && running_[i].variant == variant && running_[i].trial == trial) {
      done_ += running_[i].weight;
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  ++tasksDone_;
}

// Takes one trial of the selected run out of the total instead of adding it to done_: work that
// took no time would make the measured speed look too high. The clamp keeps rounding from leaving
// a negative total.
void Progress::TaskSkipped() {
  const Shape& s = runs_[current_];
  total_ = std::max(0.0, total_ - s.weightOfTrial * s.simulations);
  ++tasksDone_;
}

void Progress::operator()(const ExperimentProgress& p) {
  const Shape& s = runs_[current_];
  // Remembers distinct variants in the order they first report; the number seen so far gives the
  // position shown among the run's variants.
  if (std::find(variantsSeen_.begin(), variantsSeen_.end(), p.variant) == variantsSeen_.end())
    variantsSeen_.push_back(p.variant);
  // The simulation its task ran before this one is done; in order (one task
  // at a time) so is every other task's.
  for (size_t i = 0; i < running_.size();) {
    // The weight is added before the erase, which ends the life of this reference. After an erase
    // `i` stays, since the next entry has moved into its place.
    Running& r = running_[i];
    const bool same = r.run == static_cast<int>(current_) && r.variant == p.variant &&
                      r.trial == p.trial;
    // With no task count, or with one task alone, simulations run one after another, so a new one
    // ends whatever was under way. With tasks side by side, only an entry of the same run, variant
    // and trial is settled.
    if (same || tasks_ == 0 || taskNumber_ > 0) {
      done_ += r.weight;
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Added after the settled ones are gone, so the simulation just started is the last entry; the
  // fallback guess below relies on that to leave it out.
  running_.push_back({static_cast<int>(current_), p.variant, p.trial, Weight(p.nonGWNodes)});
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Until a simulation is done, the ones started before this one count as
  // done: a fair guess when several start at once.
  double measured = done_;
  if (measured == 0)
    for (size_t i = 0; i + 1 < running_.size(); ++i) measured += running_[i].weight;
  // Extends the speed so far to the remaining weight: 10 s for 250 of 1000 leaves 10 * 750 / 250 =
  // 30 s. With nothing measured, as at the first report, -1 says there is no estimate.
  const double left = measured > 0 ? elapsed * std::max(0.0, total_ - measured) / measured : -1;
  ProgressReport r;
  r.prefix = prefix_;
  r.variant = p.variant;
  r.variantsSeen = static_cast<int>(variantsSeen_.size());
  r.variants = s.variants;
  r.trial = p.trial;
  r.trials = s.trials;
  r.topology = p.topology;
  r.topologies = s.topologies;
  r.nonGWNodes = p.nonGWNodes;
  r.simulation = p.simulation;
  r.simulations = s.simulations;
  r.tasksDone = tasksDone_;
  r.tasks = tasks_;
  r.tasksRunning = static_cast<int>(running_.size());
  r.taskNumber = taskNumber_;
  r.elapsed = elapsed;
  r.left = left;
  r.firstOfTopology = p.simulation == 1;
  sink_.Progress(r);
  if (OnLine) OnLine(ProgressLine(r));
}

// May run several times for one run: RunLoop calls it in its handlers and again at its end, and
// the destructor once more. The sink gets a ProgressEnded for each call.
void Progress::Finish() { sink_.ProgressEnded(); }

// ---- tasks and their rows ----------------------------------------------------

std::string TaskListText(const std::vector<TaskKey>& tasks) {
  std::string s;
  for (size_t i = 0; i < tasks.size();) {
    const int v = tasks[i].variant;
    std::string trials;
    int count = 0;
    // Finds runs of consecutive trials, from `i` to `j`, within one variant: trials 1, 2, 3 and 5
    // of variant 2 become "Alg2 trials 1-3,5". Only neighbours in the list are joined, so it must
    // come grouped by variant with trials rising, as TasksOf makes it.
    while (i < tasks.size() && tasks[i].variant == v) {
      size_t j = i;
      while (j + 1 < tasks.size() && tasks[j + 1].variant == v &&
             tasks[j + 1].trial == tasks[j].trial + 1)
        ++j;
      if (!trials.empty()) trials += ',';
      trials += std::to_string(tasks[i].trial);
      if (j > i) {
        trials += '-';
        trials += std::to_string(tasks[j].trial);
      }
      count += static_cast<int>(j - i) + 1;
      i = j + 1;
    }
    s += (s.empty() ? "" : "; ") + ("Alg" + std::to_string(v)) +
         (count == 1 ? " trial " : " trials ") + trials;
  }
  return s;
}

// A trial count below 1 gives no tasks.
std::vector<TaskKey> TasksOf(const std::vector<int>& variants, int trials) {
  std::vector<TaskKey> tasks;
  for (int v : variants)
    for (int t = 1; t <= trials; ++t) tasks.push_back({v, t});
  return tasks;
}

std::string TaskText(const TaskKey& task) {
  return "Alg" + std::to_string(task.variant) + " trial " + std::to_string(task.trial);
}

// The identity goes into the file's text; DoneTaskRows later compares it to tell this run's rows
// from those left by another.
void WriteTaskRows(const fs::path& dir, const names::Layout& layout, const TaskRecord& record,
                   const std::string& identity) {
  WriteFileWhole(dir / layout.RowsPath(record.variant, record.trial),
                 TaskRowsText(record, identity));
}

std::optional<TaskRows> DoneTaskRows(const fs::path& dir, const names::Layout& layout,
                                     const TaskKey& task, const std::string& identity,
                                     std::string& why, const std::vector<EarlierWave>& earlier) {
  // An earlier wave vouches only for trials it had: with a wave of 10 trials, its identity is
  // accepted on trial 7 but refused on trial 11.
  auto ofTheRun = [&](const std::string& run) {
    return run == identity || std::any_of(earlier.begin(), earlier.end(), [&](const auto& w) {
             return w.identity == run && task.trial <= w.trials;
           });
  };
  // Cleared first, because an empty reason is itself an answer: the caller reads it as "no rows
  // file", not as a broken one.
  why.clear();
  const fs::path file = dir / layout.RowsPath(task.variant, task.trial);
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  try {
    const auto parsed = ParseTaskRows(ReadFileBytes(file));
    // The checks go from the file itself outwards: whole and of this task, then of this run, then
    // matching the result file by checksum, then agreeing with its contents. The result file is
    // read once; `result` stays in scope for the later branches.
    if (!parsed || parsed->variant != task.variant || parsed->trial != task.trial) {
      why = file.string() + " is not a whole rows file of the task";
    } else if (!ofTheRun(parsed->run)) {
      why = file.string() + " holds the rows of another run";
    } else if (const std::string result = ReadFileBytes(dir / layout.Place(parsed->resultFile));
               ContentChecksum(result) != parsed->resultChecksum) {
      why = "the result file " + parsed->resultFile + " changed after the task wrote it";
    } else if (const std::string d = RowsDisagreement(*parsed, result); !d.empty()) {
      why = file.string() + " was changed after the task wrote it (" + d + ")";
    } else {
      return parsed;
    }
  } catch (const std::exception& e) {
    // An exception from reading or parsing counts as a task that is not done, with its text as the
    // reason, so one bad file does not end the collection.
    why = e.what();
  }
  return std::nullopt;
}

// ---- the run in its folder -----------------------------------------------------

FolderRun::FolderRun(const Context& ctx, fs::path dir, std::string command)
    : ctx_(ctx),
      dir_(std::move(dir)),
      command_(std::move(command)),
      messages_([this](const std::string& line) { *ctx_.err << line << "\n"; }) {}

FolderRun::FolderRun(const Context& ctx, const NewFolder& folder, std::string command)
    : FolderRun(ctx, fs::absolute(folder.dir), std::move(command)) {
  // Climbs from the folder to the first parent that exists, putting each missing one in front: for
  // /data/a/b where only /data exists, the list is /data/a, /data/a/b. The root is its own parent,
  // hence the break.
  for (fs::path p = dir_; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    madeFolders_.insert(madeFolders_.begin(), p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir_);
  leavesNoTrace_ = true;
}

// Cleans up only for a NewFolder run that never claimed its folder. The error_code forms of remove
// are used so that a failure here does not throw out of the destructor.
FolderRun::~FolderRun() {
  if (claimed_ || !leavesNoTrace_) return;
  // Both conditions matter: a lock file that was there before stays, and so does one that this run
  // could not lock because another run holds it.
  std::error_code ec;
  // Removed while the lock is still held, so that no other run takes it in between.
  if (madeLockFile_ && lock_.Held()) fs::remove(dir_ / FolderLock::FileName, ec);
  lock_.Release();
  // Only folders left empty: remove refuses any other.
  for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) fs::remove(*it, ec);
}

Status FolderRun::Lock() {
  try {
    // Must be asked before Acquire; afterwards a file made by this run could not be told from one
    // that was there already.
    madeLockFile_ = !fs::exists(dir_ / FolderLock::FileName);
    lock_ = FolderLock::Acquire(dir_, holder_.empty() ? "tessaran-cli " + command_ : holder_);
    // The folder is ours now: a record that says another run is running
    // belongs to one that ended before it finished.
    FolderState before;
    before.record = RunRecord::Read(dir_);
    // True for any status that begins with "running", whatever follows. An unfinished earlier run
    // only leads to a note; whether its files may be written over is decided in Claim.
    before.recordSaysRunning = before.record.Get("status").rfind("running", 0) == 0;
    if (before.EndedUnfinished())
      *ctx_.err << "note: in run-info.txt, " << before.Ended() << "\n";
    return Status::Ok();
  } catch (const EFolderInUse& e) {
    return {Code::FolderInUse, e.what() + std::string("; this run stopped and wrote nothing")};
  } catch (const std::exception& e) {
    return {CodeOf(e), e.what()};
  }
}

// Compares first and writes second: a refused claim returns before the record or the rows folder
// is touched. With `overwrite` the differences are only noted.
Status FolderRun::Claim(RunRecord record, const FolderUse& use, bool overwrite) {
  const RunRecord recorded = RunRecord::Read(dir_);
  std::vector<std::string> differences = DifferencesFromFolder(dir_, recorded, record, use);
  // A later wave of the same run differs from the folder's record in its trials only.
  if (continues_)
    std::erase_if(differences, [](const std::string& d) {
      return d.rfind("trials (", 0) == 0 || d.rfind("set trials (", 0) == 0;
    });
  std::string list;
  for (const std::string& d : differences) list += (list.empty() ? "" : "; ") + d;
  if (!differences.empty() && !overwrite)
    return {Code::OtherRun,
            "the folder \"" + dir_.string() + "\" holds the files of another run: " + list +
                ". Give --overwrite to write over them, or choose another folder; nothing was "
                "written",
            differences};
  if (!differences.empty())
    *ctx_.err << "note: writing over the files of another run (" << list << ")\n";
  record_ = std::move(record);
  identity_ = record_.Identity();
  record_.Set("status", RunningStatus());
  try {
    record_.Write(dir_);
    fs::create_directories(dir_ / TaskRowsFolder);
  } catch (const std::exception& e) {
    return {CodeOf(e), e.what()};
  }
  // Set only once the record and the rows folder are written. Until then the destructor treats the
  // run as one that should leave no trace.
  claimed_ = true;
  return Status::Ok();
}

// Neither compares nor writes anything; the folder's own record is first replaced when this run's
// record is next written. The earlier waves are handed to DoneTaskRows by Finish.
void FolderRun::Adopt(RunRecord record, std::string identity, std::vector<EarlierWave> earlier) {
  record_ = std::move(record);
  identity_ = std::move(identity);
  earlier_ = std::move(earlier);
  claimed_ = true;
}

void FolderRun::Plan(std::vector<TaskKey> tasks, bool everyDoneTask) {
  planned_ = std::move(tasks);
  everyDoneTask_ = everyDoneTask;
}

void FolderRun::Pairing(int baseline, std::string traffic) {
  baseline_ = baseline;
  traffic_ = std::move(traffic);
}

// The order matters when writing the rows throws: the task is then not in finished_, so a report
// of this process's tasks counts it as missing, while its result file is still known as one of
// ours.
void FolderRun::TaskFinished(const TaskRecord& r) {
  written_.push_back(r.resultFile);
  WriteTaskRows(dir_, layout_, r, identity_);
  finished_.push_back({r.variant, r.trial});
}

void FolderRun::StartPlotsAhead() {
  std::vector<std::string> stems = PlotStems();
  // Keeps at least one stem and no more than there are: 8 plots at once with 5 stems gives 5.
  // Without the min, resize would pad the list with empty names.
  stems.resize(std::min(stems.size(), static_cast<size_t>(std::max(1, plotsAtOnce_))));
  plotsAhead_ = std::make_unique<PlotsAhead>(dir_, stems);
}

// Finish looks here before it goes to the files, and takes these rows without checking them again.
void FolderRun::RowsReadBack(const TaskKey& task, TaskRows rows) {
  readBack_.emplace_back(task, std::move(rows));
}

// Collects rows in the order of the plan, settles status and exit code, builds the summary in
// memory, then writes the report files. The record is saved at the very end, so that it can tell
// of a picture or file that failed.
int FolderRun::Finish(int rc, const std::string& endedBy,
                      const std::function<void(const TaskKey&)>& missingNote) {
  std::vector<ResultRow> rows;
  std::vector<SimulationRow> simulations;
  std::vector<TaskKey> missing;
  for (const TaskKey& task : planned_) {
    // In the task mode each planned task is tried, since another process may have run it;
    // otherwise only those that went through TaskFinished here.
    const bool ran =
        everyDoneTask_ || std::find(finished_.begin(), finished_.end(), task) != finished_.end();
    std::string why;
    const auto known = std::find_if(readBack_.begin(), readBack_.end(),
                                    [&](const auto& k) { return k.first == task; });
    // Declared outside the condition because `done` may point into it for the rest of this pass.
    std::optional<TaskRows> read;
    const TaskRows* done = nullptr;
    if (ran && known != readBack_.end())
      done = &known->second;
    else if (ran && (read = DoneTaskRows(dir_, layout_, task, identity_, why, earlier_)))
      done = &*read;
    if (done) {
      if (everyDoneTask_) ReadTaskMessages(task);
      const auto r = RowsOfTask(*done);
      rows.insert(rows.end(), r.begin(), r.end());
      const auto s = SimulationRowsOfTask(*done);
      simulations.insert(simulations.end(), s.begin(), s.end());
      continue;
    }
    // In the task mode an empty reason means that there is no rows file, which is normal for a
    // task not run yet, so only missingNote hears of it. A task finished by this process is warned
    // about in either case.
    if (ran && (!everyDoneTask_ || !why.empty()))
      *ctx_.err << "warning: "
                << (why.empty() ? "the rows of " + TaskText(task) + " are missing" : why)
                << "; the task counts as missing\n";
    missing.push_back(task);
    if (missingNote) missingNote(task);
  }
  // Given even when tasks are missing, so the receiver may get the rows of a partial report.
  if (reportTo_) *reportTo_ = rows;
  std::string partial;
  // Stays empty for a whole run; the summary and the report writers get it as their mark of a
  // partial one, such as "3 of 4 tasks finished; missing: Alg2 trial 2".
  if (!missing.empty())
    partial = std::to_string(planned_.size() - missing.size()) + " of " +
              std::to_string(planned_.size()) +
              " tasks finished; missing: " + TaskListText(missing);
  const std::string why = endedBy.empty() ? "a task's rows could not be read back" : endedBy;
  record_.Set("status", missing.empty() ? std::string("complete") : "partial (" + why + ")");
  // A code that is already nonzero, such as 130 for an interrupted run, is kept.
  if (!missing.empty() && rc == 0) rc = 1;
  record_.Set("finished", std::to_string(planned_.size() - missing.size()) + " of " +
                              std::to_string(planned_.size()) + " tasks");
  // The record may be an adopted one, so a "missing" or "report" key from an earlier collection
  // has to go when it no longer holds.
  if (missing.empty())
    record_.Remove("missing");
  else
    record_.Set("missing", TaskListText(missing));
  record_.Remove("report");

  // The paired differences of a Run Simulation run: to the baseline variant,
  // the first one run unless another was asked for.
  const bool pairs = record_.Get("experiment") == "Run Simulation";
  // The baseline asked for, else the variant of the first planned task, else 0 for an empty plan.
  const int baseline = baseline_ > 0 ? baseline_ : planned_.empty() ? 0 : planned_.front().variant;
  std::vector<PairedDifference> paired;
  if (pairs) {
    paired = PairedDifferences(rows, baseline);
    record_.Set("baseline", std::to_string(baseline) + " (" + VariantCaption(baseline) + ")");
  }
  std::ostringstream summary;
  PrintSummary(rows, summary, partial);
  if (pairs) PrintPaired(paired, baseline, traffic_, summary);
  RecordMessages(&summary);
  // Last, so that the summary begins with the bytes a run without it writes.
  if (reportMore_) reportMore_(rows, record_, summary);
  // A report that is not whole (a picture, a file) makes the run partial.
  auto notWhole = [&](const std::string& what) {
    // Adds to a partial status inside its brackets: "partial (stopped by the user)" becomes
    // "partial (stopped by the user; pictures not written)". A "complete" status becomes "partial
    // (pictures not written)".
    const std::string status = record_.Get("status");
    record_.Set("status", status.rfind("partial (", 0) == 0
                              ? status.substr(0, status.size() - 1) + "; " + what + ")"
                              : "partial (" + what + ")");
    if (rc == 0) rc = 1;
  };
  // The first exception skips the files after it, but the summary is still printed and the record
  // still written, with the reason under "report".
  try {
    const figures::DrawResult pictures =
        WriteReport(dir_, rows, *ctx_.out, *ctx_.err, partial, plotsAtOnce_, plotsAhead_.get());
    if (!RecordPictures(pictures, record_)) notWhole("pictures not written");
    WriteFileWhole(dir_ / names::SimulationsCsv, SimulationsCsv(simulations, partial));
    if (pairs) WriteFileWhole(dir_ / names::PairedCsv, PairedCsv(paired, partial));
    WriteFileWhole(dir_ / names::Summary, summary.str());
  } catch (const std::exception& e) {
    ErrorLine(ctx_, CodeOf(e)) << e.what() << "\n";
    record_.Set("report", std::string("not written: ") + e.what());
    notWhole("report not written");
  }
  plotsAhead_.reset();  // those not drawn
  *ctx_.out << summary.str();
  NoteOtherResultFiles();
  return WriteRecord(rc);
}

// No messages file is normal and passes silently. Text that AddTallyText refuses and an exception
// while reading end in the same warning, and the report goes on without them.
void FolderRun::ReadTaskMessages(const TaskKey& task) {
  const fs::path file = dir_ / layout_.TaskMessagesPath(task.variant, task.trial);
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  try {
    if (AddTallyText(taskMessages_, ReadFileBytes(file))) return;
  } catch (const std::exception&) {
  }
  *ctx_.err << "warning: " << file.string()
            << " is not a list of messages; the report leaves its messages out\n";
}

void FolderRun::RecordMessages(std::ostream* summary) {
  // The task mode's from the tasks' files, in the order of the plan (the
  // same wherever the tasks ran); otherwise as they came.
  const MessageTally& messages = everyDoneTask_ ? taskMessages_ : messages_;
  // With no messages the record gets no "messages" key and the summary no heading.
  if (messages.Empty()) return;
  const std::vector<std::string> lines = messages.Lines();
  std::string value;
  for (const std::string& l : lines) value += (value.empty() ? "" : "\n") + l;
  record_.Set("messages", value);
  if (!summary) return;
  *summary << "\nmessages of the run: " << lines.size() << (lines.size() == 1 ? " kind" : " kinds")
           << "\n";
  for (const std::string& l : lines) *summary << "  " << l << "\n";
}

// `endedBy` enters the status only when rc is nonzero.
int FolderRun::FinishWithoutReport(int rc, const std::string& endedBy, const std::string& what) {
  RecordMessages(nullptr);
  record_.Set("status", rc == 0 ? "complete" : "ended early (" + endedBy + ")");
  if (!what.empty()) record_.Set("written", what);
  return WriteRecord(rc);
}

bool FolderRun::WriteRecordNow() { return WriteRecord(0) == 0; }

// In the task mode the result files of all planned tasks count as the run's own, whoever wrote
// them. The sum adds 1 for each name in the folder that is not among them.
void FolderRun::NoteOtherResultFiles() const {
  std::vector<std::string> ours = written_;
  if (everyDoneTask_)
    for (const TaskKey& t : planned_) ours.push_back(ResultFileName(t.trial, t.variant));
  int others = 0;
  for (const std::string& name : ResultFilesIn(dir_))
    others += std::find(ours.begin(), ours.end(), name) == ours.end();
  if (others > 0)
    *ctx_.out << "note: the folder also holds " << others
              << (others == 1 ? " result file" : " result files")
              << " that this run did not write; the report leaves them out\n";
}

// A failed write is reported and turns 0 into 1, but never hides an earlier nonzero code.
// WriteRecordNow relies on this: starting from 0, anything else means failure.
int FolderRun::WriteRecord(int rc) {
  try {
    record_.Write(dir_);
  } catch (const std::exception& e) {
    ErrorLine(ctx_, CodeOf(e)) << e.what() << "\n";
    if (rc == 0) rc = 1;
  }
  return rc;
}

// ---- records, bases and sets -------------------------------------------------------

std::string DefaultBase(const Context& ctx) {
  return (ExamplesFolder() / (ctx.Set() == ParameterSet::B ? "base-b.txt" : "base-a.txt")).string();
}

// Finish reads the "experiment" key back: with exactly "Run Simulation" there it also writes the
// paired differences, so that text must match.
RunRecord CommonRecord(const Context& ctx, const std::string& command, const char* experiment) {
  RunRecord r;
  r.Set("program", std::string("tessaran-cli ") + TESSARAN_VERSION);
  r.Set("command", command);
  r.Set("parameter set", ctx.parameterSet);
  r.Set("experiment", experiment);
  return r;
}

// On failure `checksum` keeps the caller's value, and the error is reported as bad input whatever
// the cause.
bool FileChecksum(const Context& ctx, const std::string& file, const char* what,
                  std::string& checksum) {
  try {
    checksum = ContentChecksum(ReadFileBytes(file));
    return true;
  } catch (const std::exception& e) {
    ErrorLine(ctx, Code::BadInput) << "cannot read " << what << " " << file << ": " << e.what()
                                   << "\n";
    return false;
  }
}

void AddSetKeys(RunRecord& r, const std::string& base, const std::string& checksum, int trials,
                bool bundled) {
  // The bundled base lies wherever the program is installed: its name says
  // which one it is (the checksum says what it held).
  r.Set("base", bundled ? "bundled examples/" + fs::path(base).filename().string()
                        : fs::absolute(base).string());
  r.Set("base checksum", checksum);
  r.Set("set trials", std::to_string(trials));
}

void AddRunKeys(RunRecord& r, const RunOptions& opt, const std::string& variants, int trials,
                int simulations) {
  r.Set("variants", variants);
  r.Set("trials", std::to_string(trials));
  r.Set("simulations", std::to_string(simulations));
  // Recorded as the text of the list item chosen, found by the same lookup that Session uses to
  // set the form.
  r.Set("multicast rate", MulticastRateText(MulticastRateItemOf(opt.multicastRate)));
  if (opt.jobs > 0) {
    // What the files are does not depend on the process that made them:
    // no command, no number of threads.
    r.Remove("command");
    r.Set("mode", "tasks");
    r.Set("seed", std::to_string(opt.seed));
    r.Set("generator of a task",
          "std::mt19937 seeded with std::seed_seq{seed, variant, trial}\n"
          "(variant = the algorithm number of the result file name, trial from 1),\n"
          "for the routing");
    // The variant is left out of these seeds on purpose of comparison: with seed 1, trial 1 of
    // variants 2 and 3 routes from {1, 2, 1} and {1, 3, 1}, but topology 1, simulation 1 draws its
    // traffic from {1, 1, 1, 1} for both. Paired differences build on that.
    r.Set("traffic of a simulation",
          "the ON/OFF data traffic draws from a std::mt19937 of its own, seeded with\n"
          "std::seed_seq{seed, trial, topology, simulation} (from 1), and the choice of\n"
          "the sender from one seeded with std::seed_seq{seed, trial, topology,\n"
          "simulation, 2}: every variant sees the same traffic and the same sender\n"
          "draws in the same simulation");
  } else {
    // No seed is recorded, as the generator begins at its fixed start state. Its draws run on from
    // one simulation to the next, so results depend on the order and counts of all that ran
    // before.
    r.Set("mode", "default");
    r.Set("generator",
          "the form's one std::mt19937 from its start state, in order over every\n"
          "variant, trial, topology and simulation");
  }
}

void AddRunInfo(RunRecord& record, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const RunRecord added = RunRecord::Parse(text);
  // The test with Has lets a key with an empty value be added when the record lacks it. A key held
  // with another value takes the caller's.
  for (const auto& [key, value] : added.Fields())
    if (record.Get(key) != value || !record.Has(key)) record.Set(key, value);
}

bool LoadBase(const Context& ctx, TForm1& f, const std::string& base) {
  std::string error;
  if (!ReadNetworkFile(f, base, error)) {
    ErrorLine(ctx, Code::BadInput) << "cannot read the base network " << base << ": " << error
                                   << "\n";
    return false;
  }
  if (f.NumOfActiveNodes == 0) {
    ErrorLine(ctx, Code::BadInput) << "the base network " << base << " has no node\n";
    return false;
  }
  return true;
}

// The form writes into its WorkingFolder, so that is set first. A `trials` of 0 or less takes the
// form's own count. If generation throws, `written` keeps the value the caller gave it.
int GrowSets(const Context& ctx, TForm1& f, const fs::path& dir, int trials, int& written,
             std::string& endedBy, const std::function<void(int)>& trialWritten) {
  f.WorkingFolder = dir;
  const int n = trials > 0 ? trials : f.NumOfTrials;
  try {
    // The dialog is answered with Cancel: the loaded base is used.
    written = f.CreateTopologySets(n, trialWritten);
  } catch (const EAbort&) {
    *ctx.err << "interrupted while the topology sets were generated\n";
    endedBy = "stopped by the user";
    // 130 is the shell's customary code for a program ended by Ctrl-C (128 + signal 2); RunLoop
    // returns the same.
    return 130;
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    endedBy = std::string("error: ") + OneLine(e.what());
    return 1;
  }
  *ctx.out << "wrote " << written << " topology set " << (written == 1 ? "file" : "files")
           << " for " << n << (n == 1 ? " trial" : " trials") << " in " << dir.string()
           << ", up to " << f.NumOfNonGWNodes << " non-GW nodes\n";
  return 0;
}

// The node lines of a topology file: the type field starts at column 46.
bool CountsOf(const fs::path& file, int& nonGW, int& gateways) {
  TStrings lines;
  try {
    lines.LoadFromFile(file);
  } catch (const std::exception&) {
    return false;
  }
  // Reset only after the file has loaded, so an unreadable file leaves the caller's counts alone.
  nonGW = gateways = 0;
  bool nodes = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& l = lines[i];
    // Counting starts after this heading and stops at the first empty line, so later sections
    // cannot add to the counts. The heading must match to the space.
    if (l.find("NodeNum           XCoord       YCoord     NodeType") != std::string::npos) {
      nodes = true;
    } else if (nodes && l.empty()) {
      break;
    } else if (nodes && l.size() > 45) {
      // Index 45 is column 46. The space after the digit is compared too, so a field such as "10"
      // is counted as neither kind; the length test above keeps the position inside the line.
      if (l.compare(45, 2, "1 ") == 0)
        ++gateways;
      else if (l.compare(45, 2, "0 ") == 0)
        ++nonGW;
    }
  }
  // True as soon as the heading was found, even if no node line followed and both counts are 0.
  return nodes;
}

bool FirstSetCounts(const Context& ctx, const fs::path& dir, int& nonGW, int& gateways) {
  if (CountsOf(dir / names::SetFile(1, 1), nonGW, gateways)) return true;
  Fail(ctx, Status(Code::Missing,
                   "no topology set in " + dir.string() + " (" + names::SetFile(1, 1) +
                       " is missing or unreadable); make one with generate-sets",
                   {names::SetFile(1, 1)}));
  return false;
}

// Turns the options' indices from 0 into algorithm numbers from 1; a negative last index means up
// to the form's last. First 0 and last -1 with 4 algorithms give 1, 2, 3, 4.
std::vector<int> VariantsOf(const ExperimentOptions& o, const TForm1& f) {
  std::vector<int> v;
  const int last = o.lastAlgorithm < 0 ? f.NumOfAlgorithms - 1 : o.lastAlgorithm;
  for (int a = o.firstAlgorithm; a <= last; ++a) v.push_back(a + 1);
  return v;
}

std::string VariantsText(const std::vector<int>& variants) {
  std::string s;
  for (int v : variants) {
    if (!s.empty()) s += ' ';
    s += std::to_string(v);
  }
  return s;
}

// 0 means that none was asked for, and Finish then picks one itself. The message says that nothing
// was written, so the check belongs before the folder is claimed.
bool CheckBaseline(const Context& ctx, int baseline, const std::vector<int>& variants) {
  if (baseline == 0 || std::find(variants.begin(), variants.end(), baseline) != variants.end())
    return true;
  ErrorLine(ctx, Code::BadInput)
      << "--baseline " << baseline << " (" << VariantCaption(baseline)
      << ") is not one of the variants of the run (" << VariantsText(variants)
      << "); nothing was written\n";
  return false;
}

// The progress line is ended before an error is printed, so the message starts on a line of its
// own. On success `endedBy` is left as it was. Exceptions not derived from EAbort or
// std::exception pass through.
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
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    rc = 1;
    endedBy = std::string("error: ") + OneLine(e.what());
  }
  progress.Finish();
  return rc;
}

}  // namespace tess::runs
