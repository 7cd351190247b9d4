/*
 * Plans, runs and reports a study, whose points are experiments in folders of their own. In the
 * task mode PlanStudy plans each point and writes a study plan that numbers the points' tasks in
 * one sequence; Locate leads from such a number back to a point and its own task, RunStudyTasks or
 * single run-task calls do the work, and CollectStudy reports what is done. RunStudyInOrder
 * instead runs the points one after another, without a study plan. ClaimStudyFolder must succeed
 * before a study is planned or run, and checksums tie each point's plan to the study's.
 */
#include "runs/StudyTasks.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/Files.h"
#include "app/FolderLock.h"
#include "app/FolderNames.h"
#include "runs/PlanExtend.h"
#include "runs/Runs.h"
#include "runs/StudyReport.h"
#include "runs/TaskMode.h"
#include "runs/TaskPlan.h"
#include "runs/TraceChoice.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// These texts are the keys of the plan file itself: changing one makes plans already written
// unreadable. The header key must come first, since ParseStudyPlan and IsStudyPlan know a study's
// plan by how its text begins.
constexpr const char* kHeaderKey = "tessaran study plan";
constexpr const char* kPointsKey = "point plans";
constexpr const char* kChecksumKey = "plan checksum";
constexpr const char* kSweptKey = "swept";
// Stands in the file for an empty list. ParseStudyPlan compares with it before it splits the text,
// else its words would be taken for swept names.
constexpr const char* kNoSweep = "(nothing: one point)";

// The keys that Text writes from the plan's own data. They are kept out of the record when reading
// and when writing, so a plan read and written again does not carry them twice.
bool IsPlanKey(const std::string& key) {
  return key == kHeaderKey || key == kPointsKey || key == kChecksumKey;
}

// Splits at white space, so the parts of a point line (folder, names, values) must hold none
// themselves.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string SweptText(const std::vector<std::string>& swept) {
  std::string s;
  for (const std::string& n : swept) s += (s.empty() ? "" : " ") + n;
  return s.empty() ? kNoSweep : s;
}

std::string Describe(const std::vector<study::SweptValue>& swept) {
  std::string s;
  for (const study::SweptValue& v : swept) s += (s.empty() ? "" : ", ") + v.name + " = " + v.text;
  return s.empty() ? "the study's block" : s;
}

// Reads the number a recorded text begins with, so "10 trials" gives 10; a text that begins with
// none, or one too large for an int, gives 0.
int NumberOf(const RunRecord& r, const char* key) {
  try {
    return std::stoi(r.Get(key));
  } catch (const std::exception&) {
    return 0;
  }
}

StudyPlan ReadStudyPlan(const fs::path& dir) {
  std::error_code ec;
  // Asked first so that a folder without a plan gets a refusal that says so, instead of a plain
  // read error.
  if (!fs::exists(dir / PlanFileName, ec))
    throw EPlanRefused("the folder \"" + dir.string() + "\" holds no plan (" + PlanFileName +
                       " is missing)");
  return ParseStudyPlan(ReadFileBytes(dir / PlanFileName));
}

// "point-1" ... "point-999999", as a study names the folders of its points
// ("points/0001-0100/point-00001" ... in a study of many points).
bool IsPointFolder(const std::string& name) { return names::ParsePointPath(name).has_value(); }

// Point k and the number of its own task for task n of the study (the points'
// tasks follow each other, so the point is found by halving).
std::pair<size_t, int> Locate(const StudyPlan& sp, int n) {
  // Finds the first point that starts after n; the one before it is the candidate. With points of
  // 4 and 3 tasks (firsts 1 and 5), task 6 gives the second point, index 1, and its own task 6 - 5
  // + 1 = 2. Task 8 lies past 5 + 3 - 1 = 7 and gives {0, 0}; the second 0 marks that, as a
  // point's own tasks count from 1.
  const auto after = std::upper_bound(sp.points.begin(), sp.points.end(), n,
                                      [](int m, const StudyPlanPoint& p) { return m < p.first; });
  if (after == sp.points.begin()) return {0, 0};
  const StudyPlanPoint& p = *(after - 1);
  if (n >= p.first + p.count) return {0, 0};
  return {static_cast<size_t>(after - 1 - sp.points.begin()), n - p.first + 1};
}

// "task 17 (point-2 Alg2 trial 3)"
std::string StudyTaskTitle(const StudyPlan& sp, size_t k, const TaskPlan& plan, int m) {
  const StudyPlanPoint& p = sp.points[k];
  // The way back from Locate: task m of a point that starts at 21 is task 21 + m - 1 of the study,
  // so its third is 23.
  return "task " + std::to_string(p.first + m - 1) + " (" + p.folder + " " +
         TaskText(plan.tasks[static_cast<size_t>(m - 1)]) + ")";
}

// Whether the plan read for point k is the one the study's plan names. False
// (with the reason on stderr) otherwise.
bool NamedByStudy(const Context& ctx, const fs::path& dir, const StudyPlan& sp, size_t k,
                  const TaskPlan& plan, const std::string& what) {
  const StudyPlanPoint& p = sp.points[k];
  // The checksum shows that the point was not planned again on its own since. The count is
  // compared too, because the numbers of the tasks in the points after it rest on it.
  if (plan.identity == p.plan && static_cast<int>(plan.tasks.size()) == p.count) return true;
  ErrorLine(ctx, Code::PlanRefused)
      << "the plan of " << p.folder << " ("
      << (dir / p.folder / PlanFileName).string()
      << ") is not the one the study's plan names; " << what
      << ". Make the study's plan again (tessaran-cli plan --study FILE --dir "
      << Quoted(dir.string()) << ")\n";
  return false;
}

// Reads the plan of point k and checks it against the study's plan and its
// own set files. False (with the reason on stderr) otherwise.
bool PointPlan(const Context& ctx, const fs::path& dir, const StudyPlan& sp, size_t k,
               TaskPlan& plan, const std::string& what) {
  // The order matters: UsablePlan fills `plan`, which NamedByStudy then compares.
  return UsablePlan(ctx, dir / sp.points[k].folder, plan, what) &&
         NamedByStudy(ctx, dir, sp, k, plan, what);
}

// The same for task m of point k: only the set files of its trial are
// checked, so that a task's start-up does not grow with the study.
bool PointPlanForTask(const Context& ctx, const fs::path& dir, const StudyPlan& sp, size_t k,
                      int m, TaskPlan& plan, const std::string& what) {
  int n = 0;
  return UsablePlanForTask(
      ctx, dir / sp.points[k].folder, plan,
      [&](const TaskPlan& read) { return NamedByStudy(ctx, dir, sp, k, read, what) ? m : 0; }, n,
      what);
}

