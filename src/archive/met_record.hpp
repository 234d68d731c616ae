// Meteorological ('B') lines: decoding, completion and checks of their
// values, the 10-m wind, and the row of the full-plane wave-parameter file.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/date_fields.hpp"
#include "fields/field_reader.hpp"
#include "fields/text_sink.hpp"
#include "output/wave_rows.hpp"

namespace buoyspec {

inline constexpr std::string_view kMetTailLayout =
    "(5I2,I3,2I4,I5,2I4,14X,3I3,I4,2X,I4,10X,I3,6X,I4)";

// The integer fields of a 'B' tail, as read.
struct MetFields {
  DateFields date;
  std::int32_t ihum = 0;  // anemometer height, tenths of a metre
  std::int32_t tair = 0;  // air temperature, tenths of a degree
  std::int32_t tdew = 0;  // dew point, tenths of a degree
  std::int32_t pres = 0;  // pressure, tenths of a hPa
  std::int32_t ws = 0;    // wind speed, hundredths of m/s
  std::int32_t wdir = 0;  // wind direction, tenths of a degree
  std::int32_t hsig = 0;  // wave height, tenths of a metre
  std::int32_t tavg = 0;  // average period, tenths of a second
  std::int32_t wvdir = 0; // wave direction, degrees (0: missing)
  std::int32_t tsea = 0;  // sea temperature, hundredths of a degree
  std::int32_t tdom = 0;  // dominant period, tenths of a second
};

// The current wind: that of the latest kept 'B' line, carried by every
// spectral output.
struct Wind {
  float ws = 0;     // 10-m wind speed, m/s
  float wdir = 0;   // wind direction, degrees, compass
  float wvdir = 0;  // wave direction of the latest 'B' line, degrees
};

// Everything a 'B' line needs besides its fields.
struct MetContext {
  TextSink& console;
  TextSink& out;  // the full-plane wave-parameter file
  const WaveRowWriter& rows;
};

class MetDecoder {
 public:
  // Reads every field of the tail (the two that are not used included, so
  // that a damaged field is never passed over silently).
  void decode(std::string_view tail, const TextOrigin& origin, MetFields& fields) const;

 private:
  ReadLayout layout_{kMetTailLayout};
};

// Sea temperature field that marks a missing value: the field is four digits
// wide, so 9999 (99.99 degrees) is the only value above any real sea.
inline constexpr std::int32_t kMissingSeaField = 9999;

// Relative humidity (fraction) estimated from the air temperature and the
// dew point, degrees Celsius.
float relative_humidity(float tair, float dew);

// Handles a kept 'B' line whose date has been rounded into `fields.date` and
// whose stamp is `idi`. Updates `wind`, may print notices and write one row.
// Returns false when the line is passed over (the spectral set state is then
// left alone), true when it is handled.
bool handle_met_line(const MetFields& fields, std::int32_t idsta, std::int32_t idi, Wind& wind,
                     MetContext& context);

}  // namespace buoyspec
