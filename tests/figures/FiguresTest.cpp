// The figures of a results folder: the statistics against values worked out
// by hand, the plot data that `plot` writes from a results.csv alone, the
// scripts run by hand, and pictures that are whole or absent on a full disk
// and when the run is killed while they are drawn.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "cli/CliRun.h"
#include "experiment/ChildProcess.h"
#include "figures/Draw.h"
#include "figures/Palette.h"
#include "figures/Plot.h"
#include "figures/Stats.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

bool GnuplotInstalled() { return std::system("gnuplot -e 'exit' >/dev/null 2>&1") == 0; }

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The blocks of a .dat file by their heading ("Alg2 TIA Enh1"), each a list
// of lines of numbers (x mean low high trials).
std::map<std::string, std::vector<std::vector<double>>> Blocks(const std::string& dat) {
  std::map<std::string, std::vector<std::vector<double>>> blocks;
  std::string current;
  std::istringstream in(dat);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# columns", 0) == 0) continue;
    if (line.rfind("# ", 0) == 0) {
      current = line.substr(2);
      continue;
    }
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::vector<double> v;
    for (std::string f; fields >> f;) v.push_back(f == "NaN" ? NAN : std::stod(f));
    blocks[current].push_back(v);
  }
  return blocks;
}

void ExpectPoint(const std::vector<double>& p, double x, double mean, double half, int n) {
  ASSERT_EQ(p.size(), 5u);
  EXPECT_DOUBLE_EQ(p[0], x);
  EXPECT_NEAR(p[1], mean, 1e-9);
  EXPECT_NEAR(p[2], mean - half, 1e-6);
  EXPECT_NEAR(p[3], mean + half, 1e-6);
  EXPECT_EQ(p[4], n);
}

TEST(FigureStatistics, StudentIntervalsPValuesAndHolmAsWorkedOutByHand) {
  // n = 2: mean 15, s = 7.0711, half width 12.706 * s / sqrt(2) = 63.53.
  const figures::Stat two = figures::StatOf({10, 20});
  EXPECT_EQ(two.n, 2);
  EXPECT_DOUBLE_EQ(two.mean, 15);
  EXPECT_NEAR(two.half, 63.53, 1e-9);
  // n = 10, the values 1 .. 10: mean 5.5, s^2 = 82.5 / 9, half width
  // 2.262 * 3.027650 / sqrt(10) = 2.165700.
  const figures::Stat ten = figures::StatOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_DOUBLE_EQ(ten.mean, 5.5);
  EXPECT_NEAR(ten.half, 2.1657, 1e-4);
  EXPECT_EQ(figures::StatOf({4}).half, 0);
  EXPECT_TRUE(std::isnan(figures::StatOf({}).mean));

  // Closed forms: df 1, p = 1 - 2 atan|t| / pi; df 2, p = 1 - |t| / sqrt(t^2 + 2).
  EXPECT_NEAR(figures::TwoSidedP(1.0, 1), 0.5, 1e-12);
  EXPECT_NEAR(figures::TwoSidedP(-std::sqrt(12.0), 2), 1 - std::sqrt(12.0) / std::sqrt(14.0), 1e-12);
  // The quantiles of the intervals give p = 0.05.
  EXPECT_NEAR(figures::TwoSidedP(12.706, 1), 0.05, 1e-4);
  EXPECT_NEAR(figures::TwoSidedP(2.262, 9), 0.05, 1e-4);
  EXPECT_NEAR(figures::TwoSidedP(1.96, 100000), 0.05, 1e-4);
  EXPECT_DOUBLE_EQ(figures::TwoSidedP(0, 5), 1);
  EXPECT_TRUE(std::isnan(figures::TwoSidedP(1, 0)));
  EXPECT_DOUBLE_EQ(figures::PValueAgainstZero({-10, -10, -10}), 0);  // no spread, not 0
  EXPECT_DOUBLE_EQ(figures::PValueAgainstZero({0, 0}), 1);
  EXPECT_TRUE(std::isnan(figures::PValueAgainstZero({3})));

  // Holm on four comparisons (and one untested): sorted 0.005, 0.01, 0.03,
  // 0.04 times 4, 3, 2, 1 = 0.02, 0.03, 0.06, 0.04, the last raised to 0.06
  // to keep the order.
  const std::vector<double> holm = figures::HolmAdjusted({0.01, 0.04, NAN, 0.03, 0.005});
  ASSERT_EQ(holm.size(), 5u);
  EXPECT_NEAR(holm[0], 0.03, 1e-15);
  EXPECT_NEAR(holm[1], 0.06, 1e-15);
  EXPECT_TRUE(std::isnan(holm[2]));
  EXPECT_NEAR(holm[3], 0.06, 1e-15);
  EXPECT_NEAR(holm[4], 0.02, 1e-15);
  EXPECT_DOUBLE_EQ(figures::HolmAdjusted({0.6, 0.7})[1], 1.0);  // at most 1
}

