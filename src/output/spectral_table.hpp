// The spectral table file (*.txt, option 2): a title, a heading of 19
// column titles, and one 228-column row per completed set. The (1) columns
// carry the half-plane parameters; the columns the tool does not compute
// carry 999.
#pragma once

#include <cstdint>

#include "fields/line_writer.hpp"
#include "formats/output_files.hpp"
#include "spectrum/wave_params.hpp"

namespace buoyspec {

class SpectralTableWriter {
 public:
  void write_head(TextSink& file) const;
  // `wind_speed_ms` is the current wind with wind data, 0 without.
  void write_row(TextSink& file, std::int32_t stamp, const WaveParams& p, float wind_speed_ms,
                 float grid_depth_m) const;

 private:
  LineWriter title_{kTableTitleLayout};
  LineWriter heading_{kTableHeadingLayout};
  LineWriter row_{kTableRowLayout};
};

}  // namespace buoyspec
