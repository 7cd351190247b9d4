// Study files: what they resolve to, and what they are refused for.
#include <gtest/gtest.h>

#include "study/Study.h"
#include "study/StudyTestSupport.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using study::Study;

// Checks what the text of a study turns into and how a bad one is turned down. Some tests pass
// text to `Parse`, or a file to `LoadStudy`, and inspect the resulting settings and points in
// memory. The others write a TOML file into a temporary folder, run the `study` command through
// `RunCli`, and look at the exit code, the output and the disk. `BaseLine` opens most of the
// texts, so the line numbers the tests expect are counted from it.
const fs::path kBundled = TESSARAN_EXAMPLES;

std::string BaseLine() { return "base = \"" + ExamplePath("base-a.txt") + "\"\n"; }

// The text comes from the string, so `file` serves as a name: it is the path that a problem's text
// starts with.
Study Parse(const std::string& text, const fs::path& file = "/studies/s.toml") {
  return study::ParseStudy(text, file, kBundled);
}

TEST(StudyFile, DefaultsAreThoseOfTheParameterSet) {
  const Study s = Parse("parameter-set = \"B\"\n");
  // The text names no base, so the set picks one from the bundled folder: B gives base-b.txt.
  EXPECT_EQ(s.settings.base, kBundled / "base-b.txt");
  EXPECT_EQ(s.settings.parameterSet, ParameterSet::B);
  EXPECT_EQ(s.settings.trials, 10);
  EXPECT_EQ(s.settings.simulations, 10);
  EXPECT_EQ(s.settings.variants, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  // The rate is kept as a position in the list 1, 2, 5.5, 11, counted from 0, and not in Mbps. The
  // next test gives 5.5 and expects 2.
  EXPECT_EQ(s.settings.multicastRate, 0);
  EXPECT_EQ(s.settings.seed, 1u);
  // An ASSERT, since the lines below index `points[0]`, which would be undefined on an empty list.
  ASSERT_EQ(s.points.size(), 1u);
  const SimulationParameters& p = s.points[0].parameters;
  // The `f` matters: the float nearest 0.3 and the double 0.3 are different numbers, and this
  // comparison is exact.
  EXPECT_EQ(p.OnToOnProbability, 0.3f);
  EXPECT_EQ(p.MaxNumOfNonGWNodes, 92);
  // Derived as floor(MaxNumOfNonGWNodes / NonGWNodeStep) + 1; with a step of 4 that is 92 / 4 + 1
  // = 24.
  EXPECT_EQ(p.MaxNumOfTopologiesPerTrial, 24);
  // A study without a sweep still has one point, with a folder of its own and an empty list of
  // swept values.
  EXPECT_EQ(s.points[0].folder, "point-1");
  EXPECT_TRUE(s.points[0].swept.empty());
}

TEST(StudyFile, SweepIsTheProductInFileOrderWithTheModelTableUnderneath) {
  // VideoBufferSize comes first in the file (not in the alphabet): it varies slowest.
  const Study s = Parse(BaseLine() +
                        "trials = 2\n"
                        "variants = [\"AllEnhancements\", 2, \"LCRT Enh1\"]\n"
                        "multicast-rate = 5.5\n"
                        "seed = 7\n"
                        "[model]\n"
                        "DataBufferSize = 50\n"
                        "NonGWNodeStep = 5\n"
                        "[sweep]\n"
                        "VideoBufferSize = [100, 200, 300]\n"
                        "MaxNumOfNonGWNodes = [15, 20]\n");
  // Names and numbers may be mixed in the list. They resolve to variant numbers in ascending
  // order, although 2 stands second in the file.
  EXPECT_EQ(s.settings.variants, (std::vector<int>{2, 5, 8}));
  EXPECT_EQ(s.settings.multicastRate, 2);
  EXPECT_EQ(s.settings.seed, 7u);
  EXPECT_EQ(s.swept, (std::vector<std::string>{"VideoBufferSize", "MaxNumOfNonGWNodes"}));
  ASSERT_EQ(s.points.size(), 6u);
  // The expected product, written out: the buffer changes every second point and the node limit at
  // each one, so k = 3 has 200 and 20.
  const int buffers[6] = {100, 100, 200, 200, 300, 300};
  const int maxNodes[6] = {15, 20, 15, 20, 15, 20};
  for (size_t k = 0; k < 6; ++k) {
    const SimulationParameters& p = s.points[k].parameters;
    EXPECT_EQ(p.VideoBufferSize, buffers[k]) << k;
    EXPECT_EQ(p.MaxNumOfNonGWNodes, maxNodes[k]) << k;
    // The derived count must follow the swept value and the step of 5 from `[model]`: 15 / 5 + 1 =
    // 4 and 20 / 5 + 1 = 5. A count worked out once, before the sweep is applied, would be the
    // same at all six points.
    EXPECT_EQ(p.MaxNumOfTopologiesPerTrial, maxNodes[k] / 5 + 1) << k;  // derived again
    EXPECT_EQ(p.DataBufferSize, 50) << k;
    EXPECT_EQ(p.NumOfTrials, 2) << k;
    EXPECT_EQ(p.OnToOnProbability, 0.4f) << k;  // set A underneath
  }
  // Points are numbered from 1 here, while `s.points` is indexed from 0; the swept columns keep
  // the order of the file.
  EXPECT_EQ(study::PointTable(s),
            "point,folder,VideoBufferSize,MaxNumOfNonGWNodes\n"
            "1,point-1,100,15\n2,point-2,100,20\n3,point-3,200,15\n"
            "4,point-4,200,20\n5,point-5,300,15\n6,point-6,300,20\n");

  // run-info.txt: the options and one line per member of the block.
  const std::vector<std::string> info = study::RunInfoLines(s.points[3]);
  // Compares whole lines, so the two leading spaces that set the members of the block apart from
  // the options must match too.
  auto has = [&](const std::string& line) {
    return std::find(info.begin(), info.end(), line) != info.end();
  };
  EXPECT_TRUE(has("base: " + ExamplePath("base-a.txt")));
  EXPECT_TRUE(has("variants: 2 5 8"));
  EXPECT_TRUE(has("multicast rate: 5.5 Mbps"));
  EXPECT_TRUE(has("trials: 2"));
  // `points[3]` is the fourth point, with buffer 200 and node limit 20, hence 20 / 5 + 1 = 5
  // topologies below.
  EXPECT_TRUE(has("  VideoBufferSize = 200"));
  EXPECT_TRUE(has("  MaxNumOfNonGWNodes = 20"));
  EXPECT_TRUE(has("  MaxNumOfTopologiesPerTrial = 5"));
  // The value must be printed in its short form: the float nearest 0.4, written with all its
  // digits as a double, would begin 0.40000000596.
  EXPECT_TRUE(has("  OnToOnProbability = 0.4"));
  EXPECT_TRUE(has("  DataTrafficEnabled = true"));
  const auto block = std::find(info.begin(), info.end(), "parameter block:");
  ASSERT_NE(block, info.end());
  // The block is the tail of the list, so the distance from its heading to the end, less the
  // heading itself, counts the members. Adding a member to the block changes the 35.
  EXPECT_EQ(info.end() - block - 1, 35);  // every member of the block
}

TEST(StudyFile, TenPointsAndMoreGetFoldersThatSortInOrder) {
  const Study s = Parse(BaseLine() +
                        "[sweep]\nOnToOnProbability = [0.1, 0.2, 0.3, 0.4, 0.5, "
                        "0.6, 0.7, 0.8, 0.9, 1.0, 0.0]\n");
  ASSERT_EQ(s.points.size(), 11u);
  // Eleven points need two digits, so the first is padded as well. Without the zero, point-10
  // would sort before point-2.
  EXPECT_EQ(s.points[0].folder, "point-01");
  EXPECT_EQ(s.points[10].folder, "point-11");
  // The text is made from the value and not copied from the file, where this one is written 0.0.
  // It also stays last: the values of a sweep are not sorted.
  EXPECT_EQ(s.points[10].swept[0].text, "0");
  EXPECT_EQ(s.points[2].swept[0].text, "0.3");
}

TEST(StudyFile, RelativeBaseIsFoundBesideTheStudyAndReductionsApply) {
  TempFolder dir;
  // The copy gets a name of its own beside the study, so the relative `net.txt` has to be resolved
  // against the folder of the study file.
  fs::copy_file(ExamplePath("base-a.txt"), dir.path() / "net.txt");
  dir.Write("s.toml", "base = \"net.txt\"\ntrials = 4\nsimulations = 5\n");
  study::StudyOverrides quick;
  // `simulations` stays unset in the overrides, so the 5 of the file must survive while the 4
  // trials become 1. The override has to reach both the settings and the parameters of the point.
  quick.trials = 1;
  const Study s = study::LoadStudy(dir.path() / "s.toml", kBundled, quick);
  EXPECT_EQ(s.settings.base, dir.path() / "net.txt");
  EXPECT_EQ(s.settings.trials, 1);
  EXPECT_EQ(s.settings.simulations, 5);
  EXPECT_EQ(s.points[0].parameters.NumOfTrials, 1);
  EXPECT_EQ(s.points[0].parameters.NumOfSimulationsPerTopology, 5);
}

// Each bad file is refused at its line with its message, and the command
// writes nothing: not even the folder of the study.
TEST(StudyFile, BadFilesAreRefusedWithFileLineAndMessageAndNothingIsWritten) {
  struct Case {
    std::string body;  // after the base line (line 1)
    int line;
    // A fragment to be found within the reported problem, not its full text.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"trials = \n", 2, "not a valid TOML file"},
      {"trails = 3\n", 2, "unknown key 'trails' (did you mean trials?)"},
      {"OnToOnProbability = 0.3\n", 2, "is a parameter of the model: set it in the [model] table"},
      {"[model]\nOnToOnProbabilty = 0.3\n", 3,
       "unknown parameter 'OnToOnProbabilty' in [model] (did you mean OnToOnProbability?)"},
      {"[model]\nVideoBufferSize = 100.5\n", 3,
       "VideoBufferSize takes a whole number; got a number with a fraction"},
      {"[model]\nDataTrafficEnabled = 1\n", 3,
       "DataTrafficEnabled takes true or false; got a whole number"},
      {"[model]\nOffToOnProbability = 1.5\n", 3,
       "OffToOnProbability = 1.5: a probability lies between 0 and 1"},
      {"[model]\nOnToOnProbability = -0.1\n", 3, "a probability lies between 0 and 1"},
      {"[model]\nOnToOnProbability = 0.333\n", 3,
       "the data sources draw whole percents, so this would act as 0.33"},
      {"[model]\nSimulationDuration = 3000\n", 3,
       "SimulationDuration = 3000: does not fit the simulation clock"},
      {"[model]\nSimulationDuration = 2147\nVideoPacketInterval = 1000000\n", 4,
       "the last times of a run do not fit the simulation clock"},
      {"[model]\nDataGenerationInterval = 0\n", 3, "at least 1 µs between slots"},
      {"[model]\nVideoBufferSize = 2000000\n", 3,
       "exceeds the largest buffer the model makes, 1000000 packets"},
      {"[model]\nMaxK = 1001\n", 3, "exceeds the largest route tree the model makes, 1000 hops"},
      {"[model]\nMaxNumOfNeighbors = 255\n", 3, "exceeds 254"},
      {"[model]\nMaxNumOfAccessAreas = 1\n", 3, "a routing needs area 0 and one area beside it"},
      {"simulations = 1001\n", 2, "(MAX_SIMULATIONS_PER_TOPOLOGY)"},
      {"[model]\nVideoDuration = 100\n", 3,
       "VideoDuration x VideoPacketsPerSecond = 1000 measured video packets exceed the "
       "reception times a node keeps, 800; raise MaxNumOfReceptionTimes"},
      // base-a: 13 nodes, 6 of them non-GW, grown by 4 up to 146.
      {"[model]\nMaxNumOfNonGWNodes = 148\n", 3,
       "needs 153 nodes; the model has 150 node numbers: raise MAXNODENUM"},
      // Raised capacities admit it, until the candidate list is the bound.
      {"[model]\nMaxNumOfNonGWNodes = 148\nMAXNODENUM = 160\n", 3,
       "more than the candidate list of a simulation holds (MaxNumOfCandidates = 150); raise "
       "MaxNumOfCandidates"},
      {"trials = 2\n[model]\nMaxNumOfNonGWNodes = 9\n", 4,
       "the base network already holds 6 non-GW nodes, so no step of NonGWNodeStep = 4 fits "
       "under MaxNumOfNonGWNodes = 9: the topology sets would hold trial 1 only"},
      {"[model]\nPacketSizeKbit = 24\n", 3, "PacketSizeKbit is fixed"},
      {"[model]\nMAXNODENUM = 6000\n", 3, "exceeds the largest node table the model makes, 5000 nodes"},
      {"[model]\nNumOfMulticastGroups = 12\n", 3, "NumOfMulticastGroups is a fixed capacity of the model"},
      {"[model]\nMaxNumOfTopologiesPerTrial = 30\n", 3,
       "MaxNumOfTopologiesPerTrial is derived: floor(MaxNumOfNonGWNodes / NonGWNodeStep) + 1"},
      {"[model]\nNumOfTrials = 3\n", 3, "is set by the study's `trials` key"},
      {"[model]\nTreeConstructionTime = 30\n", 3,
       "TreeConstructionTime (30 s) comes after VideoStartTime (20 s)"},
      {"[sweep]\nOnToOnProbability = 0.3\n", 3, "[sweep] OnToOnProbability takes a list"},
      {"[sweep]\nOnToOnProbability = []\n", 3, "takes a list of one or more values"},
      {"[model]\nOnToOnProbability = 0.3\n[sweep]\nOnToOnProbability = [0.2, 0.4]\n", 5,
       "OnToOnProbability is set in [model] (line 3) and swept in [sweep]"},
      {"[sweep]\nOnToOnProbability = [0.3,\n  0.3]\n", 4, "lists 0.3 twice"},
      {"[sweep]\nVideoBufferSize = [100, \"many\"]\n", 3,
       "[sweep] VideoBufferSize takes a whole number; got a string"},
      {"[model]\nTreeConstructionTime = 10\n[sweep]\nVideoStartTime = [20,\n 5]\n", 6,
       "at the point VideoStartTime = 5: TreeConstructionTime (10 s) comes after "
       "VideoStartTime (5 s)"},
      {"variants = [2, 9]\n", 2, "variants: 9 is no routing variant"},
      {"variants = [2, \"TIA Enh1\"]\n", 2, "variants: 2 (TIA Enh1) is listed twice"},
      {"multicast-rate = 3\n", 2, "multicast-rate takes 1, 2, 5.5 or 11"},
      {"parameter-set = \"C\"\n", 2, "parameter-set takes \"A\" or \"B\""},
      {"seed = -1\n", 2, "seed takes a whole number from 0 to 4294967295"},
      {"model = 3\n", 2, "model must be a table ([model])"},
      {"[precision]\nfigures = [\"delay\"]\n", 2, "[precision] needs a target"},
      {"[precision]\ntarget = \"150%\"\n", 3, "[precision] target takes a relative precision"},
      {"[precision]\ntarget = 0.05\nfigures = [\"speed\"]\n", 4, "is no figure"},
      {"[precision]\ntarget = 0.05\nscope = \"pairs\"\n", 4, "scope takes \"variant\" or"},
      {"[precision]\ntarget = 0.05\ntrgt = 1\n", 4, "unknown key 'trgt' in [precision]"},
      {"[precision]\ntarget = 0.05\nmin-trials = 20\nmax-trials = 10\n", 2,
       "min-trials (20) is more than max-trials (10)"},
      {"[precision]\ntarget = 0.05\nmin-trials = 1\n", 4,
       "[precision] min-trials = 1: at least 2: a wave of one trial can never be judged"},
      {"trials = 3\n[precision]\ntarget = \"5%\"\n", 2,
       "trials and [precision] exclude each other"},
  };
  TempFolder dir;
  const fs::path file = dir.path() / "bad.toml";
  const fs::path out = dir.path() / "out";
  // Each case rewrites the same file and aims at the same `out`. Were one run to create that
  // folder, the later cases would fail their check for it as well.
  for (const Case& c : cases) {
    WriteFile(file, BaseLine() + c.body);
    const CliResult r = RunCli({"study", file.string(), "--dir", out.string()});
    EXPECT_EQ(r.rc, 1) << c.body;
    const std::string expected = file.string() + ":" + std::to_string(c.line) + ": ";
    const size_t at = r.err.find(expected);
    EXPECT_NE(at, std::string::npos) << c.body << r.err;
    // `substr` throws when its start lies beyond the end, so a missing prefix, already reported
    // above, must not get that far.
    if (at != std::string::npos) {
      // Cuts out the one line that starts at the prefix, so a message printed for another problem
      // cannot satisfy the case. If no newline follows, the length is still huge and `substr`
      // takes the rest.
      const std::string problem = r.err.substr(at, r.err.find('\n', at) - at);
      EXPECT_NE(problem.find(c.message), std::string::npos) << c.body << r.err;
    }
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.body;
  }

  // A base that is not there, at the line of `base`; one that is no network.
  WriteFile(file, "trials = 1\nbase = \"nowhere.txt\"\n");
  CliResult r = RunCli({"study", file.string(), "--dir", out.string()});
  EXPECT_NE(r.err.find(file.string() + ":2: the base network " +
                       (dir.path() / "nowhere.txt").string() + " does not exist"),
            std::string::npos)
      << r.err;
  WriteFile(dir.path() / "empty.txt", "");
  WriteFile(file, "base = \"empty.txt\"\n");
  // This base exists, so the refusal comes from its content; it is still reported at the line of
  // `base` in the study, not at a line of the base file.
  r = RunCli({"study", file.string(), "--dir", out.string()});
  EXPECT_NE(r.err.find(file.string() + ":1: the base network"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("empty.txt is not a topology file: it is empty"), std::string::npos) << r.err;
  // With no study file there is no line to point at: the message follows the file name directly.
  r = RunCli({"study", (dir.path() / "missing.toml").string(), "--dir", out.string()});
  EXPECT_NE(r.err.find("missing.toml: the study file does not exist"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST(StudyFile, EveryProblemOfAFileIsReportedAtOnce) {
  try {
    Parse(BaseLine() + "trials = 0\n[model]\nVideoBufferSize = 0\nMaxK = 0\n");
    // Reached if `Parse` returns normally; FAIL then ends the test.
    FAIL() << "refused";
  } catch (const study::StudyRefused& e) {
    // Checked before the problems are indexed below.
    ASSERT_EQ(e.Problems().size(), 3u) << e.what();
    EXPECT_EQ(e.Problems()[0].line, 2);
    EXPECT_EQ(e.Problems()[1].line, 4);
    EXPECT_EQ(e.Problems()[2].line, 5);
    EXPECT_EQ(e.Problems()[1].Text(),
              "/studies/s.toml:4: VideoBufferSize = 0: a buffer holds at least one packet");
  }
}

TEST(StudyCommand, CheckListsThePointsAndWritesNothing) {
  TempFolder dir;
  WriteFile(dir.path() / "s.toml",
            BaseLine() + "[sweep]\nOnToOnProbability = [0.2, 0.5]\nDataBufferSize = [10, 20]\n");
  // `--dir` is given along with `--check`, so that the later look at the disk shows that even a
  // named folder is not created.
  const CliResult r = RunCli({"study", (dir.path() / "s.toml").string(), "--check", "--dir",
                              (dir.path() / "out").string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("4 points"), std::string::npos) << r.out;
  // Two values by two make four points with the last key varying fastest, so the third is the
  // first to have 0.5, again with 10.
  EXPECT_NE(r.out.find("point-3: OnToOnProbability = 0.5, DataBufferSize = 10"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
  // The same valid study without `--check` would have to write, so here the missing `--dir` is an
  // error.
  const CliResult noDir = RunCli({"study", (dir.path() / "s.toml").string()});
  EXPECT_EQ(noDir.rc, 1);
  EXPECT_NE(noDir.err.find("--dir is needed"), std::string::npos) << noDir.err;
}

// The example study that ships beside the two sets: its four points on the
// bundled set-A base.
TEST(StudyCommand, TheBundledSweepOfOnToOnProbabilityHasItsFourPoints) {
  // Runs without `--dir`, which `--check` does not need.
  const CliResult r =
      RunCli({"study", (StudiesFolder() / "on-probability.toml").string(), "--check"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("parameter set A, 10 trials, 10 simulations per topology"),
            std::string::npos)
      << r.out;
  // The first and the last point fix the ends of the sweep, and the count below fixes how many
  // there are.
  for (const char* p : {"point-1: OnToOnProbability = 0.2", "point-4: OnToOnProbability = 0.5"})
    EXPECT_NE(r.out.find(p), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 points"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tess::test
