// The figures of a results folder: for each figure (throughput, delay, ...)
// against the non-GW node count or a swept member, per variant the mean over
// the trials of each trial's mean with its Student t 95 % interval, written
// as gnuplot data (stem.dat) and a script (stem.gp) that draws stem.png,
// stem.pdf and stem.svg beside them when run by hand (gnuplot stem.gp).
// The experiment, the study and the plot command all draw with these.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "figures/Draw.h"
#include "figures/Table.h"

namespace tess::figures {

enum class Style {
  Paper,   // sized for a paper's column (one plot) or its full width (panels), error bars
  Screen,  // large pixels; translucent bands where at most three curves overlap
};

struct PlotOptions {
  std::vector<std::string> formats{"png", "pdf", "svg"};
  std::vector<int> variants;  // empty: every variant of the table
  std::vector<int> figures;   // FigureIndex values; empty: all five
  // The x axis: "non_gw_nodes" or a swept member; empty: the node count for
  // an experiment, each swept member in turn for a study.
  std::string x;
  bool logY = false;
  Style style = Style::Paper;
  bool panels = false;  // a panel per variant, with the baseline in grey in each
  int baseline = 0;     // the baseline of the panels; 0: the first variant
  bool timeInMs = true; // delay and jitter in ms (else in µs, as the CSVs)
  bool fullWidth = false;  // the paper style's single plot 7 in wide (else 3.5 in, a column)
};

// The data and the script of one picture.
struct PlotFile {
  std::string stem;  // "delay", "delay-vs-OnToOnProbability"
  std::string dat, gp;
};

// The plots of the table; throws std::invalid_argument when the x axis is
// neither the node count nor a swept member of the table, or no row is left.
std::vector<PlotFile> MakePlots(const Table& table, const PlotOptions& options);

// The stems MakePlots gives for the table and options.
std::vector<std::string> PlotStems(const Table& table, const PlotOptions& options);
// Those of an experiment's default figures.
std::vector<std::string> ExperimentPlotStems();

// Writes every plot's .dat and .gp into dir (EFileError when one cannot be
// written), then draws them (see DrawPictures).
DrawResult WritePlots(const std::filesystem::path& dir, const Table& table,
                      const PlotOptions& options, int atOnce, std::ostream& out,
                      std::ostream& err, PlotsAhead* ahead = nullptr);

// Numbers as the plot data and the summaries write them, whatever the locale.
std::string Num(double v, int precision = 10);  // "NaN" when not finite
std::string Fixed(double v, int decimals);      // "-" when not finite

}  // namespace tess::figures
