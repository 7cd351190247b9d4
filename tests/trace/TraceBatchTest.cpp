// Traces of chosen simulations of a batch: each is the trace that simulate
// makes of the same simulation run alone with the state its header names,
// its rows give back that simulation's figures in simulations.csv, tracing
// leaves every result file as it is, and a choice that names no simulation
// of the batch is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Files.h"
#include "cli/Cli.h"
#include "controls/SysUtils.h"
#include "support/TestForm.h"
#include "trace/TraceReader.h"
#include "trace/TraceSummary.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Runs the command line in-process through cli::Run and returns its exit status. What it printed
// is captured in string streams, so a test can search the messages; a null err or output just
// drops that text.
int Cli(const std::vector<std::string>& args, std::string* err = nullptr,
        std::string* output = nullptr) {
  // argv holds borrowed pointers into args, so args has to stay alive and unchanged until cli::Run
  // returns. The first entry takes the place of the program name.
  std::vector<const char*> argv{"tessaran-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, e;
  const int status = cli::Run(static_cast<int>(argv.size()), argv.data(), out, e);
  // The string is replaced, not appended to, so a test that reuses one err sees only the text of
  // its latest call.
  if (err) *err = e.str();
  if (output) *output = out.str();
  return status;
}

// The rows of a trace file: everything after its column line.
std::string Rows(const fs::path& file) {
  const std::string bytes = ReadFileBytes(file);
  // The match includes the newline before the column line, so the returned text starts with the
  // column names and two traces must agree on those as well. The header lines above are left out.
  const size_t at = bytes.find("\ntime_us,");
  return at == std::string::npos ? "" : bytes.substr(at);
}

// Looks up a "# key: value" line and returns its value, the first one if the key repeats, or an
// empty string if there is none.
std::string HeaderValue(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  // rfind with position 0 can match only at the start of the line. The 4 added to the key's length
  // covers "# " and ": ", so for "state" the value starts at character 9.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("# " + key + ": ", 0) == 0) return line.substr(key.size() + 4);
  return "";
}

// The simulations.csv line of a simulation.
std::string FiguresLine(const fs::path& dir, int variant, int trial, int topology, int simulation) {
  std::ifstream in(dir / "simulations.csv");
  for (std::string line; std::getline(in, line);) {
    // The line is split at each comma. Fields 0, 2, 3 and 5 identify the simulation and are
    // compared as text; the size check comes first so that a short line is skipped instead of
    // indexed out of range.
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    if (f.size() > 6 && f[0] == std::to_string(variant) && f[2] == std::to_string(trial) &&
        f[3] == std::to_string(topology) && f[5] == std::to_string(simulation))
      return line;
  }
  return "";
}

// Arguments shared by several tests, which append their own to a copy. The refusal messages
// expected further down depend on these numbers: variants 5 and 6, 2 trials, and 2 simulations per
// topology.
const std::vector<std::string> kBatch = {"experiment", "--trials",   "2",   "--simulations",
                                         "2",          "--variants", "5,6", "-q"};

// Runs the batch in order and again with two jobs and a seed, then replays each chosen simulation
// through simulate from the state in its trace header. The first choice lies well inside the
// batch, so its replay matches only if the header holds the state reached by then, not the batch's
// starting one.
TEST(TraceBatch, IsTheTraceOfTheSimulationRunAloneWithItsState) {
  struct Mode {
    const char* name;
    std::vector<std::string> options;
  } modes[] = {{"in order", {}}, {"task mode", {"--jobs", "2", "--seed", "7"}}};
  struct Chosen {
    int variant, trial, topology, simulation;
  } chosen[] = {{5, 2, 4, 2}, {6, 1, 1, 1}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    TempFolder dir;
    const fs::path results = dir.path() / "results", traces = dir.path() / "traces";
    std::vector<std::string> args = kBatch;
    args.insert(args.end(), {"--dir", results.string(), "--trace-dir", traces.string()});
    args.insert(args.end(), m.options.begin(), m.options.end());
    // Each choice adds its own --trace option, so one batch run writes two trace files.
    for (const Chosen& c : chosen)
      args.insert(args.end(), {"--trace", "variant=" + std::to_string(c.variant) +
                                              ",trial=" + std::to_string(c.trial) +
                                              ",topology=" + std::to_string(c.topology) +
                                              ",simulation=" + std::to_string(c.simulation)});
    std::string err;
    ASSERT_EQ(Cli(args, &err), 0) << err;
    for (const Chosen& c : chosen) {
      const std::string name = "trace-variant" + std::to_string(c.variant) + "-trial" +
                               std::to_string(c.trial) + "-topology" + std::to_string(c.topology) +
                               "-simulation" + std::to_string(c.simulation) + ".csv";
      const fs::path batch = traces / name;
      ASSERT_TRUE(fs::exists(batch)) << name;
      // This value links the two runs: passed to --state, it lets a single simulation stand for,
      // say, simulation 2 of topology 4 in trial 2.
      const std::string state = HeaderValue(batch, "state");
      const fs::path alone = dir.path() / ("alone-" + name);
      // The header's network entry is resolved against the results folder, so the replay loads the
      // network that the batch left there. One simulation is enough because the state already
      // places the run at the chosen one.
      ASSERT_EQ(Cli({"simulate", (results / HeaderValue(batch, "network")).string(), "--algorithm",
                     std::to_string(c.variant), "--simulations", "1", "--state", state, "--trace",
                     alone.string()},
                    &err),
                0)
          << err;
      // Only the rows are compared as a block. The two header values that must agree, state and
      // network checksum, are checked separately below.
      EXPECT_EQ(Rows(alone), Rows(batch)) << name << " state " << state;
      EXPECT_EQ(HeaderValue(alone, "state"), state);
      EXPECT_EQ(HeaderValue(alone, "network_checksum"), HeaderValue(batch, "network_checksum"));

      // The figures of the simulation, from the trace's rows.
      trace::Trace t;
      ASSERT_TRUE(trace::ReadTrace(batch.string(), t, err)) << err;
      const trace::Summary s = trace::Summarise(t);
      const std::string line = FiguresLine(results, c.variant, c.trial, c.topology, c.simulation);
      ASSERT_FALSE(line.empty());
      // The five figures are formatted with FloatToStr and searched for as one run of adjacent
      // columns, so their order matters as well as their values. The leading comma keeps the match
      // from starting in the middle of a number.
      EXPECT_NE(line.find("," + FloatToStr(s.throughput) + "," + FloatToStr(s.delay) + "," +
                          FloatToStr(s.jitter) + "," + FloatToStr(s.coverage) + "," +
                          FloatToStr(s.delivery)),
                std::string::npos)
          << line;
    }
  }
}

// Traces one simulation from a single point of a study, checks it against that point's own
// simulations.csv, then checks that leaving out the point is refused.
TEST(TraceBatch, AStudyTracesTheSimulationOfTheChosenPoint) {
  TempFolder dir;
  const fs::path study = dir.path() / "s", traces = dir.path() / "traces";
  std::string err;
  ASSERT_EQ(Cli({"study", ExamplePath("../studies/on-probability.toml"), "--dir", study.string(),
                 "--trials", "1", "--simulations", "1", "--jobs", "2", "-q", "--trace-dir",
                 traces.string(), "--trace", "point=3,variant=4,trial=1,topology=5,simulation=1"},
                &err),
            0)
      << err;
  // Even with an explicit --trace-dir, the trace goes into a subfolder for its point, since the
  // file name itself carries no point number.
  const fs::path batch = traces / "point-3" / "trace-variant4-trial1-topology5-simulation1.csv";
  ASSERT_TRUE(fs::exists(batch));
  trace::Trace t;
  ASSERT_TRUE(trace::ReadTrace(batch.string(), t, err)) << err;
  // The parameter recorded in the trace ties it to the third point; the folder name alone would
  // not show which value was simulated.
  EXPECT_EQ(t.header.Parameter("OnToOnProbability"), "0.4");
  const trace::Summary s = trace::Summarise(t);
  const std::string line = FiguresLine(study / "point-3", 4, 1, 5, 1);
  // The comma after the delay closes that field, so a longer number starting with the same digits
  // does not match.
  EXPECT_NE(line.find("," + FloatToStr(s.throughput) + "," + FloatToStr(s.delay) + ","),
            std::string::npos)
      << line;
  // A point without --trace-dir keeps its traces in its own folder; a study of several
  // points needs the point named.
  EXPECT_NE(Cli({"study", ExamplePath("../studies/on-probability.toml"), "--dir",
                 (dir.path() / "t").string(), "--trials", "1", "--simulations", "1", "--trace",
                 "variant=4,trial=1,topology=5,simulation=1"},
                &err),
            0);
  EXPECT_NE(err.find("name its point, point=1..4"), std::string::npos) << err;
  // The refusal has to come before the output folder is created.
  EXPECT_FALSE(fs::exists(dir.path() / "t"));
}

// Every file of a folder but the pictures (which name the time they were drawn).
std::map<std::string, std::string> Files(const fs::path& dir) {
  // Keys are paths relative to the folder, so the contents of two different folders can be matched
  // by name.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || ext == ".png" || ext == ".pdf" || ext == ".svg") continue;
    out[fs::relative(e.path(), dir).string()] = ReadFileBytes(e.path());
  }
  return out;
}

