// Widths of a spectrum's frequency bands, for its moments (m0, m2, Hs).
#pragma once

#include <span>
#include <vector>

namespace buoyspec {

// NDBC's band layouts are runs of evenly spaced centres (0.0325-0.0925 Hz by
// 0.005, 0.10-0.35 by 0.01, 0.365-0.485 by 0.02; or 0.03-0.40 by 0.01), and
// each band is as wide as the spacing of its run, so the bands tile the
// frequency axis without gaps or overlaps: 0.0925 Hz spans 0.090-0.095, 0.10
// Hz 0.095-0.105. A band between two runs or in none reaches half way to
// each neighbour; an end band that continues no run is as wide as its one
// spacing. Centres in units of 0.0001 Hz, increasing; widths in Hz. A single
// band has no width (empty result).
std::vector<double> band_widths_tiling(std::span<const int> freq_e4);

// Widths that run between the midpoints of neighbouring centres; the first
// and last bands extend as far outwards as inwards, and a single band is
// given 0.01 Hz. Centres and widths in Hz. The generator's archives are
// scaled with these widths.
std::vector<double> band_widths_midpoint(std::span<const double> freq_hz);

}  // namespace buoyspec
