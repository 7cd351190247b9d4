// A parameter study as a run of the task mode. The study's folder D holds a
// folder per point (point-1, point-2, ...), each planned as one experiment of
// its own: its topology sets, and a plan.txt whose record holds the point's
// whole resolved parameter block, so that a task never reads the study file
// again. D/plan.txt is the study's plan over them: the points, their swept
// values, the checksum of each point's plan and the numbers of its tasks,
// counted across the points, point by point:
//
//   tessaran study plan: 28 tasks of 2 points; run-task runs one, collect reports them
//   program: tessaran-cli 0.1.0
//   experiment: study
//   ...
//   points:
//     point-1 tasks 1-14 plan 5c0c3bd3b6a4e31f OnToOnProbability=0.2
//     point-2 tasks 15-28 plan 0f6d3c4b2a190e77 OnToOnProbability=0.3
//   plan checksum: ...
//
// run-task --dir D --task 17 runs task 3 of point-2 in D/point-2; collect
// --dir D writes every point's own report in its folder and the study's
// report (StudyReport.h) in D. `study --jobs N` is the three in one process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runs/RunFolder.h"
#include "runs/RunRecord.h"
#include "study/Study.h"

namespace tess::runs {

struct StudyPlanPoint {
  std::string folder;
  std::vector<study::SweptValue> swept;
  int first = 0, count = 0;  // the study's numbers of its tasks: first ... first + count - 1
  std::string plan;          // the checksum of the point's plan.txt
};

struct StudyPlan {
  RunRecord record;                  // the study, as D/run-info.txt records it
  std::vector<std::string> swept;    // the swept members, in the study's order
  std::vector<StudyPlanPoint> points;
  std::string identity;  // the plan checksum

  int TaskCount() const;
  // The text of plan.txt; sets `identity`.
  std::string Text();
};

// The plan of a plan.txt text; EPlanRefused with the reason when it is none
// or was changed after it was made.
StudyPlan ParseStudyPlan(const std::string& text);
// Whether dir/plan.txt is the plan of a study (rather than of one experiment).
bool IsStudyPlan(const std::filesystem::path& dir);

// plan --study FILE --dir D: checks the study whole, then plans every point.
int StudyPlanCommand(const Context& ctx, const RunOptions& opt);
// run-task and collect on a study's folder (dir holds a study's plan; the
// caller holds the folder's lock, shared for run-task, whole for collect).
int StudyRunTaskCommand(const Context& ctx, const std::filesystem::path& dir,
                        const RunOptions& opt);
int StudyCollectCommand(const Context& ctx, const std::filesystem::path& dir,
                        const RunOptions& opt);

// How a front end runs a study.
struct StudyRunSettings {
  int jobs = 0;  // 0: every point in order with the one generator; N: the task mode on N threads
  bool overwrite = false;
  std::string holder = "tessaran-cli study";  // names the run in the folder's lock
  // Called with every progress line (from the worker threads, one at a time).
  std::function<void(const std::string&)> onProgress;
  // Simulations traced as they run, "point=K,variant=V,trial=T,topology=P,
  // simulation=S" (runs/TraceChoice.h; point= may be left out of a study of
  // one point), each into traceDir/<point folder> (empty: the point's folder).
  std::vector<std::string> traces;
  std::string traceDir;
};

// Runs a checked study into dir: the folder's lock, points.csv and the copy
// of the study file, then every point (in the task mode: the study's plan,
// every task on N threads, and the collection, as plan --study, run-task and
// collect do), and the study's report and record in dir. Returns the exit
// code (130 when stopped).
int RunStudyFolder(const Context& ctx, const study::Study& st, const std::filesystem::path& dir,
                   const StudyRunSettings& settings);

// The lines that describe a checked study before it runs.
void PrintStudy(std::ostream& out, const study::Study& st);
// Loads and checks a study file for a command; on a refusal every problem
// goes to the sink, then "the study was not <what>; nothing was written".
// With `acceptBaseProblems` a base network with faults is taken (its
// problems kept in st.baseProblems).
bool LoadStudyFile(const Context& ctx, const std::string& file, int trials, int simulations,
                   const std::string& what, study::Study& st, bool acceptBaseProblems = false);

}  // namespace tess::runs
