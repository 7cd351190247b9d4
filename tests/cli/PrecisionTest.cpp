// Enough trials, found by the program: the sequential relative-precision
// procedure on given figures, and experiment --precision, whose folder is
// that of a fixed run of the trials it ended at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "app/FolderNames.h"
#include "cli/CliRun.h"
#include "figures/Stats.h"
#include "runs/Precision.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using runs::PrecisionScope;
using runs::PrecisionTarget;

figures::Row RowOf(int variant, int trial, int topology, double delay, double coverage = 100) {
  figures::Row r;
  r.variant = variant;
  r.trial = trial;
  r.topology = topology;
  r.nodes = 10 * topology;
  r.value = {100, delay, 5, coverage, 100};
  return r;
}

TEST(Precision, TrialsNeededIsTheFirstCountWhoseHalfWidthReachesTheTarget) {
  struct Case {
    std::vector<double> values;
    double gammaPrime;
    int cap, need;
    bool reachable;
  } cases[] = {
      // mean 10, s = sqrt(2): t(i - 1) / sqrt(i) <= 0.5 / sqrt(2) = 0.3536 first at
      // i = 33 (2.021 / sqrt(33) = 0.3518; at 32, 2.021 / sqrt(32) = 0.3573).
      {{9, 11}, 0.05, 1000, 33, true},
      {{9, 11}, 0.05, 10, 10, false},
      {{10, 10, 10}, 0.01, 100, 3, true},  // no spread: met with the trials it has
      {{5}, 0.05, 100, 2, true},           // one trial shows no spread: two at least
      {{-1, 1}, 0.5, 50, 50, false},       // a mean of 0 with spread is never reached
  };
  for (const Case& c : cases) {
    bool reachable = true;
    EXPECT_EQ(runs::TrialsNeeded(c.values, c.gammaPrime, c.cap, reachable), c.need)
        << c.values.size() << " values, cap " << c.cap;
    EXPECT_EQ(reachable, c.reachable) << c.values.size() << " values, cap " << c.cap;
  }
}

// Per (variant, step): the variant scope asks it of each variant's values,
// the paired one of the differences to the baseline at the same trial and
// step, which can be tight where the values themselves are not; coverage at
// 100 % with no spread is met; the next wave is the largest need.
TEST(Precision, VerdictPerVariantStepAndScope) {
  std::vector<figures::Row> rows;
  const double delays[] = {50, 150, 80, 120};
  for (int t = 1; t <= 4; ++t) {
    const double d = delays[t - 1];
    rows.push_back(RowOf(2, t, 1, d));
    rows.push_back(RowOf(3, t, 1, d + 100));  // always 100 above the baseline
    rows.push_back(RowOf(2, t, 2, 100 + t * 0.01));
    rows.push_back(RowOf(3, t, 2, 200 + t * 0.01));
  }
  PrecisionTarget target;
  target.gamma = 0.1;
  target.figures = {figures::kDelay, figures::kCoverage};
  target.maxTrials = 200;
  const runs::PrecisionVerdict v = runs::AssessPrecision(rows, target);
  ASSERT_EQ(v.cells.size(), 8u);  // 2 variants x 2 steps x 2 figures
  EXPECT_FALSE(v.met);
  EXPECT_EQ(v.trials, 4);
  for (const runs::PrecisionCell& c : v.cells) {
    if (c.figure == figures::kCoverage || c.step == 2) {
      EXPECT_TRUE(c.met) << c.variant << " " << c.step << " " << c.figure;
      continue;
    }
    EXPECT_FALSE(c.met) << c.variant;
    // The procedure on the cell's own values.
    std::vector<double> x;
    for (double d : delays) x.push_back(c.variant == 2 ? d : d + 100);
    bool reachable = true;
    EXPECT_EQ(c.need, runs::TrialsNeeded(x, target.Adjusted(), 200, reachable));
  }
  EXPECT_EQ(v.next, std::max(v.cells[0].need, v.cells[4].need));
  ASSERT_NE(v.Worst(), nullptr);
  EXPECT_EQ(v.Worst()->variant, 2);
  EXPECT_EQ(v.Worst()->step, 1);

  target.scope = PrecisionScope::Paired;
  const runs::PrecisionVerdict p = runs::AssessPrecision(rows, target);
  EXPECT_EQ(p.baseline, 2);
  EXPECT_TRUE(p.met);
  EXPECT_EQ(p.cells.size(), 4u);  // Alg3 only
  EXPECT_EQ(p.next, 4);
}

