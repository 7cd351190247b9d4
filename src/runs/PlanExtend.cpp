// plan --extend: more trials for a plan whose first tasks may have run. The
// tasks of a plan run on the topology sets, which grow trial after trial with
// the draws that follow the previous trial's, so the sets of the new trials
// are grown again from the base with all those before them, in a scratch
// folder; the earlier trials' sets must come out as the plan has them, which
// shows that the new ones are those a plan made at once would have.
#include "runs/PlanExtend.h"

#include <algorithm>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "runs/StudyTasks.h"
#include "runs/TaskMode.h"
#include "runs/TaskPlan.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNothingChanged = "the plan was not extended; nothing was changed";
constexpr const char* kScratchFolder = ".extending";

// The scratch folder of the sets grown again, gone however the extension ends.
struct Scratch {
  fs::path dir;
  explicit Scratch(fs::path d) : dir(std::move(d)) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// The options given with --extend that are not the plan's: "simulations: the
// plan has 2, not 3".
std::vector<std::string> Differences(const TaskPlan& plan, const PlanExtension& x) {
  std::vector<std::string> d;
  auto compare = [&](const char* key, const std::string& given) {
    const std::string planned = plan.record.Get(key);
    if (planned != given) d.push_back(std::string(key) + ": the plan has " + planned + ", not " + given);
  };
  compare("program", std::string("tessaran-cli ") + TESSARAN_VERSION);
  if (x.parameterSet) compare("parameter set", *x.parameterSet);
  if (x.simulations) compare("simulations", std::to_string(*x.simulations));
  if (x.seed) compare("seed", std::to_string(*x.seed));
  if (x.multicastRate)
    compare("multicast rate", MulticastRateText(MulticastRateItemOf(*x.multicastRate)));
  if (x.base) compare("base", fs::absolute(*x.base).string());
  return d;
}

// The base the plan's sets were grown from: the bundled one of its parameter
// set by name, or the file it names.
std::string BaseOf(const TaskPlan& plan) {
  const std::string base = plan.record.Get("base");
  const std::string bundled = "bundled examples/";
  if (base.rfind(bundled, 0) == 0) return (ExamplesFolder() / base.substr(bundled.size())).string();
  return base;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : "; ") + i;
  return s;
}

