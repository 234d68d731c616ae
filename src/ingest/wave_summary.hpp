// The buoy's wave summary computed from one hour's energy density the way
// NDBC defines it: significant wave height 4 sqrt(m0), average period
// sqrt(m0/m2), dominant period 1/(frequency of the largest density) and the
// mean direction (alpha1) of that band, where
//   m0 = sum of E(f) df,   m2 = sum of f^2 E(f) df   over the bands,
// with the bands as wide as band_widths_tiling makes them: NDBC's layouts
// tile the frequency axis.
#pragma once

#include <optional>
#include <vector>

namespace buoyspec::import {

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
