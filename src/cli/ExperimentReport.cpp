/*
 * Turns an experiment's per-trial result files into rows, and the rows into a CSV table, gnuplot
 * pictures and a text summary. ReadResultFiles builds the rows that WriteReport and PrintSummary
 * take independently of each other. For each figure WriteReport groups the rows by variant and
 * node count, reduces a group to a mean and interval, writes a data file and a script, and then
 * runs gnuplot on the script. A figure's value that cannot be parsed travels as NaN and is dropped
 * when averages are taken, while the CSV repeats the file's own text.
 */
#include "cli/ExperimentReport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "controls/Controls.h"
#include "controls/SysUtils.h"

namespace tess::cli {

namespace fs = std::filesystem;

namespace {

// Indexed by algorithm number minus one, and kColours runs parallel to it: algorithm 2 has caption
// "TIA Enh1" and colour "#1b9e77".
const char* const kCaptions[] = {"Original Paper", "TIA Enh1",  "TIA Enh2",      "Enhanced TIA",
                                 "LCRT Enh1",      "LCRT Enh2", "Enhanced LCRT", "AllEnhancements"};
const char* const kColours[] = {"#666666", "#1b9e77", "#d95f02", "#7570b3",
                                "#e7298a", "#66a61e", "#e6ab02", "#a6761d"};

// Numbers written by this file never depend on the process locale.
std::string Num(double v, int precision = 10) {
  // to_chars would write "inf" or "nan"; one spelling is used for both in the data files.
  if (!std::isfinite(v)) return "NaN";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}
// For the terminal table: a value that does not exist shows as a dash, and 3.14159 with 2 decimals
// gives "3.14".
std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// The whole text must be a number, so "12x" and an empty text both give NaN instead of a partial
// value or an error.
double ParseValue(const std::string& text) {
  double v = NAN;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return NAN;
  return v;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  // Extraction skips any run of blanks, so double spaces make no empty fields and a blank line
  // gives an empty list.
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// A whole file or none: the text goes to a temporary file that then takes the
// name, so an interrupted run never leaves half a table.
void WriteWhole(const fs::path& file, const std::string& text) {
  // The temporary name extends the final one and so lies in the same folder, which keeps the later
  // rename within one file system.
  fs::path tmp = file;
  tmp += ".tmp~";
  std::error_code ec;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Output is buffered, so a full disk may show only here; testing the stream before the flush
    // could miss it.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(tmp, ec);  // no half-written temporary is left beside the results
      throw EFileError("Cannot write file \"" + file.string() + "\"");
    }
  }
  // The inner block has closed the stream by now, so the complete text is on file before it takes
  // the name. An existing file of that name is replaced.
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw EFileError("Cannot create file \"" + file.string() + "\"");
  }
}

// Describes one picture. The member pointer lets the same grouping and plotting code serve each
// quantity, and scale converts units: a delay of 2500 us times 0.001 is plotted as 2.5 ms.
struct Figure {
  const char* name;   // file stem
  const char* title;
  const char* ylabel;
  double ResultRow::*field;
  double scale;       // file unit to plotted unit
};
// The name is more than a file stem: WriteReport compares it with "coverage" to choose the y
// range, so renaming that entry also changes its axis.
const Figure kFigures[] = {
    {"throughput", "Average video throughput", "Throughput (kbit/s)", &ResultRow::throughput, 1.0},
    {"delay", "Average video delay", "Delay (ms)", &ResultRow::delay, 0.001},
    {"jitter", "Average video jitter", "Jitter (ms)", &ResultRow::jitter, 0.001},
    {"coverage", "Covered receivers", "Coverage (%)", &ResultRow::coverage, 1.0},
};

// With n = 0 the mean stays NaN; with n = 1 half stays 0 and the band shrinks onto the line.
struct Stat {
  int n = 0;
  double mean = NAN, half = 0;  // half width of the 95 % interval
};
// Mean and half width by Student's t. For 10, 12 and 14 the mean is 12, the squared deviations sum
// to 8, the standard deviation is sqrt(8 / 2) = 2, and half is 4.303 * 2 / sqrt(3), about 4.97, so
// the band runs from 7.03 to 16.97.
Stat StatOf(const std::vector<double>& v) {
  Stat s;
  s.n = static_cast<int>(v.size());
  if (s.n == 0) return s;
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / s.n;
  // One value has no spread to estimate, and n - 1 would be a zero divisor.
  if (s.n > 1) {
    double ss = 0;
    for (double x : v) ss += (x - s.mean) * (x - s.mean);
    s.half = TQuantile95(s.n - 1) * std::sqrt(ss / (s.n - 1)) / std::sqrt(double(s.n));
  }
  return s;
}

