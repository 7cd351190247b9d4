// plan --precision and collect's verdict on the target: the cluster's way of
// running until every chosen figure reaches the precision asked for, wave
// after wave (plan, run-task, collect, plan --extend, ...).
#include <ostream>

#include "app/Files.h"
#include "runs/PlanExtend.h"
#include "runs/Runs.h"
#include "runs/TaskMode.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

namespace fs = std::filesystem;

int PlanPrecisionInFolder(const Context& ctx, const RunOptions& opt,
                          const PrecisionTarget& target) {
  if (target.minTrials > target.Cap()) {
    ErrorLine(ctx, Code::BadInput) << "--min-trials " << target.minTrials
                                   << " is more than --max-trials " << target.Cap()
                                   << "; nothing was written\n";
    return 1;
  }
  RunOptions o = opt;
  o.command = "plan";
  o.trials = target.minTrials;
  TaskPlan plan;
  if (const int rc = PlanFolder(ctx, o, nullptr, plan); rc != 0) return rc;
  // The plan is made; the target goes beside it, under the folder's lock
  // again, and only if the plan is still the one just made.
  const fs::path dir = fs::absolute(opt.dir);
  FolderRun run(ctx, dir, "plan");
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  TaskPlan now;
  if (const Status loaded = LoadPlan(dir, now, "the target was not recorded"); !loaded)
    return Fail(ctx, loaded);
  if (now.identity != plan.identity) {
    ErrorLine(ctx, Code::PlanRefused) << "the plan in \"" << dir.string()
                                      << "\" changed while it was made; the target was not "
                                         "recorded. Make the plan again\n";
    return 1;
  }
  const PlanWaves waves{{{1, target.minTrials, plan.identity}}, target};
  RunRecord record = RunRecord::Read(dir);
  RecordWaves(record, waves);
  try {
    WriteWaves(dir, waves);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the target was not recorded\n";
    return 1;
  }
  run.Adopt(record, plan.identity);
  if (!run.WriteRecordNow()) return 1;
  const int n = static_cast<int>(plan.tasks.size());
  *ctx.out << "precision target: " << TargetText(target) << "; the first wave has "
           << target.minTrials << (target.minTrials == 1 ? " trial" : " trials") << "\n";
  PrintHowToRun(ctx, dir, n, DoneCount(plan, dir));
  *ctx.out << "collect then says whether the target is met, and the plan --extend that adds "
              "the trials it still needs\n";
  return 0;
}

PrecisionVerdict SayPrecision(const Context& ctx, const fs::path& dir, const PlanWaves& waves,
                              const std::vector<ResultRow>& rows, RunRecord& record) {
  const PrecisionTarget& target = *waves.target;
  const PrecisionVerdict verdict = AssessPrecision(rows, target);
  PrintPrecision(verdict, target, *ctx.out);
  const std::string wave = "wave " + std::to_string(waves.waves.size());
  const std::string after = std::to_string(verdict.trials) +
                            (verdict.trials == 1 ? " trial" : " trials") + " (" + wave + ")";
  std::string said;
  if (verdict.met) {
    said = "met after " + after;
    *ctx.out << "precision target met after " << after << "\n";
  } else if (verdict.next <= verdict.trials) {
    said = "not met after " + after + ", the most the target allows (" +
           WorstLine(verdict, target) + ")";
    *ctx.out << "precision target not met after " << after
             << ", the most the target allows (--max-trials " << target.Cap() << "): "
             << WorstLine(verdict, target) << "\n";
  } else {
    const int more = verdict.next - verdict.trials;
    said = "not met after " + after + "; the next wave needs " + std::to_string(verdict.next) +
           " trials";
    *ctx.out << "precision target not met after " << after << ": " << WorstLine(verdict, target)
             << "\nthe next wave needs " << verdict.next << " trials (" << more
             << (more == 1 ? " more" : " more") << "); add them with\n  "
             << ExtendCommand(dir, verdict.next) << "\n";
  }
  record.Set("precision", said);
  return verdict;
}

}  // namespace tess::runs
