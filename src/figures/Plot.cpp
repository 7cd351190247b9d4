/*
 * Turns a table of results into gnuplot data files and scripts, and has them drawn. MakePlots
 * keeps the rows of the variants asked for and calls MakePlot once per x axis and figure; each
 * call averages the rows by trial and builds one .dat text and the .gp text that reads it. The two
 * texts depend on each other: the script finds a curve by its place in the data, so panels and
 * variants keep one order throughout. PlotStems takes its names from the same two helpers as
 * MakePlots, so gnuplot processes can be started for them in advance. WritePlots puts the data and
 * scripts on disk before DrawPictures runs or releases any gnuplot.
 */
#include "figures/Plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "app/Files.h"
#include "figures/Palette.h"
#include "figures/Stats.h"

namespace tess::figures {

namespace fs = std::filesystem;

// std::to_chars ignores the locale, so the decimal sign is a point, as gnuplot needs. General
// format drops trailing zeros and may use an exponent: 3.5 at precision 4 gives "3.5", 1234567 at
// precision 6 gives "1.23457e+06". gnuplot reads NaN as an undefined value.
std::string Num(double v, int precision) {
  if (!std::isfinite(v)) return "NaN";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}
// Unlike Num it keeps trailing zeros, so 2.5 with two decimals gives "2.50"; a value that is not
// finite becomes a dash.
std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

namespace {

// The name by which the node count is asked for as an x axis; AxisOf takes any other name for a
// swept member.
constexpr const char* kNodes = "non_gw_nodes";

// A text as a single-quoted gnuplot string.
std::string Quote(const std::string& s) {
  // Between single quotes gnuplot leaves backslashes alone, so only the quote itself needs
  // doubling: it's becomes 'it''s'.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// The whole text must be a number: "12" is one, "12ms" and the empty text are not. from_chars also
// accepts "inf" and "nan", which have no place on an axis, hence the last test.
bool AsNumber(const std::string& text, double& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v);
}

// The x axis of one plot: the node count or a swept member; numbers where
// they are, anything else as categories in the order of the table.
struct Axis {
  std::string name;
  int swept = -1;                   // index among the swept members; -1: the node count
  std::vector<std::string> values;  // in the order first met
  bool numeric = true;
  // Runs parallel to `values`: the number itself on a numeric axis, else the value's place in the
  // list.
  std::vector<double> x;            // per value
  std::string Text(const Row& r) const {
    return swept < 0 ? std::to_string(r.nodes) : r.swept[static_cast<size_t>(swept)];
  }
  // Looks the row up by its text, so it holds only for rows that AxisOf was given; the index of
  // another text would lie one past the end of x.
  double X(const Row& r) const {
    const auto at = std::find(values.begin(), values.end(), Text(r));
    return x[static_cast<size_t>(at - values.begin())];
  }
  std::string Label() const { return swept < 0 ? "Non-GW nodes" : name; }
};

// Throws std::invalid_argument for a name that is neither the node count nor a swept member, and
// lists the names that would do.
Axis AxisOf(const Table& t, const std::vector<const Row*>& rows, const std::string& name) {
  Axis a;
  a.name = name;
  if (name != kNodes) {
    const auto at = std::find(t.swept.begin(), t.swept.end(), name);
    if (at == t.swept.end()) {
      std::string known = kNodes;
      for (const std::string& s : t.swept) known += ", " + s;
      throw std::invalid_argument("no x axis \"" + name + "\" in this results folder (it has " +
                                  known + ")");
    }
    a.swept = static_cast<int>(at - t.swept.begin());
  }
  for (const Row* r : rows) {
    const std::string v = a.Text(*r);
    if (std::find(a.values.begin(), a.values.end(), v) == a.values.end()) a.values.push_back(v);
  }
  // One text that is not a number makes the whole axis categorical, and the remaining texts are
  // then not parsed.
  for (const std::string& v : a.values) {
    double x = 0;
    a.numeric = a.numeric && AsNumber(v, x);
    a.x.push_back(x);
  }
  // Numbers and places are not mixed on one axis: the values 10, auto, 20 get x = 0, 1, 2, so the
  // 0 left for an unparsed text is never used.
  if (!a.numeric)
    for (size_t k = 0; k < a.x.size(); ++k) a.x[k] = static_cast<double>(k);
  return a;
}

// The panel of a row: the values of the swept members other than the axis.
std::string PanelOf(const Table& t, const Row& r, int except) {
  // With `except` -1 (the node count is the axis) every swept member is named, as in "a = 1, b =
  // 2". The text is empty when no member is left, which makes a single panel without a name.
  std::string s;
  for (size_t k = 0; k < t.swept.size(); ++k)
    if (static_cast<int>(k) != except) s += (s.empty() ? "" : ", ") + t.swept[k] + " = " + r.swept[k];
  return s;
}

// One x of a curve; `stat` is taken over the means of the trials, not over the single rows.
struct Point {
  double x;
  Stat stat;
};
// The points are in rising x, because MakePlot fills them from an ordered map.
struct Series {
  int variant;
  std::vector<Point> points;
};

// Only the first dashCount lengths of the pattern count, as the rest of the array is zero. Variant
// 3 with width 1.2 and size 0.65 ends in: lc rgb '#d55e00' lw 1.2 dt (6,3) pt 5 ps 0.65.
std::string LineStyle(int id, const VariantStyle& s, double lw, double ps) {
  std::string dash = "solid";
  if (s.dashCount > 0) {
    dash = "(";
    for (int k = 0; k < s.dashCount; ++k)
      dash += (k ? "," : "") + Num(s.dash[static_cast<size_t>(k)], 4);
    dash += ")";
  }
  return "set style line " + std::to_string(id) + " lc rgb '" + s.hex + "' lw " + Num(lw, 4) +
         " dt " + dash + " pt " + std::to_string(s.gnuplotPoint) + " ps " + Num(ps, 4) + "\n";
}

std::string VariantTitle(int variant) {
  return "Alg" + std::to_string(variant) + " " + VariantCaption(variant);
}

// The terminals of the formats, and the canvas of a plot of `cols` x `rows`
// panels in a style.
std::string Terminals(Style style, size_t cols, size_t rows, bool keyBelow, bool fullWidth) {
  // These lines go inside the script's loop over the formats, where `fmt` is the format in turn.
  // `noenhanced` keeps an underscore in a name such as non_gw_nodes from being set as a subscript.
  std::string s;
  if (style == Style::Paper) {
    // One panel: a column of a paper (3.5 in), or its full width (7 in) when
    // asked; several: its full width.
    const bool one = cols == 1 && rows == 1;
    const double w = one && !fullWidth ? 3.5 : 7.0;
    const double h = one ? (fullWidth ? (keyBelow ? 4.2 : 3.6) : (keyBelow ? 3.2 : 2.6))
                         : 0.35 + rows * (keyBelow ? 2.6 : 2.0);
    const std::string size = Num(w, 4) + "in," + Num(h, 4) + "in";
    // The PNG takes 300 pixels per inch and the SVG 96: a single paper panel with its key below is
    // 3.5 x 3.2 in, so 1050 x 960 and 336 x 307 pixels.
    const std::string px = std::to_string(static_cast<int>(w * 300)) + "," +
                           std::to_string(static_cast<int>(h * 300));
    s += "  if (fmt eq 'png') { set terminal pngcairo noenhanced size " + px +
         " font 'Sans,8' fontscale 1.55 linewidth 2.1 pointscale 2.8 dashlength 1 }\n";
    s += "  if (fmt eq 'pdf') { set terminal pdfcairo noenhanced size " + size +
         " font 'Sans,8' linewidth 1 dashlength 1 }\n";
    s += "  if (fmt eq 'svg') { set terminal svg noenhanced size " +
         std::to_string(static_cast<int>(w * 96)) + "," + std::to_string(static_cast<int>(h * 96)) +
         " font 'Sans,8' linewidth 1 dashlength 1 }\n";
  } else {
    // Two columns and two rows give 1640 x 1100 pixels; the PDF takes 100 of these units as an
    // inch, here 16.4 x 11 in.
    const size_t w = cols == 1 ? 1100 : cols * 820, h = rows == 1 && cols == 1 ? 680 : rows * 520 + 60;
    const std::string px = std::to_string(w) + "," + std::to_string(h);
    s += "  if (fmt eq 'png') { set terminal pngcairo noenhanced size " + px + " font 'Sans,11' }\n";
    s += "  if (fmt eq 'pdf') { set terminal pdfcairo noenhanced size " + Num(w / 100.0, 4) + "in," +
         Num(h / 100.0, 4) + "in font 'Sans,11' }\n";
    s += "  if (fmt eq 'svg') { set terminal svg noenhanced size " + px + " font 'Sans,11' }\n";
  }
  return s;
}

// Needs at least one row, as the first panel, the first variant and the ends of the x axis are
// read without a check; MakePlots throws before it would call this with none. `figure` indexes
// both FigureInfos() and a row's values.
PlotFile MakePlot(const Table& t, const std::vector<const Row*>& rows, size_t figure,
                  const std::string& xName, const std::string& stem, const PlotOptions& o) {
  const FigureInfo& info = FigureInfos()[figure];
  const Axis axis = AxisOf(t, rows, xName);
  // Times are in microseconds in the rows: 2500 is plotted as 2.5 when milliseconds are asked for.
  const double scale = info.time && o.timeInMs ? 0.001 : 1.0;
  const std::string unit = info.time ? (o.timeInMs ? "ms" : "µs") : info.unit;
  const std::string ylabel = std::string(info.quantity) + " (" + unit + ")";

  std::vector<std::string> panels;
  std::vector<int> variants;
  std::set<int> trials;
  for (const Row* r : rows) {
    const std::string p = PanelOf(t, *r, axis.swept);
    if (std::find(panels.begin(), panels.end(), p) == panels.end()) panels.push_back(p);
    if (std::find(variants.begin(), variants.end(), r->variant) == variants.end())
      variants.push_back(r->variant);
    trials.insert(r->trial);
  }
  // A variant's place in this sorted list sets its line style number, its block in the .dat and
  // its shift on the x axis.
  std::sort(variants.begin(), variants.end());

  // (panel, variant) -> x -> trial -> sum and count of the finite values
  std::map<std::pair<size_t, int>, std::map<double, std::map<int, std::pair<double, int>>>> cells;
  for (const Row* r : rows) {
    const double v = r->value[figure];
    if (!std::isfinite(v)) continue;
    const size_t p = static_cast<size_t>(
        std::find(panels.begin(), panels.end(), PanelOf(t, *r, axis.swept)) - panels.begin());
    // Summing per trial first gives each trial the same weight, however many rows it has: values 2
    // and 4 in one trial and 9 in another give the means 3 and 9, so 6 and not 5.
    auto& [sum, n] = cells[{p, r->variant}][axis.X(*r)][r->trial];
    sum += v * scale;
    ++n;
  }
  std::vector<std::vector<Series>> series(panels.size());
  for (size_t p = 0; p < panels.size(); ++p)
    for (int variant : variants) {
      // A variant with no finite value in this panel gets a series without points, which `add`
      // below leaves out of the plot. Every count that is divided by here is at least 1, as an
      // entry is made only along with a finite value.
      Series s{variant, {}};
      for (const auto& [x, byTrial] : cells[{p, variant}]) {
        std::vector<double> means;
        for (const auto& [trial, sn] : byTrial) means.push_back(sn.first / sn.second);
        s.points.push_back({x, StatOf(means)});
      }
      series[p].push_back(std::move(s));
    }

  // The statement of every figure: what the points and the bars are.
  // Bands only where few overlap (the screen style with up to three
  // variants, or a panel of one variant and its baseline); error bars else.
  const bool bands = o.style == Style::Screen && (variants.size() <= 3 || (o.panels && variants.size() > 1));
  const bool perTopology = axis.swept < 0;
  const std::string n = std::to_string(trials.size());
  const std::string statistic =
      "Mean of n = " + n + (trials.size() == 1 ? " trial" : " trials") + (bands ? "; bands: " : "; bars: ") +
      "Student t 95 % CI of the per-trial means" + (t.partial.empty() ? "" : " (partial run)");

  PlotFile file;
  file.stem = stem;
  std::string& dat = file.dat;
  dat = "# " + ylabel + " against " + axis.Label() + ": per variant" +
        (panels.size() > 1 || !panels[0].empty() ? " and panel" : "") + ", at each " +
        (perTopology ? "node count" : "value") + " the mean over the trials of each trial's " +
        (perTopology ? "value (its topology of that node count; the mean of the topologies when several)"
                     : "mean over its topologies") +
        ", with the Student t 95 % interval over the trials (low, high; Student t with n - 1 "
        "degrees of freedom)\n";
  dat += "# columns: " + (perTopology ? std::string(kNodes) : axis.name) +
         (axis.numeric ? "" : " (as its place in the list)") + " mean low high trials\n";
  // The infinities are replaced by the first finite interval; if `lo` is still infinite after the
  // loop, there is nothing to fit the range to.
  double lo = INFINITY, hi = -INFINITY, lowestPositive = INFINITY, logBottom = 0;
  bool cutBelow = false;  // intervals drawn from logBottom up where they reach below it
  for (size_t p = 0; p < panels.size(); ++p)
    for (const Series& s : series[p]) {
      dat += "# " + (panels[p].empty() ? std::string() : panels[p] + "; ") + VariantTitle(s.variant) + "\n";
      for (const Point& pt : s.points) {
        const double low = pt.stat.mean - pt.stat.half, high = pt.stat.mean + pt.stat.half;
        dat += Num(pt.x) + " " + Num(pt.stat.mean) + " " + Num(low) + " " + Num(high) + " " +
               std::to_string(pt.stat.n) + "\n";
        // Such a point stays in the .dat but has no say in the y range, which one infinite bound
        // would make useless.
        if (!std::isfinite(low) || !std::isfinite(high)) continue;
        lo = std::min(lo, low);
        hi = std::max(hi, high);
        // The mean counts as well as the lower bound: when the interval reaches below 0, the mean
        // may be the only positive value a log axis can start from.
        if (pt.stat.mean > 0) lowestPositive = std::min(lowestPositive, pt.stat.mean);
        if (low > 0) lowestPositive = std::min(lowestPositive, low);
      }
      // Two blank lines end a data block for gnuplot; the `index` in the plot commands counts
      // these blocks.
      dat += "\n\n";
    }

  // What is drawn in which panel: a panel per value of the other swept
  // members, and with `panels` one per variant in each as well.
  struct Frame {
    size_t panel;
    int variant;  // 0: every variant
  };
  // The lowest variant stands in when no baseline is asked for or the one asked for has no rows
  // here.
  int baseline = o.baseline > 0 ? o.baseline : variants.front();
  if (std::find(variants.begin(), variants.end(), baseline) == variants.end()) baseline = variants.front();
  std::vector<Frame> frames;
  // With a single variant there would be nothing but the baseline, and so no frame at all.
  const bool perVariant = o.panels && variants.size() > 1;
  for (size_t p = 0; p < panels.size(); ++p) {
    if (!perVariant) {
      frames.push_back({p, 0});
      continue;
    }
    // The baseline gets no frame of its own, since it is drawn in grey in each of the others:
    // three variants in two panels make four frames.
    for (int v : variants)
      if (v != baseline) frames.push_back({p, v});
  }
  const size_t count = frames.size();
  const size_t cols = count == 1 ? 1 : count == 2 ? 2 : count <= 4 ? 2 : count <= 9 ? 3 : 4;
  // Rounded up, so that the last row may be part empty: 5 frames in 3 columns take 2 rows.
  const size_t rowsOfPanels = (count + cols - 1) / cols;
  const bool keyBelow = !perVariant;

  const bool paper = o.style == Style::Paper;
  std::string gp = "# " + ylabel + " against " + axis.Label() + ". " + statistic + ".\n";
  std::string names;
  for (const std::string& f : o.formats) names += (names.empty() ? "" : ", ") + stem + "." + f;
  gp += "# Draws " + names + " from " + stem + ".dat: gnuplot " + stem + ".gp\n";
  std::string list;
  for (const std::string& f : o.formats) list += (list.empty() ? "" : " ") + f;
  // StartGnuplot sets `formats` and `piped` with -e before the script is read, and the guards keep
  // those values; run by hand, the script falls back on its own.
  gp += "if (!exists('formats')) formats = '" + list + "'\n";
  gp += "if (!exists('piped')) piped = 0\n";
  // Counted from 1 within the loop, so the first picture goes to descriptor 3, the kFirstPictureFd
  // of StartGnuplot. The pipes are told apart by this order of the formats alone.
  gp += "picture = 0\n";
  gp += "do for [fmt in formats] {\n";
  gp += "  picture = picture + 1\n";
  gp += Terminals(o.style, cols, rowsOfPanels, keyBelow, o.fullWidth);
  // Run by the program, the pictures go to the pipes it reads (descriptors 3, 4, ...).
  gp += "  if (piped) { set output '/dev/fd/'.(2 + picture) } else { set output '" + stem + ".'.fmt }\n";
  const double lw = paper ? 1.2 : 2.0, ps = paper ? 0.65 : 0.9;
  int id = 1;
  for (int v : variants) gp += "  " + LineStyle(id++, StyleOf(v), lw, ps);
  // A copy of the baseline's style, which keeps its marker but turns grey and solid. It is number
  // 100, apart from the numbers 1 and up of the variants.
  VariantStyle grey = StyleOf(baseline);
  grey.hex = kBaselineGreyHex;
  grey.dashCount = 0;
  gp += "  " + LineStyle(100, grey, lw, ps);
  gp += "  set xlabel " + Quote(axis.Label()) + "\n";
  gp += "  set ylabel " + Quote(ylabel) + "\n";
  gp += paper ? "  set border 3 lw 0.8\n  set tics nomirror out scale 0.6\n"
                "  set grid ytics lc rgb '#d9d9d9' lw 0.6 dt solid\n"
              : "  set grid\n";
  gp += "  set bars small\n";
  if (keyBelow)
    gp += std::string("  set key outside below center horizontal maxcols ") +
          (paper && !(o.fullWidth || count > 1) ? "2" : "4") + " samplen 3.5 spacing 1.05 width 1 title " + Quote(statistic) + "\n";
  else
    gp += "  unset key\n";
  // The range holds every interval whole (gnuplot's autoscale goes by the means).
  std::string yrange;
  std::string cutNote;
  if (!std::isfinite(lo)) {
    yrange = info.share ? "[0:105]" : "[0:*]";
  } else if (o.logY) {
    // A log axis cannot show 0 or less, so it starts a little below the lowest positive value: 2
    // gives 1.6. If nothing is positive, it starts at 0.001.
    const double bottom = std::isfinite(lowestPositive) ? lowestPositive / 1.25 : 1e-3;
    logBottom = bottom;
    // The bottom lies below every positive bound, so only an interval that reaches 0 or below can
    // meet this.
    cutBelow = lo <= bottom;
    // If no interval ends above the bottom, the range still spans a decade, as gnuplot needs a top
    // above it.
    yrange = "[" + Num(bottom, 6) + ":" + Num((hi > bottom ? hi : bottom * 10) * 1.25, 6) + "]";
    gp += "  set logscale y\n  set mytics 10\n";
    if (cutBelow) cutNote = "intervals reaching 0 or below are cut at the bottom (log scale)";
  } else {
    // From 0 when the data start near it, else from just below the lowest
    // interval, so that curves close together are told apart; a share's
    // range reaches 100 %. A figure that is never negative starts at 0 at
    // the lowest, and its intervals that reach below 0 (a t interval of few
    // trials can) are drawn from 0; the .dat keeps their true bounds.
    if (info.nonNegative && lo < 0) {
      // logBottom is still 0 on this branch, so the same cut in `add` ends the intervals at 0.
      cutBelow = true;
      lo = 0;
      hi = std::max(hi, 0.0);
      cutNote = "intervals reaching below 0 are cut at 0 (the figure is never negative)";
    }
    const double top = info.share ? std::max(100.0, hi) : hi;
    const double span = top - lo;
    // One value everywhere, or values so close that the range written with
    // six digits would be empty (gnuplot refuses an empty range).
    if (span <= 1e-6 * std::max(std::fabs(top), std::fabs(lo)) ||
        Num(lo - span * 0.05, 6) == Num(top + span * 0.05, 6)) {
      // One value everywhere.
      const double pad = top != 0 ? std::fabs(top) * 0.1 : 1.0;
      // A tenth of the value is left on either side, so 50 gives [45:55]. A value of 0 gets a
      // margin of 1, but the range does not go below 0 for data that do not: [0:1].
      yrange = info.share ? "[0:105]"
                          : "[" + Num(lo >= 0 && lo - pad < 0 ? 0.0 : lo - pad, 6) + ":" +
                                Num(top + pad, 6) + "]";
    } else {
      // Data from 10 to 100 start under 0.3 * 100, so the range is [0:104.5]; data from 60 to 100
      // give [58:102].
      const double bottom = lo >= 0 && lo < 0.3 * top ? 0.0 : lo - span * 0.05;
      yrange = "[" + Num(bottom, 6) + ":" + Num(top + span * 0.05, 6) + "]";
    }
  }
  gp += "  set yrange " + yrange + "\n";
  if (!cutNote.empty())
    gp += "  set label 99 " + Quote(cutNote) + " at graph 0.02, graph 0.96 font ',6'\n";
  const double xlo = *std::min_element(axis.x.begin(), axis.x.end());
  const double xhi = *std::max_element(axis.x.begin(), axis.x.end());
  // A single x has no span of its own, and the range would be empty: x = 100 is given a span of 20
  // and so the range [99:101].
  const double xspan = xhi > xlo ? xhi - xlo : std::max(1.0, std::fabs(xlo) * 0.2);
  gp += "  set xrange [" + Num(xlo - xspan * 0.05) + ":" + Num(xhi + xspan * 0.05) + "]\n";
  // With few values each gets a tick at its own place, labelled with its text from the table.
  // Categories need this at any number, as their x is only a place in the list.
  if (axis.values.size() <= 12 || !axis.numeric) {
    std::string tics;
    for (size_t k = 0; k < axis.values.size(); ++k)
      tics += (tics.empty() ? "" : ", ") + Quote(axis.values[k]) + " " + Num(axis.x[k]);
    gp += "  set xtics (" + tics + ")\n";
  }
  if (count > 1) {
    // When each variant has its own frame the key is off, so the layout's title says what the
    // points and bars are and which variant is grey.
    gp += "  set multiplot layout " + std::to_string(rowsOfPanels) + "," + std::to_string(cols) +
          (keyBelow ? "" : " title " + Quote(statistic + (perVariant ? "; grey: " + VariantTitle(baseline) : ""))) +
          "\n";
  }
  // Error bars side by side: each variant's drawn a little apart on the x axis
  // (the data keep the true values).
  const double dodge = bands ? 0.0 : perVariant ? xspan * 0.006 : variants.size() > 1 ? xspan * 0.007 : 0.0;
  for (const Frame& f : frames) {
    std::string title = panels[f.panel];
    if (f.variant > 0) title = (title.empty() ? "" : title + ": ") + VariantTitle(f.variant);
    gp += count > 1 || !title.empty() ? "  set title " + Quote(title) + (paper ? " font ',8'" : "") + "\n"
                                      : "  unset title\n";
    std::string plot;
    // `place`: the series' place among the `places` drawn side by side.
    auto add = [&](size_t vi, int style, bool titled, size_t place, size_t places) {
      // `vi` is the place in the sorted variants, the same in series[panel] as in `variants`.
      const Series& s = series[f.panel][vi];
      if (s.points.empty()) return;
      // The place of the series in the order the .dat was written, panel by panel: with 3
      // variants, the second variant of the second panel is 1 * 3 + 1 = 4.
      const std::string src = "'" + stem + ".dat' index " +
                              std::to_string(f.panel * variants.size() + vi);
      // The shifts are centred on the true x: with a dodge of 7, three places give -7, 0 and +7.
      const double off = dodge * (static_cast<double>(place) - (static_cast<double>(places) - 1) / 2);
      // A negative shift brings its own minus sign from Num, so only a positive one needs the
      // plus.
      const std::string xs = off == 0 ? "1" : "($1" + std::string(off > 0 ? "+" : "") + Num(off, 6) + ")";
      // An interval that reaches below the bottom (0 or below on a log axis,
      // below 0 for a figure never negative) ends there, and the figure says so.
      const std::string b = Num(logBottom, 6);
      // The script itself does the cutting, so the .dat can keep the true lower bound in column 3.
      const std::string low = cutBelow ? "($3 > " + b + " ? $3 : " + b + ")" : "3";
      const std::string colour = style == 100 ? kBaselineGreyHex : StyleOf(s.variant).hex;
      if (!plot.empty()) plot += ", \\\n       ";
      if (!bands)
        plot += src + " using " + xs + ":2:" + low + ":4 with yerrorbars lc rgb '" + colour +
                "' lw " + Num(lw * 0.8, 4) + " dt solid pt 7 ps 0 notitle, \\\n       ";
      else
        plot += src + " using 1:" + low + ":4 with filledcurves fs transparent solid 0.12 noborder lc rgb '" +
                colour + "' notitle, \\\n       ";
      // Drawn after the bar or band, so that the curve lies on top. The intervals carry no title,
      // which leaves one key entry per variant.
      plot += src + " using " + xs + ":2 with linespoints ls " + std::to_string(style) +
              (titled ? " title " + Quote(VariantTitle(s.variant)) : std::string(" notitle"));
    };
    const size_t base = static_cast<size_t>(std::find(variants.begin(), variants.end(), baseline) - variants.begin());
    if (f.variant > 0) {
      // The baseline goes first and so lies beneath the variant; the two are shifted half a dodge
      // to either side.
      add(base, 100, false, 0, 2);
      const size_t vi = static_cast<size_t>(std::find(variants.begin(), variants.end(), f.variant) - variants.begin());
      add(vi, static_cast<int>(vi) + 1, false, 1, 2);
    } else {
      for (size_t vi = 0; vi < variants.size(); ++vi)
        add(vi, static_cast<int>(vi) + 1, true, vi, variants.size());
    }
    // A frame without points still needs a plot command, as multiplot moves on to the next cell
    // only with one.
    gp += plot.empty() ? "  plot NaN notitle\n" : "  plot " + plot + "\n";
  }
  if (count > 1) gp += "  unset multiplot\n";
  // Closes this picture's file or pipe before the loop sets the next format's terminal; the label
  // and the log scale are undone because gnuplot would carry them into the next round.
  gp += "  unset output\n";
  gp += "  unset label 99\n  unset logscale y\n  set mytics default\n";
  gp += "}\n";
  file.gp = gp;
  return file;
}

std::vector<const Row*> Selected(const Table& t, const PlotOptions& o) {
  // The pointers lead into t.rows, so the table must outlive them and its rows must not be changed
  // meanwhile.
  std::vector<const Row*> rows;
  for (const Row& r : t.rows)
    if (o.variants.empty() || std::find(o.variants.begin(), o.variants.end(), r.variant) != o.variants.end())
      rows.push_back(&r);
  return rows;
}

// No figures asked for means all of them. The numbers given are used as indexes unchecked, so they
// must be from 0 to kFigureCount - 1.
std::vector<size_t> FiguresOf(const PlotOptions& o) {
  std::vector<size_t> f;
  if (o.figures.empty())
    for (size_t k = 0; k < kFigureCount; ++k) f.push_back(k);
  else
    for (int k : o.figures) f.push_back(static_cast<size_t>(k));
  return f;
}

// The axes the plots are drawn against, with the stem's suffix of each.
std::vector<std::pair<std::string, std::string>> AxesOf(const Table& t, const PlotOptions& o) {
  // The plain stem is kept for the node count of a folder without swept members, whether it is
  // asked for or the default. Otherwise the axis is in the name, so that plots of one figure
  // against several members do not overwrite each other.
  std::vector<std::pair<std::string, std::string>> axes;
  if (!o.x.empty())
    axes.emplace_back(o.x, t.swept.empty() && o.x == kNodes ? "" : "-vs-" + o.x);
  else if (t.swept.empty())
    axes.emplace_back(kNodes, "");
  else
    for (const std::string& s : t.swept) axes.emplace_back(s, "-vs-" + s);
  return axes;
}

}  // namespace

// Reads only the swept members and the options, so the names are known before there are rows. It
// does not check the axis name; MakePlots throws on an unknown one.
std::vector<std::string> PlotStems(const Table& t, const PlotOptions& o) {
  std::vector<std::string> stems;
  for (const auto& [x, suffix] : AxesOf(t, o))
    for (size_t f : FiguresOf(o)) stems.push_back(FigureInfos()[f].name + suffix);
  return stems;
}

// An empty table will do, as it stands for a run without swept members.
std::vector<std::string> ExperimentPlotStems() { return PlotStems(Table{}, PlotOptions{}); }

// Throws std::invalid_argument when no row is left, with a different message for an empty table
// and for variants that are not in it.
std::vector<PlotFile> MakePlots(const Table& t, const PlotOptions& o) {
  const std::vector<const Row*> rows = Selected(t, o);
  if (rows.empty())
    throw std::invalid_argument(t.rows.empty() ? "no rows to plot" : "no row of the variants asked for");
  std::vector<PlotFile> files;
  for (const auto& [x, suffix] : AxesOf(t, o))
    for (size_t f : FiguresOf(o)) files.push_back(MakePlot(t, rows, f, x, FigureInfos()[f].name + suffix, o));
  return files;
}

// All texts are made before the first file is written, so a bad option throws with the folder
// unchanged. An EFileError from writing goes to the caller. The processes in `ahead` are used only
// if they were started with the same formats in the same order as o.formats; otherwise
// DrawPictures starts new ones.
DrawResult WritePlots(const fs::path& dir, const Table& t, const PlotOptions& o, int atOnce,
                      std::ostream& out, std::ostream& err, PlotsAhead* ahead) {
  std::vector<std::string> stems;
  for (const PlotFile& f : MakePlots(t, o)) {
    WriteFileWhole(dir / (f.stem + ".dat"), f.dat);
    WriteFileWhole(dir / (f.stem + ".gp"), f.gp);
    stems.push_back(f.stem);
  }
  return DrawPictures(dir, stems, o.formats, atOnce, out, err, ahead);
}

}  // namespace tess::figures
