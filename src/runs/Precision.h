// The sequential relative-precision procedure: enough trials for each
// (variant, topology step), found from the spread the trials so far show.
// A figure of a (variant, step) meets a relative target gamma when the half
// width of the Student t 95 % interval of its mean over the trials is at most
// gamma' = gamma / (1 + gamma) of the mean's size; its need is the smallest
// number of trials i (not below those it has) with t(i - 1) s / sqrt(i) <=
// gamma' |mean|, s the spread of its trials, capped at the run's most trials.
// In the paired scope the values are, per trial, the variant's figure minus
// the baseline variant's at the same step, as paired.csv pairs them.
#pragma once

#include <string>
#include <vector>

#include "figures/Table.h"
#include "runs/ExperimentReport.h"
#include "study/Study.h"

namespace tess::runs {

enum class PrecisionScope { Variant, Paired };

struct PrecisionTarget {
  double gamma = 0;  // relative target: 0.05 for "5%"
  // Figures (figures::FigureIndex) the target is asked of.
  std::vector<int> figures{figures::kDelay, figures::kJitter, figures::kThroughput};
  PrecisionScope scope = PrecisionScope::Variant;
  int minTrials = 10;  // the first wave
  int maxTrials = 0;   // the cap; 0: 1000
  int baseline = 0;    // paired scope: the baseline variant; 0: the smallest variant number
  int Cap() const { return maxTrials > 0 ? maxTrials : 1000; }
  double Adjusted() const { return gamma / (1 + gamma); }  // gamma'
};

// One figure of one (variant, step): its trials, mean and half width, whether
// it meets the target and how many trials it needs.
struct PrecisionCell {
  int variant = 0;
  int step = 0;   // topology of the trial, 1-based
  int nodes = 0;  // its non-GW nodes
  int figure = 0;
  int trials = 0;
  double mean = 0, half = 0;
  double relative = 0;  // half / |mean|; infinite with fewer than 2 trials or a mean of 0
  bool met = false;
  int need = 0;          // trials it needs, at most the cap
  bool reachable = true;  // false: even the cap does not reach the target
};

struct PrecisionVerdict {
  std::vector<PrecisionCell> cells;  // variant, step, then figure in the target's order
  int trials = 0;                    // most trials of any cell
  bool met = false;                  // every cell meets the target
  int next = 0;                      // trials of the next wave (met: trials)
  int baseline = 0;                  // paired scope: the baseline variant
  const PrecisionCell* Worst() const;  // largest relative half width; null without cells
};

// The smallest i >= values' count (at least 2) with t(i - 1) s / sqrt(i) <= gammaPrime |mean|,
// at most cap; `reachable` false when cap is not enough (then cap).
int TrialsNeeded(const std::vector<double>& values, double gammaPrime, int cap, bool& reachable);

// The verdict on the rows of a run (one topology per row: a results.csv's rows).
PrecisionVerdict AssessPrecision(const std::vector<figures::Row>& rows,
                                 const PrecisionTarget& target);
PrecisionVerdict AssessPrecision(const std::vector<ResultRow>& rows, const PrecisionTarget& target);

// "5%", "5 %", "0.05": the relative target; the reason when it is none (it
// must lie above 0 and below 100 %).
std::string ParsePrecision(const std::string& text, double& gamma);
// "delay,jitter": figure indices; the reason when a name is no figure.
std::string ParsePrecisionFigures(const std::string& text, std::vector<int>& figures);
// "variant" or "paired".
std::string ParsePrecisionScope(const std::string& text, PrecisionScope& scope);

// The target of a study's [precision] table (gamma 0 when it has none).
PrecisionTarget PrecisionOfStudy(const study::StudyPrecision& p);

// "5 %" of a target; the figure names of a target ("delay, jitter").
std::string PercentText(double fraction);
std::string FiguresText(const std::vector<int>& figures);

// The summary's precision table: per variant and figure the trials used, the
// worst step's half width as a share of its mean, and the target; then the
// cells that do not meet it.
void PrintPrecision(const PrecisionVerdict& verdict, const PrecisionTarget& target,
                    std::ostream& out);
// One line: the worst half width against the target ("worst half width 7.10 %
// of the mean (Alg4 delay at 30 nodes), target 4.76 %").
std::string WorstLine(const PrecisionVerdict& verdict, const PrecisionTarget& target);

}  // namespace tess::runs