// variant -> node count -> finite values of one figure, over the trials.
using Groups = std::map<int, std::map<int, std::vector<double>>>;
// Trial and topology are not part of the key, so topologies with the same node count are pooled
// into one list, also within a trial.
Groups GroupOf(const std::vector<ResultRow>& rows, const Figure& f) {
  Groups g;
  for (const ResultRow& r : rows) {
    // The lookup creates the cell even if the value is then rejected, so a list can be empty;
    // WriteReport skips such a point by its n of 0.
    auto& cell = g[r.variant][r.nodes];
    const double v = r.*(f.field) * f.scale;
    if (std::isfinite(v)) cell.push_back(v);
  }
  return g;
}

// Runs gnuplot on a script in dir with fixed arguments (no shell). Returns its
// exit status, 127 when it could not be started.
int RunGnuplot(const fs::path& dir, const std::string& script) {
  // Built before the fork, so the child only has to change folder and start the program.
  const std::string folder = dir.string();
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    // Only the child changes folder. The script names its data and picture relative to dir, and
    // the caller's working directory stays as it was.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit ends the child without flushing stream buffers copied
    // from the parent, which would print their text twice.
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait; only then is it repeated, since the child is still to be
  // collected.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  // A gnuplot ended by a signal has no exit status, so it is reported as 128, which the caller
  // treats as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

// Up to 30 degrees of freedom the value comes from the table, at df - 1. Beyond that each range
// uses the value of its upper end: 31 to 40 all give 2.021, the quantile for 40. Below 1 there is
// no interval, hence NaN.
double TQuantile95(int df) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                 2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                 2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                 2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return NAN;
  if (df <= 30) return table[df - 1];
  if (df <= 40) return 2.021;
  if (df <= 60) return 2.000;
  if (df <= 120) return 1.980;
  return 1.960;
}

// Number 3 reads kCaptions[2], "TIA Enh2"; a number outside 1..8 gets a placeholder text and does
// not index the array.
std::string VariantCaption(int variant) {
  return variant >= 1 && variant <= 8 ? kCaptions[variant - 1] : "(no variant)";
}

// Trial 3 of variant 2 gives "ResultingMatlabDataTrial3Alg2.txt".
std::string ResultFileName(int trial, int variant) {
  std::string name = "ResultingMatlabDataTrial" + std::to_string(trial);
  if (variant > 0) name += "Alg" + std::to_string(variant);
  return name + ".txt";
}

// Rows come out in the order of the variants list, then by trial, then by position in the file.
// The file is stored by quantity: its lines are node counts, throughput, delay, jitter and
// coverage, and the k-th value of each line together makes one row.
std::vector<ResultRow> ReadResultFiles(const fs::path& dir, int trials,
                                       const std::vector<int>& variants, bool trialButton) {
  std::vector<ResultRow> rows;
  for (int v : variants) {
    for (int t = 1; t <= trials; ++t) {
      const std::string name = ResultFileName(t, trialButton ? 0 : v);
      if (!fs::exists(dir / name)) continue;
      TStrings lines;
      lines.LoadFromFile(dir / name);
      std::vector<std::string> f[5];
      // A line the file lacks counts as an empty one, so a truncated file fails the length check
      // below.
      for (int i = 0; i < 5; ++i) f[i] = i < lines.Count() ? Fields(lines[i]) : std::vector<std::string>{};
      // This check has to come first: the loop below indexes all five lists with the length of the
      // first.
      for (int i = 1; i < 5; ++i)
        if (f[i].size() != f[0].size())
          throw Exception("Result file " + name + ": its five lines hold different numbers of values");
      for (size_t k = 0; k < f[0].size(); ++k) {
        ResultRow r;
        r.variant = v;
        r.trial = t;
        r.topology = static_cast<int>(k) + 1;
        r.nodesText = f[0][k];
        r.throughputText = f[1][k];
        r.delayText = f[2][k];
        r.jitterText = f[3][k];
        r.coverageText = f[4][k];
        auto res = std::from_chars(r.nodesText.data(), r.nodesText.data() + r.nodesText.size(),
                                   r.nodes);
        // A node count is the key of all grouping, so an unreadable one stops the reading, whereas
        // an unreadable figure becomes NaN and only drops out of the averages.
        if (res.ec != std::errc())
          throw Exception("Result file " + name + ": \"" + r.nodesText + "\" is not a node count");
        r.throughput = ParseValue(r.throughputText);
        r.delay = ParseValue(r.delayText);
        r.jitter = ParseValue(r.jitterText);
        r.coverage = ParseValue(r.coverageText);
        rows.push_back(std::move(r));
      }
    }
  }
  return rows;
}

