// The experiment commands of the command line, run in process: the files they
// write, the report of the run's own tasks, and the folder's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/CliRun.h"
#include "runs/ExperimentReport.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

TEST(ExperimentCommand, TheSameBaseGivesTheSameBytesOnEveryRun) {
  TempFolder in, first, second;
  const std::string base = WriteBase(in);
  for (const TempFolder* dir : {&first, &second}) {
    const CliRunResult r = RunCli({"experiment", "--base", base, "--dir", dir->path().string(),
                                   "--trials", "1", "--simulations", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  const auto a = FolderFiles(first.path()), b = FolderFiles(second.path());
  EXPECT_EQ(a, b);
  for (int v = 2; v <= 8; ++v) {
    EXPECT_EQ(a.count("ResultingMatlabDataTrial1Alg" + std::to_string(v) + ".txt"), 1u) << v;
    EXPECT_EQ(a.count("tasks/Trial1Alg" + std::to_string(v) + ".txt"), 1u) << v;
  }
  EXPECT_EQ(a.count("_TOPOLOGY_Tr1_Topo2.txt"), 1u);
  EXPECT_EQ(a.count("_TOPOLOGY_Tr1_Topo3.txt"), 0u);

  // results.csv: a header and one row per variant and topology, values as in
  // the result files, the delivery ratio last.
  const auto csv = TextLines(a.at("results.csv"));
  ASSERT_EQ(csv.size(), 15u);
  EXPECT_EQ(csv[0],
            "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,"
            "jitter_us,coverage_pct,delivery_pct");
  EXPECT_EQ(csv[1].rfind("2,TIA Enh1,1,1,38,", 0), 0u) << csv[1];
  EXPECT_EQ(csv[14].rfind("8,AllEnhancements,1,2,42,", 0), 0u) << csv[14];
  const auto alg2 = TextLines(a.at("ResultingMatlabDataTrial1Alg2.txt"));
  const std::string throughput = alg2[1].substr(0, alg2[1].find(' '));
  const std::string coverage = alg2[4].substr(0, alg2[4].find(' '));
  EXPECT_TRUE(Has(csv[1], ",38," + throughput + ",")) << csv[1];
  EXPECT_TRUE(Has(csv[1], "," + coverage + ",")) << csv[1];

  for (const char* fig : {"throughput", "delay", "jitter", "coverage", "delivery"}) {
    EXPECT_EQ(a.count(std::string(fig) + ".dat"), 1u) << fig;
    EXPECT_EQ(a.count(std::string(fig) + ".gp"), 1u) << fig;
  }
  const std::string info = a.at("run-info.txt");
  for (const char* line : {"command: experiment\n", "parameter set: A\n", "set trials: 1\n",
                           "variants: 2 3 4 5 6 7 8\n", "simulations: 1\n",
                           "multicast rate: 1 Mbps\n", "mode: default\n", "status: complete\n",
                           "finished: 7 of 7 tasks\n"})
    EXPECT_TRUE(Has(info, line)) << line << info;
}

TEST(ExperimentCommand, RunSetsWithoutSetsAndBadCountsEndWithAnError) {
  TempFolder empty;
  CliRunResult r = RunCli({"run-sets", "--dir", empty.path().string()});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "_TOPOLOGY_Tr1_Topo1.txt")) << r.err;
  r = RunCli({"run-sets", "--dir", empty.path().string(), "--simulations", "11"});
  EXPECT_NE(r.rc, 0);
  r = RunCli({"run-sets", "--dir", empty.path().string(), "--multicast-rate", "3"});
  EXPECT_NE(r.rc, 0);
  EXPECT_TRUE(Has(r.out + r.err, "takes 1, 2, 5.5 or 11")) << r.out << r.err;
  r = RunCli({"generate-sets", (empty.path() / "missing.txt").string(), "--dir",
              empty.path().string()});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "missing.txt")) << r.err;
  // Refused before any work: nothing was left behind, not even the lock file.
  EXPECT_EQ(FolderFiles(empty.path()), (std::map<std::string, std::string>{}));
}

