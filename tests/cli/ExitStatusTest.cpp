// The command line's exit statuses and the first line it says on stderr:
// usage errors (with the nearest name for a slip), runtime failures, model
// errors with and without their acceptance; and the options an experiment
// shares with a study.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliRun.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The bundled small network with the links to its four gateways cut and
// member 13 cut off: the source reaches no gateway at any K, so every routing
// ends without a UGW and with member 13 uncovered.
std::string WriteCutOff(const TempFolder& dir) {
  std::ifstream in(ExamplePath("small-a.txt"));
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string number, a, b;
    words >> number >> a >> b;
    const bool toGateway = (a == "6" && b == "1") || (a == "8" && b == "2") ||
                           (a == "10" && b == "3") || (a == "13" && b == "4") ||
                           (a == "11" && b == "13");
    if (toGateway) continue;
    if (line.rfind("Active Edge Number= 18", 0) == 0) line = "Active Edge Number= 13";
    out << line << "\n";
  }
  const fs::path file = dir.path() / "cut-off.txt";
  std::ofstream(file) << out.str();
  return file.string();
}

TEST(ExitStatus, CommandLinesGiveTheirStatusAndFirstLine) {
  TempFolder dir;
  const std::string cut = WriteCutOff(dir);
  const std::string small = ExamplePath("small-a.txt");
  const std::string base = ExamplePath("base-a.txt");
  const std::string out = (dir.path() / "out").string();
  const std::string kModelError =
      "model error: ERROR!!! | Access Area-0 has no GW to be assigned as UGW";
  // A batch's first line of it: its count in the simulation it first came in, and where.
  const std::string kFirstInBatch =
      kModelError + ": once in Alg2 trial 1, topology 1 (10 non-GW), simulation 1 "
                    "(run-info.txt counts the later ones)";
  struct Case {
    std::vector<std::string> args;
    int rc;
    std::string first;  // the first line on stderr
  } cases[] = {
      // Usage: status 2, the slip named with the nearest name.
      {{"experimnet"}, 2, "error: \"experimnet\" is not a command; did you mean \"experiment\"?"},
      {{"--parameter-set", "B", "experimnet", "--dir", "x"},
       2,
       "error: \"experimnet\" is not a command; did you mean \"experiment\"?"},
      {{"experiment", "--simulatons", "3"},
       2,
       "error: experiment has no option \"--simulatons\"; did you mean \"--simulations\"?"},
      {{"simulate", base, "--algoritm", "2"},
       2,
       "error: simulate has no option \"--algoritm\"; did you mean \"--algorithm\"?"},
      {{"experiment", "--trials", "abc"},
       2,
       "error: --trials: takes a whole number (1 to 1000), not \"abc\""},
      {{"experiment", "--trials", "0"}, 2, "error: --trials: takes a whole number from 1 to 1000, not 0"},
      {{"experiment", "--jobs", "many"},
       2,
       "error: --jobs: takes a whole number of threads from 1 to 256, 0 or \"auto\", not \"many\""},
      {{"experiment", "--variants", "2,9"},
       2,
       "error: --variants: takes a list of variants, each 1..8 or a caption (\"Original Paper\" ... "
       "\"AllEnhancements\"), not \"9\""},
      {{"experiment", "--parameter-set", "C"}, 2, "error: --parameter-set: C not in {A,B}"},
      {{"simulate", "--algorithm", "2"}, 2, "error: FILE is required"},
      {{"simulate", base, "--algorithm", "2", "--simulations", "1001"},
       2,
       "error: --simulations: takes a whole number from 1 to 1000, not 1001"},
      // Runtime failures: status 1.
      {{"simulate", (dir.path() / "none.txt").string(), "--algorithm", "2"}, 1, "error: "},
      {{"simulate", base, "--algorithm", "2", "--source", "999"},
       1,
       "error: --source 999: " + base + " has no node 999 (give a node of the network)"},
      {{"route", base, "--algorithm", "2", "--source", "x"},
       1,
       "error: --source x: " + base + " has no node x (give a node of the network)"},
      // The network file's problems: status 3.
      {{"topology", "--check", cut}, 3, "warning: " + cut + ":16: the source node 12 is joined to no gateway; the routing finds no UGW at any "
       "K and covers only the members the source's own trees reach"},
      // A routing a larger K mended: warnings (the check's first), status 0.
      {{"simulate", small, "--algorithm", "2", "--simulations", "1"},
       0,
       "warning: " + small + ":16: the nearest gateway is 3 hops from the source node 12, beyond "
       "the starting K = 1: the routing finds no UGW for access area 0 until its coverage loop "
       "has grown K to 3 (or start with --k 3)"},
      // A routing that ended without a UGW: a model error, status 4 unless accepted.
      {{"simulate", cut, "--algorithm", "2", "--simulations", "2"},
       1,
       "warning: " + cut + ":16: the source node 12 is joined to no gateway; the routing finds no UGW at any "
       "K and covers only the members the source's own trees reach"},
      {{"simulate", cut, "--algorithm", "2", "--simulations", "2", "-q",
        "--accept-network-problems"},
       4,
       kModelError + " (2 times)"},
      {{"simulate", cut, "--algorithm", "2", "--simulations", "1", "--allow-model-errors",
        "--accept-network-problems"},
       0,
       "warning: " + cut + ":16: the source node 12 is joined to no gateway; the routing finds no UGW at any "
       "K and covers only the members the source's own trees reach"},
      {{"route", cut, "--algorithm", "2", "--format", "json"}, 4, kModelError},
      {{"experiment", "-q", "--base", cut, "--dir", out, "--trials", "1", "--simulations", "1",
        "--variants", "2", "--accept-network-problems"},
       4,
       kFirstInBatch},
      {{"experiment", "--dir", out + "-accepted", "--base", cut, "--trials", "1",
        "--simulations", "1", "--variants", "2", "--allow-model-errors", "--quiet",
        "--accept-network-problems"},
       0,
       kFirstInBatch},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const CliRunResult r = RunCli(c.args);
    EXPECT_EQ(r.rc, c.rc) << r.err;
    if (c.first == "error: ")
      EXPECT_EQ(FirstLine(r.err).rfind(c.first, 0), 0u) << r.err;
    else
      EXPECT_EQ(FirstLine(r.err), c.first) << r.err;
  }

  // The task mode shows the tasks' messages as they come; collect, which
  // reports tasks run anywhere, finds them in its report.
  const std::string jobs = (dir.path() / "jobs").string();
  CliRunResult r = RunCli({"experiment", "-q", "--base", cut, "--dir", jobs, "--trials", "1",
                           "--simulations", "1", "--variants", "2", "-j", "2",
                           "--accept-network-problems"});
  EXPECT_EQ(r.rc, 4) << r.err;
  EXPECT_EQ(FirstLine(r.err), kFirstInBatch) << r.err;
  r = RunCli({"collect", "--dir", jobs, "-q"});
  EXPECT_EQ(r.rc, 4) << r.err;
  EXPECT_EQ(FirstLine(r.err).rfind("error: model errors: ", 0), 0u) << r.err;
  // The report's count and place of each model error, on stderr as well.
  EXPECT_TRUE(Has(r.err, "\n  ERROR!!! | Access Area-0 has no GW to be assigned as UGW: "))
      << r.err;
  EXPECT_EQ(RunCli({"collect", "--dir", jobs, "-q", "--allow-model-errors"}).rc, 0);

  // A study on such a base: refused by the check, or run and failed by its model errors.
  const fs::path study = dir.path() / "cut.toml";
  std::ofstream(study) << "base = \"" << cut << "\"\ntrials = 1\nsimulations = 1\nvariants = [2]\n";
  const std::string points = (dir.path() / "points").string();
  r = RunCli({"study", study.string(), "--dir", points, "-q"});
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(FirstLine(r.err).rfind("error: " + study.string() + ":1: the base network has a fault: ", 0), 0u) << r.err;
  r = RunCli({"study", study.string(), "--dir", points, "-q", "--accept-network-problems"});
  EXPECT_EQ(r.rc, 4) << r.err;
  EXPECT_EQ(FirstLine(r.err).rfind(kModelError + ": once in ", 0), 0u) << r.err;

  // The run that failed still wrote its files, and its record says what came
  // how often and where.
  const auto files = FolderFiles(out);
  EXPECT_EQ(files.count("results.csv"), 1u);
  const std::string info = files.at("run-info.txt");
  EXPECT_NE(info.find("ERROR!!! | Access Area-0 has no GW to be assigned as UGW: "),
            std::string::npos)
      << info;
  EXPECT_NE(info.find(", first at Alg2 trial 1, topology 1 "), std::string::npos) << info;
  // Without a UGW the coverage counts the members on access area 0's trees
  // (3 of 4; member 13 is cut off); from 30 non-GW nodes on the grown nodes
  // join a gateway and member 13, and a larger K mends the routing: 100 %.
  const std::vector<std::string> result = TextLines(files.at("ResultingMatlabDataTrial1Alg2.txt"));
  ASSERT_EQ(result.size(), 5u);
  EXPECT_EQ(result[4].rfind("75 75 75 75 75 100 ", 0), 0u) << result[4];
  EXPECT_NE(info.find("a larger K found one: "), std::string::npos) << info;
}