// Every variant has a colour, a marker and a dash of its own.
TEST(FigureStatistics, EveryVariantLooksApart) {
  for (int a = 2; a <= 8; ++a)
    for (int b = a + 1; b <= 8; ++b) {
      const auto &x = figures::StyleOf(a), &y = figures::StyleOf(b);
      EXPECT_NE(x.rgb, y.rgb) << a << " " << b;
      EXPECT_TRUE(x.gnuplotPoint != y.gnuplotPoint) << a << " " << b;
      const bool sameDash = x.dashCount == y.dashCount &&
                            std::equal(x.dash.begin(), x.dash.begin() + x.dashCount, y.dash.begin());
      EXPECT_FALSE(sameDash) << a << " " << b;
    }
}

// An experiment's results.csv: variant 2 in ten trials at 6 nodes (the
// trial's number as its throughput, a thousand times it as its delay in µs)
// and at 10 nodes (5 everywhere); variant 3 in two trials at 6 nodes.
std::string ExperimentCsv() {
  std::string csv =
      "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,jitter_us,"
      "coverage_pct,delivery_pct\n";
  for (int t = 1; t <= 10; ++t) {
    csv += "2,TIA Enh1," + std::to_string(t) + ",1,6," + std::to_string(t) + "," +
           std::to_string(1000 * t) + ",7,100,99.5\n";
    csv += "2,TIA Enh1," + std::to_string(t) + ",2,10,5,5000,7,100,99.5\n";
  }
  csv += "3,TIA Enh2,1,1,6,10,10000,7,50,NaN\n3,TIA Enh2,2,1,6,20,20000,7,50,NaN\n";
  return csv;
}

TEST(PlotCommand, DatFilesHoldTheMeansAndIntervalsWorkedOutByHand) {
  TempFolder dir;
  Write(dir.path() / "results.csv", ExperimentCsv());
  const CliRunResult r = RunCli({"plot", dir.path().string(), "--format", "svg"});
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  ASSERT_EQ(r.rc, 0) << r.err;
  auto throughput = Blocks(Read(dir.path() / "throughput.dat"));
  ASSERT_EQ(throughput["Alg2 TIA Enh1"].size(), 2u);
  ExpectPoint(throughput["Alg2 TIA Enh1"][0], 6, 5.5, 2.165700, 10);
  ExpectPoint(throughput["Alg2 TIA Enh1"][1], 10, 5, 0, 10);
  ASSERT_EQ(throughput["Alg3 TIA Enh2"].size(), 1u);
  ExpectPoint(throughput["Alg3 TIA Enh2"][0], 6, 15, 63.53, 2);
  // Delay drawn in ms; with --units us as in the CSVs.
  auto delay = Blocks(Read(dir.path() / "delay.dat"));
  ExpectPoint(delay["Alg3 TIA Enh2"][0], 6, 15, 63.53, 2);
  // A figure that is no number in any trial gives no point.
  EXPECT_TRUE(Blocks(Read(dir.path() / "delivery.dat"))["Alg3 TIA Enh2"].empty());
  EXPECT_TRUE(Has(Read(dir.path() / "delay.gp"), "Student t 95 % CI of the per-trial means"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "delay.svg"));
  EXPECT_FALSE(fs::exists(dir.path() / "delay.png"));

  ASSERT_EQ(RunCli({"plot", dir.path().string(), "--units", "us", "--figures", "delay",
                    "--variants", "3", "--format", "svg", "--out", (dir.path() / "us").string()})
                .rc,
            0);
  auto us = Blocks(Read(dir.path() / "us" / "delay.dat"));
  EXPECT_EQ(us.count("Alg2 TIA Enh1"), 0u);
  ExpectPoint(us["Alg3 TIA Enh2"][0], 6, 15000, 63530, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "us" / "throughput.dat"));
}

