// An hour's bands as archive lines: 'I' lines of three bands (frequency,
// r1, r2, alpha1, alpha2, energy) and 'K' lines of five (frequency,
// energy), each line dated and counting its bands, composed through
// ArchiveLine. The generator and the importer write their bands this way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/archive_lines.hpp"

namespace buoyspec {

// One band as the 'I' and 'K' lines hold it: integers in the units of
// their fields (ILine, KLine).
struct LineBand {
  std::int32_t freq = 0;      // Hz x 10000
  std::int32_t r1 = 0;        // x 100
  std::int32_t r2 = 0;        // x 100
  std::int32_t alpha1 = 0;    // compass degrees x 10, where the waves come from
  std::int32_t alpha2 = 0;    // compass degrees x 10
  std::int32_t energy_i = 0;  // m^2/Hz x 1000, for the 'I' lines
  std::int32_t energy_k = 0;  // m^2/Hz x 100000, for the 'K' lines
};

// Which of the two kinds of band line an hour gets.
struct BandLineKinds {
  bool i_lines = true;
  bool k_lines = true;
};

// Appends the 'I' lines of `bands` (three a line), then their 'K' lines
// (five a line), every line with the station and `date`; the last line of
// each kind holds the bands left over. Every value must fit its field
// (clamp or check first): one that does not is a programming error
// (std::logic_error, from ArchiveLine).
void append_band_lines(std::int32_t station, const DateFields& date,
                       std::span<const LineBand> bands, BandLineKinds kinds, std::string& out);

}  // namespace buoyspec