// Options of every command also come after the command's name, and its
// --help lists them with the exit statuses.
TEST(ExitStatus, GlobalOptionsAfterTheCommandAndInItsHelp) {
  const CliRunResult help = RunCli({"experiment", "--help"});
  EXPECT_EQ(help.rc, 0);
  for (const char* part : {"--parameter-set", "-q,--quiet", "--allow-model-errors", "-j,--jobs",
                           "--variants", "--k", "Exit status: 0 done; 1 ", "2 the command line is wrong",
                           "4 model errors"})
    EXPECT_TRUE(Has(help.out, part)) << part;
  // trace-summary runs no simulation: its help lists neither a parameter set
  // nor model errors (it still takes the options).
  const CliRunResult summary = RunCli({"trace-summary", "--help"});
  EXPECT_EQ(summary.rc, 0);
  for (const char* part : {"--parameter-set", "--allow-model-errors", "model errors"})
    EXPECT_FALSE(Has(summary.out, part)) << part;
  EXPECT_TRUE(Has(summary.out, "-q,--quiet")) << summary.out;
  EXPECT_EQ(RunCli({"trace-summary", "missing.csv", "--parameter-set", "B"}).rc, 1);
  const std::string file = ExamplePath("base-a.txt");
  const CliRunResult before =
      RunCli({"--parameter-set", "B", "simulate", file, "--algorithm", "2", "--simulations", "1"});
  const CliRunResult after =
      RunCli({"simulate", file, "--algorithm", "2", "--simulations", "1", "--parameter-set", "B"});
  const CliRunResult setA = RunCli({"simulate", file, "--algorithm", "2", "--simulations", "1"});
  EXPECT_EQ(before.rc, 0) << before.err;
  EXPECT_EQ(before.out, after.out);
  EXPECT_NE(before.out, setA.out);
}

