// plan --precision and collect's verdict on the target: the cluster's way of
// running until every chosen figure reaches the precision asked for, wave
// after wave (plan, run-task, collect, plan --extend, ...).
#include <algorithm>
#include <ostream>

#include "app/Files.h"
#include "runs/PlanExtend.h"
#include "runs/Runs.h"
#include "runs/StudyTasks.h"
#include "runs/TaskMode.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// The target beside the plan of dir.
Status RecordTarget(const fs::path& dir, const PrecisionTarget& target) {
  TaskPlan plan;
  if (Status loaded = LoadPlan(dir, plan, "the target was not recorded"); !loaded) return loaded;
  // The highest trial number among the tasks ends the single wave built here, so tasks for trials
  // 1 to 10 give the wave 1-10 under the plan's present identity. Waves already listed in dir are
  // replaced by this one.
  int trials = 0;
  for (const TaskKey& t : plan.tasks) trials = std::max(trials, t.trial);
  const PlanWaves waves{{{1, trials, plan.identity}}, target};
  try {
    // The record is read before anything is written, so a folder whose record cannot be read gets
    // no new waves.txt.
    RunRecord record = RunRecord::Read(dir);
    RecordWaves(record, waves);
    WriteWaves(dir, waves);
    record.Write(dir);
  } catch (const std::exception& e) {
    return {CodeOf(e), e.what() + std::string("; the target was not recorded")};
  }
  return Status::Ok();
}

}  // namespace

// A study plan has one folder per point, and each is given the same target; any other dir is taken
// as one plan. Recording stops at the first folder that fails, and the points before it keep what
// was written.
int RecordPrecisionTarget(const Context& ctx, const fs::path& dir, const PrecisionTarget& target) {
  std::vector<fs::path> plans;
  if (IsStudyPlan(dir)) {
    try {
      for (const StudyPlanPoint& p : ParseStudyPlan(ReadFileBytes(dir / PlanFileName)).points)
        plans.push_back(dir / p.folder);
    } catch (const std::exception& e) {
      return Fail(ctx, e.what() + std::string("; the target was not recorded"), CodeOf(e));
    }
  } else {
    plans.push_back(dir);
  }
  for (const fs::path& p : plans)
    if (const Status recorded = RecordTarget(p, target); !recorded) return Fail(ctx, recorded);
  *ctx.out << "precision target: " << TargetText(target)
           << (plans.size() > 1 ? "; each point on its own" : "") << "\n"
           << "collect then says whether the target is met, and the plan --extend that adds "
              "the trials still needed\n"
           << "on Slurm, every wave in turn: scripts/slurm/submit.sh --until-precise "
           << Quoted(dir.string()) << " [sbatch options]\n";
  return 0;
}

int PlanPrecisionInFolder(const Context& ctx, const RunOptions& opt,
                          const PrecisionTarget& target) {
  // Tested before PlanInFolder, so a contradictory pair of limits leaves the folder untouched.
  // Cap() turns a maxTrials of 0 into 1000, so --min-trials 1200 on its own is refused too.
  if (target.minTrials > target.Cap()) {
    ErrorLine(ctx, Code::BadInput) << "--min-trials " << target.minTrials
                                   << " is more than --max-trials " << target.Cap()
                                   << "; nothing was written\n";
    return 1;
  }
  RunOptions o = opt;
  // Only the first wave is planned here; later trials come from plan --extend once collect has
  // judged this one.
  o.trials = target.minTrials;
  if (const int rc = PlanInFolder(ctx, o); rc != 0) return rc;
  // The plan is made; the target goes beside it, under the folder's lock.
  const fs::path dir = fs::absolute(opt.dir);
  FolderRun run(ctx, dir, "plan");
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  return RecordPrecisionTarget(ctx, dir, target);
}

