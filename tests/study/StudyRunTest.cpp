// Studies run through the command line: the bundled sets, an override, a sweep.
#include <gtest/gtest.h>

#include "runs/ExperimentReport.h"
#include "runs/RunRecord.h"
#include "study/StudyTestSupport.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::string BaseLine() { return "base = \"" + ExamplePath("base-a.txt") + "\"\n"; }

// The bundled study of a set gives the files of the experiment command of
// that set (here on one trial with one simulation a topology); run-info.txt
// says what the experiment's says (but the command and the base's path; its
// checksum is the same) and records the whole block.
TEST(StudyRun, BundledStudiesGiveTheExperimentsBytes) {
  for (const char* set : {"A", "B"}) {
    TempFolder st, ex;
    const std::string file =
        (StudiesFolder() / (set == std::string("A") ? "set-a.toml" : "set-b.toml")).string();
    CliResult r =
        RunCli({"study", file, "--dir", st.path().string(), "--trials", "1", "--simulations", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
    r = RunCli({"--parameter-set", set, "experiment", "--dir", ex.path().string(), "--trials", "1",
                "--simulations", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
    auto fromStudy = FilesOf(st.path() / "point-1");
    auto fromExperiment = FilesOf(ex.path());
    const std::string info = fromStudy["run-info.txt"];
    const auto study = runs::RunRecord::Parse(info);
    const auto plain = runs::RunRecord::Parse(fromExperiment["run-info.txt"]);
    // The experiment took the bundled base, the study names its file.
    for (const auto& [key, value] : plain.Fields()) {
      if (key == "command" || key == "base") continue;
      EXPECT_EQ(study.Get(key), value) << set << " " << key;
    }
    EXPECT_EQ(plain.Get("base"), std::string("bundled examples/base-") +
                                     (set == std::string("A") ? "a" : "b") + ".txt");
    EXPECT_EQ(study.Get("command"), "study");
    EXPECT_EQ(study.Get("parameter set"), set);
    EXPECT_NE(info.find(set == std::string("A") ? "\n  MaxNumOfNonGWNodes = 42\n"
                                                : "\n  MaxNumOfNonGWNodes = 92\n"),
              std::string::npos)
        << info;
    fromStudy.erase("run-info.txt");
    fromExperiment.erase("run-info.txt");
    EXPECT_EQ(fromStudy.size(), fromExperiment.size()) << set;
    EXPECT_TRUE(fromStudy == fromExperiment) << set;
    EXPECT_EQ(ReadFile(st.path() / "points.csv"), "point,folder\n1,point-1\n");
    EXPECT_EQ(ReadFile(st.path() / "study.toml"), ReadFile(file));
  }
}

// A study's [precision]: each point runs its own waves and stops on its
// own, its folder and the study's report holding the trials it needed.
TEST(StudyRun, EachPointFindsItsOwnTrials) {
  TempFolder dir;
  const fs::path file = dir.path() / "precise.toml";
  WriteFile(file, BaseLine() +
                      "simulations = 2\nvariants = [2, 3]\n[sweep]\nOnToOnProbability = [0.2, "
                      "0.5]\n[precision]\ntarget = \"3%\"\nfigures = [\"throughput\"]\n"
                      "min-trials = 2\nmax-trials = 12\n");
  const fs::path out = dir.path() / "out";
  const CliResult r = RunCli({"study", file.string(), "--dir", out.string(), "--jobs", "4"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("[precision]: each point runs waves of trials"), std::string::npos)
      << r.out;
  std::map<std::string, int> trials;
  for (const char* point : {"point-1", "point-2"}) {
    const auto record = runs::RunRecord::Parse(ReadFile(out / point / "run-info.txt"));
    trials[point] = std::stoi(record.Get("trials"));
    EXPECT_EQ(record.Get("mode"), "tasks") << point;
    const std::string met = record.Get("precision met");
    EXPECT_TRUE(met == "yes, after " + record.Get("trials") + " trials" ||
                met == "no: not met at the most trials, 12")
        << point << " " << met;
    EXPECT_NE(ReadFile(out / point / "summary.txt").find("\nPrecision: target 3 % "),
              std::string::npos);
  }
  // The calmer traffic meets the target on its first wave, the busier not.
  EXPECT_EQ(trials["point-1"], 2);
  EXPECT_NE(ReadFile(out / "run-info.txt")
                .find("\npoint-1: OnToOnProbability = 0.2: complete, 2 trials, precision met: "
                      "yes, after 2 trials\n"),
            std::string::npos)
      << ReadFile(out / "run-info.txt");
  EXPECT_GT(trials["point-2"], 2);
  // The study's table holds every trial of each point: 10 topologies a trial, 2 variants.
  const std::string csv = ReadFile(out / "results.csv");
  size_t lines = 0;
  for (char c : csv) lines += c == '\n';
  EXPECT_EQ(lines, 1 + 2u * 10u * static_cast<size_t>(trials["point-1"] + trials["point-2"]));
}

// With no data traffic the only packets are the video's, one at a time in
// the network, and a receiver's first and last packet take the same time to
// arrive: its throughput is one 12 kbit packet per interval, 12 000 000 /
// interval kbit/s (120 at 100 ms, 60 at 200 ms). In the --jobs mode every
// (variant, trial) task starts a generator of its own, so both points draw
// the same routing at 10 s on their one topology: the node counts, the
// coverage and the delay stay. (The jitter moves with the order in which the
// forwarders happen to be drawn, which follows the number of events.)
TEST(StudyRun, ALongerVideoIntervalWithoutDataTrafficHalvesTheThroughput) {
  TempFolder dir;
  WriteFile(dir.path() / "s.toml", BaseLine() +
                                       "trials = 1\nsimulations = 1\n"
                                       "[model]\nDataTrafficEnabled = false\n"
                                       "MaxNumOfNonGWNodes = 6\n"
                                       "[sweep]\nVideoPacketInterval = [100000, 200000]\n");
  const CliResult r = RunCli({"study", (dir.path() / "s.toml").string(), "--dir",
                              (dir.path() / "out").string(), "--jobs", "2"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::vector<int> variants = {2, 3, 4, 5, 6, 7, 8};
  const auto fast = RowsOfTasks(dir.path() / "out" / "point-1", 1, variants);
  const auto slow = RowsOfTasks(dir.path() / "out" / "point-2", 1, variants);
  ASSERT_EQ(fast.size(), 7u);  // one per variant: one trial, one topology (6 non-GW nodes)
  ASSERT_EQ(slow.size(), fast.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    SCOPED_TRACE("variant " + std::to_string(fast[i].variant));
    EXPECT_NEAR(fast[i].throughput, 120.0, 1e-4);
    EXPECT_NEAR(slow[i].throughput, 60.0, 1e-4);
    EXPECT_NEAR(fast[i].throughput / slow[i].throughput, 2.0, 1e-6);
    EXPECT_EQ(fast[i].nodesText, slow[i].nodesText);
    EXPECT_EQ(fast[i].coverageText, slow[i].coverageText);
    EXPECT_EQ(fast[i].delayText, slow[i].delayText);
  }
}

// Four points of a 2 x 2 sweep are the four studies that set the same values
// in [model], run alone: every file of each point's folder.
TEST(StudyRun, EachPointOfASweepEqualsTheStudyOfItsValuesRunAlone) {
  TempFolder dir;
  const std::string common = BaseLine() +
                             "trials = 1\nsimulations = 1\nvariants = [2, 8]\n"
                             "[model]\nMaxNumOfNonGWNodes = 10\n";
  WriteFile(dir.path() / "sweep.toml",
            common + "[sweep]\nOnToOnProbability = [0.2, 0.9]\nDataBufferSize = [3, 4000]\n");
  CliResult r = RunCli(
      {"study", (dir.path() / "sweep.toml").string(), "--dir", (dir.path() / "sweep").string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.path() / "sweep" / "points.csv"),
            "point,folder,OnToOnProbability,DataBufferSize\n"
            "1,point-1,0.2,3\n2,point-2,0.2,4000\n3,point-3,0.9,3\n4,point-4,0.9,4000\n");
  const char* const values[4][2] = {{"0.2", "3"}, {"0.2", "4000"}, {"0.9", "3"}, {"0.9", "4000"}};
  std::vector<std::string> throughputs;
  for (int k = 0; k < 4; ++k) {
    const std::string name = "alone" + std::to_string(k + 1);
    WriteFile(dir.path() / (name + ".toml"), common + "OnToOnProbability = " + values[k][0] +
                                                 "\nDataBufferSize = " + values[k][1] + "\n");
    r = RunCli(
        {"study", (dir.path() / (name + ".toml")).string(), "--dir", (dir.path() / name).string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto point = FilesOf(dir.path() / "sweep" / ("point-" + std::to_string(k + 1)));
    const auto alone = FilesOf(dir.path() / name / "point-1");
    EXPECT_TRUE(point == alone) << k;
    EXPECT_EQ(point.count("ResultingMatlabDataTrial1Alg8.txt"), 1u);
    EXPECT_EQ(point.count("ResultingMatlabDataTrial1Alg3.txt"), 0u);
    throughputs.push_back(point.at("ResultingMatlabDataTrial1Alg2.txt"));
  }
  // The swept values reach the model: the traffic and the buffers change the figures.
  EXPECT_NE(throughputs[1], throughputs[3]);
  EXPECT_NE(throughputs[2], throughputs[3]);
}

// A list of variants with a gap runs its stretches in order: the first
// stretch draws what a run without the gap draws.
TEST(StudyRun, VariantsWithAGapRunOnlyThoseListed) {
  TempFolder dir;
  const std::string common = BaseLine() +
                             "trials = 1\nsimulations = 1\n[model]\n"
                             "MaxNumOfNonGWNodes = 6\n";
  WriteFile(dir.path() / "gap.toml", "variants = [2, 3, 6]\n" + common);
  WriteFile(dir.path() / "run.toml", "variants = [2, 3, 4, 5, 6]\n" + common);
  for (const char* name : {"gap", "run"}) {
    const CliResult r = RunCli({"study", (dir.path() / (std::string(name) + ".toml")).string(),
                                "--dir", (dir.path() / name).string()});
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  const auto gap = FilesOf(dir.path() / "gap" / "point-1");
  const auto run = FilesOf(dir.path() / "run" / "point-1");
  for (int v = 2; v <= 8; ++v) {
    const std::string file = "ResultingMatlabDataTrial1Alg" + std::to_string(v) + ".txt";
    EXPECT_EQ(gap.count(file), v == 2 || v == 3 || v == 6 ? 1u : 0u) << v;
  }
  EXPECT_EQ(gap.at("ResultingMatlabDataTrial1Alg2.txt"),
            run.at("ResultingMatlabDataTrial1Alg2.txt"));
  EXPECT_EQ(gap.at("ResultingMatlabDataTrial1Alg3.txt"),
            run.at("ResultingMatlabDataTrial1Alg3.txt"));
  EXPECT_NE(gap.at("run-info.txt").find("\nvariants: 2 3 6\n"), std::string::npos);
}

// A point's folder belongs to one block: a study with another value of a
// member refuses, names it and leaves the folder as it was; --overwrite goes
// ahead, and the same study again is a repeat.
TEST(StudyRun, AFolderOfAnotherBlockRefusesUnlessOverwritten) {
  TempFolder dir;
  const std::string common = BaseLine() +
                             "trials = 1\nsimulations = 1\nvariants = [2]\n[model]\n"
                             "MaxNumOfNonGWNodes = 6\n";
  WriteFile(dir.path() / "low.toml", common + "OnToOnProbability = 0.2\n");
  WriteFile(dir.path() / "high.toml", common + "OnToOnProbability = 0.3\n");
  const std::string out = (dir.path() / "out").string();
  CliResult r = RunCli({"study", (dir.path() / "low.toml").string(), "--dir", out});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto before = FilesOf(dir.path() / "out" / "point-1");
  r = RunCli({"study", (dir.path() / "high.toml").string(), "--dir", out});
  EXPECT_NE(r.rc, 0);
  EXPECT_NE(r.err.find("OnToOnProbability: recorded 0.2, this run 0.3"), std::string::npos)
      << r.err;
  EXPECT_TRUE(FilesOf(dir.path() / "out" / "point-1") == before);
  r = RunCli({"study", (dir.path() / "high.toml").string(), "--dir", out, "--overwrite"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(ReadFile(dir.path() / "out" / "point-1" / "run-info.txt")
                .find("\n  OnToOnProbability = 0.3\n"),
            std::string::npos);
  r = RunCli({"study", (dir.path() / "high.toml").string(), "--dir", out});
  EXPECT_EQ(r.rc, 0) << r.err;
}

}  // namespace
}  // namespace tess::test
