// The watershed partitions of a polar picture's set, by the tool's own
// partitioner (spectrum/partitions.hpp) on the set's densities, for the
// picture to outline each partition and label it with its height, period
// and direction.
#pragma once

#include <cstddef>
#include <vector>

#include "spectra.hpp"
#include "spectrum/partitions.hpp"

namespace buoyspec::plot {

struct PolarPartitions {
  HourPartitions parts;
  std::size_t columns = 0;
  // Of each cell (row i, column k of the set, i * columns + k): the kept
  // partition it belongs to, or -1 for the rest.
  std::vector<int> cell_part;
  // Of each kept partition: its cell of the largest density.
  std::vector<std::size_t> peak_cell;
  // The column of the next direction clockwise, for each column.
  std::vector<std::size_t> clockwise;

  bool any() const { return parts.count > 0; }
  int part_of(std::size_t i, std::size_t k) const { return cell_part[i * columns + k]; }
};

// The partitions of `set`, at most `most` of them; none for a set without
// a spectrum or whose columns do not go round the circle in even steps (a
// half plane).
PolarPartitions polar_partitions(const PolarSpectrum& set, int most);

}  // namespace buoyspec::plot