// Reads the waves and hands run a callback that judges the rows later. Until that callback has
// run, verdict_ is null or has no cells, so Say has a verdict to word only after the report has
// been made.
WavesOfCollect::WavesOfCollect(const fs::path& dir, const TaskPlan& plan, FolderRun& run,
                               int baseline)
    : dir_(dir) {
  try {
    waves_ = ReadWaves(dir, plan);
  } catch (const std::exception&) {
    // Read with the plan already: a list that cannot be read refused it.
  }
  if (!waves_) return;
  RecordWaves(run.Record(), *waves_);
  if (!waves_->target) return;
  complete_ = DoneCount(plan, dir) == static_cast<int>(plan.tasks.size());
  target_ = *waves_->target;
  // A baseline given to collect overrides the recorded one in target_ alone; the target inside
  // waves_ keeps the recorded number.
  if (baseline > 0) target_.baseline = baseline;
  // With tasks outstanding no callback is registered and verdict_ stays null, which Say words as
  // tasks that are not done.
  if (!complete_) return;
  verdict_ = std::make_shared<PrecisionVerdict>();
  // The target and the waves are captured as copies, while the verdict is shared, so what the
  // callback stores is what Say reads.
  run.ReportMore([v = verdict_, t = target_, waves = waves_->waves](
                     const std::vector<ResultRow>& rows, RunRecord& record, std::ostream& summary) {
    *v = AssessPrecision(rows, t);
    // Each wave as it was judged when it ended: on the trials it had.
    std::string list;
    // The sets of rows are cumulative: for waves 1-2 and 3-5 the first line judges trials 1 to 2
    // and the second trials 1 to 5.
    for (const PlanWave& w : waves) {
      std::vector<ResultRow> had;
      for (const ResultRow& r : rows)
        if (r.trial <= w.last) had.push_back(r);
      const PrecisionVerdict then = AssessPrecision(had, t);
      list += (list.empty() ? "" : "\n") + std::to_string(then.trials) + " trials: " +
              WorstLine(then, t);
    }
    record.Set("precision waves", list);
    // AssessPrecision asks for at least one trial more unless the cap forbids it, so an unmet
    // verdict has next <= trials only at the cap: with 40 trials and a cap of 40, next is min(41,
    // 40) = 40. A met verdict also has next equal to trials, hence met is tested first.
    const bool last = v->next <= v->trials;
    record.Set("precision met",
               v->met ? "yes, after " + std::to_string(v->trials) + " trials"
               : last ? "no: not met at the most trials, " + std::to_string(t.Cap())
                      : "not yet: the next wave runs " + std::to_string(v->next) + " trials");
    PrintPrecision(*v, t, summary);
  });
}

// A positive number from the caller wins over the recorded baseline. The result may still be 0,
// which the paired scope takes as the smallest variant number.
int WavesOfCollect::Baseline(int given) const {
  if (given > 0 || !waves_ || !waves_->target) return given;
  return waves_->target->baseline;
}

void WavesOfCollect::Say(const Context& ctx, const std::string& title) const {
  if (!waves_ || !waves_->target) return;
  std::ostream& out = *ctx.out;
  const std::string lead = title.empty() ? "" : title + ": ";
  if (!complete_ || !verdict_ || verdict_->cells.empty()) {
    out << lead << "precision target not judged: "
        << (complete_ ? "no figures" : "tasks are not done") << "\n";
    return;
  }
  const PrecisionVerdict& verdict = *verdict_;
  const std::string after = std::to_string(verdict.trials) +
                            (verdict.trials == 1 ? " trial" : " trials") + " (wave " +
                            std::to_string(waves_->waves.size()) + ")";
  if (verdict.met) {
    out << lead << "precision target met after " << after << "\n";
  } else if (verdict.next <= verdict.trials) {
    out << lead << "precision target not met after " << after
        << ", the most the target allows (--max-trials " << target_.Cap()
        << "): " << WorstLine(verdict, target_) << "\n";
  } else {
    // ExtendCommand is given the new total, not the difference: after 5 trials with next at 14,
    // the text says 9 more and the command names 14.
    const int more = verdict.next - verdict.trials;
    out << lead << "precision target not met after " << after << ": "
        << WorstLine(verdict, target_) << "\n"
        << lead << "the next wave needs " << verdict.next << " trials (" << more
        << " more); add them with\n  " << ExtendCommand(dir_, verdict.next) << "\n";
  }
}

}  // namespace tess::runs