TEST(Precision, ParsesTargetsFiguresAndScopes) {
  double g = 0;
  EXPECT_EQ(runs::ParsePrecision("5%", g), "");
  EXPECT_DOUBLE_EQ(g, 0.05);
  EXPECT_EQ(runs::ParsePrecision("0.2", g), "");
  EXPECT_DOUBLE_EQ(g, 0.2);
  for (const char* bad : {"", "%", "0", "100%", "-5%", "five", "5%%", "1.5"})
    EXPECT_NE(runs::ParsePrecision(bad, g), "") << bad;
  std::vector<int> f;
  EXPECT_EQ(runs::ParsePrecisionFigures("delay, throughput,delay", f), "");
  EXPECT_EQ(f, (std::vector<int>{figures::kDelay, figures::kThroughput}));
  EXPECT_TRUE(Has(runs::ParsePrecisionFigures("delay,speed", f), "\"speed\""));
  PrecisionScope s = PrecisionScope::Variant;
  EXPECT_EQ(runs::ParsePrecisionScope("paired", s), "");
  EXPECT_EQ(s, PrecisionScope::Paired);
  EXPECT_NE(runs::ParsePrecisionScope("pairs", s), "");
}

// The key of a run-info.txt line ("trials: 12" -> "12").
std::string RecordValue(const std::string& record, const std::string& key) {
  for (const std::string& l : TextLines(record))
    if (l.rfind(key + ": ", 0) == 0) return l.substr(key.size() + 2);
  return "";
}