TEST(ExperimentCommand, GenerateSetsThenRunSetsAndTheTrialButtonCommand) {
  TempFolder in, dir, trial;
  const std::string base = WriteBase(in);
  CliRunResult r = RunCli({"generate-sets", base, "--dir", dir.path().string(), "--trials", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "wrote 4 topology set files for 2 trials")) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr2_Topo2.txt"));
  r = RunCli({"run-sets", "--dir", dir.path().string(), "--trials", "1", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "ResultingMatlabDataTrial1Alg8.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "ResultingMatlabDataTrial2Alg2.txt"));
  EXPECT_TRUE(Has(r.out, "Alg8 AllEnhancements")) << r.out;
  // The sets' record stays with the results made from them.
  const std::string info = dir.Read("run-info.txt");
  EXPECT_TRUE(Has(info, "command: run-sets\n")) << info;
  EXPECT_TRUE(Has(info, "\nset trials: 2\n")) << info;
  EXPECT_TRUE(Has(info, "\ntrials: 1\n")) << info;

  r = RunCli({"trial-experiment", base, "--algorithm", "3", "--dir", trial.path().string(),
              "--trials", "1", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(trial.path() / "_Topology_1of1.txt"));
  EXPECT_TRUE(fs::exists(trial.path() / "_Topology_2of1.txt"));
  EXPECT_TRUE(Has(trial.Read("results.csv"), "\n3,TIA Enh2,1,2,42,"));
}

// generate-sets counts what it wrote, not what the folder holds: an older set
// of three files a trial stays beside the new one of two.
TEST(ExperimentCommand, GenerateSetsCountsTheFilesItWrote) {
  TempFolder in, dir;
  const std::string older = WriteBase(in, -4, "older.txt");  // 34, 38, 42
  const std::string base = WriteBase(in);                    // 38, 42
  ASSERT_EQ(RunCli({"generate-sets", older, "--dir", dir.path().string(), "--trials", "2"}).rc, 0);
  ASSERT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr2_Topo3.txt"));
  const CliRunResult r = RunCli({"generate-sets", base, "--dir", dir.path().string(), "--trials",
                                 "2", "--overwrite"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "wrote 4 topology set files for 2 trials")) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr2_Topo3.txt"));
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "written: 4 topology set files\n"));
}

// A complete run, then a run of the same options into the same folder that
// stops at a missing set file: its report holds its own rows only and says
// what is missing, in results.csv, run-info.txt and the summary.
TEST(ExperimentCommand, AFailingRunReportsOnlyItsOwnTasksAndSaysItIsPartial) {
  TempFolder in, dir;
  const std::string base = WriteBase(in);
  const std::vector<std::string> counts = {"--dir", dir.path().string(), "--trials", "2",
                                           "--simulations", "1"};
  std::vector<std::string> args = {"experiment", "--base", base};
  args.insert(args.end(), counts.begin(), counts.end());
  ASSERT_EQ(RunCli(args).rc, 0);
  ASSERT_EQ(TextLines(dir.Read("results.csv")).size(), 1u + 28u);
  const auto before = FolderFiles(dir.path());

  fs::remove(dir.path() / "_TOPOLOGY_Tr2_Topo1.txt");
  args = {"run-sets"};
  args.insert(args.end(), counts.begin(), counts.end());
  const CliRunResult r = RunCli(args);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "_TOPOLOGY_Tr2_Topo1.txt")) << r.err;

  const std::string missing =
      "Alg2 trial 2; Alg3 trials 1-2; Alg4 trials 1-2; Alg5 trials 1-2; Alg6 trials 1-2; "
      "Alg7 trials 1-2; Alg8 trials 1-2";
  const auto csv = TextLines(dir.Read("results.csv"));
  ASSERT_EQ(csv.size(), 4u) << dir.Read("results.csv");
  EXPECT_EQ(csv[0], "# partial run: 1 of 14 tasks finished; missing: " + missing);
  EXPECT_EQ(csv[1].rfind("variant,", 0), 0u);
  EXPECT_EQ(csv[2].rfind("2,TIA Enh1,1,1,38,", 0), 0u) << csv[2];
  EXPECT_EQ(csv[3].rfind("2,TIA Enh1,1,2,42,", 0), 0u) << csv[3];
  const std::string info = dir.Read("run-info.txt");
  EXPECT_TRUE(Has(info, "status: partial (error: Cannot open file ")) << info;
  EXPECT_TRUE(Has(info, "finished: 1 of 14 tasks\nmissing: " + missing + "\n")) << info;
  EXPECT_TRUE(Has(r.out, "PARTIAL RUN: 1 of 14 tasks finished; missing: " + missing)) << r.out;
  EXPECT_TRUE(Has(r.out, "also holds 13 result files that this run did not write")) << r.out;
  EXPECT_TRUE(Has(dir.Read("throughput.gp"), "partial run"));
  // The earlier run's other result files are as they were.
  for (const auto& [name, bytes] : before) {
    if (name.rfind("ResultingMatlabData", 0) != 0 || name == "ResultingMatlabDataTrial1Alg2.txt")
      continue;
    EXPECT_EQ(dir.Read(name), bytes) << name;
  }
}

