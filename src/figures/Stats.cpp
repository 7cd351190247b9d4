/*
 * Turns lists of per-trial values into means with interval half widths, p values and adjusted p
 * values. The functions keep no state between calls. StatOf scales the standard error by the
 * tabled quantile, while PValueAgainstZero hands its t statistic to TwoSidedP, which gets the tail
 * from the incomplete beta function. Input that has no usable answer gives NaN rather than an
 * exception.
 */
#include "figures/Stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tess::figures {

Stat StatOf(const std::vector<double>& v) {
  Stat s;
  s.n = static_cast<int>(v.size());
  if (s.n == 0) return s;
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / s.n;
  if (s.n > 1) {
    double ss = 0;
    for (double x : v) ss += (x - s.mean) * (x - s.mean);
    // For 1, 2, 3 the mean is 2, ss is 2, the sample deviation 1 and half 4.303 / sqrt(3), about
    // 2.48.
    s.half = TQuantile95(s.n - 1) * std::sqrt(ss / (s.n - 1)) / std::sqrt(double(s.n));
  }
  return s;
}

double TQuantile95(int df) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                 2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                 2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                 2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return NAN;
  if (df <= 30) return table[df - 1];
  // Above 30 the quantile goes in steps: 31 to 40 degrees of freedom all give 2.021.
  if (df <= 40) return 2.021;
  if (df <= 60) return 2.000;
  if (df <= 120) return 1.980;
  return 1.960;
}

namespace {

// The continued fraction of the regularized incomplete beta function
// (modified Lentz), converging for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  constexpr double tiny = 1e-300, eps = 1e-15;
  double c = 1, d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1 / d;
  double h = d;
  for (int m = 1; m <= 1000; ++m) {
    // Each round applies two terms of the fraction, the even and then the odd one; tiny replaces a
    // vanishing denominator, so neither d nor c divides by 0.
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) < eps) break;
  }
  return h;
}

// The regularized incomplete beta function I_x(a, b).
double RegularizedBeta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  // Swapping a with b and x with 1 - x leaves front unchanged, so the symmetry I_x(a, b) = 1 -
  // I_(1-x)(b, a) covers the x for which the fraction does not converge well.
  if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
  return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

}  // namespace

double TwoSidedP(double t, int df) {
  if (df < 1 || std::isnan(t)) return NAN;
  if (std::isinf(t)) return 0;
  const double nu = df;
  // Squaring t drops its sign, which makes the result two-sided: t = 0 gives x = 1 and p = 1, and
  // a growing |t| drives both towards 0.
  return RegularizedBeta(nu / 2, 0.5, nu / (nu + t * t));
}

double PValueAgainstZero(const std::vector<double>& v) {
  const int n = static_cast<int>(v.size());
  if (n < 2) return NAN;
  double sum = 0;
  for (double x : v) sum += x;
  const double mean = sum / n;
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  // Equality is tested on the values, not on ss, because the mean is rounded: three values of 0.1
  // have a computed mean just above 0.1, which leaves a tiny ss and would give a huge t.
  if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v[0]; }))
    return v[0] != 0 ? 0.0 : 1.0;
  const double se = std::sqrt(ss / (n - 1)) / std::sqrt(double(n));
  return TwoSidedP(mean / se, n - 1);
}

std::vector<double> HolmAdjusted(const std::vector<double>& p) {
  std::vector<size_t> order;
  for (size_t i = 0; i < p.size(); ++i)
    if (!std::isnan(p[i])) order.push_back(i);
  // NaN values were left out above, since they would break the ordering that the sort relies on.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
  std::vector<double> adjusted(p.size(), NAN);
  const double m = static_cast<double>(order.size());
  double running = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    // For 0.01, 0.04, 0.03 the products in sorted order are 0.03, 0.06 and 0.04; the running
    // maximum lifts the last to 0.06, so the result is 0.03, 0.06, 0.06.
    running = std::max(running, std::min(1.0, (m - static_cast<double>(k)) * p[order[k]]));
    adjusted[order[k]] = running;
  }
  return adjusted;
}

}  // namespace tess::figures
