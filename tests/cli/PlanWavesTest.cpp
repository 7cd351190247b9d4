// A plan that grows in waves: plan --extend adds trials to a plan whose first
// tasks ran, and the folder then ends as the run made at once with all the
// trials; plan --precision plans the first wave of a run that goes on until a
// precision target is met, and collect says how many trials the next wave
// needs, with the command that adds them.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/FolderLock.h"
#include "app/FolderNames.h"
#include "cli/CliRun.h"
#include "runs/RunRecord.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// The files of a folder that a run made at once has too, with the rows of
// every task read without the line that names the plan they ran under (an
// earlier wave's rows carry its own plan's checksum). run-info.txt, which
// records the waves, and waves.txt are left out.
// The word after `key` in text, up to the end of its line; empty when absent.
std::string After(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return text.substr(from, text.find('\n', from) - from);
}

// A rows file without the checksum of the plan it ran under.
std::string WithoutRun(const std::string& rows) {
  const std::string run = After(rows, "\nrun ");
  const size_t at = rows.find("\nrun ");
  return run.empty() ? rows : rows.substr(0, at) + "\nrun -" + rows.substr(at + 5 + run.size());
}

// The folders and trials of the lines "  tessaran-cli plan --extend DIR --trials N".
std::vector<std::pair<std::string, int>> Extensions(const std::string& out) {
  std::vector<std::pair<std::string, int>> found;
  const std::string head = "  tessaran-cli plan --extend ", tail = " --trials ";
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t t = line.rfind(tail);
    if (line.rfind(head, 0) == 0 && t != std::string::npos)
      found.emplace_back(line.substr(head.size(), t - head.size()),
                         std::stoi(line.substr(t + tail.size())));
  }
  return found;
}

std::map<std::string, std::string> ResultBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : FolderFiles(dir, true)) {
    const fs::path p(name);
    if (p.filename() == "run-info.txt" || p.filename() == "waves.txt") continue;
    files[name] = name.rfind("tasks/", 0) == 0 || name.find("/tasks/") != std::string::npos
                      ? WithoutRun(bytes)
                      : bytes;
  }
  return files;
}

// The names of the files that differ between two folders' bytes ("only in
// the first: x" for one the other lacks); empty when they are the same.
std::vector<std::string> Differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::vector<std::string> d;
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end())
      d.push_back("only in the first: " + name);
    else if (it->second != bytes)
      d.push_back(name);
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) d.push_back("only in the second: " + name);
  return d;
}

std::string RowsRun(const TempFolder& dir, const std::string& rows) {
  return After(dir.Read("tasks/" + rows), "\nrun ");
}

std::string PlanChecksum(const TempFolder& dir) {
  return After(dir.Read("plan.txt"), "\nplan checksum: ");
}

// Runs every task of the plan in dir; returns how many said they ran.
int RunAllTasks(const std::string& d, int count) {
  int ran = 0;
  for (int n = 1; n <= count; ++n) {
    const CliRunResult r = RunCli({"run-task", "--dir", d, "--task", std::to_string(n)});
    EXPECT_EQ(r.rc, 0) << n << r.err;
    ran += Has(r.out, " done: ") ? 1 : 0;
  }
  return ran;
}