// The growing experiment's report names the variant that ran, and only its
// own trials, beside a file that another algorithm's run left.
TEST(ExperimentCommand, TrialExperimentReportBesideAnotherAlgorithmsFile) {
  TempFolder in, dir;
  const std::string base = WriteBase(in);
  const std::string d = dir.path().string();
  ASSERT_EQ(RunCli({"trial-experiment", base, "--algorithm", "5", "--dir", d, "--trials", "2",
                    "--simulations", "1"})
                .rc,
            0);
  const auto before = FolderFiles(dir.path(), true);
  const std::string leftover = dir.Read("ResultingMatlabDataTrial2.txt");

  CliRunResult r = RunCli({"trial-experiment", base, "--algorithm", "3", "--dir", d, "--trials",
                           "1", "--simulations", "1"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "algorithm (recorded 5 (LCRT Enh1), this run 3 (TIA Enh2))")) << r.err;
  EXPECT_TRUE(Has(r.err, "trials (recorded 2, this run 1)")) << r.err;
  EXPECT_EQ(FolderFiles(dir.path(), true), before);

  r = RunCli({"trial-experiment", base, "--algorithm", "3", "--dir", d, "--trials", "1",
              "--simulations", "1", "--overwrite"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto csv = TextLines(dir.Read("results.csv"));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[1].rfind("3,TIA Enh2,1,1,38,", 0), 0u) << csv[1];
  EXPECT_EQ(csv[2].rfind("3,TIA Enh2,1,2,42,", 0), 0u) << csv[2];
  EXPECT_EQ(dir.Read("ResultingMatlabDataTrial2.txt"), leftover);
  EXPECT_TRUE(Has(r.out, "also holds 1 result file that this run did not write")) << r.out;
  EXPECT_FALSE(Has(r.out, "LCRT Enh1")) << r.out;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "algorithm: 3 (TIA Enh2)\n"));
}

// Coverage counts whole receivers: two of three is 66 in the result file and
// in results.csv. The links are 11 Mbps: at the multicast rate of the start,
// 1 Mbps, the covered receivers get no packet (delivery 0); at 11 Mbps they
// get all of them.
TEST(ExperimentCommand, TwoOfThreeReceiversCoveredIs66) {
  TempFolder dir;
  TestForm maker;
  BuildCore(*maker, 38);
  maker->AddNode(100, 180, 180, 0);  // a member beside the source
  maker->CreateEdge(12, 100, -1.0f, 1);
  maker->NodeInformation[100 - 1].IsMemberOfMulticastGroup[0] = true;
  maker->AddNode(101, 300, 650, 0);  // a member no link reaches
  maker->NodeInformation[101 - 1].IsMemberOfMulticastGroup[0] = true;
  maker->WorkingFolder = dir.path();
  SaveNetwork(*maker, SetFile(1, 1));  // 42 non-GW nodes: one topology a trial
  for (const char* rate : {"1", "11"}) {
    SCOPED_TRACE(rate);
    const CliRunResult r = RunCli({"run-sets", "--dir", dir.path().string(), "--trials", "1",
                                   "--simulations", "1", "--multicast-rate", rate, "--overwrite"});
    ASSERT_EQ(r.rc, 0) << r.err;
    for (int v = 2; v <= 8; ++v)
      EXPECT_EQ(TextLines(dir.Read("ResultingMatlabDataTrial1Alg" + std::to_string(v) + ".txt"))[4],
                "66 ")
          << v;
    const auto csv = TextLines(dir.Read("results.csv"));
    ASSERT_EQ(csv.size(), 8u);
    const std::string delivery = std::string(rate) == "1" ? "0" : "100";
    for (size_t i = 1; i < csv.size(); ++i) {
      EXPECT_TRUE(Has(csv[i], ",66," + delivery)) << csv[i];
      EXPECT_EQ(csv[i].substr(csv[i].size() - delivery.size() - 1), "," + delivery) << csv[i];
    }
    EXPECT_TRUE(Has(dir.Read("run-info.txt"), std::string("multicast rate: ") + rate + " Mbps\n"));
  }
}

