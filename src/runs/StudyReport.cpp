/*
 * Turns the rows of a study's points into results.csv, a summary table and a plot of each figure
 * against each swept member. WriteStudyReport leads: it writes the CSV and the summary, then for
 * each swept member lets AxisOf place the values and WritePlot write a data file and a gnuplot
 * script, and has DrawPlots draw the scripts together at the end. The table and the curves both
 * take their numbers from FigureOf, so they agree. Swept names and each point's swept values are
 * matched by position and must keep the same order.
 */
#include "runs/StudyReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>

#include "app/Files.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// A swept value as a place on the x axis: numbers where they are, true and
// false (or anything else) as categories in the order the study lists them.
struct Axis {
  std::string name;
  std::vector<std::string> values;  // in the order of the points
  bool numeric = true;
  std::vector<double> x;  // per value
};

// The whole text must be a finite number: "10" passes, while "10ms", "inf", "nan" and an empty
// text do not.
bool AsNumber(const std::string& text, double& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v);
}

// Gathers the distinct values of one swept member, compared as text, and gives each a place. The
// values 10, 20, 50 stay at 10, 20, 50; with one text among them that is no number, all fall back
// to places 0, 1, 2.
Axis AxisOf(const std::string& name, size_t index, const std::vector<StudyPointRows>& points) {
  Axis a{name, {}, true, {}};
  for (const StudyPointRows& p : points) {
    const std::string& v = p.swept[index].text;
    if (std::find(a.values.begin(), a.values.end(), v) == a.values.end()) a.values.push_back(v);
  }
  for (const std::string& v : a.values) {
    double x = 0;
    // After the first value that is no number the rest are not parsed; the zeros stored for them
    // are replaced by places below.
    a.numeric = a.numeric && AsNumber(v, x);
    a.x.push_back(x);
  }
  if (!a.numeric)
    for (size_t k = 0; k < a.x.size(); ++k) a.x[k] = static_cast<double>(k);
  return a;
}

// The value must be one that AxisOf collected from the same points; for another one the search
// ends past the last value and the index would be out of range.
double XOf(const Axis& a, const std::string& value) {
  const auto at = std::find(a.values.begin(), a.values.end(), value);
  return a.x[static_cast<size_t>(at - a.values.begin())];
}

// The values of the other swept members at a point: the panel it is drawn in.
std::string PanelOf(const StudyPointRows& p, size_t except) {
  std::string s;
  // With one swept member nothing is left to name, so the text is empty and the points share a
  // single panel.
  for (size_t k = 0; k < p.swept.size(); ++k)
    if (k != except) s += (s.empty() ? "" : ", ") + p.swept[k].name + " = " + p.swept[k].text;
  return s;
}

// A point's figure for one variant: per trial the mean over its topologies,
// then the mean over the trials with its 95 % interval.
Stat FigureOf(const std::vector<ResultRow>& rows, int variant, double ResultRow::*field,
              double scale) {
  // Averaging by trial first gives each trial the same weight, however many rows it has. Trial 1
  // with 10, 20 and 30 and trial 2 with 40 alone give the means 20 and 40, so the figure is 30,
  // not the 25 of a plain mean over the rows.
  std::map<int, std::pair<double, int>> byTrial;
  for (const ResultRow& r : rows) {
    const double v = r.*field;
    // A value that is not finite is skipped before its trial gets an entry, so the division below
    // never meets a count of zero.
    if (r.variant != variant || !std::isfinite(v)) continue;
    auto& [sum, n] = byTrial[r.trial];
    sum += v * scale;
    ++n;
  }
  std::vector<double> means;
  for (const auto& [trial, sn] : byTrial) means.push_back(sn.first / sn.second);
  return StatOf(means);
}

std::vector<int> VariantsIn(const std::vector<StudyPointRows>& points) {
  std::vector<int> v;
  for (const StudyPointRows& p : points)
    for (const ResultRow& r : p.rows)
      if (std::find(v.begin(), v.end(), r.variant) == v.end()) v.push_back(r.variant);
  std::sort(v.begin(), v.end());
  return v;
}

// The highest trial number found in the rows, not a count of the trials present; it is 0 when
// there are no rows.
int TrialsIn(const std::vector<StudyPointRows>& points) {
  int trials = 0;
  for (const StudyPointRows& p : points)
    for (const ResultRow& r : p.rows) trials = std::max(trials, r.trial);
  return trials;
}

