/*
 * Judges how closely the trials so far fix the mean of each chosen figure, and from their spread
 * works out how many trials the next wave should reach. AssessPrecision sorts the rows by variant,
 * step and trial, CellOf turns each set of values into a cell, and the cells are folded into one
 * verdict. WorstLine and PrintPrecision only word a finished verdict, so they must be given the
 * target it was judged by. The parsers of the target's parts return an empty string on success and
 * otherwise the reason.
 */
#include "runs/Precision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>

#include "app/CommaList.h"
#include "figures/Stats.h"

namespace tess::runs {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Per (variant, step): per trial the row of that topology.
using Steps = std::map<int, std::map<int, std::map<int, const figures::Row*>>>;  // v, step, trial

// Divides by one less than the count, so it needs at least two values; TrialsNeeded returns before
// this call when there are fewer.
double SampleSpread(const std::vector<double>& v, double mean) {
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / static_cast<double>(v.size() - 1));
}

PrecisionCell CellOf(const std::vector<double>& values, const PrecisionTarget& target) {
  PrecisionCell c;
  c.trials = static_cast<int>(values.size());
  const Stat st = StatOf(values);
  c.mean = st.mean;
  c.half = st.half;
  // One value shows no spread, so whatever half width StatOf gives, the cell counts as unmet with
  // an infinite share.
  if (c.trials < 2) {
    c.relative = kInf;
    c.met = false;
  } else {
    // A mean of 0 has no share to divide by: no spread at all counts as 0, any other as infinite.
    c.relative = c.mean != 0 ? c.half / std::fabs(c.mean) : (c.half == 0 ? 0 : kInf);
    // Multiplying instead of dividing keeps a mean of 0 harmless. With gamma 0.05, Adjusted() is
    // about 0.0476, so a mean of 200 allows a half width up to 9.52.
    c.met = c.half <= target.Adjusted() * std::fabs(c.mean);
  }
  // A met cell needs just the trials it has and keeps reachable at its default of true.
  c.need = c.met ? c.trials : TrialsNeeded(values, target.Adjusted(), target.Cap(), c.reachable);
  return c;
}

}  // namespace

// On equal shares an unmet cell displaces a met one; otherwise the earlier cell stays.
const PrecisionCell* PrecisionVerdict::Worst() const {
  const PrecisionCell* worst = nullptr;
  for (const PrecisionCell& c : cells)
    if (!worst || c.relative > worst->relative ||
        (c.relative == worst->relative && !c.met && worst->met))
      worst = &c;
  return worst;
}

int TrialsNeeded(const std::vector<double>& values, double gammaPrime, int cap,
                 bool& reachable) {
  reachable = true;
  const int n = static_cast<int>(values.size());
  const int from = std::max(n, 2);
  // Fewer than two values show no spread: one more trial at least.
  if (n < 2) {
    // from is 2 here, for no value as for one, so only a cap below 2 makes the target unreachable.
    if (from <= cap) return from;
    reachable = false;
    return cap;
  }
  double mean = 0;
  for (double x : values) mean += x;
  mean /= n;
  const double s = SampleSpread(values, mean);
  const double bound = gammaPrime * std::fabs(mean);
  for (int i = from; i <= cap; ++i)
    if (TQuantile95(i - 1) * s / std::sqrt(static_cast<double>(i)) <= bound) return i;
  reachable = false;
  // With more values than the cap the loop does not run, and the count already there is returned
  // instead of a smaller one.
  return std::max(cap, n);
}