// A run into a folder that holds another run's files refuses, names what
// differs and changes nothing; the same run again goes ahead, and so does
// --overwrite.
TEST(ExperimentCommand, ARunWithOtherOptionsRefusesAndNamesTheDifference) {
  TempFolder in, dir;
  const std::string base = WriteBase(in);
  const std::string other = WriteBase(in, 1, "other.txt");
  const std::string d = dir.path().string();
  const std::vector<std::string> run = {"experiment", "--base", base, "--dir", d, "--trials", "1",
                                        "--simulations", "1"};
  ASSERT_EQ(RunCli(run).rc, 0);
  const auto before = FolderFiles(dir.path(), true);
  // The run with an option changed or added (a global option goes first).
  auto with = [&](std::vector<std::string> extra, bool front = false) {
    std::vector<std::string> args = run;
    for (size_t i = 0; i < extra.size(); ++i) {
      auto at = std::find(args.begin(), args.end(), extra[i]);
      if (at != args.end() && i + 1 < extra.size() && extra[i + 1].rfind("--", 0) != 0) {
        *(at + 1) = extra[++i];
      } else {
        const bool value = i + 1 < extra.size() && extra[i + 1].rfind("--", 0) != 0;
        auto pos = front ? args.begin() : args.end();
        pos = args.insert(pos, extra[i]);
        if (value) args.insert(pos + 1, extra[++i]);
      }
    }
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    const char* difference;
  } cases[] = {
      {with({"--simulations", "2"}), "simulations (recorded 1, this run 2)"},
      {with({"--multicast-rate", "5.5"}), "multicast rate (recorded 1 Mbps, this run 5.5 Mbps)"},
      {with({"--jobs", "2"}), "mode (recorded default, this run tasks)"},
      {with({"--parameter-set", "B"}, true), "parameter set (recorded A, this run B)"},
      {with({"--trials", "2"}), "set trials (recorded 1, this run 2)"},
      {{"experiment", "--base", other, "--dir", d, "--trials", "1", "--simulations", "1"},
       "base (recorded "},
      {{"trial-experiment", base, "--algorithm", "2", "--dir", d, "--trials", "1"},
       "it holds result files of a Run Simulation experiment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    const CliRunResult r = RunCli(c.args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "error: the folder \"" + d + "\" holds the files of another run: "))
        << r.err;
    EXPECT_TRUE(Has(r.err, c.difference)) << r.err;
    EXPECT_TRUE(Has(r.err, "--overwrite")) << r.err;
    EXPECT_EQ(FolderFiles(dir.path(), true), before);
  }
  // Another program version.
  const std::string info = dir.Read("run-info.txt");
  dir.Write("run-info.txt",
            StringReplace(info, "program: tessaran-cli ", "program: tessaran-cli 0.0.", false));
  CliRunResult r = RunCli(run);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "program (recorded tessaran-cli 0.0.")) << r.err;
  // Files without a record of their making.
  fs::remove(dir.path() / "run-info.txt");
  r = RunCli(run);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "without a run-info.txt")) << r.err;
  dir.Write("run-info.txt", info);

  // The same run again goes ahead and writes the same bytes.
  r = RunCli(run);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(dir.Read("results.csv"), before.at("results.csv"));
  EXPECT_EQ(dir.Read("run-info.txt"), info);

  // --overwrite goes ahead and records the new run.
  r = RunCli(with({"--multicast-rate", "2", "--overwrite"}));
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "note: writing over the files of another run (multicast rate")) << r.err;
  EXPECT_TRUE(Has(dir.Read("run-info.txt"), "multicast rate: 2 Mbps\n"));

  // In the task mode the number of threads does not change the files; the seed does.
  TempFolder parallel, again;
  const std::vector<std::string> jobs = {"experiment", "--base", base, "--dir",
                                         parallel.path().string(), "--trials", "1",
                                         "--simulations", "1", "--jobs", "2"};
  ASSERT_EQ(RunCli(jobs).rc, 0);
  const auto two = FolderFiles(parallel.path(), true);
  std::vector<std::string> args = jobs;
  args.back() = "3";
  args[4] = again.path().string();
  ASSERT_EQ(RunCli(args).rc, 0);
  EXPECT_EQ(FolderFiles(again.path(), true), two);
  args[4] = parallel.path().string();
  args.insert(args.end(), {"--seed", "2"});
  r = RunCli(args);
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(Has(r.err, "seed (recorded 1, this run 2)")) << r.err;
}

