// What the command line makes of an experiment's result files: a tidy table
// (results.csv), figures averaged over the trials with 95 % confidence bands
// (gnuplot data, script and pictures) and a summary table for the terminal.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tess::cli {

// One topology of one trial of one variant, as its result file gives it. The
// texts are the file's own (byte for byte); the numbers are parsed from them.
struct ResultRow {
  int variant = 0;  // algorithm number of the file name (2..8; 1..8 for the trial button)
  int trial = 0;
  int topology = 0;  // 1-based position in the trial
  std::string nodesText, throughputText, delayText, jitterText, coverageText;
  int nodes = 0;
  double throughput = 0, delay = 0, jitter = 0, coverage = 0;
};

// Caption of the combo item of an algorithm number (1 = "Original Paper").
std::string VariantCaption(int variant);

// Name of the result file of a trial: "ResultingMatlabDataTrial<t>Alg<v>.txt",
// or "ResultingMatlabDataTrial<t>.txt" when variant is 0 (the trial button).
std::string ResultFileName(int trial, int variant);

// Reads the result files of trials 1..trials of the given variants that exist
// in dir ("Run Simulation" names), or with trialButton the trial button's
// files, which carry no variant in their name (variants then holds the one
// variant that ran). Missing files are skipped; a file whose five lines do not
// hold the same number of values is an error (Exception).
std::vector<ResultRow> ReadResultFiles(const std::filesystem::path& dir, int trials,
                                       const std::vector<int>& variants, bool trialButton);

// results.csv: one line per row, with a header line.
std::string ResultsCsv(const std::vector<ResultRow>& rows);

// Writes results.csv, the .dat files and plots.gp into dir and runs gnuplot
// there when it is installed. Reports what it wrote on `out` and problems on
// `err`. Returns false when gnuplot could not make the pictures.
bool WriteReport(const std::filesystem::path& dir, const std::vector<ResultRow>& rows,
                 std::ostream& out, std::ostream& err);

// The summary table: per variant the mean over every trial and topology, and
// the means at the smallest and the largest node count.
void PrintSummary(const std::vector<ResultRow>& rows, std::ostream& out);

// Student's t quantile for a two-sided 95 % interval with df degrees of freedom.
double TQuantile95(int df);

}  // namespace tess::cli