PrecisionVerdict AssessPrecision(const std::vector<figures::Row>& rows,
                                 const PrecisionTarget& target) {
  Steps steps;
  // The maps hold pointers into rows, which must therefore live until the verdict is built; the
  // cells copy plain numbers. Of two rows with the same variant, step and trial, the later one
  // counts.
  for (const figures::Row& r : rows) steps[r.variant][r.topology][r.trial] = &r;
  const bool paired = target.scope == PrecisionScope::Paired;
  int baseline = target.baseline;
  // The map is ordered, so its first key is the smallest variant number.
  if (paired && baseline == 0 && !steps.empty()) baseline = steps.begin()->first;
  PrecisionVerdict verdict;
  verdict.baseline = paired ? baseline : 0;
  const auto base = steps.find(baseline);
  for (const auto& [variant, byStep] : steps) {
    // The baseline is not compared with itself. When it has no rows, every variant is skipped, no
    // cell arises and the verdict is not met.
    if (paired && (variant == baseline || base == steps.end())) continue;
    for (const auto& [step, byTrial] : byStep) {
      for (int figure : target.figures) {
        std::vector<double> values;
        int nodes = 0;
        for (const auto& [trial, row] : byTrial) {
          // Taken before the pairing tests, so a cell left without any pair still names its node
          // count.
          nodes = row->nodes;
          double x = row->value[static_cast<size_t>(figure)];
          if (paired) {
            const auto s = base->second.find(step);
            if (s == base->second.end()) continue;
            // Only trials that both variants have form a pair: with trials 1 to 5 here and 1 to 4
            // in the baseline, the cell has 4. The interval is then that of the differences, such
            // as 12.0 - 10.5 = 1.5.
            const auto b = s->second.find(trial);
            if (b == s->second.end()) continue;
            x -= b->second->value[static_cast<size_t>(figure)];
          }
          // A value that is not finite does not count as a trial, so cells of one step may differ
          // in their trials.
          if (std::isfinite(x)) values.push_back(x);
        }
        PrecisionCell c = CellOf(values, target);
        c.variant = variant;
        c.step = step;
        c.nodes = nodes;
        c.figure = figure;
        verdict.cells.push_back(c);
      }
    }
  }
  // The cell with the most trials sets trials, and the neediest unmet cell sets next. A need of 14
  // after 5 trials gives 14, or 10 under a cap of 10. If a cell with 3 usable values needs only 4
  // while others have 5, next is raised to 6.
  verdict.met = true;
  for (const PrecisionCell& c : verdict.cells) {
    verdict.trials = std::max(verdict.trials, c.trials);
    if (!c.met) {
      verdict.met = false;
      verdict.next = std::max(verdict.next, c.need);
    }
  }
  if (verdict.cells.empty()) verdict.met = false;
  if (verdict.met) verdict.next = verdict.trials;
  // A wave adds at least one trial, and never passes the cap.
  else
    verdict.next = std::min(std::max(verdict.next, verdict.trials + 1), target.Cap());
  return verdict;
}

PrecisionVerdict AssessPrecision(const std::vector<ResultRow>& rows, const PrecisionTarget& target) {
  // The table built here is a temporary that lasts until the call returns, long enough for the row
  // pointers used inside.
  return AssessPrecision(TableOf(rows).rows, target);
}

std::string ParsePrecision(const std::string& text, double& gamma) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  const bool percent = !t.empty() && t.back() == '%';
  if (percent) t.pop_back();
  const std::string why = "takes a relative precision above 0 and below 100 % (\"5%\" or 0.05), "
                          "not \"" + text + "\"";
  if (t.empty()) return why;
  size_t used = 0;
  double v = 0;
  try {
    // std::stod stops at the first character it cannot use, so the count of characters read is
    // compared with the length: "5x" is refused. gamma is set only once every test has passed.
    v = std::stod(t, &used);
  } catch (const std::exception&) {
    return why;
  }
  if (used != t.size() || !std::isfinite(v)) return why;
  if (percent) v /= 100;
  // A percentage written without its sign reads as a share: 5 is 500 %.
  if (!percent && v >= 1 && v < 100) {
    std::ostringstream share;
    share << v * 100;
    return why + " (" + t + " is " + share.str() + " %: write \"" + t + "%\" for " + t + " %)";
  }
  if (!(v > 0 && v < 1)) return why;
  gamma = v;
  return "";
}

std::string ParsePrecisionFigures(const std::string& text, std::vector<int>& figures) {
  figures.clear();
  for (const std::string& part : CommaListItems(text)) {
    const int f = figures::FigureOfName(part);
    if (f < 0)
      return "takes a list of figures out of delay, jitter, throughput, coverage and delivery, "
             "not \"" + part + "\"";
    // A figure named twice is kept once, at its first place, so it is not judged or printed twice.
    // On a bad name the list may already hold the figures before it.
    if (std::find(figures.begin(), figures.end(), f) == figures.end()) figures.push_back(f);
  }
  return "";
}

std::string ParsePrecisionScope(const std::string& text, PrecisionScope& scope) {
  if (text == "variant") {
    scope = PrecisionScope::Variant;
    return "";
  }
  if (text == "paired") {
    scope = PrecisionScope::Paired;
    return "";
  }
  return "takes variant or paired, not \"" + text + "\"";
}

PrecisionTarget PrecisionOfStudy(const study::StudyPrecision& p) {
  PrecisionTarget t;
  t.gamma = p.target;
  // An empty list keeps the default figures. The names must already be valid ones, since
  // FigureOfName's negative answer for an unknown name is not filtered here.
  if (!p.figures.empty()) {
    t.figures.clear();
    for (const std::string& name : p.figures) t.figures.push_back(figures::FigureOfName(name));
  }
  t.scope = p.scope == "paired" ? PrecisionScope::Paired : PrecisionScope::Variant;
  t.minTrials = p.minTrials;
  t.maxTrials = p.maxTrials;
  return t;
}