// Grows the sets of trials 1 ... trials from the plan's base into `into` and
// checks that those of the plan's own trials are the plan's. Returns the exit
// code (the reason said).
int GrowAgain(const Context& ctx, const TaskPlan& plan, const fs::path& dir, const fs::path& into,
              int trials, const names::Layout& layout) {
  const std::string base = BaseOf(plan);
  std::string checksum;
  try {
    checksum = ContentChecksum(ReadFileBytes(base));
  } catch (const std::exception& e) {
    ErrorLine(ctx, Code::Missing) << "cannot read the plan's base network " << base << " ("
                                  << e.what() << "): the sets of the new trials grow from it; "
                                  << kNothingChanged << "\n";
    return 1;
  }
  if (checksum != plan.record.Get("base checksum")) {
    ErrorLine(ctx, Code::PlanRefused)
        << "the plan's base network " << base
        << " changed since the plan was made (its checksum is " << checksum << ", the plan's "
        << plan.record.Get("base checksum") << "): the new trials would not grow from the same "
        << "base; " << kNothingChanged << ". Put the base back as it was, or make a new plan\n";
    return 1;
  }
  std::unique_ptr<Session> s;
  try {
    s = SettingsOf(ctx, plan, dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; " << kNothingChanged << "\n";
    return 1;
  }
  if (!LoadBase(ctx, *s->form, base)) return 1;
  // The sets lie where the extended plan puts them, the earlier trials' where they are.
  s->form->FileLayout = layout;
  MakeLayoutFolders(into, layout, trials);
  // What GrowSets says of the scratch folder is no news for the person.
  Context quiet = ctx;
  std::ostringstream said;
  quiet.out = &said;
  int written = 0;
  std::string endedBy;
  if (const int rc = GrowSets(quiet, *s->form, into, trials, written, endedBy); rc != 0) {
    *ctx.err << kNothingChanged << "\n";
    return rc;
  }
  const auto grown = SetFilesOf(into, TrialsOf(plan), layout);
  if (grown != plan.sets) {
    std::string first = "they differ in number";
    for (size_t i = 0; i < std::min(grown.size(), plan.sets.size()); ++i)
      if (grown[i] != plan.sets[i]) {
        first = plan.sets[i].first + " comes out as " + grown[i].first + " " + grown[i].second +
                ", the plan has " + plan.sets[i].second;
        break;
      }
    ErrorLine(ctx, Code::PlanRefused)
        << "the topology sets grown again from the base are not the plan's (" << first
        << "): the plan's settings no longer grow its sets; " << kNothingChanged
        << ". Make a new plan with --trials " << trials << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

std::string RangesText(const std::vector<int>& numbers) {
  std::vector<int> n = numbers;
  std::sort(n.begin(), n.end());
  n.erase(std::unique(n.begin(), n.end()), n.end());
  std::string s;
  for (size_t i = 0; i < n.size();) {
    size_t j = i;
    while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
    s += (s.empty() ? "" : ",") + std::to_string(n[i]);
    if (j > i) s += "-" + std::to_string(n[j]);
    i = j + 1;
  }
  return s;
}

std::string ExtendCommand(const fs::path& dir, int trials) {
  return "tessaran-cli plan --extend " + Quoted(dir.string()) + " --trials " +
         std::to_string(trials);
}

namespace {

// What one plan's extension made: the plan, and the numbers of its new tasks.
struct Extended {
  TaskPlan plan;
  int from = 0, wave = 0;
  std::vector<int> added;
};

// Extends the plan of dir (whose lock it takes) to x.trials, as
// ExtendPlanInFolder says. Returns the exit code (the reason said).
int ExtendOne(const Context& ctx, const fs::path& dir, const PlanExtension& x, Extended& out) {
  FolderRun run(ctx, dir, "plan --extend");
  if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
  TaskPlan plan;
  if (const Status loaded = LoadPlan(dir, plan, kNothingChanged); !loaded)
    return Fail(ctx, loaded);
  const int trials = TrialsOf(plan);
  if (x.trials <= trials) {
    ErrorLine(ctx, Code::BadInput)
        << "the plan in \"" << dir.string() << "\" has " << trials
        << (trials == 1 ? " trial" : " trials") << " already: --trials must be more than "
        << trials << " to add any (" << x.trials << " was given); " << kNothingChanged << "\n";
    return 1;
  }
  if (const auto d = Differences(plan, x); !d.empty()) {
    Fail(ctx, Status(Code::OtherRun,
                     "the plan in \"" + dir.string() + "\" was made with other options: " +
                         Listed(d) +
                         ". Give the plan's own options (or leave them out); " + kNothingChanged,
                     d));
    return 1;
  }
  std::optional<PlanWaves> waves;
  try {
    waves = ReadWaves(dir, plan);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; " << kNothingChanged << "\n";
    return 1;
  }
  if (!waves) waves = PlanWaves{{{1, trials, plan.identity}}, std::nullopt};

  TaskPlan& next = out.plan;
  next.record = plan.record;
  next.record.Set("set trials", std::to_string(x.trials));
  next.record.Set("trials", std::to_string(x.trials));
  // A study's point records its whole parameter block, the count of trials
  // among it.
  if (next.record.Has("parameter block")) {
    std::istringstream lines(next.record.Get("parameter block"));
    std::string block;
    for (std::string line; std::getline(lines, line);)
      block += (block.empty() ? "" : "\n") +
               (line.rfind("NumOfTrials = ", 0) == 0 ? "NumOfTrials = " + std::to_string(x.trials)
                                                     : line);
    next.record.Set("parameter block", block);
  }
  next.tasks = TasksOf(VariantsOfPlan(plan), x.trials);
  try {
    // The earlier trials' files stay where they are; a flat plan that grows
    // large puts the new ones in trial folders.
    next.layout = names::ExtendedLayout(plan.layout, trials, x.trials);
    const Scratch scratch(dir / kScratchFolder);
    if (const int rc = GrowAgain(ctx, plan, dir, scratch.dir, x.trials, next.layout); rc != 0)
      return rc;
    // The new trials' sets, then the list of waves with the new one, then
    // the plan: a stop between them leaves the plan as it was.
    MakeLayoutFolders(dir, next.layout, x.trials);
    for (const auto& [file, checksum] : SetFilesOf(scratch.dir, x.trials, next.layout)) {
      const auto set = names::ParseSetFile(file);
      const fs::path place = next.layout.Place(file);
      if (set && set->trial > trials) fs::rename(scratch.dir / place, dir / place);
    }
    next.sets = SetFilesOf(dir, x.trials, next.layout);
    const std::string text = next.Text();
    waves->waves.push_back({trials + 1, x.trials, next.identity});
    WriteWaves(dir, *waves);
    WriteFileWhole(dir / PlanFileName, text);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the plan was not extended\n";
    return 1;
  }
  next.earlier = waves->Earlier(next.identity);

  RunRecord record = next.Record();
  RecordWaves(record, *waves);
  run.Adopt(record, next.identity, next.earlier);
  const int done = DoneCount(next, dir);
  const int n = static_cast<int>(next.tasks.size());
  run.Record().Set("status", "planned (" + std::to_string(done) + " of " + std::to_string(n) +
                                 " tasks done; run them with run-task, then collect)");
  if (!run.WriteRecordNow()) return 1;
  out.from = trials;
  out.wave = static_cast<int>(waves->waves.size());
  for (int i = 0; i < n; ++i)
    if (next.tasks[static_cast<size_t>(i)].trial > trials) out.added.push_back(i + 1);
  return 0;
}

// The numbers of the plan's tasks that are not done, from `first` on.
void NotDone(const TaskPlan& plan, const fs::path& dir, int first, std::vector<int>& numbers) {
  std::string why;
  for (size_t i = 0; i < plan.tasks.size(); ++i)
    if (!DoneTaskRows(dir, plan.layout, plan.tasks[i], plan.identity, why, plan.earlier))
      numbers.push_back(first + static_cast<int>(i));
}

// Extends the points `which` (indices) of the study in dir, whose lock the
// caller holds, to x.trials, and writes the study's plan again with their new
// plans. Returns the exit code.
int ExtendStudyPoints(const Context& ctx, const fs::path& dir, const std::vector<size_t>& which,
                      const PlanExtension& x) {
  StudyPlan sp;
  try {
    sp = ParseStudyPlan(ReadFileBytes(dir / PlanFileName));
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; " << kNothingChanged << "\n";
    return 1;
  }
  std::vector<std::pair<size_t, Extended>> done;
  int rc = 0;
  for (size_t k : which) {
    const fs::path pdir = dir / sp.points[k].folder;
    TaskPlan plan;
    if (const Status loaded = LoadPlan(pdir, plan, kNothingChanged); !loaded) {
      rc = Fail(ctx, loaded);
      break;
    }
    if (plan.identity != sp.points[k].plan) {
      ErrorLine(ctx, Code::PlanRefused)
          << "the plan of " << sp.points[k].folder
          << " is not the one the study's plan names; " << kNothingChanged
          << ". Make the study's plan again (tessaran-cli plan --study FILE --dir "
          << Quoted(dir.string()) << ")\n";
      rc = 1;
      break;
    }
    if (TrialsOf(plan) >= x.trials && which.size() > 1) continue;
    Extended e;
    if ((rc = ExtendOne(ctx, pdir, x, e)) != 0) break;
    done.emplace_back(k, std::move(e));
  }
  if (done.empty()) {
    if (rc == 0)
      ErrorLine(ctx, Code::BadInput) << "every point of the study in \"" << dir.string()
                                     << "\" has " << x.trials << " trials or more already; "
                                     << kNothingChanged << "\n";
    return rc == 0 ? 1 : rc;
  }
  // The points extended so far go into the study's plan even when a later
  // one was refused: their plans changed.
  for (auto& [k, e] : done) {
    sp.points[k].plan = e.plan.identity;
    sp.points[k].count = static_cast<int>(e.plan.tasks.size());
  }
  for (size_t k = 1; k < sp.points.size(); ++k)
    sp.points[k].first = sp.points[k - 1].first + sp.points[k - 1].count;
  std::vector<int> added, toRun;
  int doneCount = 0;
  try {
    WriteFileWhole(dir / PlanFileName, sp.Text());
    RunRecord r = RunRecord::Read(dir);
    r.Set("plan", std::string(PlanFileName) + " (" + std::to_string(sp.TaskCount()) +
                      " tasks, checksum " + sp.identity + ")");
    r.Set("status", "planned (run the tasks with run-task, then collect)");
    r.Write(dir);
    for (size_t k = 0; k < sp.points.size(); ++k) {
      const fs::path pdir = dir / sp.points[k].folder;
      TaskPlan plan = ReadPlan(pdir);
      const size_t before = toRun.size();
      NotDone(plan, pdir, sp.points[k].first, toRun);
      doneCount += sp.points[k].count - static_cast<int>(toRun.size() - before);
    }
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return 1;
  }
  for (const auto& [k, e] : done) {
    *ctx.out << "extended " << sp.points[k].folder << " from " << e.from << " to " << x.trials
             << " trials: " << e.added.size() << " new tasks, wave " << e.wave << "\n";
    for (int m : e.added) added.push_back(sp.points[k].first + m - 1);
  }
  *ctx.out << "new tasks: " << RangesText(added) << "\n"
           << "tasks to run: " << RangesText(toRun) << "\n";
  PrintHowToRun(ctx, dir, sp.TaskCount(), doneCount);
  return rc;
}

// The folder of a study whose point dir is, and the point's index; nothing
// when dir is no point of a study.
std::optional<std::pair<fs::path, size_t>> StudyOfPoint(const fs::path& dir) {
  // A point lies in the study's folder, or two folders down in a large one
  // (points/<first>-<last>/point-<n>).
  for (const fs::path& study : {dir.parent_path(), dir.parent_path().parent_path().parent_path()}) {
    if (study.empty() || !IsStudyPlan(study)) continue;
    try {
      const StudyPlan sp = ParseStudyPlan(ReadFileBytes(study / PlanFileName));
      const std::string folder = dir.lexically_relative(study).generic_string();
      for (size_t k = 0; k < sp.points.size(); ++k)
        if (sp.points[k].folder == folder) return std::make_pair(study, k);
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

}  // namespace

int ExtendPlanInFolder(const Context& ctx, const PlanExtension& x) {
  const fs::path dir = fs::absolute(x.dir).lexically_normal();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    ErrorLine(ctx, Code::BadInput) << "the folder \"" << dir.string()
                                   << "\" does not exist; plan --extend adds trials to a plan "
                                      "made there with tessaran-cli plan --dir\n";
    return 1;
  }
  // A study: every point, or the one point named; the study's folder is held
  // first, as collect holds it.
  const auto point = StudyOfPoint(dir);
  if (IsStudyPlan(dir) || point) {
    const fs::path study = point ? point->first : dir;
    FolderRun run(ctx, study, "plan --extend");
    if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
    std::vector<size_t> which;
    if (point) {
      which.push_back(point->second);
    } else {
      try {
        const StudyPlan sp = ParseStudyPlan(ReadFileBytes(dir / PlanFileName));
        for (size_t k = 0; k < sp.points.size(); ++k) which.push_back(k);
      } catch (const std::exception& e) {
        ErrorLine(ctx, CodeOf(e)) << e.what() << "; " << kNothingChanged << "\n";
        return 1;
      }
    }
    return ExtendStudyPoints(ctx, study, which, x);
  }
  Extended e;
  if (const int rc = ExtendOne(ctx, dir, x, e); rc != 0) return rc;
  std::vector<int> toRun;
  NotDone(e.plan, dir, 1, toRun);
  const int n = static_cast<int>(e.plan.tasks.size());
  *ctx.out << "extended the plan in " << dir.string() << " from " << e.from << " to " << x.trials
           << " trials: " << e.added.size() << " new tasks, wave " << e.wave << "\n"
           << "new tasks: " << RangesText(e.added) << "\n"
           << "tasks to run: " << RangesText(toRun) << "\n";
  PrintHowToRun(ctx, dir, n, n - static_cast<int>(toRun.size()));
  return 0;
}

}  // namespace tess::runs