// A point of a [precision] table traces a trial of a later wave; one beyond its
// max-trials is refused before anything runs.
TEST(TraceBatch, APrecisionStudyTracesATrialOfALaterWave) {
  TempFolder dir;
  const fs::path file = dir.path() / "precise.toml";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the study reads it.
  std::ofstream(file) << "parameter-set = \"A\"\nsimulations = 1\nvariants = [5]\n"
                         "[precision]\ntarget = \"0.1%\"\nfigures = [\"throughput\"]\n"
                         "min-trials = 2\nmax-trials = 3\n";
  std::string err;
  const fs::path study = dir.path() / "s";
  // Trial 3 is past min-trials and exactly at max-trials, the last one allowed. No point is named
  // in the choice, and the trace is expected under point-1.
  ASSERT_EQ(Cli({"study", file.string(), "--dir", study.string(), "-q", "--trace",
                 "variant=5,trial=3,topology=1,simulation=1"},
                &err),
            0)
      << err;
  EXPECT_TRUE(fs::exists(study / "point-1" / "trace-variant5-trial3-topology1-simulation1.csv"));
  // Trial 4 is one past max-trials. A fresh folder name is used so that its absence afterwards
  // shows nothing was started.
  EXPECT_NE(Cli({"study", file.string(), "--dir", (dir.path() / "t").string(), "-q", "--trace",
                 "variant=5,trial=4,topology=1,simulation=1"},
                &err),
            0);
  EXPECT_NE(err.find("names no simulation of this run: it runs 3 trials"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir.path() / "t"));
}

