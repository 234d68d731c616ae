#include "output/spectral_2d.hpp"

#include "spectrum/angles.hpp"

namespace buoyspec {

Spectral2dWriter::Spectral2dWriter() {
  for (int b = 1; b <= kDirections; ++b) bin_of_bearing_[bearing_index(b)] = b;
}

void Spectral2dWriter::write_band(TextSink& file, int j, std::int32_t istamp,
                                  std::int32_t icount4, const Wind& wind, float fband,
                                  const CircleValues& dspec) {
  if (j == 1) header_.write(file, {istamp, icount4, 144, wind.ws, wind.wdir, wind.wvdir});
  values_[0] = fband;
  for (int m = 1; m <= kDirections; ++m) values_[m] = dspec[bin_of_bearing_[m]];
  band_.write_reals(file, values_);
}

}  // namespace buoyspec
