// The task mode: plan, run-task and collect, and experiment --jobs, which is
// the three of them in one process. The folder ends with the same bytes
// whoever runs the tasks and in whichever order; a task is whole or absent;
// a plan whose sets changed is refused; tasks of one plan run side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/FolderLock.h"
#include "cli/CliRun.h"
#include "experiment/ChildProcess.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Args(std::vector<std::string> args, const std::string& dir,
                              const std::string& base) {
  args.insert(args.end(), {"--dir", dir});
  if (!base.empty())
    args.insert(args.end(), {"--base", base, "--trials", "2", "--simulations", "1"});
  return args;
}

std::string RunTask(const fs::path& dir, int n) {
  return "tessaran-cli run-task --dir " + dir.string() + " --task " + std::to_string(n);
}

// Tasks run in another order, one of them as a Slurm array task would run it
// and one of them left out at first: collect names it with the command that
// runs it and writes a partial report; once it ran, the folder holds the
// bytes of experiment --jobs 3, pictures and plan included. A task that is
// done is skipped, and --force runs it again to the same bytes.
TEST(TaskMode, TasksRunAnywhereGiveTheBytesOfTheExperiment) {
  TempFolder in, local, tasks;
  const std::string base = WriteBase(in);
  CliRunResult r = RunCli(Args({"experiment", "--jobs", "3"}, local.path().string(), base));
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto expected = FolderFiles(local.path(), true);
  EXPECT_TRUE(Has(expected.at("run-info.txt"), "\nmode: tasks\n"));
  EXPECT_FALSE(Has(expected.at("run-info.txt"), "command:"));
  EXPECT_EQ(expected.count("plan.txt"), 1u);
  EXPECT_EQ(expected.count("simulations.csv"), 1u);
  EXPECT_EQ(expected.count("paired.csv"), 1u);

  const std::string d = tasks.path().string();
  r = RunCli(Args({"plan"}, d, base));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "planned 14 tasks")) << r.out;
  EXPECT_EQ(RunCli({"run-task", "--dir", d, "--check"}).out,
            "14 tasks in the plan of " + d + ", 0 done\n");
  for (int n = 14; n >= 1; --n) {
    if (n == 5) continue;
    if (n == 9) {
      ::setenv("SLURM_ARRAY_TASK_ID", "9", 1);
      r = RunCli({"run-task", "--dir", d});
      ::unsetenv("SLURM_ARRAY_TASK_ID");
    } else {
      r = RunCli({"run-task", "--dir", d, "--task", std::to_string(n)});
    }
    ASSERT_EQ(r.rc, 0) << n << r.err;
  }
  r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "task 5 (Alg4 trial 1): " + RunTask(tasks.path(), 5))) << r.err;
  EXPECT_TRUE(Has(tasks.Read("results.csv"),
                  "# partial run: 13 of 14 tasks finished; missing: Alg4 trial 1\n"));
  EXPECT_TRUE(Has(tasks.Read("run-info.txt"), "\nmissing: Alg4 trial 1\n"));
  ASSERT_EQ(RunCli({"run-task", "--dir", d, "--task", "5"}).rc, 0);
  r = RunCli({"collect", "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(FolderFiles(tasks.path(), true), expected);

  r = RunCli({"run-task", "--dir", d, "--task", "5"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "task 5 (Alg4 trial 1) is done already; skipped (--force runs it again)\n");
  fs::remove(tasks.path() / "ResultingMatlabDataTrial1Alg4.txt");
  r = RunCli({"run-task", "--dir", d, "--task", "5", "--force"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(FolderFiles(tasks.path(), true), expected);
  // The same experiment again finds every task done and writes the same bytes.
  r = RunCli(Args({"experiment", "--jobs", "2"}, d, base));
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "14 tasks, 14 of them done before")) << r.out;
  EXPECT_EQ(FolderFiles(tasks.path(), true), expected);
}

// run-task and collect refuse a plan whose set files changed (a task those of
// its own trial), a plan that was edited, a folder without a plan and a task
// the plan does not have, and write nothing.
TEST(TaskMode, AChangedSetFileOrPlanIsRefused) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");  // the test may itself run as a Slurm job
  TempFolder in, dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(RunCli(Args({"plan"}, d, WriteBase(in))).rc, 0);
  const auto planned = FolderFiles(dir.path(), true);
  const std::string set = dir.Read("_TOPOLOGY_Tr2_Topo2.txt");
  const std::string plan = dir.Read("plan.txt");
  struct Case {
    std::function<void()> change;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {[&] { dir.Write("_TOPOLOGY_Tr2_Topo2.txt", set + " "); },
       {"run-task", "--task", "2"},
       "\" no longer matches the folder's topology sets: _TOPOLOGY_Tr2_Topo2.txt changed since "
       "the plan was made; the task did not run"},
      {[&] { dir.Write("_TOPOLOGY_Tr2_Topo2.txt", set + " "); },
       {"collect"},
       "_TOPOLOGY_Tr2_Topo2.txt changed since the plan was made; nothing was written"},
      {[&] { fs::remove(dir.path() / "_TOPOLOGY_Tr1_Topo1.txt"); },
       {"run-task", "--task", "1"},
       "_TOPOLOGY_Tr1_Topo1.txt is missing"},
      {[&] { dir.Write("_TOPOLOGY_Tr1_Topo3.txt", set); },
       {"run-task", "--task", "1"},
       "_TOPOLOGY_Tr1_Topo3.txt was added after the plan was made"},
      {[&] { dir.Write("plan.txt", StringReplace(plan, "seed: 1\n", "seed: 2\n", false)); },
       {"run-task", "--task", "1"},
       "plan.txt was changed after it was made"},
      {[&] { fs::remove(dir.path() / "plan.txt"); },
       {"collect"},
       "holds no plan (plan.txt is missing)"},
      {[] {}, {"run-task", "--task", "15"}, "has the tasks 1 ... 14; there is no task 15"},
      {[] {}, {"run-task"}, "give the task's number with --task N (1 ... 14)"},
      {[] {},
       {"collect", "--baseline", "1"},
       "--baseline 1 (Original Paper) is not one of the variants"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    c.change();
    const auto before = FolderFiles(dir.path(), true);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--dir", d});
    const CliRunResult r = RunCli(args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(FolderFiles(dir.path(), true), before);
    // Back to the plan as it was made.
    for (const auto& [name, bytes] : planned) dir.Write(name, bytes);
    fs::remove(dir.path() / "_TOPOLOGY_Tr1_Topo3.txt");
  }
  // A task checks the sets of its own trial: one of trial 1 runs while a set
  // of trial 2 differs (collect, which reads them all, refuses above).
  dir.Write("_TOPOLOGY_Tr2_Topo2.txt", set + " ");
  EXPECT_EQ(RunCli({"run-task", "--dir", d, "--task", "1"}).rc, 0);
}

// The word `index` (from 0) of the first line of `text` that starts with
// `key`, replaced by `value`.
std::string WithWord(const std::string& text, const std::string& key, size_t index,
                     const std::string& value) {
  std::vector<std::string> lines = TextLines(text);
  for (std::string& line : lines) {
    if (line.rfind(key + " ", 0) != 0) continue;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (index >= words.size() || words[index] == value) continue;
    words[index] = value;
    line.clear();
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    break;
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A figure changed in a task's rows after the task wrote them is found as a
// changed result file is: collect names the rows file, leaves the task out
// of the report (marked partial) and exits 1; the rows as written are taken
// again.
TEST(TaskMode, ChangedRowsAreRefusedByCollect) {
  TempFolder in, dir;
  const std::string d = dir.path().string();
  CliRunResult r = RunCli({"experiment", "--jobs", "2", "--base", WriteBase(in), "--dir", d,
                           "--trials", "1", "--simulations", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto made = FolderFiles(dir.path(), true);
  const std::string rows = dir.Read("tasks/Trial1Alg4.txt");
  struct Case {
    const char* what;
    std::string rows;
    const char* reason;
  };
  const Case cases[] = {
      {"a topology's throughput", WithWord(rows, "topology", 3, "999.5"),
       "(topology 1: throughput 999.5, the result file's "},
      {"a topology's delivery ratio", WithWord(rows, "topology", 7, "12.5"),
       "(topology 1: delivery ratio 12.5 is not the mean of its simulations ("},
      {"a simulation's delay", WithWord(rows, "simulation", 3, "0.5"),
       "(topology 1: delay "},
      {"a topology's node count", WithWord(rows, "topology", 2, "77"),
       "(topology 1: node count 77, the result file's "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.rows, rows);
    dir.Write("tasks/Trial1Alg4.txt", c.rows);
    r = RunCli({"collect", "--dir", d});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, (dir.path() / "tasks" / "Trial1Alg4.txt").string() +
                               " was changed after the task wrote it " + c.reason))
        << r.err;
    EXPECT_TRUE(Has(r.err, "; the task counts as missing")) << r.err;
    const std::string csv = dir.Read("results.csv");
    EXPECT_EQ(csv.rfind("# partial run: 6 of 7 tasks finished; missing: Alg4 trial 1\n", 0), 0u)
        << csv;
    EXPECT_FALSE(Has(csv, "999.5"));
    EXPECT_TRUE(Has(dir.Read("run-info.txt"), "\nmissing: Alg4 trial 1\n"));
  }
  dir.Write("tasks/Trial1Alg4.txt", rows);
  r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(FolderFiles(dir.path(), true), made);
}

// A task holds only the folder's shared lock and its own: tasks of one plan
// run side by side, one task is run by one process at a time, and plan,
// collect and experiment wait for no task but refuse while one runs.
TEST(TaskMode, TasksOfOnePlanRunSideBySideAndEachTaskOnce) {
  TempFolder in, dir;
  const std::string d = dir.path().string();
  const std::string base = WriteBase(in);
  ASSERT_EQ(RunCli(Args({"plan"}, d, base)).rc, 0);
  {
    // This process stands for a task that runs: task 1 and the folder.
    FolderLock folder = FolderLock::AcquireShared(dir.path(), "a running task");
    FolderLock one = FolderLock::AcquireFile(dir.path() / "tasks" / "Trial1Alg2.lock", "task 1",
                                             "tessaran-cli run-task");
    CliRunResult r = RunCli({"run-task", "--dir", d, "--task", "1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "error: Task 1 (Alg2 trial 1) of the plan in \"" + d +
                               "\" is in use by another run: process " +
                               std::to_string(::getpid()) + " (tessaran-cli run-task) holds it"))
        << r.err;
    for (const auto& args :
         {std::vector<std::string>{"collect", "--dir", d}, Args({"plan"}, d, base),
          Args({"experiment", "--jobs", "2"}, d, base)}) {
      r = RunCli(args);
      EXPECT_EQ(r.rc, 1) << args[0];
      EXPECT_TRUE(Has(r.err, "error: The folder \"" + d +
                                 "\" is in use by another run: the tasks of its plan (run-task "
                                 "processes) hold it"))
          << r.err;
    }
    // Two more tasks in processes of their own, at the same time.
    ChildProcess two([&] {
      return std::to_string(RunCli({"run-task", "--dir", d, "--task", "2"}).rc);
    });
    ChildProcess three([&] {
      return std::to_string(RunCli({"run-task", "--dir", d, "--task", "3"}).rc);
    });
    EXPECT_EQ(two.Wait(), "0");
    EXPECT_EQ(three.Wait(), "0");
    r = RunCli({"run-task", "--dir", d, "--check"});
    EXPECT_EQ(r.out, "14 tasks in the plan of " + d + ", 2 done\n") << r.err;
  }
  EXPECT_EQ(RunCli({"run-task", "--dir", d, "--task", "1"}).rc, 0);
}

// The tasks of experiment --jobs start while later trials' sets still grow.
// A set file that cannot be written in the last trial ends the run as a plan
// that fails does, whatever the tasks of the first trials had done by then:
// no result file, no rows, no task's lock, no plan.txt, every task missing.
TEST(TaskMode, ASetGrowingErrorWhileTasksRunLeavesNoTaskBehind) {
  TempFolder dir;
  const std::string d = dir.path().string();
  fs::create_directories(dir.path() / "_TOPOLOGY_Tr6_Topo3.txt");
  const CliRunResult r = RunCli({"experiment", "--jobs", "4", "--dir", d, "--trials", "6",
                                 "--simulations", "1", "--overwrite"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "error: Cannot create file \"" + d + "/_TOPOLOGY_Tr6_Topo3.txt\""))
      << r.err;
  EXPECT_TRUE(Has(r.err, "nothing to plot in " + d + ": no task of this run finished")) << r.err;
  EXPECT_FALSE(Has(r.out, "experiment finished")) << r.out;
  EXPECT_FALSE(Has(r.out, "experiment ended early")) << r.out;
  EXPECT_TRUE(Has(r.out, "PARTIAL RUN: 0 of 42 tasks finished")) << r.out;
  std::vector<std::string> others;
  for (const auto& [name, bytes] : FolderFiles(dir.path(), true))
    if (name.rfind("_TOPOLOGY_Tr", 0) != 0) others.push_back(name);
  EXPECT_EQ(others, (std::vector<std::string>{".tessaran.lock", "paired.csv", "results.csv",
                                              "run-info.txt", "simulations.csv", "summary.txt"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "tasks"));
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "\nstatus: partial (error: Cannot create file"));
  EXPECT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr6_Topo2.txt"));
}

// A task killed while it runs leaves neither its result file nor its rows
// (nor a temporary), collect names it, and it runs again at once.
TEST(TaskMode, AKilledTaskLeavesNothingAndRunsAgain) {
  TempFolder dir;
  const std::string d = dir.path().string();
  ASSERT_EQ(RunCli({"plan", "--dir", d, "--trials", "1", "--simulations", "10"}).rc, 0);
  const auto planned = FolderFiles(dir.path(), true);
  ChildProcess task([&] {
    return std::to_string(RunCli({"run-task", "--dir", d, "--task", "7"}).rc);
  });
  ASSERT_TRUE(task.Started());
  const fs::path lock = dir.path() / "tasks" / "Trial1Alg8.lock";
  bool running = false;
  for (int i = 0; i < 6000 && !running; ++i) {
    running = Has(fs::exists(lock) ? dir.Read("tasks/Trial1Alg8.lock") : "",
                  "pid " + std::to_string(task.Pid()) + "\n");
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(running);
  task.Signal(SIGKILL);
  task.Wait();
  ASSERT_TRUE(task.KilledBy(SIGKILL));
  auto after = FolderFiles(dir.path(), true);
  after.erase("tasks/Trial1Alg8.lock");
  EXPECT_EQ(after, planned);  // no result file, no rows, no temporary
  CliRunResult r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "task 7 (Alg8 trial 1): " + RunTask(dir.path(), 7))) << r.err;
  r = RunCli({"run-task", "--dir", d, "--task", "7"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "ResultingMatlabDataTrial1Alg8.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "tasks" / "Trial1Alg8.txt"));
}

}  // namespace
}  // namespace tess::test
