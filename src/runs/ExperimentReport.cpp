/*
 * Turns finished tasks into rows, and rows into CSV text, a LaTeX table, console tables and plots.
 * A ResultRow keeps each figure both as text and as a number: results.csv repeats the text, the
 * statistics use the number. The statistics average within a trial first and then take the trials
 * as the sample, so the topologies of one trial do not count as independent. PairedDifferences has
 * to run before PairedCsv and PrintPaired, which only format its list. A non-empty `partial` text
 * marks the output as coming from an unfinished run.
 */
#include "runs/ExperimentReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>

#include "app/Files.h"
#include "app/FolderNames.h"
#include "figures/Table.h"

namespace tess::runs {

namespace fs = std::filesystem;

namespace {

// The whole text has to be a number. from_chars stops at the first character it cannot use, so
// "12.5x" leaves its pointer short of the end and gives NAN, as empty text does. The statistics
// below skip values that are not finite, so such a figure drops out of the means instead of
// spoiling them.
double ParseValue(const std::string& text) {
  double v = NAN;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return NAN;
  return v;
}

}  // namespace

bool DrawPlots(const fs::path& dir, const std::vector<std::string>& stems, int atOnce,
               std::ostream& out, std::ostream& err, PlotsAhead* ahead) {
  return figures::DrawPictures(dir, stems, figures::PictureFormats(), atOnce, out, err, ahead)
      .Whole();
}

std::vector<std::string> PlotStems() { return figures::ExperimentPlotStems(); }

figures::Table TableOf(const std::vector<ResultRow>& rows, const std::string& partial) {
  figures::Table t;
  t.partial = partial;
  for (const ResultRow& r : rows) {
    figures::Row f;
    f.variant = r.variant;
    f.trial = r.trial;
    f.topology = r.topology;
    f.nodes = r.nodes;
    // The figures are passed by position, not by name, so this order must not be changed on its
    // own.
    f.value = {r.throughput, r.delay, r.jitter, r.coverage, r.delivery};
    t.rows.push_back(std::move(f));
  }
  return t;
}

std::string VariantCaption(int variant) { return figures::VariantCaption(variant); }

std::string ResultFileName(int trial, int variant) { return names::ResultFile(trial, variant); }

std::vector<ResultRow> RowsOfTask(const TaskRows& task) {
  std::vector<ResultRow> rows;
  for (size_t k = 0; k < task.topologies.size(); ++k) {
    const TaskRows::Topology& t = task.topologies[k];
    ResultRow r;
    r.variant = task.variant;
    r.trial = task.trial;
    // Topologies are numbered from 1 by their place in the task: index 0 becomes topology 1.
    r.topology = static_cast<int>(k) + 1;
    r.nodes = t.nonGWNodes;
    r.nodesText = std::to_string(t.nonGWNodes);
    r.throughputText = t.mean.throughput;
    r.delayText = t.mean.delay;
    r.jitterText = t.mean.jitter;
    r.coverageText = t.mean.coverage;
    r.deliveryText = t.mean.delivery;
    // Parsed back from the texts, so the statistics work with the same rounded values that a
    // reader of results.csv gets.
    r.throughput = ParseValue(r.throughputText);
    r.delay = ParseValue(r.delayText);
    r.jitter = ParseValue(r.jitterText);
    r.coverage = ParseValue(r.coverageText);
    r.delivery = ParseValue(r.deliveryText);
    rows.push_back(std::move(r));
  }
  return rows;
}

const char* ResultsCsvHeader() {
  return "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,jitter_us,"
         "coverage_pct,delivery_pct";
}

// The fields follow the order of ResultsCsvHeader, and the two have to change together. They are
// joined without quoting, so the format relies on captions and figure texts that hold no comma.
std::string ResultsCsvFields(const ResultRow& r) {
  return std::to_string(r.variant) + "," + VariantCaption(r.variant) + "," +
         std::to_string(r.trial) + "," + std::to_string(r.topology) + "," + r.nodesText + "," +
         r.throughputText + "," + r.delayText + "," + r.jitterText + "," + r.coverageText + "," +
         r.deliveryText;
}

// The note on a partial run comes before the header as a "#" line. Without rows the result is
// still a valid table with just its header.
std::string ResultsCsv(const std::vector<ResultRow>& rows, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  s += std::string(ResultsCsvHeader()) + "\n";
  for (const ResultRow& r : rows) s += ResultsCsvFields(r) + "\n";
  return s;
}

figures::DrawResult WriteReport(const fs::path& dir, const std::vector<ResultRow>& rows,
                                std::ostream& out, std::ostream& err, const std::string& partial,
                                int plotsAtOnce, PlotsAhead* ahead) {
  // Written before the test for rows, so a run in which no task finished still leaves a
  // results.csv, with the header alone. The LaTeX table and the plots are skipped in that case,
  // and the caller gets an empty DrawResult.
  WriteFileWhole(dir / names::ResultsCsv, ResultsCsv(rows, partial));
  out << "wrote " << (dir / names::ResultsCsv).string() << " (" << rows.size() << " rows"
      << (partial.empty() ? "" : ", partial run") << ")\n";
  if (rows.empty()) {
    // In a study the folder is the point's own, so the message names the point.
    err << "nothing to plot in " << dir.string() << ": no task of this run finished\n";
    return {};
  }
  WriteFileWhole(dir / "summary.tex", SummaryTex(rows, partial));
  // The same figures as `plot` draws from results.csv: the paper style, in
  // every format.
  return figures::WritePlots(dir, TableOf(rows, partial), figures::PlotOptions{}, plotsAtOnce,
                             out, err, ahead);
}

// One row per simulation, numbered from 1 within its topology; a topology without simulations adds
// none. The figures stay as text, since these rows are written out and not averaged here.
std::vector<SimulationRow> SimulationRowsOfTask(const TaskRows& task) {
  std::vector<SimulationRow> rows;
  for (size_t k = 0; k < task.topologies.size(); ++k) {
    const TaskRows::Topology& t = task.topologies[k];
    for (size_t i = 0; i < t.simulations.size(); ++i)
      rows.push_back({task.variant, task.trial, static_cast<int>(k) + 1, t.nonGWNodes,
                      static_cast<int>(i) + 1, t.simulations[i]});
  }
  return rows;
}

std::string SimulationsCsv(const std::vector<SimulationRow>& rows, const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  // The leading columns are those of results.csv, with the simulation number put between the node
  // count and the figures. The loop below has to keep the same order.
  s += "variant,variant_caption,trial,topology,non_gw_nodes,simulation,throughput_kbps,delay_us,"
       "jitter_us,coverage_pct,delivery_pct\n";
  for (const SimulationRow& r : rows) {
    const FigureTexts& f = r.figures;
    s += std::to_string(r.variant) + "," + VariantCaption(r.variant) + "," +
         std::to_string(r.trial) + "," + std::to_string(r.topology) + "," +
         std::to_string(r.nodes) + "," + std::to_string(r.simulation) + "," + f.throughput + "," +
         f.delay + "," + f.jitter + "," + f.coverage + "," + f.delivery + "\n";
  }
  return s;
}

// Notes in the run's record how the drawing went, and returns false only when pictures failed
// although gnuplot was there. A missing gnuplot counts as success, because the data and script
// files are complete without it.
bool RecordPictures(const figures::DrawResult& r, RunRecord& record) {
  if (r.gnuplotMissing) {
    record.Set("pictures", "not drawn: gnuplot is not installed (the .dat and .gp files are whole)");
    return true;
  }
  if (r.Whole()) {
    // Takes away a note left by an earlier drawing, so the record does not go on reporting a
    // failure that has since been made good.
    record.Remove("pictures");
    return true;
  }
  // With a and b failed and c not drawn, the entry reads "3 not written: a; b; not drawn after
  // that: c".
  std::string list;
  for (const std::string& f : r.failed) list += (list.empty() ? "" : "; ") + f;
  if (!r.notDrawn.empty()) {
    list += "; not drawn after that:";
    for (const std::string& n : r.notDrawn) list += " " + n;
  }
  record.Set("pictures", std::to_string(r.failed.size() + r.notDrawn.size()) +
                             " not written: " + list);
  return false;
}

namespace {

// The figures of the tables, in the units of the CSVs.
struct TableFigure {
  const char* column;  // as results.csv names it
  const char* caption;
  const char* tex;     // its heading in summary.tex
  // A pointer to member lets one loop over the table read any of the figures from a row, as
  // row.*field.
  double ResultRow::*field;
  // Used for the console and LaTeX tables; PairedCsv writes its numbers without it.
  int decimals;
};
// The order here is the column order of the printed and LaTeX tables, and the order of the
// comparisons within a variant. PrintPaired also finds its entries by the `column` name.
const TableFigure kTableFigures[] = {
    {"throughput_kbps", "throughput kbit/s", "Throughput (kbit/s)", &ResultRow::throughput, 2},
    {"delay_us", "delay us", "Delay (\\textmu s)", &ResultRow::delay, 1},
    {"jitter_us", "jitter us", "Jitter (\\textmu s)", &ResultRow::jitter, 1},
    {"coverage_pct", "coverage %", "Coverage (\\%)", &ResultRow::coverage, 2},
    {"delivery_pct", "delivery %", "Delivery (\\%)", &ResultRow::delivery, 2},
};

// The sign is judged from the formatted text and not from v, so a text that already starts with a
// minus gets no plus. A value that is not finite stays without a sign.
std::string Signed(double v, int decimals) {
  const std::string s = Fixed(v, decimals);
  return std::isfinite(v) && s[0] != '-' ? "+" + s : s;
}

std::string Pad(std::string s, size_t w, bool left = false) {
  // Widths count characters, not bytes ("±" is two bytes).
  size_t chars = 0;
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, and the mask picks
  // these out so that they are not counted. Text wider than w is returned whole, not cut.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  if (chars < w) s = left ? s + std::string(w - chars, ' ') : std::string(w - chars, ' ') + s;
  return s;
}

// Per variant and figure: the mean over the trials of each trial's mean over
// its topologies (those with the node count `nodes`, or all for -1).
Stat TrialStat(const std::vector<const ResultRow*>& rows, double ResultRow::*field, int nodes) {
  // Trials weigh the same however many topologies they have. Values 10 and 20 in trial 1 and 30 in
  // trial 2 give the trial means 15 and 30 and so a mean of 22.5, where averaging the three rows
  // would give 20.
  std::map<int, std::pair<double, int>> byTrial;
  for (const ResultRow* r : rows) {
    // Rows are skipped before their trial gets an entry, so each entry has n of at least 1 and the
    // division below cannot be by zero.
    if ((nodes >= 0 && r->nodes != nodes) || !std::isfinite(r->*field)) continue;
    auto& [sum, n] = byTrial[r->trial];
    sum += r->*field;
    ++n;
  }
  std::vector<double> means;
  for (const auto& [trial, sn] : byTrial) means.push_back(sn.first / sn.second);
  return StatOf(means);
}

// Counts distinct trial numbers over the rows of all variants, whether or not their figures are
// finite. A single cell of a table can therefore rest on fewer trials than the heading states.
int TrialCount(const std::vector<ResultRow>& rows) {
  std::vector<int> trials;
  for (const ResultRow& r : rows)
    if (std::find(trials.begin(), trials.end(), r.trial) == trials.end()) trials.push_back(r.trial);
  return static_cast<int>(trials.size());
}

}  // namespace

// Compares each other variant with the baseline, figure by figure, on the trials and topologies
// that both have. The differences per trial are the sample for the mean, the interval and the
// test. Without rows of the baseline the list is empty. A variant that shares no trial with it
// still gets its entries, with 0 trials and a mean of NAN. The maps are ordered, so the entries of
// a variant stand together, which PrintPaired depends on.
std::vector<PairedDifference> PairedDifferences(const std::vector<ResultRow>& rows, int baseline) {
  // variant -> trial -> topology -> row
  std::map<int, std::map<int, std::map<int, const ResultRow*>>> index;
  // The index points into `rows` and copies nothing. A second row with the same variant, trial and
  // topology replaces the first.
  for (const ResultRow& r : rows) index[r.variant][r.trial][r.topology] = &r;
  std::vector<PairedDifference> out;
  const auto base = index.find(baseline);
  if (base == index.end()) return out;
  for (const auto& [variant, trials] : index) {
    if (variant == baseline) continue;
    for (const TableFigure& fig : kTableFigures) {
      std::vector<double> d;
      for (const auto& [trial, topologies] : trials) {
        const auto other = base->second.find(trial);
        if (other == base->second.end()) continue;
        double sumV = 0, sumB = 0;
        int n = 0;
        for (const auto& [topology, row] : topologies) {
          const auto b = other->second.find(topology);
          if (b == other->second.end()) continue;
          const double x = row->*fig.field, y = b->second->*fig.field;
          // A topology counts only when both values are finite. Both means are thus taken over the
          // same topologies, and a gap on one side cannot shift the difference.
          if (!std::isfinite(x) || !std::isfinite(y)) continue;
          sumV += x;
          sumB += y;
          ++n;
        }
        // Values 10 and 14 against a baseline of 8 and 10 give 24 / 2 - 18 / 2 = 3 for this trial.
        // A trial without a usable pair adds nothing to the sample.
        if (n > 0) d.push_back(sumV / n - sumB / n);
      }
      PairedDifference p;
      p.variant = variant;
      p.baseline = baseline;
      p.figure = fig.column;
      p.trials = static_cast<int>(d.size());
      // NAN stands for "not available": the mean stays so without trials, the bounds with fewer
      // than two. PairedCsv turns it into an empty field.
      p.mean = p.low = p.high = NAN;
      p.p = figures::PValueAgainstZero(d);
      if (!d.empty()) {
        // Equal differences in every trial have no spread at all.
        const bool equal = std::all_of(d.begin(), d.end(), [&](double x) { return x == d[0]; });
        const Stat st = StatOf(d);
        // When the differences are equal the value itself is taken, which keeps rounding in the
        // statistics out of the result: 2, 2, 2 gives a mean, low and high of exactly 2.
        p.mean = equal ? d[0] : st.mean;
        if (p.trials > 1) {
          p.low = equal ? d[0] : st.mean - st.half;
          p.high = equal ? d[0] : st.mean + st.half;
        }
      }
      out.push_back(p);
    }
  }
  // Holm over the whole table: every variant and figure is one comparison.
  std::vector<double> ps;
  // Done after the loop because Holm's adjustment of one p value depends on the others. The values
  // go in the order of `out`, so holm[k] belongs to out[k].
  for (const PairedDifference& p : out) ps.push_back(p.p);
  const std::vector<double> holm = figures::HolmAdjusted(ps);
  for (size_t k = 0; k < out.size(); ++k) out[k].pHolm = holm[k];
  return out;
}

std::string PairedCsv(const std::vector<PairedDifference>& differences,
                      const std::string& partial) {
  std::string s = partial.empty() ? std::string() : "# partial run: " + partial + "\n";
  int tested = 0;
  // Only entries with a finite p value count as comparisons; the note in the file states this
  // number.
  for (const PairedDifference& p : differences) tested += std::isfinite(p.p);
  s += "# paired by trial: per trial the mean over the trial's topologies of the variant minus "
       "that of the baseline; mean_difference, ci95_low, ci95_high: the mean of these over the "
       "trials with its Student t 95 % interval (n - 1 degrees of freedom); differs: the "
       "interval leaves out 0; p_value: two-sided paired t test; p_holm: p_value adjusted by "
       "Holm's step-down method over the " +
       std::to_string(tested) + " comparisons of this file; differs_holm: p_holm < 0.05\n";
  s += "variant,variant_caption,baseline,baseline_caption,figure,trials,mean_difference,"
       "ci95_low,ci95_high,differs,p_value,p_holm,differs_holm\n";
  for (const PairedDifference& p : differences) {
    // A missing number becomes an empty field and not the text "nan", and the commas around it
    // keep the columns in place.
    auto num = [](double v) { return std::isfinite(v) ? Num(v) : std::string(); };
    // This `tested` is for the one row and hides the count above. With fewer than two trials the
    // two verdict columns stay empty, since "no" would claim a test that was not made.
    const bool tested = p.trials > 1;
    s += std::to_string(p.variant) + "," + VariantCaption(p.variant) + "," +
         std::to_string(p.baseline) + "," + VariantCaption(p.baseline) + "," + p.figure + "," +
         std::to_string(p.trials) + "," + num(p.mean) + "," + num(p.low) + "," + num(p.high) +
         "," + (tested ? (p.Differs() ? "yes" : "no") : "") + "," + num(p.p) + "," +
         num(p.pHolm) + "," + (tested ? (p.DiffersHolm() ? "yes" : "no") : "") + "\n";
  }
  return s;
}

void PrintPaired(const std::vector<PairedDifference>& differences, int baseline,
                 const std::string& traffic, std::ostream& out) {
  if (differences.empty()) return;
  int trials = 0, tested = 0;
  for (const PairedDifference& p : differences) {
    // Figures can rest on different numbers of trials when some values were not finite; the
    // heading gives the largest.
    trials = std::max(trials, p.trials);
    tested += std::isfinite(p.p);
  }
  out << "\nDifference to Alg" << baseline << " " << VariantCaption(baseline)
      << ", paired by trial: mean over " << trials << (trials == 1 ? " trial" : " trials")
      << " of the per-trial differences";
  // One trial gives no spread: no interval, nothing to test.
  if (tested > 0)
    out << " [Student t 95 % interval]; * the interval leaves out 0, ** and still after Holm's "
           "adjustment over the "
        << tested << " comparisons (paired.csv has the p values)";
  else
    out << " (one trial: no interval and no test; run two or more trials for them)";
  out << "\n";
  if (!traffic.empty()) out << "(" << traffic << ")\n";
  out << Pad("variant", 22, true);
  for (const TableFigure& fig : kTableFigures) out << Pad(fig.caption, 34);
  out << "\n";
  // Here i stands on the first entry of a variant, and the loop at the end of the body moves it
  // past the last. This needs the entries of a variant side by side, as PairedDifferences returns
  // them.
  for (size_t i = 0; i < differences.size();) {
    const int variant = differences[i].variant;
    out << Pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true);
    for (const TableFigure& fig : kTableFigures) {
      // Stays in the cell when the variant has no entry for this figure.
      std::string cell = "-";
      for (size_t j = i; j < differences.size() && differences[j].variant == variant; ++j) {
        const PairedDifference& p = differences[j];
        if (p.figure != fig.column) continue;
        cell = Signed(p.mean, fig.decimals);
        // The mark is three characters wide in each case, blanks included, so the numbers line up
        // in a right-aligned column. Two stars take precedence over one. With one trial the cell
        // shows the difference alone.
        if (p.trials > 1)
          cell += " [" + Signed(p.low, fig.decimals) + ", " + Signed(p.high, fig.decimals) + "]" +
                  (p.DiffersHolm() ? " **" : p.Differs() ? " * " : "   ");
      }
      out << Pad(cell, 34);
    }
    out << "\n";
    while (i < differences.size() && differences[i].variant == variant) ++i;
  }
}