// Two trials far apart give a t interval reaching below 0; a delay (as every
// figure here) is never negative, so its axis starts at 0, the bars and bands
// are drawn from 0 and the figure says so, while the data keep the interval
// whole. A figure whose intervals stay above 0 draws them as they are.
TEST(Plots, IntervalsOfAFigureNeverNegativeAreCutAtZero) {
  const figures::Table table = figures::ReadResultsCsv(ExperimentCsv(), "results.csv");
  const std::string note = "intervals reaching below 0 are cut at 0";
  for (const figures::Style style : {figures::Style::Paper, figures::Style::Screen}) {
    figures::PlotOptions o;
    o.style = style;
    o.figures = {figures::kDelay, figures::kCoverage};
    const std::vector<figures::PlotFile> plots = figures::MakePlots(table, o);
    ASSERT_EQ(plots.size(), 2u);
    const figures::PlotFile& delay = plots[0];
    ASSERT_EQ(delay.stem, "delay");
    EXPECT_LT(Blocks(delay.dat)["Alg3 TIA Enh2"][0][2], 0) << delay.dat;  // the true low bound
    EXPECT_TRUE(Has(delay.gp, "set yrange [0:")) << delay.gp;
    EXPECT_TRUE(Has(delay.gp, ":($3 > 0 ? $3 : 0):4 with")) << delay.gp;
    EXPECT_FALSE(Has(delay.gp, ":3:4 with")) << delay.gp;
    EXPECT_TRUE(Has(delay.gp, note)) << delay.gp;
    const figures::PlotFile& coverage = plots[1];
    EXPECT_TRUE(Has(coverage.gp, ":3:4 with")) << coverage.gp;
    EXPECT_FALSE(Has(coverage.gp, note)) << coverage.gp;
  }
  // On a log axis the cut is at the axis' bottom, with its own note.
  figures::PlotOptions log;
  log.logY = true;
  log.figures = {figures::kDelay};
  const std::string gp = figures::MakePlots(table, log)[0].gp;
  EXPECT_TRUE(Has(gp, "cut at the bottom (log scale)")) << gp;
  EXPECT_FALSE(Has(gp, note)) << gp;
}

// A folder with only its simulations.csv: each topology's figure is the mean
// of its simulations.
TEST(PlotCommand, AFolderWithOnlyItsSimulationsIsDrawnFromThem) {
  TempFolder dir;
  std::string csv =
      "variant,variant_caption,trial,topology,non_gw_nodes,simulation,throughput_kbps,delay_us,"
      "jitter_us,coverage_pct,delivery_pct\n";
  // Trial t: simulations t and 3 t (mean 2 t); a figure that is no number is left out.
  for (int t = 1; t <= 2; ++t)
    for (int s = 1; s <= 2; ++s)
      csv += "4,Enhanced TIA," + std::to_string(t) + ",1,6," + std::to_string(s) + "," +
             std::to_string(s == 1 ? t : 3 * t) + ",1,1,1," + (s == 1 ? "NaN" : "50") + "\n";
  Write(dir.path() / "simulations.csv", csv);
  const CliRunResult r = RunCli({"plot", dir.path().string(), "--format", "svg"});
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "the means of its simulations in simulations.csv")) << r.out;
  ExpectPoint(Blocks(Read(dir.path() / "throughput.dat"))["Alg4 Enhanced TIA"][0], 6, 3, 12.706, 2);
  ExpectPoint(Blocks(Read(dir.path() / "delivery.dat"))["Alg4 Enhanced TIA"][0], 6, 50, 0, 2);
}