std::string PercentText(double fraction) {
  std::ostringstream s;
  // Three significant digits, not decimals: 0.05 gives "5 %" and 0.12345 gives "12.3 %".
  s.precision(3);
  s << fraction * 100 << " %";
  return s.str();
}

std::string FiguresText(const std::vector<int>& figures) {
  std::string s;
  for (int f : figures)
    s += (s.empty() ? "" : ", ") + std::string(figures::FigureInfos()[static_cast<size_t>(f)].name);
  return s;
}

namespace {

std::string RelativeText(double r) {
  if (!std::isfinite(r)) return "no interval";
  return Fixed(r * 100, 2) + " %";
}

std::string CellPlace(const PrecisionCell& c, PrecisionScope scope, int baseline) {
  std::string s = "Alg" + std::to_string(c.variant) + " ";
  s += figures::FigureInfos()[static_cast<size_t>(c.figure)].name;
  if (scope == PrecisionScope::Paired) s += " - Alg" + std::to_string(baseline);
  return s + " at " + std::to_string(c.nodes) + " nodes";
}

}  // namespace

std::string WorstLine(const PrecisionVerdict& verdict, const PrecisionTarget& target) {
  const PrecisionCell* w = verdict.Worst();
  std::string s = "worst half width ";
  if (!w) return s + "unknown (no trial), target " + RelativeText(target.Adjusted());
  return s + RelativeText(w->relative) + " of the mean (" +
         CellPlace(*w, target.scope, verdict.baseline) + "), target " +
         RelativeText(target.Adjusted());
}

void PrintPrecision(const PrecisionVerdict& verdict, const PrecisionTarget& target,
                    std::ostream& out) {
  const bool paired = target.scope == PrecisionScope::Paired;
  out << "\nPrecision: target " << PercentText(target.gamma)
      << " relative precision (the 95 % half width at most " << RelativeText(target.Adjusted())
      << " of the mean) of " << FiguresText(target.figures) << " at every node count"
      << (paired ? ", for the paired differences to the baseline" : "") << "; "
      << (verdict.met ? "met" : "not met") << " after " << verdict.trials
      << (verdict.trials == 1 ? " trial" : " trials") << ".\n";
  out << "Per variant and figure: trials used, the largest half width of its node counts as a "
         "share of the mean there, and the target:\n";
  std::map<int, std::map<int, const PrecisionCell*>> worst;  // variant, figure
  for (const PrecisionCell& c : verdict.cells) {
    // A new entry starts as a null pointer, so the first cell fills it and only a strictly larger
    // share replaces it. The pointers refer to the verdict's own cells.
    const PrecisionCell*& w = worst[c.variant][c.figure];
    if (!w || c.relative > w->relative) w = &c;
  }
  for (const auto& [variant, byFigure] : worst) {
    out << "  Alg" << variant << " " << VariantCaption(variant) << ":";
    bool first = true;
    // Going through the target's figures prints them in the order asked for, not by index, and
    // passes over those without a cell.
    for (int f : target.figures) {
      const auto it = byFigure.find(f);
      if (it == byFigure.end()) continue;
      const PrecisionCell& c = *it->second;
      out << (first ? " " : "; ") << figures::FigureInfos()[static_cast<size_t>(f)].name << " "
          << c.trials << (c.trials == 1 ? " trial, " : " trials, ") << RelativeText(c.relative)
          << " (target " << RelativeText(target.Adjusted()) << ")" << (c.met ? "" : " not met");
      first = false;
    }
    out << "\n";
  }
  int unmet = 0;
  for (const PrecisionCell& c : verdict.cells) unmet += c.met ? 0 : 1;
  if (unmet == 0) return;
  out << unmet << " of " << verdict.cells.size()
      << " (variant, node count, figure) do not meet the target:\n";
  for (const PrecisionCell& c : verdict.cells) {
    if (c.met) continue;
    // The factor compares the share with the adjusted target: 7.10 % against 4.76 % reads as 1.49
    // times.
    out << "  " << CellPlace(c, target.scope, verdict.baseline) << ": " << RelativeText(c.relative)
        << ", " << (std::isfinite(c.relative) ? Fixed(c.relative / target.Adjusted(), 2) + " times "
                                              : std::string())
        << "the target; "
        << (c.reachable ? "needs " + std::to_string(c.need) + " trials"
                        : "needs more than " + std::to_string(target.Cap()) + " trials")
        << "\n";
  }
}

}  // namespace tess::runs