// What D/run-info.txt and the study's plan say of every study.
RunRecord StudyRecord(const study::Study& st, const std::string& checksum, bool tasks) {
  RunRecord r;
  r.Set("program", std::string("tessaran-cli ") + TESSARAN_VERSION);
  r.Set("experiment", "study");
  // Absolute and without "..", so the record means the same file whatever folder a later command
  // starts in.
  r.Set("study", fs::absolute(st.file).lexically_normal().string());
  r.Set("study checksum", checksum);
  r.Set("parameter set", ParameterSetName(st.settings.parameterSet));
  r.Set("points", std::to_string(st.points.size()) + " (points.csv; each point's run-info.txt "
                  "records its whole parameter block)");
  r.Set(kSweptKey, SweptText(st.swept));
  r.Set("mode", tasks ? "tasks" : "default");
  if (tasks) r.Set("seed", std::to_string(st.settings.seed));
  return r;
}

// Takes the study's folder: its lock (kept in `lock`), the check that it
// holds no other run, points.csv and the copy of the study file. False (with
// the reason on stderr) otherwise.
bool ClaimStudyFolder(const Context& ctx, const study::Study& st, const fs::path& dir,
                      bool overwrite, const std::string& holder, FolderLock& lock,
                      std::string& checksum) {
  // The lock comes before the checks and stays with the caller: between looking at the folder and
  // writing to it no other run may take it. The order after that is read, compare, refuse or
  // write, so a refusal leaves the folder's files as they were.
  try {
    fs::create_directories(dir);
    lock = FolderLock::Acquire(dir, holder);
  } catch (const EFolderInUse& e) {
    // Caught apart from other failures so that the message can add that the run stopped and wrote
    // nothing.
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; this run stopped and wrote nothing\n";
    return false;
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return false;
  }
  std::string bytes;
  try {
    bytes = ReadFileBytes(st.file);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return false;
  }
  // The checksum and the copy in study.toml come from the same read, so they agree even if the
  // person edits the file meanwhile.
  checksum = ContentChecksum(bytes);
  // The study's own files go beside its points: a folder of another kind of
  // run keeps its files.
  std::vector<std::string> other;
  const RunRecord recorded = RunRecord::Read(dir);
  // A folder without a recorded experiment is not refused on this ground; the checks below still
  // look at its files.
  if (recorded.Has("experiment") && recorded.Get("experiment") != "study")
    other.push_back("its run-info.txt records a " + recorded.Get("experiment") + " run");
  if (!ResultFilesIn(dir).empty()) other.push_back("it holds result files of an experiment");
  const std::string points = study::PointTable(st);
  std::string recordedPoints;
  if (fs::exists(dir / names::Points)) {
    try {
      recordedPoints = ReadFileBytes(dir / names::Points);
    } catch (const std::exception&) {
      // A points.csv that cannot be read becomes a text that differs from the new table, and so
      // counts as another study's. One that is empty counts as none.
      recordedPoints = "?";
    }
  }
  if (!recordedPoints.empty() && recordedPoints != points)
    other.push_back("its points.csv lists the points of another study");
  // The reasons are gathered first, so one refusal names them together and also passes them on
  // singly as the status's details.
  if (!other.empty() && !overwrite) {
    std::string list;
    for (const std::string& o : other) list += (list.empty() ? "" : "; ") + o;
    Fail(ctx, Status(Code::OtherRun,
                     "the folder \"" + dir.string() + "\" holds the files of another run (" +
                         list +
                         "). Give --overwrite to write over them, or choose another folder; "
                         "nothing was written",
                     other));
    return false;
  }
  try {
    WriteFileWhole(dir / names::Points, points);
    // A record of the file the points came from (unless it is that copy itself).
    std::error_code same;
    // When the study was started from the copy in this very folder, writing would replace the file
    // it was read from. If study.toml does not exist yet, the comparison fails without throwing
    // and the copy is written.
    if (!fs::equivalent(st.file, dir / "study.toml", same))
      WriteFileWhole(dir / "study.toml", bytes);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return false;
  }
  return true;
}

// The options of a point's run, as the experiment command takes them.
RunOptions PointOptions(const study::StudyPoint& p, const fs::path& dir, bool overwrite,
                        int jobs) {
  RunOptions o;
  o.base = p.settings.base.string();
  // Each point is a complete experiment folder inside the study's, which lets the code for single
  // experiments plan, run and collect it unchanged.
  o.dir = (dir / p.folder).string();
  o.trials = p.settings.trials;
  o.simulations = p.settings.simulations;
  o.jobs = jobs;
  o.seed = p.settings.seed;
  o.multicastRate = MulticastRateText(p.settings.multicastRate);
  o.overwrite = overwrite;
  o.variants = p.settings.variants;
  o.runInfo = study::RunInfoLines(p);
  o.command = "study";
  o.checkNetwork = false;  // the study checked its base
  return o;
}

// The trace choices of the study's point `number`, and the folder of its traces.
std::vector<std::string> PointTraces(const StudyRunSettings& s, const study::Study& st,
                                     int number) {
  std::vector<std::string> out;
  for (const std::string& text : s.traces) {
    TraceChoice c;
    if (!ParseTraceChoice(text, c)) continue;  // CheckStudyTraces refused it
    // A choice that names no point belongs to the point of a study that has just one; with more
    // points CheckStudyTraces has refused it.
    if (c.point == number || (c.point == 0 && st.points.size() == 1)) out.push_back(text);
  }
  return out;
}

std::string PointTraceDir(const StudyRunSettings& s, const fs::path& dir, const std::string& folder) {
  // A folder per point also below a given trace folder, so the traces of two points with the same
  // variant and trial stay apart.
  return (s.traceDir.empty() ? dir / folder : fs::path(s.traceDir) / folder).string();
}