// The procedure worked out from simulations.csv alone: each topology's figure
// the experiment's mean of its simulations (a float sum in order over those
// that are numbers, divided by their count), the trials 1 ... n of each
// (variant, topology, figure), waves from `first` up to `cap`.
int TrialsOfTheProcedure(const std::string& csv, double gamma, const std::vector<int>& columns,
                         int first, int cap) {
  // variant, topology, figure column -> per trial the simulations' values
  std::map<std::tuple<int, int, int>, std::map<int, std::vector<float>>> sims;
  bool header = true;
  for (const std::string& line : TextLines(csv)) {
    if (header || line.empty() || line[0] == '#') {
      header = header && line[0] == '#';
      if (!line.empty() && line[0] != '#') header = false;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    const int variant = std::stoi(f[0]), trial = std::stoi(f[2]), topology = std::stoi(f[3]);
    for (int column : columns) {  // 6 throughput, 7 delay, 8 jitter
      auto& v = sims[{variant, topology, column}][trial];
      if (!f[column].empty()) v.push_back(std::stof(f[column]));
    }
  }
  const double g = gamma / (1 + gamma);
  for (int n = first;;) {
    bool met = true;
    int next = n + 1;
    for (const auto& [cell, trials] : sims) {
      std::vector<double> x;
      for (const auto& [trial, values] : trials) {
        if (trial > n || values.empty()) continue;
        float sum = 0;
        for (float v : values) sum += v;
        x.push_back(static_cast<double>(sum / static_cast<float>(values.size())));
      }
      double mean = 0, ss = 0;
      for (double v : x) mean += v;
      mean /= static_cast<double>(x.size());
      for (double v : x) ss += (v - mean) * (v - mean);
      const double s = std::sqrt(ss / static_cast<double>(x.size() - 1));
      auto half = [&](int i) { return figures::TQuantile95(i - 1) * s / std::sqrt(double(i)); };
      if (half(n) <= g * std::fabs(mean)) continue;
      met = false;
      int need = cap;
      for (int i = n; i <= cap; ++i)
        if (half(i) <= g * std::fabs(mean)) {
          need = i;
          break;
        }
      next = std::max(next, need);
    }
    if (met || n >= cap) return n;
    n = std::min(next, cap);
  }
}

// The run ends, at the T the procedure gives on its own per-trial figures,
// with the folder of experiment --trials T (run-info.txt aside; summary.txt
// is that run's, with the precision table after it), its done tasks taken
// over from wave to wave: at the cap with the three figures, and with a
// target on throughput that the third wave meets, also where the last wave
// grows the run past the flat layout's trials (its files then move into the
// trial folders a plan of that size has).
TEST(PrecisionRun, EndsWithTheFolderOfAFixedRunOfTheTrialsItNeeded) {
  const struct {
    const char* precision;
    const char* figures;
    std::vector<int> columns;
    const char* layoutLimits;
  } cases[] = {{"20%", "delay,jitter,throughput", {6, 7, 8}, ""},
               {"3%", "throughput", {6}, ""},
               {"3%", "throughput", {6}, "3,500,2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.precision) + " " + c.layoutLimits);
    names::SetLimitsForTests(c.layoutLimits);
    struct Reset {
      ~Reset() { names::SetLimitsForTests(""); }
    } reset;
    TempFolder precise, fixed;
    CliRunResult r = RunCli({"experiment", "--dir", precise.path().string(), "--precision",
                             c.precision, "--precision-figures", c.figures, "--min-trials", "2",
                             "--max-trials", "40", "--simulations", "2", "--jobs", "4"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string record = precise.Read("run-info.txt");
    const int trials = std::stoi(RecordValue(record, "trials"));
    const double gamma = std::stod(c.precision) / 100;
    EXPECT_EQ(trials,
              TrialsOfTheProcedure(precise.Read("simulations.csv"), gamma, c.columns, 2, 40));
    EXPECT_TRUE(Has(record, "\nprecision waves: 2 trials: worst half width ")) << record;
    if (trials > 2) {
      EXPECT_TRUE(Has(r.out, "precision: wave 2, ")) << r.out;
      EXPECT_TRUE(Has(r.out, "of them done before)")) << r.out;
    }

    r = RunCli({"experiment", "--dir", fixed.path().string(), "--trials", std::to_string(trials),
                "--simulations", "2", "--jobs", "4"});
    ASSERT_EQ(r.rc, 0) << r.err;
    auto got = FolderFiles(precise.path(), true);
    auto want = FolderFiles(fixed.path(), true);
    ASSERT_EQ(got.count("summary.txt"), 1u);
    const std::string summary = got["summary.txt"];
    EXPECT_EQ(summary.substr(0, want["summary.txt"].size()), want["summary.txt"]);
    EXPECT_TRUE(Has(summary.substr(want["summary.txt"].size()),
                    std::string("\nPrecision: target ")))
        << summary;
    for (auto* files : {&got, &want}) {
      files->erase("run-info.txt");
      files->erase("summary.txt");
    }
    EXPECT_EQ(got, want);
    if (*c.layoutLimits) {
      EXPECT_GT(trials, 3);
      EXPECT_EQ(got.count("trials/0001-0002/ResultingMatlabDataTrial1Alg2.txt"), 1u);
    }
  }
}

// A target no number of trials up to the cap reaches: the run stops at
// --max-trials, says which did not meet it and by how much, and records it.
// Run again with a higher cap, it goes on from the trials it has.
TEST(PrecisionRun, UnreachableTargetStopsAtMaxTrialsAndSaysSo) {
  TempFolder out;
  auto run = [&](const char* cap) {
    return RunCli({"experiment", "--dir", out.path().string(), "--precision", "0.1%",
                   "--min-trials", "2", "--max-trials", cap, "--simulations", "1", "--jobs", "4",
                   "--variants", "2,3"});
  };
  CliRunResult r = run("3");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "warning: the precision target was not met at the most trials, 3: ")) << r.err;
  const std::string record = out.Read("run-info.txt");
  EXPECT_EQ(RecordValue(record, "trials"), "3");
  EXPECT_EQ(RecordValue(record, "precision met"), "no: not met at the most trials, 3");
  const std::string summary = out.Read("summary.txt");
  EXPECT_TRUE(Has(summary, "not met after 3 trials")) << summary;
  EXPECT_TRUE(Has(summary, "times the target; needs more than 3 trials\n")) << summary;

  r = run("4");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "the folder holds this target's run of 3 trials; it goes on from there"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "6 tasks, 6 of them done before)")) << r.out;
  EXPECT_TRUE(Has(r.out, "8 tasks, 6 of them done before)")) << r.out;
  const std::string again = out.Read("run-info.txt");
  EXPECT_EQ(RecordValue(again, "trials"), "4");
  EXPECT_EQ(RecordValue(again, "precision met"), "no: not met at the most trials, 4");
  const std::vector<std::string> lines = TextLines(again);
  const auto waves = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("precision waves: 2 trials: ", 0) == 0;
  });
  ASSERT_NE(waves, lines.end()) << again;
  ASSERT_LT(waves + 2, lines.end());
  EXPECT_EQ(waves[1].rfind("  3 trials: ", 0), 0u) << again;
  EXPECT_EQ(waves[2].rfind("  4 trials: ", 0), 0u) << again;
}

