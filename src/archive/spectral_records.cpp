/*
 * Scales the integer fields of 'I' and 'K' lines into the floats of a BandSet, whose slots count
 * from 1, and afterwards gives bands without directional data the ratios and directions of the
 * last 'I' band.
 */
#include "archive/spectral_records.hpp"

#include <cstdint>

namespace buoyspec {

void SpectralDecoder::store_i_bands(std::string_view band_text, const TextOrigin& origin,
                                    int count, int first, BandSet& bands) const {
  // Room for kIBandsPerLine groups of six integers, so `count` must not exceed that.
  std::int32_t v[kIBandsPerLine * 6];
  i_layout_.read_ints(band_text, origin, static_cast<std::size_t>(count) * 6, v);
  for (int g = 0; g < count; ++g) {
    const std::int32_t* group = v + 6 * g;
    int j = first + g;
    bands.fband[j] = static_cast<float>(group[0]) / 10000.0f;
    bands.r1[j] = static_cast<float>(group[1]) / 100.0f;
    bands.r2[j] = static_cast<float>(group[2]) / 100.0f;
    bands.alpha1[j] = static_cast<float>(static_cast<double>(group[3]) / 10.0);
    bands.alpha2[j] = static_cast<float>(static_cast<double>(group[4]) / 10.0);
    bands.eband[j] = static_cast<float>(group[5]) / 1000.0f;
  }
}

void SpectralDecoder::store_k_bands(std::string_view band_text, const TextOrigin& origin,
                                    int count, int first, BandSet& bands) const {
  std::int32_t v[kKBandsPerLine * 2];
  k_layout_.read_ints(band_text, origin, static_cast<std::size_t>(count) * 2, v);
  for (int g = 0; g < count; ++g) {
    int j = first + g;
    // Later groups have still higher slots, so the loop can end here.
    if (j > kMaxBands) break;
    bands.fband[j] = static_cast<float>(v[2 * g]) / 10000.0f;
    // 'K' energies carry five decimals, 'I' energies three: 12345 is 0.12345 here and 12.345
    // there.
    bands.eband[j] = static_cast<float>(v[2 * g + 1]) / 100000.0f;
  }
}

// With icount2 = 46 and icount4 = 48, bands 47 and 48 take the values of band 46.
void even_out_bands(BandSet& bands, int icount2, int icount4) {
  if (icount2 >= icount4) return;
  float r1 = 0, r2 = 0, alpha1 = 0, alpha2 = 0;
  if (icount2 >= 1) {
    r1 = bands.r1[icount2];
    r2 = bands.r2[icount2];
    alpha1 = bands.alpha1[icount2];
    alpha2 = bands.alpha2[icount2];
  }
  for (int j = icount2 + 1; j <= icount4; ++j) {
    bands.r1[j] = r1;
    bands.r2[j] = r2;
    bands.alpha1[j] = alpha1;
    bands.alpha2[j] = alpha2;
  }
}

}  // namespace buoyspec
