// The buoy's wave summary computed from one hour's energy density the way
// NDBC defines it: significant wave height 4 sqrt(m0), average period
// sqrt(m0/m2), dominant period 1/(frequency of the largest density) and the
// mean direction (alpha1) of that band, where
//   m0 = sum of E(f) df,   m2 = sum of f^2 E(f) df   over the bands.
#pragma once

#include <optional>
#include <vector>

namespace buoyspec::import {

// Band widths (Hz) for band centres given in units of 0.0001 Hz, increasing.
// NDBC's band layouts are runs of evenly spaced centres (0.0325-0.0925 Hz by
// 0.005, 0.10-0.35 by 0.01, 0.365-0.485 by 0.02; or 0.03-0.40 by 0.01), and
// each band is as wide as the spacing of its run, so the bands tile the
// frequency axis without gaps or overlaps: 0.0925 Hz spans 0.090-0.095, 0.10
// Hz 0.095-0.105. A band between two runs or in none reaches half way to
// each neighbour; an end band that continues no run is as wide as its one
// spacing. A single band has no width (empty result).
std::vector<double> band_widths(const std::vector<int>& freq_e4);

struct WaveSummary {
  double hs = 0;         // m
  double tavg = 0;       // s
  double tdom = 0;       // s
  std::size_t peak = 0;  // index of the dominant band (the first of equal maxima)
};

// Nothing when the spectrum holds no energy (or has a single band).
std::optional<WaveSummary> summarise(const std::vector<int>& freq_e4,
                                     const std::vector<double>& density);

}  // namespace buoyspec::import