// The output a script reads: a row a simulation, or one JSON object.
TEST(ExitStatus, MachineReadableOutput) {
  const std::string file = ExamplePath("base-a.txt");
  const CliRunResult text = RunCli({"simulate", file, "--algorithm", "2", "--simulations", "2"});
  const CliRunResult csv =
      RunCli({"simulate", file, "--algorithm", "2", "--simulations", "2", "--format", "csv"});
  const CliRunResult json =
      RunCli({"simulate", file, "--algorithm", "2", "--simulations", "2", "--format", "json"});
  ASSERT_EQ(csv.rc, 0) << csv.err;
  const std::vector<std::string> rows = TextLines(csv.out);
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  EXPECT_EQ(rows[0],
            "simulation,k,events,delay_us,jitter_us,throughput_kbps,coverage_percent,"
            "delivery_percent,routing_failed");
  EXPECT_EQ(rows[1].rfind("1,", 0), 0u);
  EXPECT_EQ(rows[2].substr(rows[2].size() - 2), ",0");
  EXPECT_EQ(json.rc, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"file\": \"", 0), 0u) << json.out;
  EXPECT_TRUE(Has(json.out, "\"simulation\": 2, \"k\": ")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"routing_failed\": false}")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"messages\": []}\n")) << json.out;
  // The same figures as the text: simulation 1's K, events and delay.
  std::vector<std::string> fields;
  std::istringstream row(rows[1]);
  for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 9u);
  EXPECT_TRUE(Has(text.out, "simulation 1 (K " + fields[1] + ", " + fields[2] +
                                " events): delay " + fields[3] + " us,"))
      << text.out << rows[1];

  const CliRunResult route = RunCli({"route", file, "--algorithm", "2", "--format", "json"});
  EXPECT_EQ(route.rc, 0) << route.err;
  EXPECT_EQ(route.out.rfind("{\"file\": ", 0), 0u) << route.out;
  for (const char* part : {"\"final_k\": ", "\"ugw\": ", "\"areas\": [", "\"forwarders\": [",
                           "\"coverage_percent\": 100, "})
    EXPECT_TRUE(Has(route.out, part)) << part << "\n" << route.out;
  EXPECT_EQ(route.err, "");
}