// Plan 2 trials, run all tasks but one, extend to 3 trials: the done tasks'
// files are untouched and count as done, the one left out of the first wave
// and the new ones run, and collect leaves the bytes of experiment --trials 3
// (plan.txt included: the extended plan is the one made at once).
TEST(PlanWaves, AnExtendedPlanEndsAsThePlanMadeAtOnce) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  TempFolder in, local, dir;
  const std::string base = WriteBase(in);
  CliRunResult r = RunCli({"experiment", "--jobs", "2", "--dir", local.path().string(), "--base",
                           base, "--trials", "3", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;

  const std::string d = dir.path().string();
  r = RunCli({"plan", "--dir", d, "--base", base, "--trials", "2", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string first = PlanChecksum(dir);
  for (int n = 1; n <= 14; ++n)
    if (n != 3) {
      ASSERT_EQ(RunCli({"run-task", "--dir", d, "--task", std::to_string(n)}).rc, 0);
    }
  const auto before = FolderFiles(dir.path());
  const auto stamp = fs::last_write_time(dir.path() / "tasks" / "Trial1Alg2.txt");

  r = RunCli({"plan", "--extend", d, "--trials", "3", "--simulations", "1", "--base", base});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "extended the plan in " + d + " from 2 to 3 trials: 7 new tasks, wave 2\n"
                         "new tasks: 3,6,9,12,15,18,21\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "planned 21 tasks in " + d + "/plan.txt (13 done already)")) << r.out;
  EXPECT_EQ(dir.Read("plan.txt"), local.Read("plan.txt"));
  // Nothing of the tasks done is touched: their result files, rows, locks.
  const auto after = FolderFiles(dir.path());
  for (const auto& [name, bytes] : before)
    if (name != "plan.txt" && name != "run-info.txt") {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  EXPECT_EQ(fs::last_write_time(dir.path() / "tasks" / "Trial1Alg2.txt"), stamp);
  EXPECT_TRUE(Has(dir.Read("run-info.txt"),
                  "\nwaves:\n  1 trials 1-2 plan " + first + "\n  2 trials 3-3 plan " +
                      PlanChecksum(dir) + "\n"));
  EXPECT_EQ(RunCli({"run-task", "--dir", d, "--check"}).out,
            "21 tasks in the plan of " + d + ", 13 done\n");

  // Task 3 of the first plan (Alg3 trial 1) is task 4 now; it and the new ones run.
  EXPECT_EQ(RunAllTasks(d, 21), 8);
  EXPECT_EQ(RowsRun(dir, "Trial1Alg2.txt"), first);
  EXPECT_EQ(RowsRun(dir, "Trial1Alg3.txt"), PlanChecksum(dir));
  r = RunCli({"collect", "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Differing(ResultBytes(dir.path()), ResultBytes(local.path())), std::vector<std::string>{});

  // A second extension goes on from the first.
  r = RunCli({"plan", "--extend", d, "--trials", "4"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(dir.Read("waves.txt"), "\n  3 trials 4-4 plan " + PlanChecksum(dir) + "\n"));
  EXPECT_EQ(RunAllTasks(d, 28), 7);
}

// A large plan keeps its files in folders of trials: an extended plan puts
// the new trials' files where its layout says and moves none of the earlier
// ones. A grouped plan ends as the one made at once; a flat one that grows
// large keeps its first trials flat, and its report is the same.
TEST(PlanWaves, AnExtendedLargePlanMovesNoFile) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  struct Limits {
    Limits() { names::SetLimitsForTests("2,500,2"); }
    ~Limits() { names::SetLimitsForTests(""); }
  } limits;
  TempFolder in, local;
  const std::string base = WriteBase(in);
  ASSERT_EQ(RunCli({"experiment", "--jobs", "2", "--dir", local.path().string(), "--base", base,
                    "--trials", "5", "--simulations", "1"})
                .rc,
            0);
  EXPECT_TRUE(fs::exists(local.path() / "trials" / "0005-0006" / "_TOPOLOGY_Tr5_Topo1.txt"));
  for (const int planned : {3, 2}) {
    TempFolder dir;
    const std::string d = dir.path().string();
    ASSERT_EQ(RunCli({"plan", "--dir", d, "--base", base, "--trials", std::to_string(planned),
                      "--simulations", "1"})
                  .rc,
              0);
    RunAllTasks(d, 7 * planned);
    const auto before = FolderFiles(dir.path());
    const CliRunResult r = RunCli({"plan", "--extend", d, "--trials", "5"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto after = FolderFiles(dir.path());
    for (const auto& [name, bytes] : before)
      if (name != "plan.txt" && name != "run-info.txt") {
        EXPECT_EQ(after.count(name), 1u) << planned << " moved " << name;
      }
    EXPECT_EQ(RunAllTasks(d, 35), 7 * (5 - planned));
    ASSERT_EQ(RunCli({"collect", "--dir", d}).rc, 0);
    if (planned == 3) {
      EXPECT_EQ(Differing(ResultBytes(dir.path()), ResultBytes(local.path())),
                std::vector<std::string>{});
      continue;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr2_Topo1.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "trials" / "0005-0006" / "_TOPOLOGY_Tr5_Topo1.txt"));
    EXPECT_TRUE(Has(dir.Read("plan.txt"), "\nfile layout: trials from 3 on in folders of 2 trials"))
        << dir.Read("plan.txt");
    for (const char* report : {"results.csv", "simulations.csv", "paired.csv", "summary.txt"})
      EXPECT_EQ(dir.Read(report), local.Read(report)) << report;
  }
}

// The extension is refused, with the reason and nothing changed, for a
// folder without a plan, a plan in use, no more trials than it has, options
// other than the plan's, a base that changed and a list of waves that was
// edited.
TEST(PlanWaves, AnExtensionThatCannotBeIsRefusedAndChangesNothing) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  TempFolder in, dir, empty;
  const std::string base = WriteBase(in);
  const std::string d = dir.path().string();
  ASSERT_EQ(RunCli({"plan", "--dir", d, "--base", base, "--trials", "2", "--simulations", "1",
                    "--seed", "4"})
                .rc,
            0);
  ASSERT_EQ(RunCli({"run-task", "--dir", d, "--task", "1"}).rc, 0);
  const std::string baseBytes = in.Read("base.txt");
  struct Case {
    std::vector<std::string> args;
    std::function<void()> change;
    const char* message;
  } cases[] = {
      {{"--extend", empty.path().string(), "--trials", "3"}, {}, "holds no plan (plan.txt is missing)"},
      {{"--extend", d, "--trials", "2"}, {}, "has 2 trials already: --trials must be more than 2"},
      {{"--extend", d, "--trials", "1"}, {}, "has 2 trials already"},
      {{"--extend", d, "--trials", "3", "--simulations", "2", "--seed", "4"},
       {},
       "was made with other options: simulations: the plan has 1, not 2. Give the plan's own "
       "options (or leave them out); the plan was not extended; nothing was changed"},
      {{"--extend", d, "--trials", "3", "--seed", "1", "--multicast-rate", "11"},
       {},
       "seed: the plan has 4, not 1; multicast rate: the plan has 1 Mbps, not 11 Mbps"},
      {{"--extend", d, "--trials", "3", "--parameter-set", "B"}, {}, "parameter set: the plan has A, not B"},
      {{"--extend", d, "--trials", "3"},
       [&] { in.Write("base.txt", baseBytes + "\n"); },
       "changed since the plan was made"},
      {{"--extend", d, "--trials", "3"},
       [&] { dir.Write("waves.txt", "tessaran waves: 1 wave\nwaves checksum: 0\n"); },
       "waves.txt was changed after it was made"},
  };
  for (const Case& c : cases) {
    if (c.change) c.change();
    const auto before = FolderFiles(dir.path());
    std::vector<std::string> args = {"plan"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRunResult r = RunCli(args);
    EXPECT_EQ(r.rc, 1) << c.message;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(FolderFiles(dir.path()), before) << c.message;
    in.Write("base.txt", baseBytes);
    fs::remove(dir.path() / "waves.txt");
  }
  {
    // A task that runs holds the folder shared: the plan is in use.
    FolderLock task = FolderLock::AcquireShared(dir.path(), "a running task");
    const CliRunResult r = RunCli({"plan", "--extend", d, "--trials", "3"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "is in use by another run")) << r.err;
  }
  // The options of a new plan do not go with --extend; --trials must.
  for (const auto& args : {std::vector<std::string>{"plan", "--extend", d},
                           std::vector<std::string>{"plan", "--extend", d, "--trials", "3", "--dir", d},
                           std::vector<std::string>{"plan", "--extend", d, "--trials", "3",
                                                    "--precision", "5%"}})
    EXPECT_EQ(RunCli(args).rc, 2) << args.size();
}

// plan --precision plans the first wave and records the target; collect says
// it is not met and gives the plan --extend of the next wave; run wave after
// wave, the plan ends where the target is met or at --max-trials (which
// collect says), with the bytes of experiment --trials T for that T. The
// bundled base: its trials differ enough to need waves.
TEST(PlanWaves, APrecisionPlanGoesOnWaveByWaveToTheTrialsItNeeds) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  TempFolder dir, local;
  const std::string d = dir.path().string();
  CliRunResult r = RunCli({"plan", "--dir", d, "--simulations", "1", "--precision",
                           "20%", "--precision-figures", "delay", "--min-trials", "2",
                           "--max-trials", "5"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string target =
      "20 % relative precision of delay (each variant), 95 % Student t half width at most 16.67 % "
      "of the mean; first wave 2 trials, at most 5";
  EXPECT_TRUE(Has(r.out, "precision target: " + target + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "on Slurm, every wave in turn: scripts/slurm/submit.sh --until-precise "))
      << r.out;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "\nprecision: " + target + "\n"));
  // Tasks not done: the report names them, and the target is not judged.
  r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.out, "precision target not judged: tasks are not done\n")) << r.out;
  int trials = 2, waves = 1;
  for (;;) {
    RunAllTasks(d, 7 * trials);
    r = RunCli({"collect", "--dir", d});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto extensions = Extensions(r.out);
    if (extensions.empty()) break;
    ASSERT_EQ(extensions.size(), 1u) << r.out;
    EXPECT_EQ(extensions[0].first, d);
    const int next = extensions[0].second;
    EXPECT_TRUE(Has(r.out, "precision target not met after " + std::to_string(trials) +
                               " trials (wave " + std::to_string(waves) + "): worst half width "))
        << r.out;
    EXPECT_GT(next, trials);
    EXPECT_LE(next, 5);
    ASSERT_EQ(RunCli({"plan", "--extend", d, "--trials", std::to_string(next)}).rc, 0);
    trials = next;
    ++waves;
  }
  const bool met = Has(r.out, "precision target met after " + std::to_string(trials) + " trials");
  EXPECT_TRUE(met || (trials == 5 && Has(r.out, "precision target not met after 5 trials (wave " +
                                                    std::to_string(waves) +
                                                    "), the most the target allows (--max-trials 5)")))
      << r.out;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"),
                  met ? "\nprecision met: yes, after " : "\nprecision met: no: not met at the most"));
  // The one-process run of the same target ends at the same trials with the
  // same files, the summary's precision table among them.
  r = RunCli({"experiment", "--jobs", "2", "--dir", local.path().string(), "--simulations", "1",
              "--precision", "20%", "--precision-figures", "delay", "--min-trials", "2",
              "--max-trials", "5"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(local.Read("run-info.txt"), "\ntrials: " + std::to_string(trials) + "\n"));
  EXPECT_TRUE(Has(dir.Read("summary.txt"), "\nPrecision: target 20 % relative precision"));
  EXPECT_EQ(Differing(ResultBytes(dir.path()), ResultBytes(local.path())), std::vector<std::string>{});
  // Both record the target, each wave's worst half width and the verdict in the same words.
  const auto waved = runs::RunRecord::Parse(dir.Read("run-info.txt"));
  const auto inOne = runs::RunRecord::Parse(local.Read("run-info.txt"));
  for (const char* key : {"precision", "precision waves", "precision met"})
    EXPECT_EQ(waved.Get(key), inOne.Get(key)) << key;
  // And the fixed run of those trials, but for that table.
  TempFolder fixed;
  r = RunCli({"experiment", "--jobs", "2", "--dir", fixed.path().string(), "--simulations", "1",
              "--trials", std::to_string(trials)});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto bytes = ResultBytes(dir.path());
  const std::string summary = bytes["summary.txt"];
  bytes["summary.txt"] = summary.substr(0, summary.find("\nPrecision: target "));
  EXPECT_EQ(Differing(bytes, ResultBytes(fixed.path())), std::vector<std::string>{});
  // A plan made again without a target has none, and no earlier waves: the
  // tasks done under the first plan are to run again.
  ASSERT_EQ(RunCli({"plan", "--dir", d, "--simulations", "1", "--trials", std::to_string(trials)})
                .rc,
            0);
  EXPECT_FALSE(fs::exists(dir.path() / "waves.txt"));
  r = RunCli({"collect", "--dir", d});
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(Has(r.out, "precision target")) << r.out;
  EXPECT_TRUE(Has(r.err, "tessaran-cli run-task --dir " + d + " --task 1\n")) << r.err;
}

// A target no trial count reaches stops at --max-trials, and collect says so
// and names what misses it. In the paired scope the baseline given to plan
// holds for every collect: the folder is that of experiment --precision with
// it.
TEST(PlanWaves, AnUnreachableTargetStopsAtTheMostTrials) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  TempFolder dir, local;
  const std::string d = dir.path().string();
  const std::vector<std::string> target = {"--simulations", "1", "--precision", "0.001%",
                                           "--precision-scope", "paired", "--baseline", "3",
                                           "--min-trials", "2", "--max-trials", "3"};
  std::vector<std::string> args = {"plan", "--dir", d};
  args.insert(args.end(), target.begin(), target.end());
  CliRunResult r = RunCli(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  RunAllTasks(d, 14);
  r = RunCli({"collect", "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "the next wave needs 3 trials (1 more); add them with\n  tessaran-cli "
                         "plan --extend " + d + " --trials 3\n"))
      << r.out;
  ASSERT_EQ(RunCli({"plan", "--extend", d, "--trials", "3"}).rc, 0);
  RunAllTasks(d, 21);
  r = RunCli({"collect", "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "precision target not met after 3 trials (wave 2), the most the target "
                         "allows (--max-trials 3): worst half width "))
      << r.out;
  EXPECT_TRUE(Has(r.out, " - Alg3 at ")) << r.out;
  EXPECT_TRUE(Has(r.out, "needs more than 3 trials")) << r.out;
  EXPECT_FALSE(Has(r.out, "plan --extend")) << r.out;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "\nprecision met: no: not met at the most trials, 3\n"));
  args = {"experiment", "--jobs", "2", "--dir", local.path().string()};
  args.insert(args.end(), target.begin(), target.end());
  r = RunCli(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(dir.Read("paired.csv"), "\n2,TIA Enh1,3,TIA Enh2,")) << dir.Read("paired.csv");
  EXPECT_EQ(Differing(ResultBytes(dir.path()), ResultBytes(local.path())), std::vector<std::string>{});
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// A study with a [precision] table, planned: each point stops on its own.
// collect names each point that misses the target with the plan --extend of
// its folder, which writes the study's plan again; wave after wave, the
// study ends with the files of the study run in one process (its plan
// aside, which only the planned study has).
TEST(PlanWaves, AStudysPointsEachStopOnTheirOwn) {
  ::unsetenv("SLURM_ARRAY_TASK_ID");
  TempFolder dir, local, files;
  files.Write("study.toml", std::string("base = \"") + TESSARAN_EXAMPLES +
                                "/base-a.txt\"\nsimulations = 1\nvariants = [2, 5]\n"
                                "[model]\nMaxNumOfNonGWNodes = 22\n"
                                "[sweep]\nOnToOnProbability = [0.2, 0.5]\n"
                                "[precision]\ntarget = \"20%\"\nmin-trials = 2\nmax-trials = 6\n");
  const std::string study = (files.path() / "study.toml").string();
  const std::string d = dir.path().string();
  CliRunResult r = RunCli({"plan", "--study", study, "--dir", d});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "first wave 2 trials, at most 6; each point on its own\n")) << r.out;
  std::map<std::string, int> trials = {{"point-1", 2}, {"point-2", 2}};
  for (int wave = 1; wave <= 6; ++wave) {
    const std::string check = RunCli({"run-task", "--dir", d, "--check"}).out;
    RunAllTasks(d, std::stoi(check));
    r = RunCli({"collect", "--dir", d});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto extensions = Extensions(r.out);
    for (const auto& [folder, next] : extensions) {
      const std::string point = fs::path(folder).filename().string();
      EXPECT_EQ(folder, d + "/" + point);
      const CliRunResult e = RunCli({"plan", "--extend", folder, "--trials", std::to_string(next)});
      ASSERT_EQ(e.rc, 0) << e.err;
      trials[point] = next;
    }
    if (extensions.empty()) break;
  }
  for (const auto& [point, t] : trials)
    EXPECT_TRUE(Has(r.out, point + ": precision target met after " + std::to_string(t)) ||
                Has(r.out, point + ": precision target not met after 6 trials"))
        << r.out;
  // The fixture's points need different counts: one stops before the other.
  EXPECT_NE(trials["point-1"], trials["point-2"]);
  r = RunCli({"study", study, "--jobs", "2", "--dir", local.path().string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The plans aside: the planned study has one of its own, and the one-process
  // study's point plans keep the first wave's NumOfTrials in their block
  // where an extended plan, like one made at once, has the trials it holds.
  auto planned = ResultBytes(dir.path()), inOne = ResultBytes(local.path());
  for (auto* files : {&planned, &inOne})
    for (const char* plan : {"plan.txt", "point-1/plan.txt", "point-2/plan.txt"}) files->erase(plan);
  EXPECT_EQ(Differing(planned, inOne), std::vector<std::string>{});
  // The study's record gives each point's trials and verdict as the one-process study's does.
  const auto waved = runs::RunRecord::Parse(dir.Read("run-info.txt"));
  const auto once = runs::RunRecord::Parse(local.Read("run-info.txt"));
  for (const char* point : {"point-1", "point-2"}) {
    EXPECT_TRUE(Has(waved.Get(point), " trials, precision met: ")) << waved.Get(point);
    EXPECT_EQ(waved.Get(point), once.Get(point));
  }
  EXPECT_TRUE(Has(dir.Read("point-1/plan.txt"),
                  "\n  NumOfTrials = " + std::to_string(trials["point-1"]) + "\n"));
  // The study's folder: every point with fewer trials grows to them.
  r = RunCli({"plan", "--extend", d, "--trials", "7"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(RunCli({"run-task", "--dir", d, "--check"}).out,
            "28 tasks in the plan of " + d + ", " +
                std::to_string(2 * (trials["point-1"] + trials["point-2"])) + " done\n");
  r = RunCli({"plan", "--extend", d, "--trials", "7"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "every point of the study in \"" + d + "\" has 7 trials or more already"))
      << r.err;
}

}  // namespace
}  // namespace tess::test