// One trial and values that differ only past the sixth digit (a throughput of
// 120.0001373 and 120), or one value everywhere (0 included): every picture
// is still drawn, its range not empty once written.
TEST(PlotCommand, OneTrialWithOneValueEverywhereIsDrawn) {
  TempFolder dir;
  std::string csv =
      "variant,variant_caption,trial,topology,non_gw_nodes,simulation,throughput_kbps,delay_us,"
      "jitter_us,coverage_pct,delivery_pct\n";
  for (int topology = 1; topology <= 2; ++topology)
    for (const char* variant : {"2,TIA Enh1", "3,TIA Enh2"})
      csv += std::string(variant) + ",1," + std::to_string(topology) + "," +
             std::to_string(4 * topology) + ",1," +
             (variant[0] == '2' ? "120.0001373" : "120") + ",0,0,100,0\n";
  Write(dir.path() / "simulations.csv", csv);
  const CliRunResult r = RunCli({"plot", dir.path().string(), "--format", "svg"});
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const char* stem : {"throughput", "delay", "jitter", "coverage", "delivery"}) {
    EXPECT_GT(fs::file_size(dir.path() / (std::string(stem) + ".svg")), 0u) << stem;
  }
}

// A study's results.csv: against a swept member each trial counts with the
// mean over its topologies, in a panel per value of the other member.
TEST(PlotCommand, AStudyIsDrawnAgainstEachSweptMember) {
  TempFolder dir;
  std::string csv =
      "# partial study: 3 of 4 points complete\n"
      "point,OnToOnProbability,DataOn,variant,variant_caption,trial,topology,non_gw_nodes,"
      "throughput_kbps,delay_us,jitter_us,coverage_pct,delivery_pct\n";
  // Point p (probability 0.2 or 0.4, DataOn true or false): trial t has the
  // topologies t and 3 t in throughput, so its mean is 2 t.
  int point = 0;
  for (const char* on : {"true", "false"})
    for (const char* probability : {"0.2", "0.4"}) {
      ++point;
      if (point == 4) break;  // not done
      const double scale = std::string(probability) == "0.2" ? 1 : 2;
      for (int t = 1; t <= 2; ++t)
        for (int k = 1; k <= 2; ++k)
          csv += "point-" + std::to_string(point) + "," + probability + "," + on + ",2,TIA Enh1," +
                 std::to_string(t) + "," + std::to_string(k) + "," + std::to_string(4 + 4 * k) +
                 "," + std::to_string(scale * t * (k == 1 ? 1 : 3)) + ",1,1,1,1\n";
    }
  Write(dir.path() / "results.csv", csv);
  const CliRunResult r = RunCli({"plot", dir.path().string(), "--format", "png"});
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  ASSERT_EQ(r.rc, 0) << r.err;
  // Against the probability, one panel per DataOn: per-trial means 2, 4
  // (probability 0.2) and 4, 8 (0.4): means 3 and 6, half widths 12.706 * s / sqrt 2.
  auto b = Blocks(Read(dir.path() / "throughput-vs-OnToOnProbability.dat"));
  ASSERT_EQ(b["DataOn = true; Alg2 TIA Enh1"].size(), 2u);
  ExpectPoint(b["DataOn = true; Alg2 TIA Enh1"][0], 0.2, 3, 12.706, 2);
  ExpectPoint(b["DataOn = true; Alg2 TIA Enh1"][1], 0.4, 6, 2 * 12.706, 2);
  ASSERT_EQ(b["DataOn = false; Alg2 TIA Enh1"].size(), 1u);
  // DataOn is no number: its values are places 0, 1 in the order of the file.
  auto on = Blocks(Read(dir.path() / "delay-vs-DataOn.dat"));
  ASSERT_EQ(on["OnToOnProbability = 0.2; Alg2 TIA Enh1"].size(), 2u);
  EXPECT_EQ(on["OnToOnProbability = 0.2; Alg2 TIA Enh1"][1][0], 1);
  EXPECT_TRUE(Has(Read(dir.path() / "delay-vs-DataOn.gp"), "set xtics ('true' 0, 'false' 1)"));
  EXPECT_TRUE(Has(Read(dir.path() / "delay-vs-DataOn.gp"), "(partial run)"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "coverage-vs-OnToOnProbability.png"));
  // Against the node count: a panel per point.
  ASSERT_EQ(RunCli({"plot", dir.path().string(), "--x", "non_gw_nodes", "--format", "png"}).rc, 0);
  auto nodes = Blocks(Read(dir.path() / "throughput-vs-non_gw_nodes.dat"));
  ExpectPoint(nodes["OnToOnProbability = 0.4, DataOn = true; Alg2 TIA Enh1"][1], 12, 9, 3 * 12.706, 2);
}

