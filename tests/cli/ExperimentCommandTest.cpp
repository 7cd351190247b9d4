// The experiment commands of the command line, run in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cli/Cli.h"
#include "cli/ExperimentReport.h"
#include "experiment/SmallNetworks.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int rc;
  std::string out, err;
};

Result RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "tessaran-cli");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int rc = cli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

// Every file of a folder but the pictures, by name.
std::map<std::string, std::string> Files(const TempFolder& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() != ".png") m[e.path().filename().string()] = dir.Read(e.path().filename().string());
  return m;
}

// A base of 38 ordinary nodes: every trial steps through 38 and 42.
std::string WriteBase(const TempFolder& where) {
  TestForm maker;
  BuildCore(*maker, 36);
  maker->WorkingFolder = where.path();
  SaveNetwork(*maker, "base.txt");
  return (where.path() / "base.txt").string();
}

TEST(ExperimentCommand, TheSameBaseGivesTheSameBytesOnEveryRun) {
  TempFolder in, first, second;
  const std::string base = WriteBase(in);
  for (const TempFolder* dir : {&first, &second}) {
    const Result r = RunCli({"experiment", "--base", base, "--dir", dir->path().string(),
                             "--trials", "1", "--simulations", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  const auto a = Files(first), b = Files(second);
  EXPECT_EQ(a, b);
  for (int v = 2; v <= 8; ++v)
    EXPECT_EQ(a.count("ResultingMatlabDataTrial1Alg" + std::to_string(v) + ".txt"), 1u) << v;
  EXPECT_EQ(a.count("_TOPOLOGY_Tr1_Topo2.txt"), 1u);
  EXPECT_EQ(a.count("_TOPOLOGY_Tr1_Topo3.txt"), 0u);

  // results.csv: a header and one row per variant and topology, values as in the files.
  std::istringstream csv(a.at("results.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line,
            "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,"
            "jitter_us,coverage_pct");
  std::vector<std::string> rows;
  while (std::getline(csv, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0].rfind("2,TIA Enh1,1,1,38,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[13].rfind("8,AllEnhancements,1,2,42,", 0), 0u) << rows[13];
  const std::string alg2 = a.at("ResultingMatlabDataTrial1Alg2.txt");
  const size_t line2 = alg2.find("\r\n") + 2;
  const std::string throughput = alg2.substr(line2, alg2.find(' ', line2) - line2);
  EXPECT_NE(rows[0].find("," + throughput + ","), std::string::npos) << rows[0];

  for (const char* fig : {"throughput", "delay", "jitter", "coverage"}) {
    EXPECT_EQ(a.count(std::string(fig) + ".dat"), 1u) << fig;
    EXPECT_EQ(a.count(std::string(fig) + ".gp"), 1u) << fig;
  }
}

TEST(ExperimentCommand, RunSetsWithoutSetsAndBadCountsEndWithAnError) {
  TempFolder empty;
  Result r = RunCli({"run-sets", "--dir", empty.path().string()});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("_TOPOLOGY_Tr1_Topo1.txt"), std::string::npos) << r.err;
  r = RunCli({"run-sets", "--dir", empty.path().string(), "--simulations", "11"});
  EXPECT_NE(r.rc, 0);
  r = RunCli({"generate-sets", (empty.path() / "missing.txt").string(), "--dir",
              empty.path().string()});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}

TEST(ExperimentCommand, GenerateSetsThenRunSetsAndTheTrialButtonCommand) {
  TempFolder in, dir, trial;
  const std::string base = WriteBase(in);
  Result r = RunCli({"generate-sets", base, "--dir", dir.path().string(), "--trials", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("2 files a trial"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "_TOPOLOGY_Tr2_Topo2.txt"));
  r = RunCli({"run-sets", "--dir", dir.path().string(), "--trials", "1", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "ResultingMatlabDataTrial1Alg8.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "ResultingMatlabDataTrial2Alg2.txt"));
  EXPECT_NE(r.out.find("Alg8 AllEnhancements"), std::string::npos) << r.out;

  r = RunCli({"trial-experiment", base, "--algorithm", "3", "--dir", trial.path().string(),
              "--trials", "1", "--simulations", "1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::exists(trial.path() / "_Topology_1of1.txt"));
  EXPECT_TRUE(fs::exists(trial.path() / "_Topology_2of1.txt"));
  EXPECT_NE(trial.Read("results.csv").find("\n3,TIA Enh2,1,2,42,"), std::string::npos);
}

TEST(ExperimentReport, AveragesTheTrialsPerNodeCountWithAStudentTInterval) {
  TempFolder dir;
  // Two trials of variant 2 with two topologies each; a third file disagrees with itself.
  dir.Write("ResultingMatlabDataTrial1Alg2.txt", "6 10 \r\n10 30 \r\n1000 2000 \r\n7 7 \r\n100 50 \r\n");
  dir.Write("ResultingMatlabDataTrial2Alg2.txt", "6 10 \r\n20 30 \r\n3000 2000 \r\n7 7 \r\n100 50 \r\n");
  const auto rows = cli::ReadResultFiles(dir.path(), 2, {2, 3}, false);
  ASSERT_EQ(rows.size(), 4u);
  std::ostringstream out, err;
  cli::WriteReport(dir.path(), rows, out, err);
  // mean 15, s = 7.0711, half width 12.706 * s / sqrt(2) = 63.53; the equal pair has none.
  const std::string dat = dir.Read("throughput.dat");
  EXPECT_NE(dat.find("# Alg2 TIA Enh1\n6 15 -48.53 78.53 2\n10 30 30 30 2\n"), std::string::npos) << dat;
  EXPECT_NE(dir.Read("delay.dat").find("\n6 2 -10.706 14.706 2\n"), std::string::npos);  // in ms
  EXPECT_EQ(dir.Read("results.csv").substr(dir.Read("results.csv").find('\n') + 1),
            "2,TIA Enh1,1,1,6,10,1000,7,100\n2,TIA Enh1,1,2,10,30,2000,7,50\n"
            "2,TIA Enh1,2,1,6,20,3000,7,100\n2,TIA Enh1,2,2,10,30,2000,7,50\n");

  dir.Write("ResultingMatlabDataTrial1Alg3.txt", "6 10 \r\n10 \r\n1 2 \r\n1 2 \r\n1 2 \r\n");
  EXPECT_THROW(cli::ReadResultFiles(dir.path(), 1, {3}, false), std::exception);
}

}  // namespace
}  // namespace tess::test