// Refuses a trace choice that names no simulation of the study, before it
// runs: each point's choices are checked against the point's run, with its
// block and the base its sets grow from.
Status CheckStudyTraces(const Context& ctx, const study::Study& st, const fs::path& dir,
                        const StudyRunSettings& s) {
  // Works in two passes: first the texts by themselves, which needs no network, then the choices
  // of each point against a form loaded with that point's parameters and base. Points without a
  // choice are skipped, as loading a base for them would be wasted.
  const int points = static_cast<int>(st.points.size());
  if (s.traces.empty() && !s.traceDir.empty())
    return Status(Code::BadInput, "--trace-dir " + s.traceDir +
                                      " is given without --trace: choose the simulations to "
                                      "trace with --trace \"point=K,variant=V,trial=T,"
                                      "topology=P,simulation=S\"");
  for (const std::string& text : s.traces) {
    TraceChoice c;
    if (const Status parsed = ParseTraceChoice(text, c); !parsed) return parsed;
    // ParseTraceChoice leaves the point at 0 when the text names none; with several points that
    // would leave open which one is meant.
    if (c.point == 0 && points > 1)
      return Status(Code::BadInput, "--trace \"" + text + "\": name its point, point=1.." +
                                        std::to_string(points) + " (the study has " +
                                        std::to_string(points) + " points)");
    if (c.point > points)
      return Status(Code::BadInput, "--trace \"" + text +
                                        "\" names no simulation of this study: it has " +
                                        std::to_string(points) +
                                        (points == 1 ? " point" : " points"));
  }
  for (const study::StudyPoint& p : st.points) {
    RunOptions o = PointOptions(p, dir, false, 0);
    o.traces = PointTraces(s, st, p.number);
    if (o.traces.empty()) continue;
    o.traceDir = PointTraceDir(s, dir, p.folder);
    // A point of a [precision] table may run up to its most trials; its waves
    // trace each chosen trial in the wave that first runs it.
    if (const PrecisionTarget target = PrecisionOfStudy(p.settings.precision); target.gamma > 0)
      o.trials = target.Cap();
    std::unique_ptr<BatchTraces> traces;
    if (const Status made = MakeBatchTraces(o, o.dir, traces); !made) return made;
    // A session of its own for each point, so one point's parameters do not carry over into the
    // check of the next.
    Session session(ctx, o.multicastRate);
    session.form->SetParameters(p.parameters);
    if (!LoadBase(ctx, *session.form, o.base))
      return Status(Code::BadInput, "the base " + o.base + " cannot be read");
    // The folder is put in front because the check knows one experiment and its message would not
    // say which point it is about.
    if (const Status checked = CheckBatchTraces(*traces, o, *session.form, o.dir, true); !checked)
      return Status(checked.code(), p.folder + ": " + checked.Message());
  }
  return Status::Ok();
}

