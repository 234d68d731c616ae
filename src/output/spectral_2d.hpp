// The full-plane 2-D spectral file (option 1): per completed set a header
// line, then per band its frequency and its 144 densities re-indexed by
// bearing (clockwise from north, direction of travel), 16 lines of 87
// columns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/met_record.hpp"
#include "fields/line_writer.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

inline constexpr std::string_view k2dHeaderLayout = "(1X,I8,1X,I2,1X,I3,1X,F7.1,2(1X,F6.0))";
inline constexpr std::string_view k2dBandLayout = "(F6.4,9F9.4,/,1(6X,9F9.4))";

class Spectral2dWriter {
 public:
  Spectral2dWriter();

  // Band j of the set with `icount4` bands and stamp `istamp`; the header
  // goes before band 1.
  void write_band(TextSink& file, int j, std::int32_t istamp, std::int32_t icount4,
                  const Wind& wind, float fband, const CircleValues& dspec);

 private:
  LineWriter header_{k2dHeaderLayout};
  LineWriter band_{k2dBandLayout};
  std::array<int, kDirections + 1> bin_of_bearing_{};  // bearing index m -> circle bin b
  std::array<float, kDirections + 1> values_{};        // fband, then sbear(1..144)
};

}  // namespace buoyspec
