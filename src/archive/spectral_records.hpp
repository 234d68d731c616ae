// Spectral ('I' and 'K') lines: decoding of their band groups into the band
// arrays, and the evening-out of bands without directional data.
#pragma once

#include <string_view>

#include "archive/band_set.hpp"
#include "fields/field_reader.hpp"

namespace buoyspec {

// Band groups of the band text (the tail from column 12 of an 'I' line, from
// column 19 of a 'K' line).
inline constexpr std::string_view kIBandLayout = "(3(I4,4X,4I4,I6))";
inline constexpr std::string_view kKBandLayout = "(5(I4,5X,I8))";
inline constexpr int kIBandsPerLine = 3;
inline constexpr int kKBandsPerLine = 5;

class SpectralDecoder {
 public:
  // Reads `count` 'I' groups into slots first .. first+count-1: frequency,
  // ratios, directions and energy density.
  void store_i_bands(std::string_view band_text, const TextOrigin& origin, int count, int first,
                     BandSet& bands) const;
  // Reads `count` 'K' groups (every group is read, so a damaged one is an
  // error) and stores frequency and energy density of the slots up to 99.
  void store_k_bands(std::string_view band_text, const TextOrigin& origin, int count, int first,
                     BandSet& bands) const;

 private:
  ReadLayout i_layout_{kIBandLayout};
  ReadLayout k_layout_{kKBandLayout};
};

// Bands icount2+1 .. icount4 (energy but no directional data) take the ratios
// and directions of band icount2, or zeros when there is no 'I' band.
void even_out_bands(BandSet& bands, int icount2, int icount4);

}  // namespace buoyspec