TEST(ExperimentReport, AveragesTheTrialsPerNodeCountWithAStudentTInterval) {
  TempFolder dir;
  // Two trials of variant 2 with two topologies each.
  auto row = [](int trial, int topology, int nodes, double throughput, double delay,
                double coverage) {
    cli::ResultRow r;
    r.variant = 2;
    r.trial = trial;
    r.topology = topology;
    r.nodes = nodes;
    r.throughput = throughput;
    r.delay = delay;
    r.jitter = 7;
    r.coverage = coverage;
    r.delivery = 99.5;
    auto text = [](double v) { return FloatToStr(v); };
    r.nodesText = std::to_string(nodes);
    r.throughputText = text(throughput);
    r.delayText = text(delay);
    r.jitterText = "7";
    r.coverageText = text(coverage);
    r.deliveryText = "99.5";
    return r;
  };
  const std::vector<cli::ResultRow> rows = {row(1, 1, 6, 10, 1000, 100),
                                            row(1, 2, 10, 30, 2000, 50),
                                            row(2, 1, 6, 20, 3000, 100),
                                            row(2, 2, 10, 30, 2000, 50)};
  std::ostringstream out, err;
  cli::WriteReport(dir.path(), rows, out, err);
  // mean 15, s = 7.0711, half width 12.706 * s / sqrt(2) = 63.53; the equal pair has none.
  const std::string dat = dir.Read("throughput.dat");
  EXPECT_TRUE(Has(dat, "# Alg2 TIA Enh1\n6 15 -48.53 78.53 2\n10 30 30 30 2\n")) << dat;
  EXPECT_TRUE(Has(dir.Read("delay.dat"), "\n6 2 -10.706 14.706 2\n"));  // in ms
  EXPECT_TRUE(Has(dir.Read("delivery.dat"), "\n6 99.5 99.5 99.5 2\n"));
  EXPECT_EQ(dir.Read("results.csv").substr(dir.Read("results.csv").find('\n') + 1),
            "2,TIA Enh1,1,1,6,10,1000,7,100,99.5\n2,TIA Enh1,1,2,10,30,2000,7,50,99.5\n"
            "2,TIA Enh1,2,1,6,20,3000,7,100,99.5\n2,TIA Enh1,2,2,10,30,2000,7,50,99.5\n");
  std::ostringstream summary;
  cli::PrintSummary(rows, summary);
  EXPECT_TRUE(Has(summary.str(), "delivery %")) << summary.str();
  // Per-trial means 20 and 25: mean 22.5, half width 12.706 * 3.5355 / sqrt(2) = 31.76;
  // delay in µs, as in the CSVs.
  EXPECT_TRUE(Has(summary.str(), "22.50 ± 31.76 [15.00 .. 30.00]")) << summary.str();
  EXPECT_TRUE(Has(summary.str(), "99.50 ± 0.00 [99.50 .. 99.50]")) << summary.str();
  EXPECT_TRUE(Has(summary.str(), "delay us")) << summary.str();
  EXPECT_TRUE(Has(dir.Read("summary.tex"), "Alg2 TIA Enh1 & $22.50 \\pm 31.76$ & $2000.0 \\pm 6353.0$"))
      << dir.Read("summary.tex");
  EXPECT_FALSE(Has(summary.str(), "PARTIAL")) << summary.str();
}

