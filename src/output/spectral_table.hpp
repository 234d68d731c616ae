// The spectral table file (*.txt, option 2): a title, a heading of 19
// column titles of 12 columns each, and one 228-column row per completed
// set. The (1) columns carry the half-plane parameters; the columns the tool
// does not compute carry 999.
#pragma once

#include <cstdint>
#include <string_view>

#include "fields/line_writer.hpp"
#include "spectrum/wave_params.hpp"

namespace buoyspec {

inline constexpr std::string_view kTableTitleLayout = "('SPECTRAL TABLE')";
inline constexpr std::string_view kTableHeading =
    "      METHOD      OPTION        TIME       INDEX    ANGLE(1)       HS(1)       TP(1)"
    "    GAMMA(1)    ANGLE(2)       HS(2)       TP(2)    GAMMA(2)        WIND       FETCH"
    "       NN(1)       NN(2)   STDDEV(1)   STDDEV(2)       DEPTH";
inline constexpr std::string_view kTableRowLayout =
    "(2(9X,I3),F12.4,4X,I8,10(3X,F9.4),2(4X,I8),3(3X,F9.4))";

class SpectralTableWriter {
 public:
  void write_head(TextSink& file) const;
  // `wind` is ws with wind data, 0 without.
  void write_row(TextSink& file, std::int32_t istamp, const WaveParams& p, float wind,
                 float hgrid) const;

 private:
  LineWriter title_{kTableTitleLayout};
  LineWriter heading_{"(A)"};
  LineWriter row_{kTableRowLayout};
};

}  // namespace buoyspec
