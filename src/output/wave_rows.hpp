// Rows of the full-plane wave-parameter file (*.out) and of the half-plane
// parameter file (*.dat): one shared layout. The row takes eleven values, so
// it ends after the wind direction (53 columns); the layout's last four
// fields never receive a value.
#pragma once

#include <string_view>

#include "archive/date_fields.hpp"
#include "fields/line_writer.hpp"

namespace buoyspec {

inline constexpr std::string_view kWaveRowLayout =
    "(1X,I3,1X,4(I2,1X),F6.2,2F6.1,F6.0,F6.1,3F6.0,2F8.2)";

struct WaveRow {
  float height;     // significant wave height, m
  float tpeak;      // dominant or peak period, s
  float tmean;      // average or mean period, s
  float direction;  // wave direction, degrees, compass
  float ws;         // 10-m wind speed, m/s
  float wdir;       // wind direction, degrees, compass
};

class WaveRowWriter {
 public:
  void write(TextSink& file, const DateFields& date, const WaveRow& row) const;

 private:
  LineWriter row_{kWaveRowLayout};
};

}  // namespace buoyspec
