/*
 * Lays out a frequency axis with a constant ratio between bands and spreads measured bands over it
 * by overlap. The axis is built first, the constructor of GeometricResampling then turns it and
 * one band layout into weights, and resample applies those weights to any number of density arrays
 * of that layout.
 */
#include "spectrum/geometric_axis.hpp"

#include <algorithm>
#include <cmath>

namespace buoyspec {

double GeometricAxis::freq_hz(int k) const { return first_hz * std::pow(factor, k); }
double GeometricAxis::lower_edge_hz(int k) const { return freq_hz(k) / std::sqrt(factor); }
double GeometricAxis::upper_edge_hz(int k) const { return freq_hz(k) * std::sqrt(factor); }

GeometricAxis geometric_axis_over(std::span<const double> freq, std::span<const double> widths,
                                  double factor, int count) {
  GeometricAxis axis;
  axis.factor = factor;
  // Written as !(factor > 1) so that a NaN factor also yields the empty axis.
  if (freq.empty() || widths.size() != freq.size() || !(factor > 1)) return axis;
  const double low = freq.front() - widths.front() / 2;
  const double high = freq.back() + widths.back() / 2;
  // Half a band above `low` in ratio, so that lower_edge_hz(0) comes back to `low`.
  axis.first_hz = low * std::sqrt(factor);
  if (count > 0) {
    axis.count = count;
  } else {
    // The smallest count whose last upper edge reaches `high`, allowing
    // for the rounding of the logarithms.
    const double bands = std::log(high / low) / std::log(factor);
    // A span of exactly three bands may compute as 3.0000000001; the tolerance keeps that at 3
    // instead of 4.
    axis.count = std::max(1, static_cast<int>(std::ceil(bands - 1e-9)));
  }
  return axis;
}

GeometricResampling::GeometricResampling(const GeometricAxis& axis, std::span<const double> freq,
                                         std::span<const double> widths)
    : axis_(axis), weights_(static_cast<std::size_t>(std::max(axis.count, 0))) {
  double span = 0, covered = 0;
  for (std::size_t j = 0; j < freq.size() && j < widths.size(); ++j) {
    const double lo = freq[j] - widths[j] / 2, hi = freq[j] + widths[j] / 2;
    span += hi - lo;
    for (int k = 0; k < axis.count; ++k) {
      const double overlap =
          std::min(hi, axis.upper_edge_hz(k)) - std::max(lo, axis.lower_edge_hz(k));
      // Bands that merely touch have zero overlap and get no weight.
      if (overlap <= 0) continue;
      covered += overlap;
      weights_[static_cast<std::size_t>(k)].push_back(
          {static_cast<int>(j), overlap / axis.width_hz(k)});
    }
  }
  covered_ = span > 0 ? covered / span : 0;
}

void GeometricResampling::resample(const float* in, std::size_t stride, float* out) const {
  // An axis band without weights is written as zeros. `out` must not overlap `in`, since rows are
  // stored while later ones still read the input.
  for (std::size_t k = 0; k < weights_.size(); ++k) {
    float* row = out + k * stride;
    for (std::size_t i = 0; i < stride; ++i) {
      double sum = 0;
      for (const Weight& w : weights_[k])
        sum += static_cast<double>(in[static_cast<std::size_t>(w.band) * stride + i]) * w.share;
      row[i] = static_cast<float>(sum);
    }
  }
}

}  // namespace buoyspec
