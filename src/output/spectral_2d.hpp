// The full-plane 2-D spectral file (option 1): per completed set a header
// line, then per band its frequency and its 144 densities re-indexed by
// bearing (clockwise from north, where the waves travel), 16 lines of 87
// columns.
#pragma once

#include <array>
#include <cstdint>

#include "fields/line_writer.hpp"
#include "formats/output_files.hpp"
#include "formats/records.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

class Spectral2dWriter {
 public:
  Spectral2dWriter();

  // Band j of the set with `band_count` bands and stamp `stamp`; the header
  // goes before band 1.
  void write_band(TextSink& file, int j, std::int32_t stamp, std::int32_t band_count,
                  const Wind& wind, float freq_hz, const CircleValues& dspec);

 private:
  LineWriter header_{kFullPlaneHeaderLayout};
  LineWriter band_{kFullPlaneBandLayout};
  std::array<int, kDirections + 1> bin_of_bearing_{};  // bearing index m -> circle bin b
  std::array<float, kDirections + 1> values_{};        // frequency, then sbear(1..144)
};

}  // namespace buoyspec
