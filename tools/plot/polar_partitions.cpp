/*
 * Splits a spectrum into partitions and reports the result per cell of the set's own layout. The
 * partitioner wants directions in order from 0, so the columns are permuted on the way in and
 * mapped back on the way out. A set that cannot be mapped this way gives an empty result.
 */
#include "polar_partitions.hpp"

#include <cmath>
#include <numbers>

namespace buoyspec::plot {

PolarPartitions polar_partitions(const PolarSpectrum& set, int most) {
  PolarPartitions out;
  const std::size_t nf = set.freq.size(), nd = set.from_compass.size();
  if (!set.has_spectrum || nf == 0 || nd < 3 || set.density.size() != nf * nd) return out;
  // Each column's place on the circle: direction k at 360 k / nd.
  const double step = 360.0 / static_cast<double>(nd);
  std::vector<std::size_t> place(nd);
  std::vector<bool> seen(nd, false);
  for (std::size_t c = 0; c < nd; ++c) {
    // The double fmod also brings negative angles into range: -10 becomes 350, place 35 of 36.
    const double at = std::fmod(std::fmod(set.from_compass[c], 360.0) + 360.0, 360.0) / step;
    const long k = std::lround(at) % static_cast<long>(nd);
    // Directions off the even grid from 0, or repeated, end the work. Passing for all columns
    // makes place a permutation, so column_at below is filled completely.
    if (std::fabs(at - std::round(at)) > 1e-6 || seen[static_cast<std::size_t>(k)]) return out;
    seen[static_cast<std::size_t>(k)] = true;
    place[c] = static_cast<std::size_t>(k);
  }
  std::vector<std::size_t> column_at(nd);
  for (std::size_t c = 0; c < nd; ++c) column_at[place[c]] = c;
  // The densities per degree, in the partitioner's order of directions.
  std::vector<float> density(nf * nd);
  const double per_degree = std::numbers::pi / 180.0;
  for (std::size_t i = 0; i < nf; ++i)
    for (std::size_t c = 0; c < nd; ++c)
      density[i * nd + place[c]] = static_cast<float>(set.at(i, c) * per_degree);
  std::vector<SpectrumBand> bands(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    bands[i].freq_hz = set.freq[i];
    bands[i].directed = !set.is_undirected(i);
  }
  const std::vector<double> widths = layout_band_widths(set.freq);
  Partitioner partitioner(most, NAN);
  partitioner.partition(density.data(), static_cast<int>(nf), static_cast<int>(nd), bands, widths,
                        {}, out.parts);
  out.columns = nd;
  out.cell_part.assign(nf * nd, -1);
  out.peak_cell.assign(static_cast<std::size_t>(out.parts.count), 0);
  // Starting below zero lets a cell of density 0 become the peak.
  std::vector<double> peak(static_cast<std::size_t>(out.parts.count), -1.0);
  for (std::size_t i = 0; i < nf; ++i)
    for (std::size_t c = 0; c < nd; ++c) {
      // Looked up in the partitioner's order, stored in the set's.
      const int p = partitioner.partition_of_bin(i * nd + place[c]);
      out.cell_part[i * nd + c] = p;
      if (p >= 0 && set.at(i, c) > peak[static_cast<std::size_t>(p)]) {
        peak[static_cast<std::size_t>(p)] = set.at(i, c);
        out.peak_cell[static_cast<std::size_t>(p)] = i * nd + c;
      }
    }
  out.clockwise.resize(nd);
  // Columns stored as 0, 270, 180, 90 give column 3 as the clockwise neighbour of column 0.
  for (std::size_t c = 0; c < nd; ++c) out.clockwise[c] = column_at[(place[c] + 1) % nd];
  return out;
}

}  // namespace buoyspec::plot