// The difference to the baseline is taken trial by trial over the trial's
// topologies, and its interval from the spread of those differences: a
// variant that is always the same amount apart differs with an interval of
// no width, however far the trials lie apart.
TEST(ExperimentReport, PairedDifferencesAreTakenTrialByTrial) {
  auto row = [](int variant, int trial, int topology, double throughput, double delay) {
    cli::ResultRow r;
    r.variant = variant;
    r.trial = trial;
    r.topology = topology;
    r.nodes = 4 * topology;
    r.throughput = throughput;
    r.delay = delay;
    r.jitter = r.coverage = r.delivery = 50;
    return r;
  };
  std::vector<cli::ResultRow> rows;
  // Baseline 2: trial means 100, 200, 300 (two topologies each). Variant 3:
  // throughput 1, 2, 3 above it (mean 2, s = 1), delay always 10 below it.
  // Variant 4 ran in trial 1 only.
  for (int t = 1; t <= 3; ++t)
    for (int k = 1; k <= 2; ++k) {
      const double base = 100.0 * t + (k == 1 ? -5 : 5);
      rows.push_back(row(2, t, k, base, 1000.0 * t));
      rows.push_back(row(3, t, k, base + t, 1000.0 * t - 10));
      if (t == 1) rows.push_back(row(4, t, k, base + 7, 1000.0));
    }
  const auto d = cli::PairedDifferences(rows, 2);
  ASSERT_EQ(d.size(), 10u);  // two variants x five figures
  auto find = [&](int variant, const std::string& figure) {
    for (const cli::PairedDifference& p : d)
      if (p.variant == variant && p.figure == figure) return p;
    ADD_FAILURE() << variant << " " << figure;
    return cli::PairedDifference{};
  };
  const auto throughput = find(3, "throughput_kbps");
  EXPECT_EQ(throughput.trials, 3);
  EXPECT_DOUBLE_EQ(throughput.mean, 2.0);
  EXPECT_NEAR(throughput.high - throughput.mean, 4.303 / std::sqrt(3.0), 1e-12);
  EXPECT_FALSE(throughput.Differs());
  const auto delay = find(3, "delay_us");
  EXPECT_DOUBLE_EQ(delay.mean, -10.0);
  EXPECT_DOUBLE_EQ(delay.low, -10.0);
  EXPECT_DOUBLE_EQ(delay.high, -10.0);
  EXPECT_TRUE(delay.Differs());
  const auto jitter = find(3, "jitter_us");
  EXPECT_EQ(jitter.mean, 0.0);
  EXPECT_EQ(jitter.high - jitter.low, 0.0);
  EXPECT_FALSE(jitter.Differs());
  const auto once = find(4, "throughput_kbps");
  EXPECT_EQ(once.trials, 1);
  EXPECT_DOUBLE_EQ(once.mean, 7.0);
  EXPECT_TRUE(std::isnan(once.low));
  EXPECT_FALSE(once.Differs());

  // t = 2 / (1 / sqrt 3) = 3.464 with 2 degrees of freedom: p = 0.0742; Holm
  // over the five tested differences (variant 4 has one trial, no test): the
  // second smallest p times 4.
  EXPECT_NEAR(throughput.p, 0.07418, 1e-5);
  EXPECT_NEAR(throughput.pHolm, 4 * throughput.p, 1e-12);
  EXPECT_FALSE(throughput.DiffersHolm());
  EXPECT_TRUE(delay.DiffersHolm());
  EXPECT_TRUE(std::isnan(once.p));

  const std::string csv = cli::PairedCsv(d);
  EXPECT_TRUE(Has(csv, "Holm's step-down method over the 5 comparisons")) << csv;
  EXPECT_TRUE(Has(csv, "3,TIA Enh2,2,TIA Enh1,delay_us,3,-10,-10,-10,yes,0,0,yes\n")) << csv;
  EXPECT_TRUE(Has(csv, "3,TIA Enh2,2,TIA Enh1,throughput_kbps,3,2,-0.4843382083,4.484338208,no,"
                       "0.07417990023,0.2967196009,no\n"))
      << csv;
  EXPECT_TRUE(Has(csv, "4,Enhanced TIA,2,TIA Enh1,throughput_kbps,1,7,,,,,,\n")) << csv;
  std::ostringstream table;
  cli::PrintPaired(d, 2, "", table);
  EXPECT_TRUE(Has(table.str(), "-10.0 [-10.0, -10.0] **")) << table.str();  // µs
  EXPECT_TRUE(cli::PairedDifferences(rows, 8).empty());
}

}  // namespace
}  // namespace tess::test
