// What the command line makes of the tasks of a run: a tidy table
// (results.csv), figures averaged over the trials with Student t 95 %
// intervals (gnuplot data, script and pictures, drawn by the figures'
// library as every results folder's are) and a summary table.
// A run that ended early says so in each of them (the `partial` note).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "experiment/TaskRows.h"
#include "figures/Draw.h"
#include "figures/Plot.h"
#include "figures/Stats.h"
#include "runs/RunRecord.h"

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

// The statistics and the number texts of the figures' library.
using figures::Fixed;
using figures::Num;
using figures::Stat;
using figures::StatOf;
using figures::TQuantile95;

// gnuplot processes started before the scripts of the report's plots are
// written (while the last tasks of a run still compute); see figures/Draw.h.
using figures::PlotsAhead;

// Draws stem.png, stem.pdf and stem.svg in dir from the script stem.gp there
// for every stem (see figures::DrawPictures); true when every picture came.
bool DrawPlots(const std::filesystem::path& dir, const std::vector<std::string>& stems,
               int atOnce, std::ostream& out, std::ostream& err, PlotsAhead* ahead = nullptr);

// The stems of the report's plots, in the order they are drawn.
std::vector<std::string> PlotStems();

// The rows as the figures' library takes them.
figures::Table TableOf(const std::vector<ResultRow>& rows, const std::string& partial = "");

// Writes results.csv, summary.tex, the .dat files and the .gp scripts into
// dir and runs gnuplot there when it is installed, on up to `plotsAtOnce`
// plots at a time (those that `ahead` has a gnuplot waiting for drawn by that
// one): each plot in png, pdf and svg, each picture written only when whole.
// Reports what it wrote on `out` and problems on `err`. Returns what became
// of the pictures (none drawn when there are no rows: gnuplotMissing false,
// failed empty, written empty); EFileError when a file cannot be written.
figures::DrawResult WriteReport(const std::filesystem::path& dir, const std::vector<ResultRow>& rows,
                 std::ostream& out, std::ostream& err, const std::string& partial = "",
                 int plotsAtOnce = 1, PlotsAhead* ahead = nullptr);

// Records in a run's record what became of its pictures ("pictures: ..."):
// each one that did not come, with the reason, or that gnuplot is not
// installed. Returns false when a picture did not come (gnuplot failed, a
// picture was not whole, a write failed): the run is then partial.
bool RecordPictures(const figures::DrawResult& result, RunRecord& record);

// The summary table: per variant the mean over the trials of each trial's
// mean over its topologies with the half width of its Student t 95 %
// interval, and the means at the smallest and the largest node count, in
// the units of the CSVs; a partial run's table is headed by the note.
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
  double p = 0;        // two-sided p of the paired t test; NaN with fewer than two trials
  double pHolm = 0;    // p adjusted by Holm's method over every difference of the table
  // The interval leaves out 0: the variant differs from the baseline.
  bool Differs() const { return trials > 1 && (low > 0 || high < 0); }
  // It still does once the number of differences tested at once is counted.
  bool DiffersHolm() const { return trials > 1 && pHolm < 0.05; }
};

// Every other variant of the rows against `baseline`, figure by figure, with
// the p values adjusted over all of them together.
std::vector<PairedDifference> PairedDifferences(const std::vector<ResultRow>& rows, int baseline);

// paired.csv: a comment line naming the method, a header line and one line
// per variant and figure.
std::string PairedCsv(const std::vector<PairedDifference>& differences,
                      const std::string& partial = "");

// The paired table of the summary; `traffic` says whether the variants saw
// the same traffic.
void PrintPaired(const std::vector<PairedDifference>& differences, int baseline,
                 const std::string& traffic, std::ostream& out);

// summary.tex: the summary's means and intervals as a booktabs table.
std::string SummaryTex(const std::vector<ResultRow>& rows, const std::string& partial = "");

}  // namespace tess::runs
