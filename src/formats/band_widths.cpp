/*
 * Derives a width for each band from the spacings to its neighbours. The tiling version works in
 * integers, so that equal spacings compare exactly; the midpoint version averages the two spacings
 * in floating point.
 */
#include "formats/band_widths.hpp"

namespace buoyspec {

std::vector<double> band_widths_tiling(std::span<const int> f) {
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
      // A side counts as a run when the spacing beyond it is the same. With centres 875, 925,
      // 1000, 1100 the spacings are 50, 75, 100: if 825 precedes them, 925 continues the left run
      // and gets 100 / 20000 = 0.005 Hz.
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

std::vector<double> band_widths_midpoint(std::span<const double> freq) {
  const std::size_t n = freq.size();
  std::vector<double> width(n);
  if (n == 0) return width;
  if (n == 1) {
    width[0] = 0.01;
    return width;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // An end band has one neighbour, so its single spacing serves for both sides.
    const double lo = i == 0 ? freq[1] - freq[0] : freq[i] - freq[i - 1];
    const double hi = i + 1 == n ? freq[n - 1] - freq[n - 2] : freq[i + 1] - freq[i];
    width[i] = 0.5 * (lo + hi);
  }
  return width;
}

}  // namespace buoyspec
