// What the command line makes of the tasks of a run: a tidy table
// (results.csv), figures averaged over the trials with 95 % confidence bands
// (gnuplot data, script and pictures) and a summary table for the terminal.
// A run that ended early says so in each of them (the `partial` note).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "experiment/TaskRows.h"

namespace tess::runs {

// One topology of one trial of one variant, as its task wrote it. The texts
// are the result file's own (byte for byte); the numbers are parsed from them.
struct ResultRow {
  int variant = 0;  // algorithm number of the file name (2..8; 1..8 for the trial button)
  int trial = 0;
  int topology = 0;  // 1-based position in the trial
  std::string nodesText, throughputText, delayText, jitterText, coverageText, deliveryText;
  int nodes = 0;
  double throughput = 0, delay = 0, jitter = 0, coverage = 0, delivery = 0;
};

// Caption of the combo item of an algorithm number (1 = "Original Paper").
std::string VariantCaption(int variant);

// Name of the result file of a trial: "ResultingMatlabDataTrial<t>Alg<v>.txt",
// or "ResultingMatlabDataTrial<t>.txt" when variant is 0 (the trial button).
std::string ResultFileName(int trial, int variant);

// The rows of one task, topology by topology.
std::vector<ResultRow> RowsOfTask(const TaskRows& task);

// results.csv: a header line and one line per row; a partial run's file
// starts with a comment line "# partial run: ..." holding the note.
std::string ResultsCsv(const std::vector<ResultRow>& rows, const std::string& partial = "");
// Its header line and the fields of one row (without the line break).
const char* ResultsCsvHeader();
std::string ResultsCsvFields(const ResultRow& row);

// The figures that the plots draw, in the order of the files.
struct Figure {
  const char* name;  // file stem
  const char* title;
  const char* ylabel;
  double ResultRow::*field;
  double scale;  // file unit to plotted unit
  bool Share() const;  // a share in % (coverage, delivery): plotted on 0 ... 105
};
const std::vector<Figure>& Figures();
// The colour of a variant's curve in every plot.
const char* VariantColour(int variant);

// The mean of some values with the half width of its Student t 95 % interval
// (0 for fewer than two values; NaN mean for none).
struct Stat {
  int n = 0;
  double mean = std::numeric_limits<double>::quiet_NaN(), half = 0;
};
Stat StatOf(const std::vector<double>& values);

// Numbers as the plot data and the summaries write them, whatever the locale.
std::string Num(double v, int precision = 10);  // "NaN" when not finite
std::string Fixed(double v, int decimals);      // "-" when not finite

// gnuplot processes started in dir before their scripts are written (while
// the last tasks of a run still compute), so that the report does not wait
// for gnuplot to start: each waits until it is told to go on, then draws its
// stem.gp as `gnuplot stem.gp` would (the same messages and exit status).
// Those that are not told to go on end without drawing when the object goes.
class PlotsAhead {
 public:
  PlotsAhead(const std::filesystem::path& dir, const std::vector<std::string>& stems);
  ~PlotsAhead();
  PlotsAhead(const PlotsAhead&) = delete;
  PlotsAhead& operator=(const PlotsAhead&) = delete;
  // Lets the gnuplot that waits for stem.gp go on (the script is written) and
  // gives its process id; -1 when none waits for it.
  int Go(const std::string& stem);

 private:
  struct Waiting {
    std::string stem;
    int pid = -1;
    int go = -1;  // our end of its standard input
  };
  std::vector<Waiting> waiting_;
};

// Draws stem.png in dir from the script stem.gp there with gnuplot (which
// writes stem.png.tmp~ first) for every stem, up to `atOnce` gnuplot
// processes at a time. Says what it wrote on `out`, in the order of the
// stems; false (with the reason on `err`: gnuplot not installed, failed, ...)
// when a picture did not come, and then no further one is drawn, as when
// they are drawn one after the other. A stem that `ahead` has a gnuplot
// waiting for is drawn by that one.
bool DrawPlots(const std::filesystem::path& dir, const std::vector<std::string>& stems,
               int atOnce, std::ostream& out, std::ostream& err, PlotsAhead* ahead = nullptr);

// The stems of the report's plots, in the order they are drawn.
std::vector<std::string> PlotStems();

// Writes results.csv, the .dat files and the .gp scripts into dir and runs
// gnuplot there when it is installed, on up to `plotsAtOnce` plots at a time
// (those that `ahead` has a gnuplot waiting for drawn by that one).
// Reports what it wrote on `out` and problems on `err`. Returns false when
// gnuplot could not make the pictures; EFileError when a file cannot be
// written.
bool WriteReport(const std::filesystem::path& dir, const std::vector<ResultRow>& rows,
                 std::ostream& out, std::ostream& err, const std::string& partial = "",
                 int plotsAtOnce = 1, PlotsAhead* ahead = nullptr);

// The summary table: per variant the mean over every trial and topology, and
// the means at the smallest and the largest node count; a partial run's
// table is headed by the note.
void PrintSummary(const std::vector<ResultRow>& rows, std::ostream& out,
                  const std::string& partial = "");

// One simulation of one topology, as its task's rows give it.
struct SimulationRow {
  int variant = 0, trial = 0, topology = 0, nodes = 0, simulation = 0;
  FigureTexts figures;  // as the rows file writes them
};

// The simulations of one task, topology by topology.
std::vector<SimulationRow> SimulationRowsOfTask(const TaskRows& task);

// simulations.csv: a header line and one line per simulation; a partial
// run's file starts with the comment line of results.csv.
std::string SimulationsCsv(const std::vector<SimulationRow>& rows, const std::string& partial = "");

// The difference of a variant to the baseline variant in one figure, paired
// by trial: per trial the mean over the trial's topologies of the variant
// minus that of the baseline on the same topologies, then the mean of these
// differences over the trials with its Student t 95 % interval.
struct PairedDifference {
  int variant = 0;
  int baseline = 0;
  std::string figure;  // column name of results.csv ("throughput_kbps", ...)
  int trials = 0;      // trials in which both ran
  double mean = 0;     // NaN without a trial
  double low = 0, high = 0;  // NaN with fewer than two trials
  // The interval leaves out 0: the variant differs from the baseline.
  bool Differs() const { return trials > 1 && (low > 0 || high < 0); }
};

// Every other variant of the rows against `baseline`, figure by figure.
std::vector<PairedDifference> PairedDifferences(const std::vector<ResultRow>& rows, int baseline);

// paired.csv: a header line and one line per variant and figure.
std::string PairedCsv(const std::vector<PairedDifference>& differences,
                      const std::string& partial = "");

// The paired table of the summary; `traffic` says whether the variants saw
// the same traffic.
void PrintPaired(const std::vector<PairedDifference>& differences, int baseline,
                 const std::string& traffic, std::ostream& out);

// Student's t quantile for a two-sided 95 % interval with df degrees of freedom.
double TQuantile95(int df);

}  // namespace tess::runs