// Runs the same batch with and without a trace, in order and with two jobs, and compares the
// result folders byte by byte.
TEST(TraceBatch, LeavesTheResultFilesAsTheyAre) {
  for (const bool jobs : {false, true}) {
    SCOPED_TRACE(jobs ? "task mode" : "in order");
    TempFolder dir;
    std::vector<std::string> plain = kBatch, traced = kBatch;
    if (jobs)
      for (auto* a : {&plain, &traced}) a->insert(a->end(), {"--jobs", "2"});
    plain.insert(plain.end(), {"--dir", (dir.path() / "plain").string()});
    // The traces go to a folder beside the results, so they do not add to the file count compared
    // below.
    traced.insert(traced.end(), {"--dir", (dir.path() / "traced").string(), "--trace-dir",
                                 (dir.path() / "traces").string(), "--trace",
                                 "variant=6,trial=2,topology=3,simulation=1"});
    ASSERT_EQ(Cli(plain), 0);
    ASSERT_EQ(Cli(traced), 0);
    const auto a = Files(dir.path() / "plain"), b = Files(dir.path() / "traced");
    // Guards against an empty comparison: two folders with hardly any files would otherwise pass
    // as equal.
    EXPECT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    // With the sizes equal, finding each name of a in b shows that both hold the same set of
    // files; at() throws if a name is missing.
    for (const auto& [name, bytes] : a) {
      if (name == "run-info.txt") continue;  // its times differ
      EXPECT_EQ(bytes, b.at(name)) << name;
    }
    // Shows that the traced run really did trace, without which the comparison would prove
    // nothing.
    EXPECT_TRUE(
        fs::exists(dir.path() / "traces" / "trace-variant6-trial2-topology3-simulation1.csv"));
  }
}

// Each case adds its options to the shared batch and expects a failing status plus a given piece
// of the message. The out-of-range cases sit just past the limit: trial 3 of 2, topology 11 of 10,
// simulation 3 of 2. The repeated choice is written with its keys reversed and the variant by
// caption, so duplicates must be recognised by meaning, not by spelling.
TEST(TraceBatch, RefusesAChoiceThatNamesNoSimulationOfTheBatch) {
  struct Case {
    std::vector<std::string> trace;
    const char* says;
  } cases[] = {
      {{"--trace", "variant=7,trial=1,topology=1,simulation=1"},
       "names no simulation of this run: it runs the variants 5,6, not 7"},
      {{"--trace", "variant=5,trial=3,topology=1,simulation=1"}, "it runs 2 trials"},
      {{"--trace", "variant=5,trial=1,topology=11,simulation=1"}, "trial 1 has 10 topologies"},
      {{"--trace", "variant=LCRT Enh1,trial=1,topology=1,simulation=3"},
       "it runs 2 simulations per topology"},
      {{"--trace", "variant=5,trial=1,simulation=1"}, "topology is missing"},
      {{"--trace", "variant=Fastest,trial=1,topology=1,simulation=1"},
       "--trace: \"variant=Fastest,trial=1,topology=1,simulation=1\": variant \"Fastest\" is "
       "none of 1..8 or their captions (\"Original Paper\" ... \"AllEnhancements\", letter for "
       "letter)"},
      {{"--trace", "variant=5,trial=1,topology=1,simulation=1", "--trace",
        "simulation=1,topology=1,trial=1,variant=LCRT Enh1"},
       "again"},
      {{"--trace-dir", "somewhere"}, "--trace-dir somewhere is given without --trace"},
  };
  for (const bool jobs : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.says) + (jobs ? " (task mode)" : ""));
      TempFolder dir;
      std::vector<std::string> args = kBatch;
      args.insert(args.end(), {"--dir", (dir.path() / "r").string()});
      if (jobs) args.insert(args.end(), {"--jobs", "2"});
      args.insert(args.end(), c.trace.begin(), c.trace.end());
      std::string err;
      EXPECT_NE(Cli(args, &err), 0);
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      // Refused before any work: neither the folder nor its lock is left.
      EXPECT_FALSE(fs::exists(dir.path() / "r"));
    }
}

