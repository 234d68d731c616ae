// The half-plane spectrum file (*.eng, option 2): the model grid's shape and
// frequencies once, then one block per completed set: a header with stamp,
// wind and peak frequency, and 5 lines of 7 densities per model frequency
// (grid angles -85 .. 85 degrees).
#pragma once

#include <cstdint>

#include "fields/line_writer.hpp"
#include "formats/output_files.hpp"
#include "formats/records.hpp"
#include "spectrum/output_grids.hpp"

namespace buoyspec {

class EngWriter {
 public:
  void write_head(TextSink& file, const ModelGrid& grid) const;
  // Without wind data the wind direction stays in the compass convention;
  // with it, it is turned into the grid frame.
  void write_block(TextSink& file, std::int32_t stamp, const Wind& wind, bool include_wind,
                   float grid_rotation_deg, const ModelGrid& grid,
                   const HalfPlaneSpectrum& spectrum) const;

 private:
  LineWriter grid_{kEngGridLayout};
  LineWriter frequencies_{kEngFrequencyLayout};
  LineWriter head_{kEngBlockHeadLayout};
  LineWriter spectrum_{kEngSpectrumLayout};
};

}  // namespace buoyspec
