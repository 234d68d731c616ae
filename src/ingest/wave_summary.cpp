/*
 * Sums a spectrum's two moments over its bands in one pass, noting the largest density on the way,
 * and derives height and periods from them.
 */
#include "ingest/wave_summary.hpp"

#include <cmath>

#include "formats/band_widths.hpp"

namespace buoyspec::import {

std::optional<WaveSummary> summarise(const std::vector<int>& freq_e4,
                                     const std::vector<double>& density) {
  const std::vector<double> width = band_widths_tiling(freq_e4);
  if (width.empty() || density.size() != freq_e4.size()) return std::nullopt;
  double m0 = 0, m2 = 0;
  WaveSummary s;
  for (std::size_t i = 0; i < density.size(); ++i) {
    const double f = static_cast<double>(freq_e4[i]) / 10000.0;
    m0 += density[i] * width[i];
    m2 += f * f * density[i] * width[i];
    if (density[i] > density[s.peak]) s.peak = i;
  }
  // Written as negations so that a NaN sum is refused along with zero and negative ones.
  if (!(m0 > 0) || !(m2 > 0)) return std::nullopt;
  s.hs = 4.0 * std::sqrt(m0);
  s.tavg = std::sqrt(m0 / m2);
  s.tdom = 10000.0 / static_cast<double>(freq_e4[s.peak]);
  return s;
}

}  // namespace buoyspec::import