// A text inside a double-quoted gnuplot string.
std::string GnuplotText(const std::string& text) {
  std::string s;
  for (char c : text) {
    // A quote would end the gnuplot string and a backslash would start an escape in it, so each
    // gets a backslash in front.
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s;
}

// The plot of one figure against one swept member: its data and its script.
void WritePlot(const fs::path& dir, const std::string& stem, const Figure& fig, const Axis& axis,
               size_t index, const std::vector<StudyPointRows>& points, int trials,
               const std::string& partial) {
  std::vector<std::string> panels;
  for (const StudyPointRows& p : points) {
    const std::string panel = PanelOf(p, index);
    // Panels keep the order in which the points first show them; plots, filled below, uses the
    // same index.
    if (std::find(panels.begin(), panels.end(), panel) == panels.end()) panels.push_back(panel);
  }
  const std::vector<int> variants = VariantsIn(points);
  std::string dat = std::string("# ") + fig.title + " against " + axis.name +
                    ": the mean over the trials of each trial's mean over its topologies, with "
                    "the 95 % confidence interval\n# columns: " +
                    axis.name + (axis.numeric ? "" : " (as its place in the study's list)") +
                    " mean low high trials\n";
  std::vector<std::string> plots;  // one plot command per panel
  double top = 0;                  // the highest end of a band or a mean
  int block = 0;
  for (const std::string& panel : panels) {
    std::string plot;
    for (int variant : variants) {
      std::vector<std::pair<double, Stat>> line;
      for (const StudyPointRows& p : points) {
        if (PanelOf(p, index) != panel) continue;
        const Stat s = FigureOf(p.rows, variant, fig.field, fig.scale);
        // A point without a finite value for this variant gets no place on the curve, instead of a
        // zero.
        if (s.n > 0) line.emplace_back(XOf(axis, p.swept[index].text), s);
      }
      // The study may list its values in another order than the axis, and linespoints joins the
      // points in the order of the file.
      std::sort(line.begin(), line.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      dat += "# " + (panel.empty() ? std::string() : panel + "; ") + "Alg" +
             std::to_string(variant) + " " + VariantCaption(variant) + "\n";
      for (const auto& [x, s] : line) {
        // A mean of 50 with a half width of 4 raises the top to 54; an end that is not finite
        // would spoil the range and is left out.
        if (std::isfinite(s.mean + s.half)) top = std::max(top, s.mean + s.half);
        dat += Num(x) + " " + Num(s.mean) + " " + Num(s.mean - s.half) + " " +
               Num(s.mean + s.half) + " " + std::to_string(s.n) + "\n";
      }
      // Two blank lines end a data block, which is how gnuplot's "index" tells the curves apart.
      dat += "\n\n";
      if (!line.empty()) {
        const std::string c = VariantColour(variant);
        const std::string src = "'" + stem + ".dat' index " + std::to_string(block);
        if (!plot.empty()) plot += ", \\\n     ";
        // Each curve reads its block twice: columns 3 and 4 fill the band between low and high,
        // column 2 draws the mean over it. The band has no title, so the key names each variant
        // once.
        plot += src + " using 1:3:4 with filledcurves lc rgb '" + c + "' notitle, \\\n     " +
                src + " using 1:2 with linespoints lw 2 pt 7 ps 0.9 lc rgb '" + c +
                "' title 'Alg" + std::to_string(variant) + " " + VariantCaption(variant) + "'";
      }
      ++block;
    }
    plots.push_back(plot);
  }
  WriteFileWhole(dir / (stem + ".dat"), dat);

  const size_t n = panels.size();
  // One panel fills the picture, two to four stand in two columns, more in three. The rows are
  // rounded up: 5 panels give 3 columns and (5 + 2) / 3 = 2 rows, a picture of 2460 by 1090.
  const size_t cols = n == 1 ? 1 : n <= 4 ? 2 : 3;
  const size_t rows = (n + cols - 1) / cols;
  const std::string width = std::to_string(n == 1 ? 1100 : cols * 820);
  const std::string height = std::to_string(n == 1 ? 680 : rows * 520 + 50);
  // Two lines: the figure, then how it was taken (one line is wider than the plot).
  const std::string heading =
      GnuplotText(std::string(fig.title) + " against " + axis.name) + "\\n" +
      GnuplotText("mean of " + std::to_string(trials) + (trials == 1 ? " trial" : " trials") +
                  ", each the mean of its topologies; 95 % confidence band" +
                  (partial.empty() ? "" : "; partial study"));
  std::string gp = "set terminal pngcairo size " + width + "," + height + " font 'Sans,11'\n";
  // The script draws under a temporary name, so a drawing that breaks off leaves no half picture
  // under the final one.
  gp += "set output '" + stem + ".png.tmp~'\n";
  if (n > 1)
    gp += "set multiplot layout " + std::to_string(rows) + "," + std::to_string(cols) +
          " title \"" + heading + "\"\n";
  gp += "set xlabel '" + axis.name + "'\n";
  gp += std::string("set ylabel '") + fig.ylabel + "'\n";
  gp += "set grid\nset key outside right top\nset style fill transparent solid 0.07 noborder\n";
  // The range holds the bands whole: gnuplot's autoscale goes by the means
  // alone, and a band above it would be drawn past the frame.
  gp += fig.Share() ? "set yrange [0:105]\n"
        : top > 0   ? "set yrange [0:" + Num(top * 1.05, 6) + "]\n"
                    : "set yrange [0:*]\n";
  // The swept values themselves are the ticks, with some room at both ends.
  const double lo = *std::min_element(axis.x.begin(), axis.x.end());
  const double hi = *std::max_element(axis.x.begin(), axis.x.end());
  // A span of 100 gets 6 on each side. With a single value the span is zero, so the room comes
  // from the value: 50 gets 5 and a range of 45 to 55, and 0 gets 0.5, which keeps the range from
  // being empty.
  const double room = hi > lo ? (hi - lo) * 0.06 : std::max(0.5, std::fabs(lo) * 0.1);
  gp += "set xrange [" + Num(lo - room) + ":" + Num(hi + room) + "]\n";
  // Beyond 12 numbers the ticks are left to gnuplot; categories need their labels however many
  // there are, since their x is just a place in the list.
  if (axis.values.size() <= 12 || !axis.numeric) {
    std::string tics;
    for (size_t k = 0; k < axis.values.size(); ++k)
      tics += (tics.empty() ? "" : ", ") +
              (axis.numeric ? axis.values[k] : "'" + axis.values[k] + "' " + Num(axis.x[k]));
    gp += "set xtics (" + tics + ")\n";
  }
  for (size_t k = 0; k < n; ++k) {
    // With several panels the heading already stands over the whole multiplot, so each panel shows
    // the values it is drawn for.
    gp += "set title \"" + (n == 1 ? heading : GnuplotText(panels[k])) + "\"\n";
    // A panel without a curve still issues a plot command; without one the next panel would take
    // its cell in the layout.
    gp += plots[k].empty() ? "plot NaN notitle\n" : "plot " + plots[k] + "\n";
  }
  if (n > 1) gp += "unset multiplot\n";
  WriteFileWhole(dir / (stem + ".gp"), gp);
}

// Fills up with spaces at the right when `left` is set, else at the left; a text already as wide
// as w comes back uncut.
std::string Pad(std::string s, size_t w, bool left = false) {
  // Widths count characters, not bytes ("±" is two bytes).
  size_t chars = 0;
  // In UTF-8 the bytes of the form 10xxxxxx continue a character, so counting the others counts
  // characters.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  if (chars < w) s = left ? s + std::string(w - chars, ' ') : std::string(w - chars, ' ') + s;
  return s;
}

std::string Summary(const std::vector<std::string>& swept,
                    const std::vector<StudyPointRows>& points, const std::string& partial) {
  std::ostringstream out;
  if (!partial.empty()) out << "PARTIAL STUDY: " << partial << "\n";
  out << "Study of " << points.size() << (points.size() == 1 ? " point" : " points")
      << ": each figure is the mean over the trials of each trial's mean over its topologies, "
         "with the half width of its 95 % interval\n";
  size_t folderWidth = 6;
  for (const StudyPointRows& p : points) folderWidth = std::max(folderWidth, p.folder.size() + 2);
  std::vector<size_t> widths;
  out << Pad("point", folderWidth, true);
  for (const std::string& name : swept) {
    // The name and the longest value set the width, plus two spaces to keep neighbours apart.
    // widths is later read by a value's position in its point, which must match the order of
    // `swept`.
    size_t w = name.size() + 2;
    for (const StudyPointRows& p : points)
      for (const study::SweptValue& v : p.swept)
        if (v.name == name) w = std::max(w, v.text.size() + 2);
    widths.push_back(w);
    out << Pad(name, w, true);
  }
  struct Column {
    const char* caption;
    double ResultRow::*field;
    double scale;
    int decimals;
  };
  // The scale turns a row's value into the unit of the caption: a delay of 2500 in the row is
  // shown as 2.50 ms.
  const Column columns[] = {{"throughput kbit/s", &ResultRow::throughput, 1.0, 2},
                            {"delay ms", &ResultRow::delay, 0.001, 2},
                            {"jitter ms", &ResultRow::jitter, 0.001, 2},
                            {"coverage %", &ResultRow::coverage, 1.0, 1},
                            {"delivery %", &ResultRow::delivery, 1.0, 1}};
  out << Pad("variant", 22, true);
  for (const Column& c : columns) out << Pad(c.caption, 20);
  out << "\n";
  for (const StudyPointRows& p : points) {
    std::vector<int> variants;
    for (const ResultRow& r : p.rows)
      if (std::find(variants.begin(), variants.end(), r.variant) == variants.end())
        variants.push_back(r.variant);
    std::sort(variants.begin(), variants.end());
    // A point without rows still gets its line, so a partial study shows which points are lacking.
    if (variants.empty()) {
      out << Pad(p.folder, folderWidth, true);
      for (size_t k = 0; k < p.swept.size(); ++k) out << Pad(p.swept[k].text, widths[k], true);
      out << "(no task of this point is done)\n";
    }
    for (int variant : variants) {
      out << Pad(p.folder, folderWidth, true);
      for (size_t k = 0; k < p.swept.size(); ++k) out << Pad(p.swept[k].text, widths[k], true);
      out << Pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true);
      for (const Column& c : columns) {
        const Stat s = FigureOf(p.rows, variant, c.field, c.scale);
        std::string cell = Fixed(s.n > 0 ? s.mean : NAN, c.decimals);
        // An interval needs at least two trials; with one, the mean stands alone.
        if (s.n > 1) cell += " ± " + Fixed(s.half, c.decimals);
        out << Pad(cell, 20);
      }
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace

std::string StudyResultsCsv(const std::vector<std::string>& swept,
                            const std::vector<StudyPointRows>& points, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial study: " + partial + "\n";
  s += "point";
  for (const std::string& name : swept) s += "," + name;
  s += std::string(",") + ResultsCsvHeader() + "\n";
  for (const StudyPointRows& p : points) {
    // The point's folder and swept values are repeated before each of its rows, in the column
    // order of the header. They go in without quotes, so a comma in one of them would shift the
    // columns.
    std::string head = p.folder;
    for (const study::SweptValue& v : p.swept) head += "," + v.text;
    for (const ResultRow& r : p.rows) s += head + "," + ResultsCsvFields(r) + "\n";
  }
  return s;
}

bool WriteStudyReport(const fs::path& dir, const std::vector<std::string>& swept,
                      const std::vector<StudyPointRows>& points, std::ostream& out,
                      std::ostream& err, const std::string& partial) {
  WriteFileWhole(dir / "results.csv", StudyResultsCsv(swept, points, partial));
  size_t rows = 0;
  for (const StudyPointRows& p : points) rows += p.rows.size();
  out << "wrote " << (dir / "results.csv").string() << " (" << rows << " rows of "
      << points.size() << (points.size() == 1 ? " point" : " points")
      << (partial.empty() ? "" : ", partial study") << ")\n";
  const std::string summary = Summary(swept, points, partial);
  WriteFileWhole(dir / "summary.txt", summary);
  bool pictures = true;
  // Without rows there is nothing to plot and the result stays true. The check also keeps
  // WritePlot from taking the lowest and highest place of an axis that has no values.
  if (rows > 0) {
    const int trials = TrialsIn(points);
    std::vector<std::string> stems;
    for (size_t k = 0; k < swept.size(); ++k) {
      const Axis axis = AxisOf(swept[k], k, points);
      for (const Figure& fig : Figures()) {
        stems.push_back(std::string(fig.name) + "-vs-" + swept[k]);
        WritePlot(dir, stems.back(), fig, axis, k, points, trials, partial);
      }
    }
    pictures = DrawPlots(dir, stems, 1, out, err);
  }
  // Printed after the drawing, also when that failed, so the table is the last thing the person
  // sees.
  out << "\n" << summary;
  return pictures;
}

}  // namespace tess::runs
