// What the experiment commands share: their options, the session's form, the
// progress line, and a run in its results folder (the folder's lock, the
// record in run-info.txt, every task's rows beside its result file, and the
// report of the run's own tasks at the end).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FolderLock.h"
#include "runs/Context.h"
#include "runs/ExperimentReport.h"
#include "runs/Messages.h"
#include "runs/Precision.h"
#include "runs/RunRecord.h"
#include "experiment/TaskRows.h"

namespace tess::runs {

// The options of the commands that write a results folder.
struct RunOptions {
  std::string base;
  std::string file;
  std::string dir = "results";
  int trials = 0;
  int simulations = 0;
  int algorithm = 0;
  int jobs = 0;       // 0: the one generator of the form, in order; N: the task mode, N threads
  unsigned seed = 1;  // base seed of the task mode
  std::string multicastRate = "1";
  bool overwrite = false;            // write over the files of another run
  std::vector<int> variants;         // algorithm numbers; empty: the window's
  std::vector<std::string> runInfo;  // "key: value" lines that the record adds
  std::string command = "experiment";
  std::string study;                     // plan: the study file whose points are planned
  std::vector<ResultRow>* reported = nullptr;  // if given, gets the rows of the run's report
  int baseline = 0;    // variant of the paired differences; 0: the first variant run
  int task = 0;        // run-task: the task's number; 0: SLURM_ARRAY_TASK_ID
  bool force = false;  // run-task: run a task that is done again
  bool check = false;  // run-task: check the plan and count its tasks, run nothing
  // Gives the session's form the front end's settings of the run before any
  // network is read (a window's Source Node # and Initial K, an edited
  // parameter block, a study's point), in every mode and every call. What
  // differs from the parameter set is named in runInfo ("parameter block:
  // ...", as study::RunInfoLines writes it; "source node: 7"), so that the
  // folder rules compare it.
  std::function<void(TForm1&)> prepare;
  // The session's form after the run's loop ended, however it ended (run-sets
  // and trial-experiment in order: the network the run ended with).
  std::function<void(const TForm1&)> finished;
  // What the folder's lock names as the run's holder; empty: "tessaran-cli <command>".
  std::string holder;
  // Go on with a user's network that the check finds faults in (they are
  // recorded); otherwise such a run stops before it writes anything.
  bool acceptNetworkProblems = false;
  // Whether the call checks the user's network at all (a study's points
  // were checked with the study).
  bool checkNetwork = true;
  // Simulations of the batch traced as they run there, each
  // "variant=V,trial=T,topology=P,simulation=S" (runs/TraceChoice.h), into
  // the folder traceDir (empty: the results folder).
  std::vector<std::string> traces;
  std::string traceDir;
  // experiment: with precision.gamma > 0, waves of trials in the task mode
  // until every chosen figure of every variant meets the relative target
  // (or precision.maxTrials); opt.trials is then not used.
  PrecisionTarget precision;
  // A later wave of a precision run: the folder holds the run's earlier wave,
  // whose plan had this identity; its done tasks are taken over as they are.
  std::string carried;
  // Adds to the report of the run's rows: what the summary says after its
  // tables, and keys of the record (a precision run's verdict).
  std::function<void(const std::vector<ResultRow>&, RunRecord&, std::ostream&)> reportMore;
};

// The form of a command, as a session of the window starts it, with the
// multicast rate chosen.
struct Session {
  Session(const Context& ctx, const std::string& multicastRate);
  SessionHost host;
  std::unique_ptr<TForm1> form;
};

std::string Seconds(double s);
std::string Clock(double seconds);

// The progress of a run, as numbers for the sink (ProgressReport): at every
// simulation, how far the run is and an estimate of the time left. The
// estimate weighs every simulation by the square of the node count of its
// topology: bigger networks carry more traffic through longer buffers, and
// take that much longer. A simulation counts as done when the next one of its
// task starts or its task ends, so several tasks under way at once (--jobs)
// are counted right too. Called by one thread at a time.
class Progress {
 public:
  // Reports to the context's sink (or, without one, as the command line
  // shows progress on its error stream).
  Progress(const Context& ctx, int variants, int trials, int simulations, int firstNonGW,
           int gateways, int maxNonGW, int step, bool growing);
  // Reports to `sink`.
  Progress(Sink& sink, int variants, int trials, int simulations, int firstNonGW, int gateways,
           int maxNonGW, int step, bool growing);
  // Writes the command line's lines to `err` (redrawn in place when `terminal`).
  Progress(std::ostream& err, bool terminal, int variants, int trials, int simulations,
           int firstNonGW, int gateways, int maxNonGW, int step, bool growing);
  ~Progress() { Finish(); }
  void operator()(const ExperimentProgress& p);
  // Tasks run side by side: the line counts them ("tasks 3/70 done, 8 running")
  // instead of the variants in order.
  void CountTasks(int tasks);
  // One task of a plan alone (run-task): "task 4/70", the estimate for it alone.
  void OneTask(int number, int tasks);
  // The (variant, trial) task ended: its last simulation is done.
  void TaskFinished(int variant, int trial);
  // A task that is not run (done already) leaves the estimate.
  void TaskSkipped();
  // No more reports for now: the sink's line ends so that what follows
  // starts on a line of its own.
  void Finish();

