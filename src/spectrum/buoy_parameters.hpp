// Integrated parameters of a spectral set at the buoy, from its bands as the
// archive gives them (energy density, first directional ratio and mean
// direction per band) and the widths of its band layout. They do not depend
// on the directional estimate.
#pragma once

#include <span>
#include <vector>

#include "formats/records.hpp"

namespace buoyspec {

// Each value is NaN where the set does not define it (see buoy_parameters).
struct BuoyParameters {
  float hs_m;           // 4 sqrt(m0)
  float peak_period_s;  // 1 / the frequency of the band of most energy density
  float tm01_s;         // m0 / m1
  float tm02_s;         // sqrt(m0 / m2)
  float mean_from_deg;  // energy-weighted mean of the first moments, compass, [0, 360)
  float peak_from_deg;  // the peak band's mean direction (alpha1), compass
  float spread_deg;     // sqrt(2 (1 - R1)) of the energy-weighted first moments, degrees
};

// The widths (Hz) of bands 1..band_count, in a vector indexed from 0, by the
// rule of NDBC's layouts (band_widths_tiling on the centres in 0.0001 Hz).
// Empty when the widths do not make a frequency axis: fewer than two bands,
// or centres that do not increase.
std::vector<double> layout_band_widths(const BandSet& bands, int band_count);

// The parameters of bands 1..band_count with the widths of their layout
// (`widths[j - 1]` for band j).
//   m_n = sum of energy * f^n * width; without widths the moments, Hs and
//   the mean periods are NaN. Hs is 0 for a set without energy; negative
//   energy (a damaged archive) leaves the moments NaN.
//   The peak band is the first band of the largest energy density; with no
//   positive density the peak period and direction are NaN.
//   The first moments a = sum(energy * width * r1 * cos alpha1), b with sin,
//   give R1 = sqrt(a^2 + b^2) / m0 (at most 1), the spread, and the mean
//   direction atan2(b, a) (NaN for R1 below 1e-9: no resultant).
BuoyParameters buoy_parameters(const BandSet& bands, int band_count,
                               std::span<const double> widths);

}  // namespace buoyspec