// Uses the kept texts instead of the parsed numbers, so no digits change through conversion.
// Fields are written without quotes, which the captions allow since none holds a comma.
std::string ResultsCsv(const std::vector<ResultRow>& rows) {
  std::string s =
      "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,jitter_us,"
      "coverage_pct\n";
  for (const ResultRow& r : rows) {
    s += std::to_string(r.variant) + "," + VariantCaption(r.variant) + "," +
         std::to_string(r.trial) + "," + std::to_string(r.topology) + "," + r.nodesText + "," +
         r.throughputText + "," + r.delayText + "," + r.jitterText + "," + r.coverageText + "\n";
  }
  return s;
}

bool WriteReport(const fs::path& dir, const std::vector<ResultRow>& rows, std::ostream& out,
                 std::ostream& err) {
  // Written before anything can return early, so the table exists even without rows or without
  // gnuplot.
  WriteWhole(dir / "results.csv", ResultsCsv(rows));
  out << "wrote " << (dir / "results.csv").string() << " (" << rows.size() << " rows)\n";
  if (rows.empty()) {
    err << "no result files to plot\n";
    return false;
  }
  // The highest trial number found, used only in the picture titles.
  int trials = 0;
  for (const ResultRow& r : rows) trials = std::max(trials, r.trial);

  // Turns false at the first picture that fails. From then on gnuplot is not started again, but
  // the data and script of the remaining figures are still written.
  bool pictures = true;
  for (const Figure& fig : kFigures) {
    const Groups groups = GroupOf(rows, fig);
    std::string dat = std::string("# ") + fig.title + " against the non-GW node count, mean of " +
                      "the trials with the 95 % confidence interval\n" +
                      "# columns: non_gw_nodes mean low high trials\n";
    std::string plot;
    int index = 0;
    for (const auto& [variant, byNodes] : groups) {
      dat += "# Alg" + std::to_string(variant) + " " + VariantCaption(variant) + "\n";
      int points = 0;
      for (const auto& [nodes, values] : byNodes) {
        const Stat s = StatOf(values);
        if (s.n == 0) continue;
        dat += std::to_string(nodes) + " " + Num(s.mean) + " " + Num(s.mean - s.half) + " " +
               Num(s.mean + s.half) + " " + std::to_string(s.n) + "\n";
        ++points;
      }
      // Two blank lines end a data block for gnuplot, whose "index" option then selects a block by
      // number.
      dat += "\n\n";
      if (points > 0) {
        // Chosen by the variant's number, not its place in the list, so a variant keeps its colour
        // whichever others ran. The mask keeps the index within the eight colours.
        const std::string c = kColours[(variant - 1) & 7];
        const std::string src = std::string("'") + fig.name + ".dat' index " + std::to_string(index);
        if (!plot.empty()) plot += ", \\\n     ";
        // Each variant is drawn twice from the same block: columns 3 and 4 as the band, then
        // column 2 as the line on top. The band has no title, so the key lists a variant once.
        plot += src + " using 1:3:4 with filledcurves lc rgb '" + c + "' notitle, \\\n     " + src +
                " using 1:2 with linespoints lw 2 pt 7 ps 0.7 lc rgb '" + c + "' title 'Alg" +
                std::to_string(variant) + " " + VariantCaption(variant) + "'";
      }
      ++index;
    }
    WriteWhole(dir / (std::string(fig.name) + ".dat"), dat);
    const std::string script = std::string(fig.name) + ".gp";
    std::string gp = "set terminal pngcairo size 1100,680 font 'Sans,11'\n";
    // gnuplot draws into a temporary name that takes the picture's name only
    // when it has finished, so a stopped run never leaves half a picture.
    const std::string picture = std::string(fig.name) + ".png";
    gp += "set output '" + picture + ".tmp~'\n";
    gp += std::string("set title '") + fig.title + " (mean of " + std::to_string(trials) +
          (trials == 1 ? " trial" : " trials") + ", 95 % confidence band)'\n";
    gp += "set xlabel 'Non-GW nodes'\n";
    gp += std::string("set ylabel '") + fig.ylabel + "'\n";
    gp += "set grid\nset key outside right top\nset style fill transparent solid 0.07 noborder\n";
    // Coverage is a share: a fixed range keeps a flat 100 % line readable.
    gp += std::string(fig.name) == "coverage" ? "set yrange [0:105]\n" : "set yrange [0:*]\n";
    // Without any series the plot command would be empty, so a NaN curve and a label take its
    // place.
    gp += plot.empty() ? "set label 'no finite values' at graph 0.4, 0.5\nplot [0:1] NaN notitle\n"
                       : "plot " + plot + "\n";
    WriteWhole(dir / script, gp);
    if (!pictures) continue;
    const int rc = RunGnuplot(dir, script);
    // RunGnuplot also gives 127 when fork or waitpid fails, so those cases get this message too.
    if (rc == 127) {
      err << "gnuplot is not installed (Debian package gnuplot-nox): the plot data (*.dat) and "
             "scripts (*.gp) are in "
          << dir.string() << "; run gnuplot on each script there to draw them\n";
      pictures = false;
    } else if (rc != 0) {
      err << "gnuplot failed on " << script << " (exit status " << rc << ")\n";
      std::error_code ec;
      // A failed run can leave a partial picture under the temporary name. Errors of the removal
      // are ignored, since the failure is already reported.
      fs::remove(dir / (picture + ".tmp~"), ec);
      pictures = false;
    } else {
      std::error_code ec;
      fs::rename(dir / (picture + ".tmp~"), dir / picture, ec);
      if (ec) {
        err << "cannot create " << (dir / picture).string() << ": " << ec.message() << "\n";
        pictures = false;
      } else {
        out << "wrote " << (dir / picture).string() << "\n";
      }
    }
  }
  return pictures;
}