  // A study's further runs on the same base (another block, other counts)
  // join the estimate; returns the index that Select takes (the first run,
  // the constructor's, is 0).
  int AddRun(int variants, int trials, int simulations, int maxNonGW, int step);
  // The calls that follow are about run `index`; their lines start with `prefix`.
  void Select(int index, std::string prefix);
  // Called with every report's line (ProgressLine) as it is made.
  std::function<void(const std::string&)> OnLine;

 private:
  struct Shape {
    int variants, trials, simulations, step, topologies = 0;
    double weightOfTrial = 0;
  };
  Progress(std::unique_ptr<Sink> own, Sink* sink, int variants, int trials, int simulations,
           int firstNonGW, int gateways, int maxNonGW, int step, bool growing);
  Shape ShapeOf(int variants, int trials, int simulations, int maxNonGW, int step) const;
  double Weight(int nonGW) const;
  struct Running {
    int run = 0;  // the index of AddRun: tasks of several runs go side by side
    int variant = 0, trial = 0;
    double weight = 0;  // of the simulation under way
  };

  std::unique_ptr<Sink> own_;  // the stream sink of the stream constructors
  Sink& sink_;
  int firstNonGW_, gateways_;
  bool growing_;
  std::vector<Shape> runs_;
  size_t current_ = 0;
  std::string prefix_;
  double total_ = 0, done_ = 0;
  std::vector<int> variantsSeen_;
  std::vector<Running> running_;
  int tasks_ = 0, tasksDone_ = 0, taskNumber_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// A (variant, trial) task: variant = algorithm number of the file name.
struct TaskKey {
  int variant = 0, trial = 0;
  bool operator==(const TaskKey&) const = default;
};
// "Alg2 trial 2; Alg3 trials 1-2": the tasks, grouped by variant, trials as ranges.
std::string TaskListText(const std::vector<TaskKey>& tasks);
// Every variant's trials 1 ... trials, variant by variant.
std::vector<TaskKey> TasksOf(const std::vector<int>& variants, int trials);
// "Alg3 trial 2": one task.
std::string TaskText(const TaskKey& task);

// The rows of a task that has written its result file, written whole where
// the run's layout puts them for the run `identity`.
void WriteTaskRows(const std::filesystem::path& dir, const names::Layout& layout,
                   const TaskRecord& record, const std::string& identity);
// An earlier wave of a run that was extended (plan --extend): the rows of
// its tasks, those of trials 1 ... trials, carry the checksum of its plan.
struct EarlierWave {
  int trials = 0;
  std::string identity;
};
// The rows of a task as a later collection reads them: whole, of the run
// `identity` (or of an earlier wave of it that had the task), and matching
// the result file (where the layout puts it). Nothing (and the reason in
// `why`) otherwise; no rows file at all gives an empty reason.
std::optional<TaskRows> DoneTaskRows(const std::filesystem::path& dir, const names::Layout& layout,
                                     const TaskKey& task, const std::string& identity,
                                     std::string& why,
                                     const std::vector<EarlierWave>& earlier = {});

// One run of an experiment command in its folder: the folder's lock for the
// whole run, the check that the folder holds no other run's files, the rows
// every task writes beside its result file, and at the end the report of the
// run's tasks and its record in run-info.txt.
// The folder of a run that makes it (and its parents) when it is missing.
struct NewFolder {
  std::string dir;
};

class FolderRun {
 public:
  FolderRun(const Context& ctx, std::filesystem::path dir, std::string command);
  // Makes the folder first. A run that stops before it claimed the folder
  // leaves no trace of itself there: the folders it made and the lock file
  // it made are gone again.
  FolderRun(const Context& ctx, const NewFolder& folder, std::string command);
  ~FolderRun();
  FolderRun(const FolderRun&) = delete;
  FolderRun& operator=(const FolderRun&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  bool Claimed() const { return claimed_; }
  const std::string& Identity() const { return identity_; }
  RunRecord& Record() { return record_; }

  // Takes the folder's lock. FolderInUse (nothing written) when another run
  // holds it.
  Status Lock();
  // What the lock names as its holder (a front end's "tessaran window (Trial
  // Button)"); empty: "tessaran-cli <command>".
  void HeldBy(std::string holder) { holder_ = std::move(holder); }
  // Takes the folder for the run of `record`, after comparing it with the
  // folder's record, and records the run as running. OtherRun (with the
  // differences, nothing written) when the folder holds another run's files
  // and `overwrite` was not given; WriteFailed when the record cannot be
  // written.
  Status Claim(RunRecord record, const FolderUse& use, bool overwrite);
  // A run whose record and identity come from the folder's plan (collect),
  // with the earlier waves whose rows count too.
  void Adopt(RunRecord record, std::string identity, std::vector<EarlierWave> earlier = {});
  // The rows of the tasks carry this identity from now on (the plan's).
  void UseIdentity(std::string identity) { identity_ = std::move(identity); }
  // Where the run's task and result files lie (the plan's layout; flat
  // unless set).
  void SetFileLayout(const names::Layout& layout) { layout_ = layout; }
  const names::Layout& FileLayout() const { return layout_; }
  // Finish gives the rows of its report to `rows` too (none: nowhere).
  void ReportRowsTo(std::vector<ResultRow>* rows) { reportTo_ = rows; }
  // Finish lets `more` add to the summary and the record (see RunOptions::reportMore).
  void ReportMore(std::function<void(const std::vector<ResultRow>&, RunRecord&, std::ostream&)> more) {
    reportMore_ = std::move(more);
  }
  // The folder holds this run's own earlier wave (a precision run): Claim
  // takes it over without asking for --overwrite when its record differs in
  // the number of trials alone.
  void ContinuesEarlierWave() { continues_ = true; }
  // The messages of the run's forms, each distinct one shown once as it
  // first comes and listed with its count in the record and the summary.
  MessageTally& Messages() { return messages_; }

  // The run's tasks, in the order of the report. With `everyDoneTask` the
  // report holds every planned task whose rows are whole and of this run,
  // whoever ran it (the task mode); otherwise only the tasks this process
  // finished.
  void Plan(std::vector<TaskKey> tasks, bool everyDoneTask = false);
  // The variant the paired differences are taken to (0: the first planned),
  // and what the summary says of the traffic the variants saw.
  void Pairing(int baseline, std::string traffic);
  // Plots of the report drawn at once (the task mode's threads; 1 otherwise).
  void PlotsAtOnce(int n) { plotsAtOnce_ = n; }
  // Starts the gnuplot processes of the report's first plots now (they wait
  // for their scripts), so that the report need not wait for them to start.
  // Called once, when the last tasks run.
  void StartPlotsAhead();

  // Called as each task has written its result file: its rows go beside it.
  void TaskFinished(const TaskRecord& r);
  // The rows of a task that this run wrote, read back and checked as Finish
  // reads them (by DoneTaskRows), as soon as the task had written them: the
  // report takes them instead of reading them once more. Only for a run whose
  // report holds every done task.
  void RowsReadBack(const TaskKey& task, TaskRows rows);

  // The report of the run's tasks, marked partial when some of the planned
  // ones are missing, and the run's record. Returns the exit code: rc, or 1
  // when rc was 0 and the report is partial or a file could not be written.
  // `missingNote` is called with each missing task (the task mode names the
  // command that reruns it).
  int Finish(int rc, const std::string& endedBy,
             const std::function<void(const TaskKey&)>& missingNote = {});
  // The record of a run that writes no report (the topology sets).
  int FinishWithoutReport(int rc, const std::string& endedBy, const std::string& what);
  // Writes the record as it stands; false (with the error given to the sink) when it cannot.
  bool WriteRecordNow();

 private:
  void NoteOtherResultFiles() const;
  // The distinct messages into the record and, when given, the summary.
  void RecordMessages(std::ostream* summary);
  // The messages a task of the report kept beside its rows.
  void ReadTaskMessages(const TaskKey& task);
  int WriteRecord(int rc);

  const Context& ctx_;
  std::filesystem::path dir_;
  std::string command_;
  std::string holder_;
  int plotsAtOnce_ = 1;
  std::unique_ptr<PlotsAhead> plotsAhead_;
  FolderLock lock_;
  std::vector<std::filesystem::path> madeFolders_;  // by this run, the outermost first
  bool madeLockFile_ = false;
  bool leavesNoTrace_ = false;  // a run of a NewFolder: the destructor cleans up
  RunRecord record_;
  std::string identity_;
  std::vector<EarlierWave> earlier_;
  names::Layout layout_;
  std::vector<TaskKey> planned_, finished_;
  std::vector<std::pair<TaskKey, TaskRows>> readBack_;
  bool everyDoneTask_ = false;
  int baseline_ = 0;
  std::string traffic_;
  std::vector<std::string> written_;  // result files this process wrote
  std::vector<ResultRow>* reportTo_ = nullptr;
  std::function<void(const std::vector<ResultRow>&, RunRecord&, std::ostream&)> reportMore_;
  bool continues_ = false;
  bool claimed_ = false;
  MessageTally messages_;      // as they come, shown the first time
  MessageTally taskMessages_;  // the report's tasks', task by task
};

// The bundled base network of the context's parameter set.
std::string DefaultBase(const Context& ctx);

// What every record says: the program, the parameter set, the kind of
// experiment its files belong to and the command that wrote it.
RunRecord CommonRecord(const Context& ctx, const std::string& command, const char* experiment);
// The checksum of a network file; false (with the error given to the sink) when it
// cannot be read.
bool FileChecksum(const Context& ctx, const std::string& file, const char* what,
                  std::string& checksum);
// The keys of the topology sets grown from `base` (the bundled one of the
// parameter set when `bundled`).
void AddSetKeys(RunRecord& r, const std::string& base, const std::string& checksum, int trials,
                bool bundled = false);
// How the results of the folder were made: the counts, the rate, the mode
// and, in the task mode, the seed and the rules that give every task and
// simulation their generators.
void AddRunKeys(RunRecord& r, const RunOptions& opt, const std::string& variants, int trials,
                int simulations);
// The lines a caller adds to the record ("key: value", longer values on
// indented lines below): a key the record holds already with the same value
// is said once.
void AddRunInfo(RunRecord& record, const std::vector<std::string>& lines);

// Loads the base network into the form. False (with the error given to the sink)
// when it cannot be read or holds no node.
bool LoadBase(const Context& ctx, TForm1& f, const std::string& base);
// Grows the topology sets from the loaded base into dir. Returns the exit
// code; `endedBy` says why it ended early. `trialWritten(t)`, if given, is
// called as soon as every set file of trial t is written.
int GrowSets(const Context& ctx, TForm1& f, const std::filesystem::path& dir, int trials,
             int& written, std::string& endedBy,
             const std::function<void(int)>& trialWritten = {});
// Node counts of a topology file, read from its node lines without a form.
bool CountsOf(const std::filesystem::path& file, int& nonGW, int& gateways);
// The node counts of the folder's first set file; false (with the error given
// to the sink) when there is none.
bool FirstSetCounts(const Context& ctx, const std::filesystem::path& dir, int& nonGW,
                    int& gateways);

std::vector<int> VariantsOf(const ExperimentOptions& o, const TForm1& f);
std::string VariantsText(const std::vector<int>& variants);
// False (with the error given to the sink) when `baseline` is given and is none of
// the variants run.
bool CheckBaseline(const Context& ctx, int baseline, const std::vector<int>& variants);

// Runs an experiment loop. Returns the exit code: 0, 130 when the person
// stopped it, 1 on an error; `endedBy` then says which, for the record.
int RunLoop(const Context& ctx, Progress& progress, const char* interrupted,
            const std::function<void()>& loop, std::string& endedBy);

// The task mode of a Run Simulation run into the run's folder, in this
// process: the plan (the topology sets grown first when `growSets`), every
// task on opt.jobs threads, then the report of the plan's tasks. `session`
// holds the loaded base; `prepare` (if any) gives a form the run's block.
// Returns the exit code.
int RunInTaskMode(const Context& ctx, Session& session, FolderRun& run, RunRecord record,
                  const FolderUse& use, const RunOptions& opt,
                  const std::function<void(TForm1&)>& prepare, bool growSets);

}  // namespace tess::runs
