// The half-plane spectrum file (*.eng, option 2): the model grid's shape and
// frequencies once, then one block per completed set: a header with stamp,
// wind and peak frequency, and 5 lines of 7 densities per model frequency
// (directions -85 .. 85 degrees, grid convention).
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/met_record.hpp"
#include "fields/line_writer.hpp"
#include "spectrum/output_grids.hpp"

namespace buoyspec {

inline constexpr std::string_view kEngGridLayout = "(2I3)";
inline constexpr std::string_view kEngFrequencyLayout = "(1(10F8.5))";
inline constexpr std::string_view kEngBlockHeadLayout = "(I8,2X,F6.1,2X,F9.0,2X,F8.5,2X,F6.2)";
inline constexpr std::string_view kEngSpectrumLayout = "(1(7(1X,F10.5)))";

class EngWriter {
 public:
  void write_head(TextSink& file, const Grids& g) const;
  // Without wind data (iwind 0) the wind direction stays in the compass
  // convention; with it, it is turned into the grid frame.
  void write_block(TextSink& file, std::int32_t istamp, const Wind& wind, std::int32_t iwind,
                   float shore, const Grids& g) const;

 private:
  LineWriter grid_{kEngGridLayout};
  LineWriter frequencies_{kEngFrequencyLayout};
  LineWriter head_{kEngBlockHeadLayout};
  LineWriter spectrum_{kEngSpectrumLayout};
};

}  // namespace buoyspec
