// The experiment commands: topology sets from a base network, "Run Simulation"
// over them, both in one go, and the trial button's growing experiment. Each
// command drives one form from a fresh start, as one session of the window
// would, so its files are the bytes the window writes for the same clicks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>

#include "runs/Context.h"
#include "runs/ExperimentReport.h"
#include "runs/Network.h"
#include "runs/Precision.h"
#include "runs/RunFolder.h"
#include "runs/RunRecord.h"
#include "runs/Runs.h"
#include "runs/TraceChoice.h"
#include "runs/TaskPlan.h"
#include "app/FolderNames.h"

namespace tess::runs {

namespace fs = std::filesystem;


namespace {

using Options = RunOptions;

// The traffic of the default mode, as the paired table says it.
constexpr const char* kDefaultTraffic =
    "default mode: each variant draws its own ON/OFF traffic from the one generator, so the "
    "differences carry the spread of the traffic too";

// Runs the experiment of the form over the sets in the run's folder, in the
// order of the window with its one generator, and reports it. `record` holds
// the set keys (if any); the run keys are added.
int RunSets(const Context& ctx, Session& s, FolderRun& run, RunRecord record, const FolderUse& use,
            const RunOptions& opt, const std::function<int(std::string&)>& before = {}) {
  TForm1& f = *s.form;
  const fs::path& dir = run.Dir();
  f.WorkingFolder = dir;
  ExperimentOptions o;
  o.trials = opt.trials;
  o.simulations = opt.simulations;
  const std::vector<int> variants = opt.variants.empty() ? VariantsOf(o, f) : opt.variants;
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  if (!CheckBaseline(ctx, opt.baseline, variants)) return 1;
  std::unique_ptr<BatchTraces> traces;
  if (const Status t = MakeBatchTraces(opt, dir, traces); !t) return Fail(ctx, t);
  if (traces)
    if (const Status t = CheckBatchTraces(*traces, opt, f, dir, static_cast<bool>(before)); !t)
      return Fail(ctx, t);
  AddRunKeys(record, opt, VariantsText(variants), trials, sims);
  AddRunInfo(record, opt.runInfo);
  if (const Status claimed = run.Claim(record, use, opt.overwrite); !claimed)
    return Fail(ctx, claimed);
  run.Plan(TasksOf(variants, trials));
  run.Pairing(opt.baseline, kDefaultTraffic);
  o.onTaskFinished = [&](const TaskRecord& r) { run.TaskFinished(r); };
  s.host.Tally = &run.Messages();

  // The experiment command grows its sets first, as part of the run.
  if (before) {
    std::string endedBy;
    if (const int rc = before(endedBy); rc != 0) return run.Finish(rc, endedBy);
  }
  int nonGW = 0, gateways = 0;
  if (!FirstSetCounts(ctx, dir, nonGW, gateways)) return run.Finish(1, "error: no topology set");
  if (traces) traces->Attach(o);
  Progress progress(ctx, static_cast<int>(variants.size()), trials, sims,
                    nonGW, gateways, f.MaxNumOfNonGWNodes, f.NonGWNodeStep, false);
  o.onSimulationStart = [&](const ExperimentProgress& p) {
    s.host.Where = PlaceOf(p);
    progress(p);
  };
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
           << Clock(secs) << " (" << Seconds(secs) << " s wall, one core)\n";
  return ReportTraces(ctx, traces.get(), run.Finish(rc, endedBy));
}

int PrecisionExperiment(const Context& ctx, const RunOptions& opt,
                        const std::function<void(TForm1&)>& prepare);

}  // namespace

// The experiment command: sets from the base, then Run Simulation over them.
// `prepare` gets the session's form before the base is read.
int ExperimentInFolder(const Context& ctx, const RunOptions& opt,
                       const std::function<void(TForm1&)>& prepare) {
  if (opt.precision.gamma > 0) return PrecisionExperiment(ctx, opt, prepare);
  const std::string base = opt.base.empty() ? DefaultBase(ctx) : opt.base;
  std::vector<std::string> problems;
  if (const Status checked = CheckNetworkOf(ctx, opt, base, "the base network", problems);
      !checked)
    return checked.ExitCode();
  FolderRun run(ctx, NewFolder{opt.dir}, opt.command);
  run.HeldBy(opt.holder);
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  run.ReportRowsTo(opt.reported);
  if (opt.reportMore) run.ReportMore(opt.reportMore);
  if (!opt.carried.empty()) run.ContinuesEarlierWave();
  std::string checksum;
  if (!FileChecksum(ctx, base, "the base network", checksum)) return 1;
  Session s(ctx, opt.multicastRate);
  const std::function<void(TForm1&)>& block = prepare ? prepare : opt.prepare;
  if (block) block(*s.form);
  if (!LoadBase(ctx, *s.form, base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, opt.command, "Run Simulation");
  AddSetKeys(record, base, checksum, trials, opt.base.empty());
  RecordNetworkProblems(record, problems);
  const auto start = std::chrono::steady_clock::now();
  const FolderUse use{{Products::Sets, Products::Run}, {}, {}};
  const int rc =
      opt.jobs > 0
          ? RunInTaskMode(ctx, s, run, record, use, opt, block, true)
          : RunSets(ctx, s, run, record, use, opt, [&](std::string& endedBy) {
              int written = 0;
              return GrowSets(ctx, *s.form, run.Dir(), opt.trials, written, endedBy);
            });
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.Claimed()) *ctx.out << "total wall time " << Clock(secs) << "\n";
  return rc;
}

namespace {

// The sequential precision procedure: a first wave of target.minTrials
// trials, then, while a chosen figure of a (variant, step) misses the target,
// a wave up to the most trials the unmet ones need, at most the cap. Each
// wave is the task-mode experiment of its trials into the same folder: the
// sets of the earlier trials grow again to the same bytes, their done tasks
// are taken over, so the folder ends as `experiment --trials T --jobs N`
// leaves it (its record and the summary's precision table aside).
// A wave that grows the run past the flat layout's trials: the files of the
// earlier trials go where a plan of `trials` trials has them, so that they
// are taken over and the folder is the one that plan leaves.
void MoveToLayout(const fs::path& dir, const TaskPlan& earlier, int trials) {
  const names::Layout to = names::LayoutForTrials(trials);
  const names::Layout& from = earlier.layout;
  if (from.Text() == to.Text()) return;
  MakeLayoutFolders(dir, to, trials);
  auto move = [&](const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (a != b && fs::exists(dir / a, ec)) fs::rename(dir / a, dir / b);
  };
  int planned = 0;
  for (const TaskKey& t : earlier.tasks) planned = std::max(planned, t.trial);
  for (int t = 1; t <= planned; ++t) {
    std::error_code ec;
    for (int k = 1; fs::exists(dir / from.SetPath(t, k), ec); ++k)
      move(from.SetPath(t, k), to.SetPath(t, k));
  }
  for (const TaskKey& t : earlier.tasks) {
    move(from.ResultPath(t.trial, t.variant), to.ResultPath(t.trial, t.variant));
    move(from.RowsPath(t.variant, t.trial), to.RowsPath(t.variant, t.trial));
    move(from.TaskLockPath(t.variant, t.trial), to.TaskLockPath(t.variant, t.trial));
    move(from.TaskMessagesPath(t.variant, t.trial), to.TaskMessagesPath(t.variant, t.trial));
  }
}

int PrecisionExperiment(const Context& ctx, const RunOptions& opt,
                        const std::function<void(TForm1&)>& prepare) {
  const PrecisionTarget target = opt.precision;
  if (target.scope == PrecisionScope::Paired && opt.variants.size() == 1) {
    ErrorLine(ctx, Code::BadInput) << "the paired scope compares variants to the baseline: give "
                                      "two or more with --variants; nothing was run\n";
    return 1;
  }
  RunOptions o = opt;
  o.precision = PrecisionTarget{};
  o.jobs = std::max(1, opt.jobs);
  std::vector<ResultRow> rows;
  o.reported = &rows;
  std::vector<std::string> waves;
  PrecisionVerdict verdict;
  const int first = std::max(1, std::min(target.minTrials, target.Cap()));
  int trials = first;
  auto targetText = [&] {
    return PercentText(target.gamma) + " relative precision of " + FiguresText(target.figures) +
           (target.scope == PrecisionScope::Paired ? " (paired to the baseline)" : " (each variant)") +
           ", 95 % Student t half width at most " + Fixed(target.Adjusted() * 100, 2) +
           " % of the mean; first wave " + std::to_string(first) + " trials, at most " +
           std::to_string(target.Cap());
  };
  o.reportMore = [&](const std::vector<ResultRow>& r, RunRecord& record, std::ostream& summary) {
    PrecisionTarget t = target;
    t.baseline = opt.baseline;
    verdict = AssessPrecision(r, t);
    // A run that goes on in its folder judges its recorded trials once more.
    const std::string wave = std::to_string(verdict.trials) + " trials: ";
    if (!waves.empty() && waves.back().rfind(wave, 0) == 0) waves.pop_back();
    waves.push_back(wave + WorstLine(verdict, t));
    std::string list;
    for (const std::string& w : waves) list += (list.empty() ? "" : "\n") + w;
    record.Set("precision", targetText());
    record.Set("precision waves", list);
    const bool last = verdict.met || verdict.trials >= target.Cap();
    record.Set("precision met",
               verdict.met ? "yes, after " + std::to_string(verdict.trials) + " trials"
               : last      ? "no: not met at the most trials, " + std::to_string(target.Cap())
                           : "not yet: the next wave runs " + std::to_string(verdict.next) +
                            " trials");
    PrintPrecision(verdict, t, summary);
  };
  // A chosen simulation is traced by the wave that first runs its trial: a
  // later wave takes the earlier trials' tasks over without running them.
  std::vector<std::pair<int, std::string>> pendingTraces;
  for (const std::string& text : opt.traces) {
    TraceChoice c;
    if (const Status parsed = ParseTraceChoice(text, c); !parsed) return Fail(ctx, parsed);
    if (c.trial > target.Cap())
      return Fail(ctx, Status(Code::BadInput, "--trace \"" + text +
                                                  "\" names no simulation of this run: it runs "
                                                  "at most " +
                                                  std::to_string(target.Cap()) + " trials"));
    pendingTraces.emplace_back(c.trial, text);
  }
  auto traceEnd = [&](int rc) {
    if (rc != 0) return rc;
    for (const auto& [trial, text] : pendingTraces)
      ErrorLine(ctx, Code::Failed) << "--trace \"" << text
                                   << "\": not traced: the precision run ended at "
                                   << verdict.trials << " trials, before trial " << trial << "\n";
    return pendingTraces.empty() ? 0 : 1;
  };
  *ctx.out << "precision: " << targetText() << "; the task mode on " << o.jobs
           << (o.jobs == 1 ? " thread" : " threads") << "\n";
  // A precision run of the same target that ended or was stopped in this
  // folder goes on from the trials it recorded: their done tasks are taken over.
  const fs::path dir = fs::absolute(opt.dir);
  if (const RunRecord recorded = RunRecord::Read(dir);
      recorded.Has("precision") && !opt.overwrite) {
    auto ask = [](const std::string& text) { return text.substr(0, text.find("; first wave")); };
    int recordedTrials = 0;
    try {
      recordedTrials = std::stoi(recorded.Get("trials"));
      if (ask(recorded.Get("precision")) == ask(targetText()) && recordedTrials > first &&
          recordedTrials <= target.Cap()) {
        o.carried = ReadPlan(dir).identity;
        trials = recordedTrials;
        std::istringstream lines(recorded.Get("precision waves"));
        for (std::string line; std::getline(lines, line);)
          if (!line.empty()) waves.push_back(line);
        *ctx.out << "precision: the folder holds this target's run of " << trials
                 << " trials; it goes on from there\n";
      }
    } catch (const std::exception&) {
      o.carried.clear();
      trials = first;
    }
  }
  for (int wave = 1;; ++wave) {
    o.trials = trials;
    o.traces.clear();
    // A wave with no simulation of its own to trace takes no trace folder either.
    o.traceDir.clear();
    for (auto it = pendingTraces.begin(); it != pendingTraces.end();)
      if (it->first <= trials) {
        o.traces.push_back(it->second);
        it = pendingTraces.erase(it);
      } else {
        ++it;
      }
    if (!o.traces.empty()) o.traceDir = opt.traceDir;
    *ctx.out << "precision: wave " << wave << ", " << trials << (trials == 1 ? " trial\n" : " trials\n");
    const int rc = ExperimentInFolder(ctx, o, prepare);
    if (opt.reported) *opt.reported = rows;
    if (rc != 0) return rc;
    PrecisionTarget t = target;
    t.baseline = opt.baseline;
    *ctx.out << "precision: after " << verdict.trials << " trials, " << WorstLine(verdict, t)
             << "\n";
    if (verdict.cells.empty() || verdict.trials != trials) {
      ErrorLine(ctx, Code::BadInput)
          << (verdict.cells.empty() && target.scope == PrecisionScope::Paired
                  ? std::string("the paired scope has nothing to judge: it needs a variant "
                                "besides the baseline")
                  : "the precision run has no whole wave of " + std::to_string(trials) +
                        " trials to judge")
          << "; the run stops here (its files are whole)\n";
      return 1;
    }
    if (verdict.met) {
      *ctx.out << "precision: target met after " << verdict.trials << " trials in " << wave
               << (wave == 1 ? " wave" : " waves") << "\n";
      return traceEnd(0);
    }
    if (verdict.trials >= target.Cap()) {
      int unmet = 0;
      for (const PrecisionCell& c : verdict.cells) unmet += c.met ? 0 : 1;
      *ctx.err << "warning: the precision target was not met at the most trials, "
               << target.Cap() << ": " << unmet << " of " << verdict.cells.size()
               << " (variant, node count, figure) miss it, the worst "
               << (verdict.Worst() && std::isfinite(verdict.Worst()->relative)
                       ? "at " + Fixed(verdict.Worst()->relative / target.Adjusted(), 2) +
                             " times the target"
                       : std::string("with a mean of 0, which no relative target reaches"))
               << " (summary.txt lists each); allow more trials (--max-trials, a study's "
                  "max-trials) or ease the target\n";
      return traceEnd(0);
    }
    trials = verdict.next;
    try {
      const TaskPlan earlier = ReadPlan(dir);
      o.carried = earlier.identity;
      MoveToLayout(dir, earlier, trials);
    } catch (const std::exception& e) {
      // The next wave then runs every task again.
      *ctx.err << "note: the tasks of the earlier wave are run again (" << OneLine(e.what())
               << ")\n";
      o.carried.clear();
    }
  }
}

}  // namespace

int GenerateSetsInFolder(const Context& ctx, const RunOptions& opt) {
  std::vector<std::string> problems;
  if (const Status checked = CheckNetworkOf(ctx, opt, opt.base, "the base network", problems);
      !checked)
    return checked.ExitCode();
  FolderRun run(ctx, NewFolder{opt.dir}, "generate-sets");
  run.HeldBy(opt.holder);
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  std::string checksum;
  if (!FileChecksum(ctx, opt.base, "the base network", checksum)) return 1;
  Session s(ctx, opt.multicastRate);
  if (opt.prepare) opt.prepare(*s.form);
  if (!LoadBase(ctx, *s.form, opt.base)) return 1;
  const int trials = opt.trials > 0 ? opt.trials : s.form->NumOfTrials;
  RunRecord record = CommonRecord(ctx, "generate-sets", "Run Simulation");
  AddSetKeys(record, opt.base, checksum, trials);
  RecordNetworkProblems(record, problems);
  // The result files of older sets depend on them: their record must agree.
  const FolderUse use{{Products::Sets}, {}, {Products::Run}};
  if (const Status claimed = run.Claim(record, use, opt.overwrite); !claimed)
    return Fail(ctx, claimed);
  int written = 0;
  std::string endedBy;
  const int rc = GrowSets(ctx, *s.form, run.Dir(), opt.trials, written, endedBy);
  return run.FinishWithoutReport(rc, endedBy,
                                 rc == 0 ? std::to_string(written) + " topology set files" : "");
}

int RunSetsInFolder(const Context& ctx, const RunOptions& opt) {
  FolderRun run(ctx, NewFolder{opt.dir}, "run-sets");
  run.HeldBy(opt.holder);
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  int nonGW = 0, gateways = 0;
  if (!FirstSetCounts(ctx, run.Dir(), nonGW, gateways)) return 1;
  Session s(ctx, opt.multicastRate);
  if (opt.prepare) opt.prepare(*s.form);
  RunRecord record = CommonRecord(ctx, "run-sets", "Run Simulation");
  // The sets are this run's input: what the folder's record says of them stays.
  const RunRecord recorded = RunRecord::Read(run.Dir());
  if (recorded.Get("experiment") == "Run Simulation")
    for (const char* key : {"base", "base checksum", "set trials"})
      if (recorded.Has(key)) record.Set(key, recorded.Get(key));
  const FolderUse use{{Products::Run}, {Products::Sets}, {}};
  if (opt.jobs > 0) return RunInTaskMode(ctx, s, run, record, use, opt, opt.prepare, false);
  const int rc = RunSets(ctx, s, run, record, use, opt);
  if (opt.finished) opt.finished(*s.form);
  return rc;
}

int TrialExperimentInFolder(const Context& ctx, const RunOptions& opt) {
  std::vector<std::string> problems;
  if (const Status checked =
          CheckNetworkOf(ctx, opt, opt.file, "the starting network", problems);
      !checked)
    return checked.ExitCode();
  FolderRun run(ctx, NewFolder{opt.dir}, "trial-experiment");
  run.HeldBy(opt.holder);
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  std::string checksum;
  if (!FileChecksum(ctx, opt.file, "the starting network", checksum)) return 1;
  Session s(ctx, opt.multicastRate);
  TForm1& f = *s.form;
  if (opt.prepare) opt.prepare(f);
  std::string error;
  if (!ReadNetworkFile(f, opt.file, error)) {
    ErrorLine(ctx, Code::BadInput) << "cannot read " << opt.file << ": " << error << "\n";
    return 1;
  }
  f.WorkingFolder = run.Dir();
  f.ComboBoxAlgorithmSet.SetItemIndex(opt.algorithm - 1);
  const int trials = opt.trials > 0 ? opt.trials : f.NumOfTrials;
  const int sims = opt.simulations > 0 ? opt.simulations : f.NumOfSimulationsPerTopology;
  RunRecord record = CommonRecord(ctx, "trial-experiment", "Trial Button");
  record.Set("start", fs::absolute(opt.file).string());
  record.Set("start checksum", checksum);
  RecordNetworkProblems(record, problems);
  record.Set("algorithm",
             std::to_string(opt.algorithm) + " (" + VariantCaption(opt.algorithm) + ")");
  record.Set("trials", std::to_string(trials));
  record.Set("simulations", std::to_string(sims));
  record.Set("multicast rate", MulticastRateText(MulticastRateItemOf(opt.multicastRate)));
  record.Set("mode", "default");
  record.Set("generator",
             "the form's one std::mt19937 from its start state, in order over every trial,\n"
             "topology and simulation");
  AddRunInfo(record, opt.runInfo);
  const FolderUse use{{Products::Growing}, {}, {}};
  if (const Status claimed = run.Claim(record, use, opt.overwrite); !claimed)
    return Fail(ctx, claimed);
  run.Plan(TasksOf({opt.algorithm}, trials));
  s.host.Tally = &run.Messages();

  ExperimentOptions o;
  o.trials = opt.trials;
  o.simulations = opt.simulations;
  o.onTaskFinished = [&](const TaskRecord& r) { run.TaskFinished(r); };
  Progress progress(ctx, 1, trials, sims, f.NumOfNonGWNodes, f.NumOfGWs,
                    f.MaxNumOfNonGWNodes, f.NonGWNodeStep, true);
  o.onSimulationStart = [&](const ExperimentProgress& p) {
    s.host.Where = PlaceOf(p);
    progress(p);
  };
  std::string endedBy;
  const int rc =
      RunLoop(ctx, progress, "interrupted: every result file finished so far is whole",
              [&] { f.RunGrowingTopologyExperiment(o); }, endedBy);
  if (opt.finished) opt.finished(f);
  return run.Finish(rc, endedBy);
}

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
  opt.reported = run.reported;
  if (!run.command.empty()) opt.command = run.command;
  opt.checkNetwork = run.checkNetwork;
  opt.traces = run.traces;
  opt.traceDir = run.traceDir;
  opt.precision = run.precision;
  return ExperimentInFolder(ctx, opt, run.prepare);
}

}  // namespace tess::runs