// simulate's choice of the traced simulation means nothing without a trace file.
TEST(TraceBatch, SimulateRefusesATraceSimulationWithoutATrace) {
  std::string err;
  EXPECT_EQ(Cli({"simulate", ExamplePath("small-a.txt"), "--algorithm", "5", "--simulations", "2",
                 "--trace-simulation", "2"},
                &err),
            2);
  EXPECT_NE(err.find("--trace-simulation requires --trace"), std::string::npos) << err;
}

// simulate says where it wrote the trace: with the text on stdout, beside a
// csv or json document on stderr, and not at all with -q.
TEST(TraceBatch, SimulateSaysWhereItWroteTheTrace) {
  TempFolder dir;
  const std::string file = (dir.path() / "t.csv").string();
  // The newline is part of the searched text, so the path must end the line.
  const std::string line = "trace written: " + file + "\n";
  const struct {
    std::vector<std::string> more;
    bool onOut, onErr;
  } cases[] = {{{}, true, false}, {{"--format", "csv"}, false, true}, {{"-q"}, false, false}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"simulate", ExamplePath("small-a.txt"), "--algorithm", "5",
                                  "--simulations", "1", "--trace", file};
    args.insert(args.end(), c.more.begin(), c.more.end());
    std::string out, err;
    ASSERT_EQ(Cli(args, &err, &out), 0) << err;
    EXPECT_EQ(out.find(line) != std::string::npos, c.onOut) << out;
    EXPECT_EQ(err.find(line) != std::string::npos, c.onErr) << err;
    EXPECT_TRUE(fs::exists(file));
    // Removing the trace makes the next case's existence check depend on that case's own run.
    fs::remove(file);
  }
}

// A file trace-summary cannot read says why, and which file it reads.
TEST(TraceBatch, TraceSummaryNamesWhatIsWrongWithTheFile) {
  // Makes one complete trace and derives damaged files from it, so that each refusal has a single
  // cause.
  TempFolder dir;
  const fs::path whole = dir.path() / "whole.csv";
  ASSERT_EQ(Cli({"simulate", ExamplePath("small-a.txt"), "--algorithm", "5", "--simulations", "1",
                 "--trace", whole.string()}),
            0);
  std::ifstream in(whole);
  // Opening empty.csv creates it with no content, and nothing is written to it later.
  std::ofstream cut(dir.path() / "cut.csv"), other(dir.path() / "other.csv"),
      halfway(dir.path() / "halfway.csv"), empty(dir.path() / "empty.csv");
  std::string line;
  // Both files get the first 400 lines whole. The trace has to be longer than that, or the cut
  // would not fall before its finish row.
  for (int n = 0; n < 400 && std::getline(in, line); ++n) {
    cut << line << "\n";
    halfway << line << "\n";
  }
  std::getline(in, line);
  halfway << line.substr(0, line.size() / 2);
  other << "variant,trial\n5,1\n";
  // Closing flushes the buffered text, so that trace-summary reads the complete files from disk.
  for (auto* f : {&cut, &other, &halfway, &empty}) f->close();
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"other.csv", "other.csv:1: not a trace file: it does not begin with \"# tessaran trace: "
                    "\"; trace-summary reads the trace that simulate --trace or experiment|study "
                    "--trace writes"},
      {"cut.csv", "cut.csv ends before its finish row: it is not the trace of a whole simulation "
                  "(its run was stopped, or the file cut short); trace the simulation again"},
      {"halfway.csv", "halfway.csv:401: the trace is cut short: its last line stops halfway, "
                      "without its newline (the simulation was stopped, or the file was not "
                      "written whole); trace the simulation again\n"},
      {"empty.csv", "empty.csv: the file is empty; trace-summary reads"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(Cli({"trace-summary", (dir.path() / c.file).string()}, &err), 1) << c.file;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace tess::test