TEST(PlotCommand, SaysWhyItDrawsNothing) {
  TempFolder dir;
  struct Case {
    std::vector<std::string> extra;
    std::string csv, message;
  };
  const std::vector<Case> cases{
      {{}, "", "holds no results.csv nor simulations.csv: not a results folder"},
      {{}, "a,b\n1,2\n", "results.csv: no column \"variant\""},
      {{}, ExperimentCsv() + "2,TIA Enh1,x,1,6,1,1,1,1,1\n", "results.csv:24: variant, trial"},
      {{"--x", "DataOn"}, ExperimentCsv(), "no x axis \"DataOn\" in this results folder (it has non_gw_nodes)"},
      {{"--figures", "speed"}, ExperimentCsv(), "no figure \"speed\""},
      {{"--variants", "7"}, ExperimentCsv(), "no row of the variants asked for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(dir.path() / "d");
    fs::create_directory(dir.path() / "d");
    if (!c.csv.empty()) Write(dir.path() / "d" / "results.csv", c.csv);
    std::vector<std::string> args{"plot", (dir.path() / "d").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRunResult r = RunCli(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "d")) files += e.path().filename() != "results.csv";
    EXPECT_EQ(files, 0u);
  }
}

// The names a script says it draws ("# Draws a.png, a.pdf from a.dat: ...").
std::vector<std::string> NamedPictures(const std::string& gp) {
  const size_t at = gp.find("# Draws ");
  const size_t end = gp.find(" from ", at);
  std::vector<std::string> names;
  std::istringstream in(gp.substr(at + 8, end - at - 8));
  for (std::string name; std::getline(in, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
  return names;
}

// Each .gp run by hand in its folder runs cleanly and writes exactly the
// pictures it names, whole, in every style and layout.
TEST(PlotCommand, EveryScriptRunByHandWritesThePicturesItNames) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  const std::vector<std::vector<std::string>> options{
      {}, {"--style", "screen", "--log-y"}, {"--panels", "--baseline", "3"}, {"--log-y", "--width", "full", "--format", "pdf", "svg"}};
  for (const auto& extra : options) {
    TempFolder dir;
    std::string label;
    for (const std::string& o : extra) label += o + " ";
    SCOPED_TRACE(label);
    Write(dir.path() / "results.csv", ExperimentCsv());
    std::vector<std::string> args{"plot", dir.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliRunResult r = RunCli(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    std::vector<fs::path> scripts;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".gp") scripts.push_back(e.path());
    ASSERT_EQ(scripts.size(), 5u);
    for (const fs::path& gp : scripts) {
      const std::vector<std::string> names = NamedPictures(Read(gp));
      ASSERT_FALSE(names.empty()) << gp;
      for (const std::string& n : names) {
        ASSERT_TRUE(fs::is_regular_file(dir.path() / n)) << n << " drawn by the program";
        fs::remove(dir.path() / n);
      }
      const std::string command = "cd '" + dir.path().string() + "' && gnuplot " +
                                  gp.filename().string() + " 2>'" + gp.filename().string() + ".err'";
      EXPECT_EQ(std::system(command.c_str()), 0) << gp;
      fs::path err = gp;
      err += ".err";
      EXPECT_EQ(Read(err), "") << gp;
      fs::remove(err);
      for (const std::string& n : names) {
        const std::string format = fs::path(n).extension().string().substr(1);
        EXPECT_TRUE(figures::WholePicture(format, Read(dir.path() / n))) << n << " by hand";
      }
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp~"), std::string::npos) << name;
    }
  }
}

// The blocks of the file system a file of `bytes` takes.
size_t Blocks(size_t bytes, size_t block) { return (bytes + block - 1) / block * block; }

// Whether every picture in dir is whole; the names of those that are not.
std::string BrokenPictures(const fs::path& dir) {
  std::string broken;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp~") != std::string::npos) broken += "temporary " + name + "; ";
    const std::string ext = e.path().extension().string();
    if ((ext == ".png" || ext == ".pdf" || ext == ".svg") &&
        !figures::WholePicture(ext.substr(1), Read(e.path())))
      broken += "cut " + name + "; ";
  }
  return broken;
}

// A full file system while the pictures are drawn: a small tmpfs of the
// child's own, filled up to part of the room the pictures need. No picture
// is there but whole, none is said to be written that is not, the ones that
// did not come are named with the reason, and the run is partial with an
// exit code that says so. Once for `plot`, once for an experiment's own
// report.
TEST(Plots, AFullDiskLeavesNoPictureCutAndSaysWhichDidNotCome) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  // What the two runs write, measured on a disk with room.
  TempFolder measure;
  const fs::path experiment = measure.path() / "experiment";
  const std::vector<std::string> experimentArgs{"--trials", "2", "--simulations", "1"};
  std::vector<std::string> args{"experiment", "--dir", experiment.string()};
  args.insert(args.end(), experimentArgs.begin(), experimentArgs.end());
  ASSERT_EQ(RunCli(args).rc, 0);
  // `plot` into the folder without its pictures, `plot` over them, and the
  // experiment's own report.
  for (const int kind : {0, 1, 2}) {
    const bool ofPlot = kind < 2, over = kind == 1;
    SCOPED_TRACE(kind == 0 ? "plot" : kind == 1 ? "plot over the pictures" : "experiment");
    TempFolder dir;
    ChildProcess run([&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace";
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "skip: mounts not private";
      if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=4m") != 0)
        return "skip: tmpfs not mounted";
      struct statvfs sv {};
      if (::statvfs(dir.path().c_str(), &sv) != 0) return "skip: no statvfs";
      const size_t block = sv.f_frsize;
      // Room for every file but half the pictures.
      size_t others = 0, pictures = 0;
      for (const auto& e : fs::recursive_directory_iterator(experiment)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        const size_t size = Blocks(e.file_size(), block);
        (ext == ".png" || ext == ".pdf" || ext == ".svg" ? pictures : others) += size;
      }
      fs::path folder = dir.path() / "run";
      if (ofPlot) {
        fs::copy(experiment, folder, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(folder)) {
          const std::string ext = e.path().extension().string();
          if (!over && (ext == ".png" || ext == ".pdf" || ext == ".svg")) fs::remove(e.path());
        }
      }
      if (::statvfs(dir.path().c_str(), &sv) != 0) return "skip: no statvfs";
      // `plot` (its data and scripts replace those of the run, a few blocks
      // more at a time): room for half the pictures, or over
      // the pictures (each new one takes the room of the old one it
      // replaces) half the first one. The experiment: for every other file
      // and half its first picture, so that no picture comes and the record
      // still can say so.
      const size_t first = Blocks(fs::file_size(experiment / "throughput.png"), block);
      const size_t room = kind == 0 ? 4 * block + pictures / 2
                          : kind == 1 ? 4 * block + first / 2
                                      : others + first / 2;
      const size_t free = sv.f_bavail * sv.f_frsize;
      if (free > room) Write(dir.path() / "filler", std::string(free - room, 'x'));
      std::vector<std::string> a = ofPlot ? std::vector<std::string>{"plot", folder.string()}
                                          : std::vector<std::string>{"experiment", "--dir", folder.string()};
      if (!ofPlot) a.insert(a.end(), experimentArgs.begin(), experimentArgs.end());
      const CliRunResult r = RunCli(a);
      fs::remove(dir.path() / "filler");
      // Every picture the run says it wrote is there, whole, and every
      // picture there is one it says it wrote (none of the earlier run stands
      // in for one that did not come).
      std::string unsaid;
      std::set<std::string> said;
      std::istringstream out(r.out);
      for (std::string line; std::getline(out, line);) {
        if (line.rfind("wrote ", 0) != 0) continue;
        const fs::path file = line.substr(6, line.find(" (") == std::string::npos ? std::string::npos : line.find(" (") - 6);
        const std::string ext = file.extension().string();
        said.insert(file.filename().string());
        if ((ext == ".png" || ext == ".pdf" || ext == ".svg") &&
            !figures::WholePicture(ext.substr(1), Read(file)))
          unsaid += file.filename().string() + " said written; ";
      }
      for (const auto& e : fs::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if ((ext == ".png" || ext == ".pdf" || ext == ".svg") && !said.count(e.path().filename().string()))
          unsaid += e.path().filename().string() + " there, not written by this run; ";
      }
      return std::to_string(r.rc) + "\n" + r.err + "\n--record--\n" +
             (ofPlot ? std::string() : Read(folder / "run-info.txt")) + "\n--broken--\n" +
             BrokenPictures(folder) + unsaid;
    });
    const std::string report = run.Wait();
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.substr(0, 2), "1\n") << report;
    EXPECT_TRUE(Has(report, "No space left on device")) << report;
    EXPECT_TRUE(Has(report, "were not written") || !ofPlot) << report;
    if (!ofPlot) {
      EXPECT_TRUE(Has(report, "status: partial (pictures not written)")) << report;
      EXPECT_TRUE(Has(report, "pictures: ")) << report;
    }
    EXPECT_EQ(report.substr(report.find("--broken--\n") + 11), "") << report;
  }
}

