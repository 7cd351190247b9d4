// The statistics of every figure and table of a results folder: the mean of
// per-trial values with its Student t 95 % interval, the two-sided p value of
// a paired t test, and Holm's step-down adjustment of a family of p values.
#pragma once

#include <limits>
#include <vector>

namespace tess::figures {

// The mean of some values with the half width of its Student t 95 % interval
// (0 for fewer than two values; NaN mean for none).
struct Stat {
  int n = 0;
  double mean = std::numeric_limits<double>::quiet_NaN(), half = 0;
};
Stat StatOf(const std::vector<double>& values);

// Student's t quantile for a two-sided 95 % interval with df degrees of
// freedom, to three decimals (NaN below 1).
double TQuantile95(int df);

// Two-sided p value of Student's t statistic t with df degrees of freedom
// (NaN when t or df is not usable; 0 for an infinite t).
double TwoSidedP(double t, int df);

// Two-sided p value of the one-sample t test of the mean of the values
// against 0: NaN for fewer than two values; with no spread at all, 0 when
// the mean is not 0 and 1 when it is.
double PValueAgainstZero(const std::vector<double>& values);

// Holm's step-down adjustment: each p value times the number of the family's
// values not smaller than it, kept non-decreasing in the order of the p
// values and at most 1. NaN values stay NaN and are not counted in the family.
std::vector<double> HolmAdjusted(const std::vector<double>& p);

}  // namespace tess::figures