// experiment --variants, --simulations above the parameter set's 10 and the
// study of the same run give the same bytes; --k is the run's initial K and
// is recorded.
TEST(ExitStatus, ExperimentOptionsGiveTheStudysBytes) {
  TempFolder dir;
  const std::string base = WriteBase(dir);
  const fs::path ex = dir.path() / "experiment";
  const fs::path st = dir.path() / "study";
  CliRunResult r = RunCli({"experiment", "--base", base, "--dir", ex.string(), "--trials", "1",
                           "--simulations", "20", "--variants", "2,AllEnhancements", "-q"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path studyFile = dir.path() / "s.toml";
  std::ofstream(studyFile) << "base = \"" << base << "\"\ntrials = 1\nsimulations = 20\n"
                           << "variants = [2, 8]\n";
  r = RunCli({"study", studyFile.string(), "--dir", st.string(), "-q"});
  ASSERT_EQ(r.rc, 0) << r.err;
  auto fromExperiment = FolderFiles(ex);
  auto fromStudy = FolderFiles(st / "point-1");
  // The records differ in the command (and the study names its block); the
  // rows name the run by its record.
  fromExperiment.erase("run-info.txt");
  fromStudy.erase("run-info.txt");
  for (auto* files : {&fromExperiment, &fromStudy})
    for (auto& [name, bytes] : *files)
      if (name.rfind("tasks/", 0) == 0) {
        const size_t run = bytes.find("\nrun ");
        if (run != std::string::npos) bytes.erase(run, bytes.find('\n', run + 1) - run);
      }
  EXPECT_EQ(fromExperiment.size(), fromStudy.size());
  EXPECT_TRUE(fromExperiment == fromStudy);
  EXPECT_EQ(fromExperiment.count("ResultingMatlabDataTrial1Alg8.txt"), 1u);
  EXPECT_EQ(fromExperiment.count("ResultingMatlabDataTrial1Alg3.txt"), 0u);
  // The per-simulation table holds all 20.
  const std::string sims = fromExperiment.at("simulations.csv");
  EXPECT_TRUE(Has(sims, ",20,")) << sims.substr(0, 400);

  const fs::path k3 = dir.path() / "k3";
  r = RunCli({"experiment", "--base", ExamplePath("small-a.txt"), "--dir", k3.string(),
              "--trials", "1", "--simulations", "1", "--variants", "2", "--k", "3"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // At K 3 the gateway is in reach at once: no routing had to be mended.
  EXPECT_FALSE(Has(r.err, "had no GW")) << r.err;
  EXPECT_TRUE(Has(FolderFiles(k3).at("run-info.txt"), "initial K: 3\n"));
  // Off a terminal the progress is a line every few seconds, not one a
  // topology (this run has nine).
  const std::vector<std::string> lines = TextLines(r.err);
  const auto progress = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return Has(l, "  elapsed "); });
  EXPECT_GE(progress, 1) << r.err;
  EXPECT_LE(progress, 3) << r.err;
  r = RunCli({"experiment", "--base", ExamplePath("small-a.txt"), "--dir", k3.string(),
              "--trials", "1", "--simulations", "1", "--variants", "2"});
  EXPECT_EQ(r.rc, 1) << "another run's folder";

  // -j auto and -j 0 are the machine's cores; the task mode's files are the
  // same for every count of threads.
  const fs::path autoJobs = dir.path() / "auto", two = dir.path() / "two", zero = dir.path() / "zero";
  for (const auto& [folder, jobs] :
       {std::pair{autoJobs, "auto"}, std::pair{two, "2"}, std::pair{zero, "0"}}) {
    r = RunCli({"experiment", "--base", base, "--dir", folder.string(), "--trials", "1",
                "--simulations", "1", "--variants", "2", "-q", "-j", jobs});
    ASSERT_EQ(r.rc, 0) << jobs << r.err;
  }
  auto a = FolderFiles(autoJobs), b = FolderFiles(two), z = FolderFiles(zero);
  EXPECT_EQ(a.size(), b.size());
  for (auto* files : {&a, &b, &z}) files->erase("run-info.txt");
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(z == b);
}

}  // namespace
}  // namespace tess::test
