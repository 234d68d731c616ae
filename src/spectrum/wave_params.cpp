/*
 * Derives height, periods, mean direction and peak shape from the sums already held in the
 * half-plane spectrum.
 */
#include "spectrum/wave_params.hpp"

#include <cmath>
#include <math.h>

#include "formats/angles.hpp"

namespace buoyspec {

WaveParams wave_params(const ModelGrid& g, const HalfPlaneSpectrum& s, float rotation) {
  WaveParams p;
  p.hs_m = 4.0 * std::sqrt(static_cast<double>(g.frequency_direction_step) *
                           static_cast<double>(s.total));
  p.mean_period_s = static_cast<double>(s.total) / static_cast<double>(s.frequency_moment);
  // The peak frequency must not be zero, as it divides here and in peak_shape.
  p.peak_period_s = 1.0 / static_cast<double>(s.peak_freq_hz);
  float angle = static_cast<float>(
      std::atan2(static_cast<double>(s.sin_sum), static_cast<double>(s.cos_sum)));
  p.mean_grid_deg = static_cast<float>(static_cast<double>(angle) / static_cast<double>(kDegToRad));
  p.mean_from_deg = grid_to_compass(p.mean_grid_deg, rotation);
  float x = static_cast<float>(static_cast<double>(0.1f) / static_cast<double>(s.peak_freq_hz));
  // A 0.1 Hz peak gives x = 1 and about 3.76; lower peaks approach 4.
  p.peak_shape = 3.0f + tanhf(x);
  return p;
}

}  // namespace buoyspec