// Plans every point of the study into its folder of dir and writes the
// study's plan and record. Returns the exit code.
int PlanStudy(const Context& ctx, const study::Study& st, const fs::path& dir, bool overwrite,
              const std::string& checksum, StudyPlan& sp) {
  sp = StudyPlan{};
  sp.record = StudyRecord(st, checksum, true);
  sp.swept = st.swept;
  int next = 1;
  // The points come first and the study's plan last, so a study plan just written names points
  // whose plans exist. If a point fails, the plans before it stay in their folders, but no new
  // study plan names them.
  for (const study::StudyPoint& p : st.points) {
    TaskPlan plan;
    // The point's parameter block is set on the form in the preparing step, which applies what the
    // study changes before this point's plan is made.
    const int rc = PlanFolder(ctx, PointOptions(p, dir, overwrite, 1),
                              [&p](TForm1& f) { f.SetParameters(p.parameters); },
                              plan);
    if (rc != 0) {
      *ctx.err << "the study's plan stopped at " << p.folder
               << "; the study's plan.txt was not written\n";
      return rc;
    }
    const int count = static_cast<int>(plan.tasks.size());
    // Points of 20 and 12 tasks get the numbers 1 to 20 and 21 to 32. The sequence has no gaps,
    // and ParseStudyPlan insists on that when it reads the plan back.
    sp.points.push_back({p.folder, p.swept, next, count, plan.identity});
    next += count;
  }
  try {
    // Text also computes the checksum and keeps it in sp.identity, which the record below quotes,
    // so this call has to come first.
    WriteFileWhole(dir / PlanFileName, sp.Text());
    RunRecord r = sp.record;
    r.Set("plan", std::string(PlanFileName) + " (" + std::to_string(sp.TaskCount()) +
                      " tasks, checksum " + sp.identity + ")");
    r.Set("status", "planned (run the tasks with run-task, then collect)");
    r.Write(dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    return 1;
  }
  return 0;
}

// The names joined by ", ".
std::string CommaList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// The study's combined report in dir; one that cannot be written, or a
// picture that does not come, is said, recorded, and turns a successful exit
// code into 1. Returns the reason when the report is not whole (the study is
// then partial), else "".
std::string WriteStudyReportRecorded(const Context& ctx, const fs::path& dir,
                                     const std::vector<std::string>& swept,
                                     const std::vector<StudyPointRows>& reports,
                                     const std::string& partial, RunRecord& record, int& rc) {
  try {
    const figures::DrawResult pictures =
        WriteStudyReport(dir, swept, reports, *ctx.out, *ctx.err, partial);
    // The reason for pictures that failed goes back to the caller, which then calls the study
    // partial although its numbers may be whole.
    if (RecordPictures(pictures, record)) return "";
    if (rc == 0) rc = 1;
    return "pictures not written";
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    record.Set("report", std::string("not written: ") + e.what());
    // A code that already tells of an earlier end is kept: a stopped run stays 130 even when its
    // report fails as well.
    if (rc == 0) rc = 1;
    return "report not written";
  }
}

// Every point's report in its folder, then the study's in dir, and its record.
// `rc` and `endedBy` say how the tasks ended (0 and empty when collect runs
// alone). Returns the exit code.
int CollectStudy(const Context& ctx, const fs::path& dir, const StudyPlan& sp, int baseline,
                 int rc, const std::string& endedBy) {
  // A point's own report goes to its folder; on the terminal one line says it.
  std::ostringstream quiet;
  // The copy differs in its output alone; errors and notes of a point still reach the person.
  Context pctx = ctx;
  pctx.out = &quiet;
  std::vector<StudyPointRows> reports;
  // result starts from how the tasks ended and changes only while it is 0, so the first failure
  // decides the exit code.
  int missing = 0, complete = 0, result = rc;
  RunRecord record = sp.record;
  record.Set("plan", std::string(PlanFileName) + " (" + std::to_string(sp.TaskCount()) +
                         " tasks, checksum " + sp.identity + ")");
  record.Set("status", "");  // the status first, then the points
  record.Set("finished", "");
  std::vector<std::string> incomplete;
  for (size_t k = 0; k < sp.points.size(); ++k) {
    const StudyPlanPoint& p = sp.points[k];
    FolderRun run(pctx, dir / p.folder, "collect");
    // A point that another run holds ends the whole collection; reports of points before it are
    // already written, but the study's is not.
    if (const Status locked = run.Lock(); !locked) return Fail(ctx, locked);
    TaskPlan plan;
    if (!PointPlan(ctx, dir, sp, k, plan, "the study's report was not written")) return 1;
    // Checked once, against the variants of the first point and before its report is written, so a
    // wrong baseline leaves no report behind.
    if (k == 0 && !CheckBaseline(ctx, baseline, VariantsOfPlan(plan))) return 1;
    run.Adopt(plan.Record(), plan.identity, plan.earlier);
    const WavesOfCollect waves(dir / p.folder, plan, run, baseline);  // a point that grew in waves
    StudyPointRows rows{p.folder, p.swept, {}, false};
    // The report of the point fills these rows, and they feed the study's CSV, plots and summary
    // without reading the point's file again.
    run.ReportRowsTo(&rows.rows);
    // missing runs on over the points, so the difference tells this point's share. From 3 before
    // to 5 after, 2 tasks are lacking, and a point of 20 is "18 of 20 tasks done".
    const int before = missing;
    const int prc = ReportPlan(
        pctx, run, plan, waves.Baseline(baseline), rc, endedBy.empty() ? "tasks not done yet" : endedBy,
        [&](int m) {
          // The command names the study's folder and the study's task number, not the point's own:
          // task 3 of a point that starts at 21 is run again as task 23.
          return StudyTaskTitle(sp, k, plan, m) + ": " + RerunCommand(dir, p.first + m - 1);
        },
        missing);
    // A point whose report failed does not keep the others from theirs.
    if (prc != 0 && result == 0) result = prc;
    const int lacking = missing - before;
    rows.complete = lacking == 0;
    complete += rows.complete ? 1 : 0;
    const std::string state = rows.complete ? "complete" : std::to_string(p.count - lacking) +
                                                              " of " + std::to_string(p.count) +
                                                              " tasks done";
    if (!rows.complete) incomplete.push_back(p.folder);
    *ctx.out << p.folder << " (" << Describe(p.swept) << "): " << state << "; its files in "
             << (dir / p.folder).string() << "\n";
    waves.Say(ctx, p.folder);
    // A precision target: the trials the point took and whether they met it.
    const std::string met = run.Record().Get("precision met");
    record.Set(p.folder, Describe(p.swept) + ": " + state +
                             (met.empty() ? "" : ", " + run.Record().Get("trials") +
                                                     " trials, precision met: " + met));
    // Incomplete points go in as well, so the summary can say that they have nothing yet; rows is
    // moved from and not used after this.
    reports.push_back(std::move(rows));
  }
  const size_t points = sp.points.size();
  std::string partial;
  if (!incomplete.empty())
    partial = std::to_string(complete) + " of " + std::to_string(points) +
              " points complete; tasks missing in " + CommaList(incomplete);
  const std::string notWhole =
      WriteStudyReportRecorded(ctx, dir, sp.swept, reports, partial, record, result);
  const std::string why = endedBy.empty() ? "tasks not done yet" : endedBy;
  // "complete" needs both the tasks and the report. Otherwise the text gives the reasons that
  // apply: the report's alone, or why tasks are missing, followed by the report's after a
  // semicolon.
  record.Set("status", partial.empty() && notWhole.empty() ? std::string("complete")
                       : partial.empty() ? "partial (" + notWhole + ")"
                       : "partial (" + why + (notWhole.empty() ? "" : "; " + notWhole) + ")");
  record.Set("finished", std::to_string(complete) + " of " + std::to_string(points) + " points");
  try {
    record.Write(dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    if (result == 0) result = 1;
  }
  // Results that are not all there give a failing exit code even though the report was written, so
  // a script can tell a partial study from a whole one.
  if (missing > 0) {
    *ctx.err << missing << " of " << sp.TaskCount()
             << " tasks are not done; collect again when they are\n";
    if (result == 0) result = 1;
  }
  return result;
}

// Every task of the study's plan in this process on `jobs` threads, each
// through the same steps as run-task. Returns the exit code; `endedBy` says
// why the tasks ended early.
int RunStudyTasks(const Context& ctx, const fs::path& dir, const StudyPlan& sp, int jobs,
                  const std::function<void(const std::string&)>& onLine, std::string& endedBy,
                  const std::vector<std::unique_ptr<BatchTraces>>& traces) {
  // The plans are read and checked for all points before the first task starts, so a changed plan
  // in the last point is found at once and not after hours of work.
  std::vector<TaskPlan> plans(sp.points.size());
  for (size_t k = 0; k < plans.size(); ++k)
    if (!PointPlan(ctx, dir, sp, k, plans[k], "the study's tasks did not run")) {
      endedBy = "error: a point's plan is not the study's";
      return 1;
    }
  // The estimate of the time left weighs the topologies of every point.
  int nonGW = 0, gateways = 0;
  // The first topology of the first point's first trial gives the node counts the estimate starts
  // from. A plan that was read back has at least one point, so front() is there.
  CountsOf(dir / sp.points.front().folder / plans.front().layout.SetPath(1, 1), nonGW, gateways);
  // Takes a point's parameters from its plan's record, so the study file is not needed here; a
  // recorded set other than "B" is read as set A.
  auto shape = [&](size_t k, SimulationParameters& block) {
    std::string why;
    return study::BlockFromLines(plans[k].record.Get("parameter block"),
                                 plans[k].record.Get("parameter set") == "B" ? ParameterSet::B
                                                                             : ParameterSet::A,
                                 block, why);
  };
  std::unique_ptr<Progress> progress;
  for (size_t k = 0; k < plans.size(); ++k) {
    SimulationParameters b = ParametersOf(ParameterSet::A);
    shape(k, b);
    const int variants = static_cast<int>(VariantsOfPlan(plans[k]).size());
    const int trials = NumberOf(plans[k].record, "trials");
    const int sims = NumberOf(plans[k].record, "simulations");
    // The first point makes the Progress and the others are added in the points' order. That order
    // must hold, because Select below names a run by the index of its point.
    if (!progress)
      progress = std::make_unique<Progress>(ctx, variants, trials, sims,
                                            nonGW, gateways, b.MaxNumOfNonGWNodes, b.NonGWNodeStep,
                                            false);
    else
      progress->AddRun(variants, trials, sims, b.MaxNumOfNonGWNodes, b.NonGWNodeStep);
  }
  progress->OnLine = onLine;
  progress->CountTasks(sp.TaskCount());

  // The settings of a point's tasks, made when its first task starts and
  // given up when its last one ends: a form is large, and the tasks run
  // point by point.
  struct Settings {
    std::shared_ptr<Session> session;
    int left = 0;
  };
  std::vector<Settings> settings(sp.points.size());
  // Counts down as groups end. The groups together hold each task once, so it reaches 0 when the
  // last group of the point is through.
  for (size_t k = 0; k < settings.size(); ++k) settings[k].left = sp.points[k].count;
  std::mutex lock;  // the progress line and the settings, from the worker threads
  int skipped = 0;
  const int count = sp.TaskCount();
  Session runner(ctx, "1");  // its host tells the tasks to stop
  const auto start = std::chrono::steady_clock::now();
  const int rc = RunLoop(
      ctx, *progress,
      "interrupted: every task finished so far is whole; the running ones wrote nothing",
      [&] {
        // A thread runs the variants of one trial of a point side by side.
        std::vector<std::vector<int>> groups;
        std::vector<std::pair<size_t, int>> keys;  // (point, trial) of each group
        // i counts from 0 as the thread runner does, while tasks of the study count from 1, hence
        // the i + 1 for Locate.
        for (int i = 0; i < count; ++i) {
          const auto [k, m] = Locate(sp, i + 1);
          // The key needs the point as well as the trial, as each point has a trial 1. If a
          // point's tasks are Alg1 trial 1, Alg1 trial 2, Alg2 trial 1, Alg2 trial 2, the groups
          // are {0, 2} and {1, 3}.
          const std::pair<size_t, int> key{k, plans[k].tasks[static_cast<size_t>(m - 1)].trial};
          const auto at = std::find(keys.begin(), keys.end(), key);
          if (at == keys.end()) {
            keys.push_back(key);
            groups.push_back({i});
          } else {
            groups[static_cast<size_t>(at - keys.begin())].push_back(i);
          }
        }
        runner.form->RunTaskGroupsInParallel(count, groups, jobs, [&](const std::vector<int>& group,
                                                                      const std::vector<THost*>& hosts,
                                                                      std::vector<std::exception_ptr>& errors) {
          // The tasks of a group share their point, so the first one is enough to find it.
          const size_t k = Locate(sp, group[0] + 1).first;
          const fs::path pdir = dir / sp.points[k].folder;
          std::shared_ptr<Session> s;
          {
            std::lock_guard<std::mutex> guard(lock);
            // Made while the lock is held: a second thread that reaches the same point waits and
            // then uses this session instead of loading another. The copy in `s` keeps the form
            // alive for this thread, whatever happens to the shared pointer.
            if (!settings[k].session) settings[k].session = SettingsOf(ctx, plans[k], pdir);
            s = settings[k].session;
          }
          // Gives the group's tasks back in a destructor, so the count also falls when a step
          // below throws; otherwise the form of that point would stay in memory until the end. It
          // is destroyed before `s`, so the last thread frees the form itself after the lock is
          // released.
          struct Release {
            std::mutex& lock;
            Settings& s;
            int tasks;
            ~Release() {
              std::lock_guard<std::mutex> guard(lock);
              s.left -= tasks;
              if (s.left <= 0) s.session.reset();
            }
          } release{lock, settings[k], static_cast<int>(group.size())};
          const std::string prefix = sp.points[k].folder + ": ";
          ExperimentOptions callbacks;
          // Traces exist just for points with a choice; for the others the entry is empty.
          if (k < traces.size() && traces[k]) traces[k]->Attach(callbacks);
          callbacks.onSimulationStart = [&, k = k](const ExperimentProgress& p) {
            // Select and the report must stay under one lock. Another thread could otherwise
            // switch to its own point in between, and the line would count this simulation for the
            // wrong one.
            std::lock_guard<std::mutex> guard(lock);
            progress->Select(static_cast<int>(k), prefix);
            (*progress)(p);
          };
          std::vector<int> ns;
          // The point's plan knows its own numbers, so they are translated here. ns, hosts, errors
          // and ran are matched by position in the group.
          for (int i : group) ns.push_back(Locate(sp, i + 1).second);
          const std::vector<bool> ran = RunPlannedTasks(plans[k], pdir, ns, *s->form, hosts,
                                                        callbacks, nullptr, nullptr, errors);
          // Released before `release` runs, since locals are destroyed in reverse order; the mutex
          // is not recursive, and Release takes it again.
          std::lock_guard<std::mutex> guard(lock);
          progress->Select(static_cast<int>(k), prefix);
          for (size_t g = 0; g < group.size(); ++g) {
            // Three outcomes: a task that ran is counted as finished, one that did not run and
            // left no error was done before and counts as skipped, and one with an error is
            // counted as neither.
            if (ran[g]) {
              const TaskKey& task = plans[k].tasks[static_cast<size_t>(ns[g] - 1)];
              progress->TaskFinished(task.variant, task.trial);
            } else if (!errors[g]) {
              ++skipped;
              progress->TaskSkipped();
            }
          }
        });
      },
      endedBy);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << (rc == 0 ? "the study's tasks finished" : "the study's tasks ended early") << " in "
           << Clock(secs) << " (" << Seconds(secs) << " s wall, " << jobs
           << (jobs == 1 ? " thread" : " threads") << ", " << count << " tasks"
           << (skipped > 0 ? ", " + std::to_string(skipped) + " of them done before" : "")
           << ")\n";
  return rc;
}

// The study in the default mode: every point as the experiment command runs
// it, in order, each with the one generator from its start; then the study's
// report. Returns the exit code.
int RunStudyInOrder(const Context& ctx, const study::Study& st, const fs::path& dir,
                    const StudyRunSettings& settings, const std::string& checksum) {
  std::vector<StudyPointRows> reports;
  RunRecord record = StudyRecord(st, checksum, false);
  record.Set("status", "");  // the status first, then the points
  record.Set("finished", "");
  std::vector<std::string> incomplete;
  int rc = 0, complete = 0;
  bool stopped = false;
  for (const study::StudyPoint& p : st.points) {
    StudyPointRows rows{p.folder, p.swept, {}, false};
    // The code of a stopped run is the starting value, so points after a stop are treated as
    // incomplete without being run.
    int r = 130;
    if (!stopped) {
      *ctx.out << "\npoint " << p.number << "/" << st.points.size() << " (" << Describe(p.swept)
               << ") in " << (dir / p.folder).string() << "\n"
               << std::flush;
      const RunOptions o = PointOptions(p, dir, settings.overwrite, 0);
      ExperimentRun run;
      run.base = o.base;
      run.dir = o.dir;
      run.trials = o.trials;
      run.simulations = o.simulations;
      run.seed = o.seed;
      run.multicastRate = p.settings.multicastRate;
      run.overwrite = o.overwrite;
      run.command = o.command;
      run.variants = o.variants;
      run.runInfo = o.runInfo;
      // The run leaves its rows here for the study's report, the same way CollectStudy gets them
      // in the task mode.
      run.reported = &rows.rows;
      run.checkNetwork = false;  // the study checked its base
      run.prepare = [&p](TForm1& f) { f.SetParameters(p.parameters); };
      run.traces = PointTraces(settings, st, p.number);
      if (!run.traces.empty()) run.traceDir = PointTraceDir(settings, dir, p.folder);
      // [precision]: the point finds its own trials, in the task mode.
      run.precision = PrecisionOfStudy(p.settings.precision);
      // A precision target needs the task mode, hence at least one thread even when the study was
      // started without a number of jobs.
      if (run.precision.gamma > 0) {
        run.jobs = std::max(1, settings.jobs);
        // The lines for the point's record state a fixed number of trials, which does not hold
        // when the point goes on in waves until it meets its target. The test matches lines that
        // begin with "trials: ".
        run.runInfo.erase(std::remove_if(run.runInfo.begin(), run.runInfo.end(),
                                         [](const std::string& l) {
                                           return l.rfind("trials: ", 0) == 0;
                                         }),
                          run.runInfo.end());
      }
      r = RunExperimentFolder(ctx, run);
    }
    rows.complete = r == 0;
    complete += rows.complete ? 1 : 0;
    // r tells success from failure; stopped, which is still false for the point that was
    // interrupted itself, tells "ended early" from "not run".
    std::string state = r == 0 ? "complete" : stopped ? "not run" : "ended early";
    // [precision]: the trials the point took and whether they met the target.
    if (const RunRecord point = RunRecord::Read(dir / p.folder);
        p.settings.precision.target > 0 && point.Has("precision met"))
      state += ", " + point.Get("trials") + " trials, precision met: " + point.Get("precision met");
    record.Set(p.folder, Describe(p.swept) + ": " + state);
    if (r != 0) {
      incomplete.push_back(p.folder);
      // The first code that is not 0 is kept. If point 2 fails with 1 and point 4 is interrupted,
      // the study ends with 1.
      if (rc == 0) rc = r;
    }
    // A failed point does not end the study, an interrupted one does. The check of `stopped` keeps
    // the message from being repeated for the points after it, which carry 130 too.
    if (r == 130 && !stopped) {
      *ctx.err << "the study stopped at " << p.folder << "; the points after it did not run\n";
      stopped = true;
    }
    // Points that did not run are added with no rows, so the summary lists each point of the
    // study.
    reports.push_back(std::move(rows));
  }
  std::string partial;
  if (!incomplete.empty())
    partial = std::to_string(complete) + " of " + std::to_string(st.points.size()) +
              " points complete; not complete: " + CommaList(incomplete);
  *ctx.out << "\n";
  const std::string notWhole =
      WriteStudyReportRecorded(ctx, dir, st.swept, reports, partial, record, rc);
  record.Set("status", partial.empty() && notWhole.empty() ? std::string("complete")
                       : partial.empty() ? "partial (" + notWhole + ")"
                       : "partial (" + partial + (notWhole.empty() ? "" : "; " + notWhole) + ")");
  record.Set("finished", std::to_string(complete) + " of " + std::to_string(st.points.size()) +
                             " points");
  try {
    record.Write(dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
    if (rc == 0) rc = 1;
  }
  return rc;
}

}  // namespace

// ---- the study's plan ----------------------------------------------------------

int StudyPlan::TaskCount() const {
  // The number of the last task, which is the count because the numbers start at 1 without gaps: a
  // last point with first 21 and 12 tasks gives 21 + 12 - 1 = 32.
  return points.empty() ? 0 : points.back().first + points.back().count - 1;
}

// Builds the plan file's text and stores its checksum in identity, so it must be called before
// identity is used for a new plan. The fields come in a fixed order, since the checksum covers the
// text as it stands.
std::string StudyPlan::Text() {
  RunRecord r;
  r.Set(kHeaderKey, std::to_string(TaskCount()) + " tasks of " + std::to_string(points.size()) +
                        (points.size() == 1 ? " point" : " points") +
                        "; run-task runs one, collect reports them");
  for (const auto& [key, value] : record.Fields())
    if (!IsPlanKey(key)) r.Set(key, value);
  // Set from the list and not just copied from the record, so the names agree with the name=value
  // pairs in the point lines.
  r.Set(kSweptKey, SweptText(swept));
  std::string list;
  for (const StudyPlanPoint& p : points) {
    // One line per point, such as "point-2 tasks 21-32 plan CHECKSUM load=5" for a swept member
    // named load. The list begins with a line break, so the lines stand below the key;
    // ParseStudyPlan skips the empty first one.
    list += "\n" + p.folder + " tasks " + std::to_string(p.first) + "-" +
            std::to_string(p.first + p.count - 1) + " plan " + p.plan;
    for (const study::SweptValue& v : p.swept) list += " " + v.name + "=" + v.text;
  }
  r.Set(kPointsKey, list);
  const std::string body = r.Text();
  identity = ContentChecksum(body);
  // The checksum is taken over what stands above its own line, and that line is added after.
  return body + kChecksumKey + ": " + identity + "\n";
}

// Reads what Text wrote and throws EPlanRefused at the first thing that does not fit. The checksum
// is compared before a field is used, and the point lines are then checked so that Locate and
// TaskCount can rely on them.
StudyPlan ParseStudyPlan(const std::string& text) {
  const std::string marker = std::string("\n") + kChecksumKey + ": ";
  // The last match is taken, because the checksum's line is the last one Text writes.
  const size_t at = text.rfind(marker);
  if (text.rfind(std::string(kHeaderKey) + ": ", 0) != 0 || at == std::string::npos)
    throw EPlanRefused(std::string(PlanFileName) + " is not the plan of a study");
  // The + 1 keeps the line break before the checksum line; it belongs to the text that was summed,
  // and without it no plan would match.
  const std::string body = text.substr(0, at + 1);
  std::string recorded = text.substr(at + marker.size());
  // Line ends after the checksum are not part of it.
  while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
    recorded.pop_back();
  StudyPlan sp;
  sp.identity = ContentChecksum(body);
  if (recorded != sp.identity)
    throw EPlanRefused(std::string(PlanFileName) +
                       " was changed after it was made (its checksum does not match its lines)");
  const RunRecord all = RunRecord::Parse(body);
  for (const auto& [key, value] : all.Fields())
    if (!IsPlanKey(key)) sp.record.Set(key, value);
  if (sp.record.Get(kSweptKey) != kNoSweep) sp.swept = Words(sp.record.Get(kSweptKey));
  std::istringstream lines(all.Get(kPointsKey));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const std::vector<std::string> w = Words(line);
    StudyPlanPoint p;
    const size_t dash = w.size() > 2 ? w[2].find('-') : std::string::npos;
    // Five words (folder, "tasks", range, "plan", checksum) and one more per swept member: with
    // two swept members a line must have 7. The folder must be one a study names itself, so a line
    // cannot lead to some other path.
    bool ok = w.size() == 5 + sp.swept.size() && IsPointFolder(w[0]) &&
              w[1] == "tasks" && dash != std::string::npos && w[3] == "plan";
    if (ok) {
      p.folder = w[0];
      p.plan = w[4];
      try {
        // The range "21-32" gives first 21 and count 32 - 21 + 1 = 12.
        p.first = std::stoi(w[2].substr(0, dash));
        p.count = std::stoi(w[2].substr(dash + 1)) - p.first + 1;
      } catch (const std::exception&) {
        ok = false;
      }
      // sp holds the points read so far, so the new one must start right after their last task:
      // after 1-20 just 21 is accepted. Locate's halving needs this order, and TaskCount looks at
      // the last point alone.
      ok = ok && p.count >= 1 && p.first == sp.TaskCount() + 1;
      for (size_t k = 0; ok && k < sp.swept.size(); ++k) {
        const std::string& nv = w[5 + k];
        const size_t eq = nv.find('=');
        // The names must come in the order of the swept list. The text is split at the first "=",
        // so a value may hold one itself.
        ok = eq != std::string::npos && nv.substr(0, eq) == sp.swept[k];
        if (ok) p.swept.push_back({sp.swept[k], nv.substr(eq + 1)});
      }
    }
    if (!ok)
      throw EPlanRefused(std::string(PlanFileName) + " has a point line it cannot read: " + line);
    sp.points.push_back(std::move(p));
  }
  // Refused here so that users of a plan may take its first point without asking.
  if (sp.points.empty()) throw EPlanRefused(std::string(PlanFileName) + " lists no point");
  return sp;
}

bool IsStudyPlan(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_regular_file(dir / PlanFileName, ec)) return false;
  try {
    // Looks just at how the file begins. A study plan that was changed still counts as one, and
    // ReadStudyPlan then refuses it with the reason.
    return ReadFileBytes(dir / PlanFileName).rfind(std::string(kHeaderKey) + ": ", 0) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- the commands ----------------------------------------------------------------

void PrintStudy(std::ostream& out, const study::Study& st) {
  const study::StudySettings& s = st.settings;
  out << "study " << st.file.string() << ": " << st.points.size()
      << (st.points.size() == 1 ? " point" : " points") << "\n";
  out << "base: " << s.base.string() << "\n";
  out << "parameter set " << ParameterSetName(s.parameterSet) << ", " << s.trials << " trials, "
      << s.simulations << " simulations per topology, multicast rate "
      << study::MulticastRateCaption(s.multicastRate) << ", seed " << s.seed << "\n";
  out << "variants:";
  for (int v : s.variants) out << " " << v;
  out << "\n";
  // Starts each name with a space, so an empty text can be told from a list and is shown as
  // "nothing".
  std::string set;
  for (const std::string& n : st.overridden) set += " " + n;
  out << "[model] sets:" << (set.empty() ? " nothing" : set) << "\n";
  if (const PrecisionTarget t = PrecisionOfStudy(s.precision); t.gamma > 0)
    out << "[precision]: each point runs waves of trials (the first of " << t.minTrials
        << ", at most " << t.Cap() << ") until the " << FiguresText(t.figures) << " of every "
        << (t.scope == PrecisionScope::Paired ? "variant's paired difference" : "variant")
        << " reach " << PercentText(t.gamma) << " relative precision; the points run one after another\n";
  for (const study::StudyPoint& p : st.points)
    out << "  " << p.folder << ": " << Describe(p.swept) << "\n";
}

bool LoadStudyFile(const Context& ctx, const std::string& file, int trials, int simulations,
                   const std::string& what, study::Study& st, bool acceptBaseProblems) {
  study::StudyOverrides overrides;
  overrides.acceptBaseProblems = acceptBaseProblems;
  overrides.trials = trials;
  overrides.simulations = simulations;
  // Lets a long load notice the request to stop; it then ends in StudyStopped below.
  overrides.stop = [&ctx] { return ctx.StopRequested(); };
  try {
    st = study::LoadStudy(file, ExamplesFolder(), overrides);
    return true;
  } catch (const study::StudyStopped&) {
    *ctx.err << "interrupted: the study was not " << what << "; nothing was written\n";
    return false;
  } catch (const study::StudyRefused& e) {
    // One error line for each problem, so the person can mend the study file in one go. `what` is
    // a participle such as "planned" that completes the closing sentence.
    for (const study::StudyProblem& p : e.Problems())
      ErrorLine(ctx, Code::BadInput) << p.Text() << "\n";
    *ctx.err << "the study was not " << what << "; nothing was written\n";
    return false;
  }
}

int StudyPlanCommand(const Context& ctx, const RunOptions& opt) {
  study::Study st;
  // LoadStudyFile returns false for a refusal and for a stop alike; the request itself tells which
  // exit code applies.
  if (!LoadStudyFile(ctx, opt.study, opt.trials, opt.simulations, "planned", st))
    return ctx.StopRequested() ? 130 : 1;
  PrintStudy(*ctx.out, st);
  // The study file decides the parameter set, so the copy carries it to the steps below in place
  // of the one in ctx.
  Context sctx = ctx;
  sctx.parameterSet = ParameterSetName(st.settings.parameterSet);
  const fs::path dir = fs::absolute(opt.dir);
  // Held until the command returns, so no other run takes the folder while its points are being
  // planned.
  FolderLock lock;
  std::string checksum;
  if (!ClaimStudyFolder(sctx, st, dir, opt.overwrite, "tessaran-cli plan", lock, checksum))
    return 1;
  StudyPlan sp;
  if (const int rc = PlanStudy(sctx, st, dir, opt.overwrite, checksum, sp); rc != 0) return rc;
  // [precision]: each point goes on in waves of its own until it meets the target.
  if (const PrecisionTarget t = PrecisionOfStudy(st.settings.precision); t.gamma > 0)
    if (const int rc = RecordPrecisionTarget(sctx, dir, t); rc != 0) return rc;
  int done = 0;
  for (size_t k = 0; k < sp.points.size(); ++k) {
    TaskPlan plan;
    // Tasks may be done already from an earlier run with the same plan; they are counted for the
    // instructions printed below.
    if (PointPlan(sctx, dir, sp, k, plan, "")) done += DoneCount(plan, dir / sp.points[k].folder);
  }
  PrintHowToRun(ctx, dir, sp.TaskCount(), done);
  return 0;
}

int StudyRunTaskCommand(const Context& ctx, const fs::path& dir, const RunOptions& opt) {
  StudyPlan sp;
  try {
    sp = ReadStudyPlan(dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the task did not run\n";
    return 1;
  }
  const int count = sp.TaskCount();
  // The check runs no task and looks at each point's plan with all its set files, the long way
  // that a single task avoids.
  if (opt.check) {
    int done = 0;
    for (size_t k = 0; k < sp.points.size(); ++k) {
      TaskPlan plan;
      if (!PointPlan(ctx, dir, sp, k, plan, "the plan cannot be run")) return 1;
      done += DoneCount(plan, dir / sp.points[k].folder);
    }
    *ctx.out << count << " tasks in the plan of " << dir.string() << ", " << done << " done\n";
    return 0;
  }
  int n = 0;
  if (!TaskNumberOf(ctx, opt, dir, count, n)) return 1;
  // From here n is the number in the study, for messages, and m the number in the point's plan,
  // for the work. In a study whose second point starts at 21, n = 23 gives k = 1 and m = 3.
  const auto [k, m] = Locate(sp, n);
  const fs::path pdir = dir / sp.points[k].folder;
  // The point's folder is shared with the other tasks, as the study's is.
  FolderLock point;
  // Taken before the plan is read: a shared lock lets other tasks in but keeps out a run that
  // wants the folder for itself, such as one that would plan it anew between the reading and the
  // run.
  try {
    point = FolderLock::AcquireShared(pdir, "tessaran-cli run-task");
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; the task did not run\n";
    return 1;
  }
  TaskPlan plan;
  // Checks the set files of this task's trial alone, so many tasks can start without each reading
  // the whole study.
  if (!PointPlanForTask(ctx, dir, sp, k, m, plan, "the task did not run")) return 1;
  return RunTaskOfPlan(ctx, pdir, plan, m, opt.force, StudyTaskTitle(sp, k, plan, m), n, count);
}

int StudyCollectCommand(const Context& ctx, const fs::path& dir, const RunOptions& opt) {
  StudyPlan sp;
  try {
    sp = ReadStudyPlan(dir);
  } catch (const std::exception& e) {
    ErrorLine(ctx, CodeOf(e)) << e.what() << "; nothing was written\n";
    return 1;
  }
  // No tasks ran in this call, so the code starts at 0 and there is no reason for an early end;
  // CollectStudy then says "tasks not done yet" where some are missing.
  return CollectStudy(ctx, dir, sp, opt.baseline, 0, "");
}

int RunStudyFolder(const Context& ctx, const study::Study& st, const fs::path& dir,
                   const StudyRunSettings& settings) {
  Context sctx = ctx;
  sctx.parameterSet = ParameterSetName(st.settings.parameterSet);
  // Comes before the folder is claimed, so a wrong trace choice leaves nothing written.
  if (const Status t = CheckStudyTraces(sctx, st, dir, settings); !t) return Fail(ctx, t);
  FolderLock lock;
  std::string checksum;
  if (!ClaimStudyFolder(sctx, st, dir, settings.overwrite, settings.holder, lock, checksum))
    return 1;
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  // With [precision] each point runs its own waves, one point after another.
  if (settings.jobs <= 0 || st.settings.precision.target > 0) {
    rc = RunStudyInOrder(sctx, st, dir, settings, checksum);
  } else {
    StudyPlan sp;
    rc = PlanStudy(sctx, st, dir, settings.overwrite, checksum, sp);
    if (rc != 0) return rc;
    // The tasks and the collection read the plan back, as run-task and collect do.
    try {
      sp = ReadStudyPlan(dir);
    } catch (const std::exception& e) {
      ErrorLine(ctx, CodeOf(e)) << e.what() << "\n";
      return 1;
    }
    std::string endedBy;
    // The traces of each point, into its folder (or the trace folder's).
    std::vector<std::unique_ptr<BatchTraces>> traces(st.points.size());
    // Matched to the plan's points by index, which holds because PlanStudy lists them in the order
    // of st.points. The vector lives here and not in RunStudyTasks, as the traces are reported
    // after the collection.
    for (size_t k = 0; k < st.points.size(); ++k) {
      RunOptions o = PointOptions(st.points[k], dir, false, settings.jobs);
      o.traces = PointTraces(settings, st, st.points[k].number);
      if (o.traces.empty()) continue;
      o.traceDir = PointTraceDir(settings, dir, st.points[k].folder);
      MakeBatchTraces(o, o.dir, traces[k]);  // checked before the study was claimed
      std::error_code ec;
      fs::create_directories(o.traceDir, ec);
    }
    rc = RunStudyTasks(sctx, dir, sp, settings.jobs, settings.onProgress, endedBy, traces);
    // Runs also when the tasks ended early, so what is done gets its partial report; the code and
    // the reason are handed on and decide the exit code and the recorded status.
    rc = CollectStudy(sctx, dir, sp, 0, rc, endedBy);
    // Each report takes the code so far and returns the one to go on with; points without traces
    // pass a null pointer.
    for (const auto& t : traces) rc = ReportTraces(ctx, t.get(), rc);
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *ctx.out << "\nstudy " << (rc == 0 ? "finished" : "ended early") << ": " << st.points.size()
           << (st.points.size() == 1 ? " point" : " points") << " in " << Clock(secs) << " ("
           << Seconds(secs) << " s wall); its report in " << dir.string() << "\n";
  return rc;
}

}  // namespace tess::runs