void PrintSummary(const std::vector<ResultRow>& rows, std::ostream& out,
                  const std::string& partial) {
  // Printed before the test for rows, so a run that was cut short says so even when it has no
  // results to show.
  if (!partial.empty()) out << "\nPARTIAL RUN: " << partial << "\n";
  if (rows.empty()) return;
  std::map<int, std::vector<const ResultRow*>> byVariant;  // ordered: variant order everywhere
  // The extremes are taken over the rows of all variants, so the brackets in each line refer to
  // the same two node counts that the heading names.
  int minNodes = rows.front().nodes, maxNodes = rows.front().nodes;
  for (const ResultRow& r : rows) {
    byVariant[r.variant].push_back(&r);
    minNodes = std::min(minNodes, r.nodes);
    maxNodes = std::max(maxNodes, r.nodes);
  }
  const int trials = TrialCount(rows);
  out << "\nMean over " << trials << (trials == 1 ? " trial" : " trials")
      << " of each trial's mean over its topologies, ± the half width of the Student t 95 % "
         "interval over the trials; in brackets the means at "
      << minNodes << " and at " << maxNodes << " non-GW nodes; units as in the CSVs:\n";
  out << Pad("variant", 22, true);
  for (const TableFigure& f : kTableFigures) out << Pad(f.caption, 44);
  out << "\n";
  for (const auto& [variant, v] : byVariant) {
    out << Pad("Alg" + std::to_string(variant) + " " + VariantCaption(variant), 22, true);
    for (const TableFigure& f : kTableFigures) {
      const Stat all = TrialStat(v, f.field, -1);
      std::string cell = Fixed(all.mean, f.decimals);
      // A single trial has no spread, so its mean stands without a half width.
      if (all.n > 1) cell += " ± " + Fixed(all.half, f.decimals);
      // A throughput cell can read "12.30 ± 0.45 [15.10 .. 9.80]": the overall mean, then the
      // means at the fewest and at the most nodes.
      cell += " [" + Fixed(TrialStat(v, f.field, minNodes).mean, f.decimals) + " .. " +
              Fixed(TrialStat(v, f.field, maxNodes).mean, f.decimals) + "]";
      // The two leading blanks keep neighbouring columns apart even when a cell is wider than 44
      // characters, as Pad does not cut.
      out << Pad("  " + cell, 44);
    }
    out << "\n";
  }
}