void PrintSummary(const std::vector<ResultRow>& rows, std::ostream& out) {
  if (rows.empty()) return;
  // Holds pointers into rows, which stays unchanged while the table is printed.
  std::map<int, std::vector<const ResultRow*>> byVariant;  // ordered: variant order everywhere
  // Taken over all variants together, so the brackets mean the same two node counts on each line
  // of the table.
  int minNodes = rows.front().nodes, maxNodes = rows.front().nodes;
  for (const ResultRow& r : rows) {
    byVariant[r.variant].push_back(&r);
    minNodes = std::min(minNodes, r.nodes);
    maxNodes = std::max(maxNodes, r.nodes);
  }
  // A negative node count selects all rows. Each finite row weighs the same, whichever trial it
  // came from, and with none left the result is NaN, which Fixed prints as a dash.
  auto mean = [](const std::vector<const ResultRow*>& v, double ResultRow::*f, int nodes) {
    double sum = 0;
    int n = 0;
    for (const ResultRow* r : v)
      if ((nodes < 0 || r->nodes == nodes) && std::isfinite(r->*f)) {
        sum += r->*f;
        ++n;
      }
    return n ? sum / n : NAN;
  };
  // Pads on the left unless told otherwise; a text longer than the width is kept whole and pushes
  // the line out.
  auto pad = [](std::string s, size_t w, bool left = false) {
    if (s.size() < w) s = left ? s + std::string(w - s.size(), ' ') : std::string(w - s.size(), ' ') + s;
    return s;
  };
  out << "\nMeans over every trial and topology (at " << minNodes << " and at " << maxNodes
      << " non-GW nodes in brackets):\n";
  out << pad("variant", 22, true) << pad("throughput kbit/s", 30) << pad("delay ms", 30)
      << pad("jitter ms", 30) << pad("coverage %", 26) << "\n";
  for (const auto& [variant, v] : byVariant) {
    // One cell is the overall mean with the means at the smallest and largest node count, such as
    // "812.35 [900.10 .. 700.55]". The binding v is captured through a named reference because
    // C++17 does not let a lambda capture a structured binding directly.
    auto cell = [&, &v = v](double ResultRow::*f, double scale, int decimals) {
      return Fixed(mean(v, f, -1) * scale, decimals) + " [" +
             Fixed(mean(v, f, minNodes) * scale, decimals) + " .. " +
             Fixed(mean(v, f, maxNodes) * scale, decimals) + "]";
    };
    out << pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true)
        << pad(cell(&ResultRow::throughput, 1.0, 2), 30) << pad(cell(&ResultRow::delay, 0.001, 2), 30)
        << pad(cell(&ResultRow::jitter, 0.001, 2), 30) << pad(cell(&ResultRow::coverage, 1.0, 1), 26)
        << "\n";
  }
}

}  // namespace tess::cli