// A traced simulation of a later wave's trial is traced by that wave (the
// earlier trials' tasks are taken over, not run again); one beyond the trials
// the run ended at, or beyond --max-trials, says so.
TEST(PrecisionRun, TracesAChosenSimulationInTheWaveThatRunsItsTrial) {
  TempFolder out;
  auto run = [&](std::vector<std::string> traces, std::string traceDir = "") {
    std::vector<std::string> args{"experiment", "--dir", out.path().string(), "--precision",
                                  "0.1%", "--min-trials", "2", "--max-trials", "3",
                                  "--simulations", "1", "--jobs", "4", "--variants", "2,3",
                                  "--overwrite"};
    if (!traceDir.empty()) args.insert(args.end(), {"--trace-dir", traceDir});
    for (const std::string& t : traces) {
      args.push_back("--trace");
      args.push_back(t);
    }
    return RunCli(args);
  };
  CliRunResult r = run({"variant=2,trial=1,topology=1,simulation=1",
                        "variant=3,trial=3,topology=2,simulation=1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(out.path() / "trace-variant2-trial1-topology1-simulation1.csv"));
  EXPECT_TRUE(fs::is_regular_file(out.path() / "trace-variant3-trial3-topology2-simulation1.csv"));
  EXPECT_FALSE(Has(r.err, "not traced")) << r.err;

  // Only the first wave traces: the later one runs without the trace folder.
  const fs::path traces = out.path() / "traces";
  r = run({"variant=3,trial=2,topology=1,simulation=1"}, traces.string());
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(traces / "trace-variant3-trial2-topology1-simulation1.csv"));

  r = run({"variant=2,trial=4,topology=1,simulation=1"});
  EXPECT_NE(r.rc, 0);
  EXPECT_TRUE(Has(r.err, "names no simulation of this run: it runs at most 3 trials")) << r.err;
}

TEST(PrecisionRun, RefusesOptionsThatDoNotGoTogether) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--precision", "5%", "--trials", "3"}, "excludes"},
      {{"--precision", "5%", "--min-trials", "20", "--max-trials", "10"},
       "--min-trials: 20 is more than --max-trials 10: give a --min-trials of at most 10"},
      {{"--precision", "5%", "--max-trials", "3"},
       "--min-trials: 10 (the default) is more than --max-trials 3"},
      {{"--max-trials", "10"}, "requires --precision"},
      {{"--precision", "120%"}, "below 100 %"},
      {{"--precision", "5"}, "not \"5\" (5 is 500 %: write \"5%\" for 5 %)"},
      {{"--precision", "5%", "--precision-figures", "speed"}, "\"speed\""},
      {{"--precision", "5%", "--precision-scope", "paired", "--variants", "3"},
       "give two or more with --variants; nothing was run"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"experiment", "--dir", "unused"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRunResult r = RunCli(args);
    EXPECT_NE(r.rc, 0) << c.says;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
  }
  // A first wave of one trial is refused alike by the run and by the plan.
  for (const char* command : {"experiment", "plan"}) {
    const CliRunResult r =
        RunCli({command, "--dir", "unused", "--precision", "5%", "--min-trials", "1"});
    EXPECT_EQ(r.rc, 2) << command;
    EXPECT_TRUE(Has(r.err, "--min-trials: takes a whole number from 2 to 1000, not 1: a wave of "
                           "one trial can never be judged (a half width needs two trials)"))
        << command << ": " << r.err;
  }
}

}  // namespace
}  // namespace tess::test