// Gives the overall means of PrintSummary as a LaTeX table, one line per variant in order of its
// number and without the brackets for the node counts.
std::string SummaryTex(const std::vector<ResultRow>& rows, const std::string& partial) {
  std::map<int, std::vector<const ResultRow*>> byVariant;
  for (const ResultRow& r : rows) byVariant[r.variant].push_back(&r);
  const int trials = TrialCount(rows);
  std::ostringstream s;
  s << "% Needs \\usepackage{booktabs} (and textcomp for \\textmu with older LaTeX).\n";
  // The note on a partial run is a LaTeX comment, so it shows in the source but not in the typeset
  // table.
  if (!partial.empty()) s << "% PARTIAL RUN: " << partial << "\n";
  s << "% Mean over n = " << trials << (trials == 1 ? " trial" : " trials")
    << " of each trial's mean over its topologies, $\\pm$ the half width of the Student t 95 % "
       "interval over the trials (n - 1 degrees of freedom).\n";
  s << "\\begin{tabular}{l";
  // One right-aligned column for each entry of kTableFigures, so a figure added there needs no
  // change here.
  for (size_t k = 0; k < std::size(kTableFigures); ++k) s << "r";
  s << "}\n\\toprule\nVariant";
  for (const TableFigure& f : kTableFigures) s << " & " << f.tex;
  s << " \\\\\n\\midrule\n";
  for (const auto& [variant, v] : byVariant) {
    s << "Alg" << variant << " " << VariantCaption(variant);
    for (const TableFigure& f : kTableFigures) {
      const Stat st = TrialStat(v, f.field, -1);
      // The mean and its half width share one pair of dollar signs, because \pm works only in math
      // mode: $12.30 \pm 0.45$.
      s << " & $" << Fixed(st.mean, f.decimals);
      if (st.n > 1) s << " \\pm " << Fixed(st.half, f.decimals);
      s << "$";
    }
    s << " \\\\\n";
  }
  s << "\\bottomrule\n\\end{tabular}\n";
  return s.str();
}

}  // namespace tess::runs
