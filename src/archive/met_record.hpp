// Meteorological ('B') lines: completion and checks of their values, the
// 10-m wind, and the decision what the line gives: a row of the full-plane
// wave-parameter file, the new current wind, and console notices.
#pragma once

#include <cstdint>

#include "archive/line_decoder.hpp"
#include "formats/records.hpp"

namespace buoyspec {

// "ihum, hum (conflict) = ": the height field is no whole number of metres
// (or the station's fixed height overrides it).
struct HeightConflict {
  std::int32_t field = 0;     // ihum as read
  std::int32_t whole_dm = 0;  // k: ten times the whole metres of the height used
};

struct MetDecision {
  // False when the line is passed over (no waves and no wind, or no 'B'
  // stamp): the spectral set state is then left alone.
  bool handled = false;
  Wind wind;  // the current wind from now on
  bool has_row = false;
  WaveRow row;  // the *.out row, dated by the line's rounded date
  float anemometer_height_m = 0;  // hum: the height the wind is reduced from
  // hum is not the height the line's field gives: a field outside 21..199
  // read as 5 m, or a station whose anemometer stands at 10 m.
  bool height_adjusted = false;
  // Notices, in the order they are printed.
  bool has_height_conflict = false;
  HeightConflict height_conflict;
  bool negative_wind = false;  // "somthing is wrong; ws<0 !"
};

// Relative humidity (fraction) estimated from the air temperature and the
// dew point, degrees Celsius.
float relative_humidity(float air_temp_c, float dew_point_c);

// Decides a kept 'B' line of station `station` whose stamp is `met_stamp`
// (idi). The wind it gives is that of the line alone: every path sets all
// three values.
MetDecision handle_met_line(const MetFields& fields, std::int32_t station,
                            std::int32_t met_stamp);

}  // namespace buoyspec
