/*
 * Turns one spectrum into wave height and periods. summarise gets a width for each band from
 * band_widths, sums the two moments with them and notes the largest density on the way; input it
 * cannot use gives nullopt.
 */
#include "wave_summary.hpp"

#include <cmath>

namespace buoyspec::import {

std::vector<double> band_widths(const std::vector<int>& f) {
  const std::size_t n = f.size();
  if (n < 2) return {};
  // Spacings in 0.0001 Hz: step[i] lies between bands i and i+1.
  std::vector<int> step(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) step[i] = f[i + 1] - f[i];
  std::vector<double> width(n);
  for (std::size_t i = 0; i < n; ++i) {
    int w2;  // twice the width, in 0.0001 Hz, to keep halves exact
    if (i == 0) {
      w2 = 2 * step[0];
    } else if (i == n - 1) {
      w2 = 2 * step[n - 2];
    } else {
      const int left = step[i - 1];
      const int right = step[i];
      // Centres 825, 875, 925, 1000, 1100: at 925 the steps are 50 and 75, only the left one
      // repeats, so w2 is 100 and the width 0.005 Hz.
      const bool left_run = i >= 2 && step[i - 2] == left;
      const bool right_run = i + 2 < n && step[i + 1] == right;
      if (left == right)
        w2 = 2 * left;
      else if (left_run && !right_run)
        w2 = 2 * left;
      else if (right_run && !left_run)
        w2 = 2 * right;
      else
        w2 = left + right;
    }
    width[i] = static_cast<double>(w2) / 20000.0;
  }
  return width;
}

std::optional<WaveSummary> summarise(const std::vector<int>& freq_e4,
                                     const std::vector<double>& density) {
  const std::vector<double> width = band_widths(freq_e4);
  if (width.empty() || density.size() != freq_e4.size()) return std::nullopt;
  double m0 = 0, m2 = 0;
  WaveSummary s;
  for (std::size_t i = 0; i < density.size(); ++i) {
    const double f = static_cast<double>(freq_e4[i]) / 10000.0;
    m0 += density[i] * width[i];
    m2 += f * f * density[i] * width[i];
    if (density[i] > density[s.peak]) s.peak = i;
  }
  // Written as negations so that a NaN sum is refused too; past this point the division and the
  // roots are defined.
  if (!(m0 > 0) || !(m2 > 0)) return std::nullopt;
  s.hs = 4.0 * std::sqrt(m0);
  s.tavg = std::sqrt(m0 / m2);
  s.tdom = 10000.0 / static_cast<double>(freq_e4[s.peak]);
  return s;
}

}  // namespace buoyspec::import
