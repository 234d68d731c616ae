/*
 * Measures how peaked a wave spectrum is and turns that into the gamma of the JONSWAP shape with
 * the same peakedness, and turns a directional spread into a spreading power. The gamma search
 * inverts jonswap_peakedness through a table filled on first use and interpolated linearly.
 * Results are held within fixed limits, and unusable input gives NaN.
 */
#include "spectrum/jonswap_fit.hpp"

#include <array>
#include <cmath>

namespace buoyspec {
namespace {

// The JONSWAP shape at peak frequency 1 (Qp does not depend on the scale),
// summed over 0.3..6 in steps of 0.002.
constexpr double kLowest = 0.3, kHighest = 6.0, kStep = 0.002;

double jonswap_shape(double f, double gamma) {
  const double sigma = f <= 1 ? 0.07 : 0.09;
  const double r = std::exp(-(f - 1) * (f - 1) / (2 * sigma * sigma));
  return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(f, -4.0)) * std::pow(gamma, r);
}

// Qp at gamma = 1, 1.05, ... 20, worked out once.
constexpr double kGammaStep = 0.05;
// The 0.5 rounds to nearest before the cast truncates: 19 / 0.05 is 380 steps, hence 381 entries.
constexpr int kTableSize = static_cast<int>((kMostGamma - kLeastGamma) / kGammaStep + 0.5) + 1;

const std::array<double, kTableSize>& peakedness_table() {
  static const std::array<double, kTableSize> table = [] {
    std::array<double, kTableSize> t{};
    for (int i = 0; i < kTableSize; ++i) t[static_cast<std::size_t>(i)] = jonswap_peakedness(kLeastGamma + kGammaStep * i);
    return t;
  }();
  return table;
}

}  // namespace

double peakedness(std::span<const SpectrumBand> bands, std::span<const double> widths) {
  if (bands.empty() || widths.size() != bands.size()) return NAN;
  double m0 = 0, q = 0;
  for (std::size_t j = 0; j < bands.size(); ++j) {
    m0 += bands[j].energy * widths[j];
    q += bands[j].freq_hz * bands[j].energy * bands[j].energy * widths[j];
  }
  // Scaling all energies by a constant cancels here, as q and m0 squared both grow with its
  // square.
  return m0 > 0 ? 2 * q / (m0 * m0) : NAN;
}

double jonswap_peakedness(double gamma) {
  double m0 = 0, q = 0;
  const int n = static_cast<int>((kHighest - kLowest) / kStep + 0.5);
  for (int i = 0; i <= n; ++i) {
    const double f = kLowest + kStep * i;
    const double e = jonswap_shape(f, gamma);
    m0 += e * kStep;
    q += f * e * e * kStep;
  }
  return 2 * q / (m0 * m0);
}

double jonswap_gamma(double qp) {
  if (std::isnan(qp)) return NAN;
  const std::array<double, kTableSize>& t = peakedness_table();
  if (qp <= t.front()) return kLeastGamma;
  if (qp >= t.back()) return kMostGamma;
  // The two limits above ensure t[0] < qp < t.back(), so the scan stops inside the table with t[i
  // - 1] < qp <= t[i] and the divisor is positive. A qp a quarter of the way from entry 2 to entry
  // 3 gives 1.10 + 0.05 / 4 = 1.1125.
  std::size_t i = 1;
  while (t[i] < qp) ++i;
  const double g0 = kLeastGamma + kGammaStep * static_cast<double>(i - 1);
  return g0 + kGammaStep * (qp - t[i - 1]) / (t[i] - t[i - 1]);
}

double spreading_power(double spread_deg) {
  if (!(spread_deg > 0)) return NAN;
  const double sigma = spread_deg * 3.14159265358979323846 / 180.0;
  // Inverts sigma^2 = 2 / (s + 1), sigma in radians: 30 degrees is 0.5236, giving s of about 6.3
  // before the limits apply.
  const double s = 2 / (sigma * sigma) - 1;
  return s < kLeastSpreadingPower ? kLeastSpreadingPower
         : s > kMostSpreadingPower ? kMostSpreadingPower
                                   : s;
}

}  // namespace buoyspec
