// `tessaran-cli plot DIR [--format png|pdf|svg ...] [--variants N ...]
// [--figures NAME ...] [--x non_gw_nodes|MEMBER] [--log-y] [--style
// paper|screen] [--width column|full] [--panels] [--baseline N] [--units
// ms|us] [--out DIR]`:
// draws the figures of a results folder (an experiment's, a study's, a
// partial run's) again from its results.csv alone (or its simulations.csv
// when that is all there is), with the same code as the run's own figures.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/Files.h"
#include "app/FolderLock.h"
#include "cli/Cli.h"
#include "figures/Plot.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

// Empty strings and lists mean "not given", and so does baseline 0, which cannot be typed because
// the option takes 1..8.
struct PlotCommandOptions {
  std::string dir;
  std::string out;
  std::vector<std::string> formats;
  std::vector<int> variants;
  std::vector<std::string> figures;
  std::string x;
  bool logY = false;
  std::string style = "paper";
  bool panels = false;
  int baseline = 0;
  std::string units = "ms";
  std::string width = "column";
};

// Returns 2 when the input or a request is refused, which happens before the output folder is
// touched; 1 when something goes wrong once writing has begun; 0 when every picture was drawn.
int RunPlot(const Context& ctx, const PlotCommandOptions& opt) {
  std::ostream& out = *ctx.out;
  std::ostream& err = *ctx.err;
  const fs::path dir = opt.dir;
  figures::Table table;
  std::string source;
  try {
    // results.csv wins when both files exist. If it is there but cannot be read, the exception
    // ends the command with 2; there is no falling back to simulations.csv.
    if (fs::is_regular_file(dir / "results.csv")) {
      source = (dir / "results.csv").string();
      table = figures::ReadResultsCsv(ReadFileBytes(dir / "results.csv"), source);
    } else if (fs::is_regular_file(dir / "simulations.csv")) {
      source = (dir / "simulations.csv").string();
      table = figures::ReadSimulationsCsv(ReadFileBytes(dir / "simulations.csv"), source);
      out << "note: no results.csv in " << dir.string()
          << ": each topology's figures are the means of its simulations in simulations.csv\n";
    } else {
      err << "error: " << dir.string()
          << " holds no results.csv nor simulations.csv: not a results folder; nothing was "
             "written\n";
      return 2;
    }
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "; nothing was written\n";
    return 2;
  }
  figures::PlotOptions o;
  // Formats given replace the default list instead of adding to it. Repeats are dropped and the
  // first order kept: "png pdf png" becomes png, pdf. Otherwise a picture would be asked for twice
  // and the total in the message below would be too high.
  if (!opt.formats.empty()) {
    o.formats.clear();
    for (const std::string& f : opt.formats)
      if (std::find(o.formats.begin(), o.formats.end(), f) == o.formats.end()) o.formats.push_back(f);
  }
  o.variants = opt.variants;
  // The option's own check only limits how many names there are, so this is where an unknown name
  // is caught. One bad name refuses the whole command.
  for (const std::string& name : opt.figures) {
    const int f = figures::FigureOfName(name);
    if (f < 0) {
      err << "error: no figure \"" << name
          << "\" (throughput, delay, jitter, coverage, delivery); nothing was written\n";
      return 2;
    }
    o.figures.push_back(f);
  }
  o.x = opt.x;
  o.logY = opt.logY;
  // The option accepts "paper" and "screen" only, so the other branch can only mean paper. The
  // units and width below rest on their checks in the same way.
  o.style = opt.style == "screen" ? figures::Style::Screen : figures::Style::Paper;
  o.panels = opt.panels;
  o.baseline = opt.baseline;
  o.timeInMs = opt.units == "ms";
  o.fullWidth = opt.width == "full";
  std::vector<figures::PlotFile> plots;
  // All plots are built in memory before any folder is made or locked, so a request that does not
  // fit the table leaves the disk as it was. The message names the file the table came from.
  try {
    plots = figures::MakePlots(table, o);
  } catch (const std::invalid_argument& e) {
    err << "error: " << source << ": " << e.what() << "; nothing was written\n";
    return 2;
  }
  const fs::path to = opt.out.empty() ? dir : fs::path(opt.out);
  try {
    // The folder has to exist before it can be locked. The lock lives to the end of this try block
    // and so covers the drawing of the pictures as well as the text files.
    fs::create_directories(to);
    // The folder of a run belongs to one run at a time: no drawing into a
    // folder that a run is writing.
    FolderLock lock = FolderLock::Acquire(to, "tessaran-cli plot");
    // Each plot's .dat and .gp are written before any picture is drawn, and only the stems are
    // passed on. A failure to draw therefore still leaves these files for the user.
    std::vector<std::string> stems;
    for (const figures::PlotFile& p : plots) {
      WriteFileWhole(to / (p.stem + ".dat"), p.dat);
      WriteFileWhole(to / (p.stem + ".gp"), p.gp);
      stems.push_back(p.stem);
    }
    const figures::DrawResult r = figures::DrawPictures(to, stems, o.formats, 4, out, err);
    // Tested before the count of pictures, so a missing gnuplot does not also bring the message
    // about single pictures.
    if (r.gnuplotMissing) return 1;
    if (!r.Whole()) {
      // The total is plots times formats: with 5 plots in 3 formats, 1 failed and 2 not drawn, it
      // says 3 of 15.
      err << "error: " << r.failed.size() + r.notDrawn.size() << " of " << stems.size() * o.formats.size()
          << " pictures were not written (named above); the .dat and .gp files are whole\n";
      return 1;
    }
  } catch (const std::exception& e) {
    // Unlike the errors above, this one does not say that nothing was written: some files may
    // already be in the folder.
    err << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// The options live in a shared_ptr because CLI11 writes into them during parsing, long after this
// function has returned.
void AddPlotCommand(CLI::App& app, Context& ctx, Handler& handler) {
  auto opt = std::make_shared<PlotCommandOptions>();
  CLI::App* sub = app.add_subcommand(
      "plot", "Draw the figures of a results folder (an experiment's, a study's, a partial "
              "run's) again from its results.csv: .dat, .gp and the pictures");
  sub->add_option("DIR", opt->dir, "Results folder (holds results.csv or simulations.csv)")
      ->required();
  sub->add_option("--format", opt->formats, "Picture formats (default: png pdf svg)")
      ->check(CLI::IsMember({"png", "pdf", "svg"}))
      ->expected(1, 3);
  sub->add_option("--variants", opt->variants, "Variants to draw, by number (default: all)")
      ->check(CLI::Range(1, 8))
      ->expected(1, 8);
  sub->add_option("--figures", opt->figures,
                  "Figures to draw: throughput delay jitter coverage delivery (default: all)")
      ->expected(1, 5);
  sub->add_option("--x", opt->x,
                  "x axis: non_gw_nodes or a swept member of a study (default: the node count "
                  "for an experiment, each swept member for a study)");
  sub->add_flag("--log-y", opt->logY, "Logarithmic y axis");
  sub->add_option("--style", opt->style,
                  "paper: 3.5 in wide (7 in for panels), 8 pt, error bars; screen: large pixels, "
                  "bands where at most three curves overlap")
      ->check(CLI::IsMember({"paper", "screen"}))
      ->capture_default_str();
  sub->add_flag("--panels", opt->panels,
                "A panel per variant, with the baseline in grey in each");
  sub->add_option("--baseline", opt->baseline, "Baseline of the panels (default: the first variant)")
      ->check(CLI::Range(1, 8));
  sub->add_option("--units", opt->units, "Unit of delay and jitter")
      ->check(CLI::IsMember({"ms", "us"}))
      ->capture_default_str();
  sub->add_option("--width", opt->width,
                  "Width of a single plot in the paper style: column (3.5 in) or full (7 in); "
                  "panels are always 7 in")
      ->check(CLI::IsMember({"column", "full"}))
      ->capture_default_str();
  sub->add_option("--out", opt->out, "Folder of the files drawn (default: DIR)");
  // Parsing only stores the work in handler; nothing is read or drawn until the handler is called.
  // Its copy of opt keeps the options alive until then, while ctx is held by reference and must
  // outlive it.
  sub->callback([&ctx, &handler, opt] { handler = [&ctx, opt] { return RunPlot(ctx, *opt); }; });
}

}  // namespace tess::cli
