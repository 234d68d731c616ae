/*
 * Writes a set's densities in bearing order, band by band from 1, using a lookup table built once
 * in the constructor.
 */
#include "output/spectral_2d.hpp"

#include "formats/angles.hpp"

namespace buoyspec {

Spectral2dWriter::Spectral2dWriter() {
  // Inverts bearing_index: the table is indexed by bearing and gives the circle bin to read.
  for (int b = 1; b <= kDirections; ++b) bin_of_bearing_[bearing_index(b)] = b;
}

void Spectral2dWriter::write_band(TextSink& file, int j, std::int32_t stamp,
                                  std::int32_t band_count, const Wind& wind, float freq_hz,
                                  const CircleValues& dspec) {
  if (j == 1)
    header_.write(file, {stamp, band_count, kDirections, wind.speed_ms, wind.from_deg,
                         wind.wave_from_deg});
  values_[0] = freq_hz;
  for (int m = 1; m <= kDirections; ++m) values_[m] = dspec[bin_of_bearing_[m]];
  band_.write_reals(file, values_);
}

}  // namespace buoyspec