// Process ids of the gnuplot processes whose parent is `parent`.
std::vector<pid_t> GnuplotsOf(pid_t parent) {
  std::vector<pid_t> pids;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = Read(e.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(gnuplot)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) pids.push_back(std::stoi(name));
  }
  return pids;
}

bool Ended(pid_t pid) {
  const std::string stat = Read(fs::path("/proc") / std::to_string(pid) / "stat");
  if (stat.empty()) return true;
  const size_t close = stat.rfind(')');
  return close != std::string::npos && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

// A run killed while its pictures are drawn: its gnuplot processes end with
// it (those drawing, and those an experiment started ahead that wait for
// their scripts), and the run again draws every picture with no temporary
// left.
TEST(Plots, AKilledRunLeavesNoGnuplotAndTheRerunNoTemporary) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed here";
  TempFolder dir;
  Write(dir.path() / "results.csv", ExperimentCsv());
  const std::vector<std::vector<std::string>> runs{
      {"plot", dir.path().string(), "--style", "screen"},
      {"experiment", "--dir", (dir.path() / "experiment").string(), "--trials", "2",
       "--simulations", "1", "--jobs", "3"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    std::vector<pid_t> orphans;
    for (int attempt = 0; attempt < 20 && orphans.empty(); ++attempt) {
      const pid_t child = ::fork();
      if (child == 0) {
        for (;;) RunCli(args);
      }
      // Kill it as soon as it has a gnuplot.
      for (int i = 0; i < 4000 && orphans.empty(); ++i) {
        orphans = GnuplotsOf(child);
        if (orphans.empty()) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    ASSERT_FALSE(orphans.empty()) << "no gnuplot seen";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (pid_t pid : orphans) {
      while (!Ended(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(Ended(pid)) << "gnuplot " << pid << " still runs after its run was killed";
    }
    const CliRunResult again = RunCli(args);
    EXPECT_EQ(again.rc, 0) << again.err;
    const fs::path folder = args[0] == "plot" ? dir.path() : dir.path() / "experiment";
    EXPECT_EQ(BrokenPictures(folder), "");
    EXPECT_TRUE(fs::is_regular_file(folder / "jitter.svg"));
  }
}

}  // namespace
}  // namespace tess::test
