#include "archive/met_record.hpp"

#include <cmath>
#include <math.h>

#include "formats/archive_lines.hpp"
#include "formats/output_files.hpp"
#include "wind/windpow.hpp"
#include "wind/windstab.hpp"

namespace buoyspec {
namespace {

// Stations whose sensors stand at fixed heights, whatever the line says.
bool anemometer_at_ten_metres(std::int32_t station) {
  switch (station) {
    case 42001: case 42002: case 42003: case 46023: case 46035: case 46054: case 46062:
      return true;
    default:
      return false;
  }
}

bool sensors_at_five_metres(std::int32_t station) {
  switch (station) {
    case 42035: case 51001: case 51002: case 51003: case 51004:
      return true;
    default:
      return false;
  }
}

// Missing values are recognised by thresholds.
constexpr float kMissingAbove = 900.0f;       // temperatures and directions
constexpr float kMissingSpeedAbove = 90.0f;   // wave height and wind speed
constexpr float kLowestPressureHpa = 800.0f;  // outside 800..1500 hPa: missing
constexpr float kHighestPressureHpa = 1500.0f;
constexpr float kStandardPressureHpa = 1014.0f;
constexpr float kDewPointSpreadC = 5.0f;  // a missing dew point: the air minus 5 degrees
constexpr float kReferenceHeightM = 10.0f;
constexpr float kDefaultAnemometerM = 5.0f;  // height field outside 21..199
constexpr float kLowestReducedSpeed = 1.0f;  // reduction only from 1 to 90 m/s
constexpr float kNoWaveData = 0.1f;          // height and periods summing to less

}  // namespace

float relative_humidity(float tair, float dew) {
  // The exponent is formed in single precision, only the exponential in
  // double; the quotient is stored in single precision.
  float saturation = 0.5f * (1.0f + tanhf(0.02f * (tair + 40.0f)));
  float spread = 0.06f * (tair - dew);
  return static_cast<float>(static_cast<double>(saturation) / std::exp(static_cast<double>(spread)));
}

MetDecision handle_met_line(const MetFields& f, std::int32_t station, std::int32_t met_stamp) {
  MetDecision d;
  // 1. Scale the fields (single-precision divisions of the integers).
  float tair = static_cast<float>(f.tair) / scale_of(BLine::air_temp);
  float tdew = static_cast<float>(f.tdew) / scale_of(BLine::dew_point);
  float pres = static_cast<float>(f.pres) / scale_of(BLine::pressure);
  float ws = static_cast<float>(f.ws) / scale_of(BLine::wind_speed);
  float wdir = static_cast<float>(f.wdir) / scale_of(BLine::wind_dir);
  float hsig = static_cast<float>(f.hsig) / scale_of(BLine::wave_height);
  float tavg = static_cast<float>(f.tavg) / scale_of(BLine::average_period);
  float wvdir = f.wvdir == 0 ? kMissingDirection : static_cast<float>(f.wvdir);
  float tsea = static_cast<float>(f.tsea) / scale_of(BLine::sea_temp);
  float tdom = static_cast<float>(f.tdom) / scale_of(BLine::dominant_period);

  // 2. Anemometer and temperature/humidity sensor heights (hum, htq).
  float anemometer_m = (f.ihum >= 21 && f.ihum <= 199)
                           ? static_cast<float>(f.ihum) / scale_of(BLine::anemometer_height)
                           : kDefaultAnemometerM;
  float sensor_m;
  if (anemometer_at_ten_metres(station)) {
    anemometer_m = 10.0f;
    sensor_m = 10.0f;
  } else if (sensors_at_five_metres(station)) {
    sensor_m = 5.0f;
  } else {
    sensor_m = anemometer_m == 10.0f ? 10.0f : 4.0f;
  }

  d.anemometer_height_m = anemometer_m;
  d.height_adjusted =
      static_cast<float>(f.ihum) / scale_of(BLine::anemometer_height) != anemometer_m;

  // 3. Height check: the field should hold the height in whole metres.
  std::int32_t k = 10 * static_cast<std::int32_t>(anemometer_m + 0.01f);
  if (k != f.ihum) {
    d.has_height_conflict = true;
    d.height_conflict = {f.ihum, k};
  }

  // 4, 5. No waves and no wind, or no 'B' stamp: the wind is kept, no row.
  if ((hsig > kMissingSpeedAbove && ws > kMissingSpeedAbove) || met_stamp == 0) {
    d.wind = {ws, wdir, wvdir};
    return d;
  }
  d.handled = true;

  // 6. Calm with no direction stands for a missing wind.
  if (ws == 0.0f && wdir == 0.0f) {
    ws = kMissingValue;
    wdir = kMissingDirection;
  }

  // 7. Reduction to 10 m.
  if (anemometer_m != kReferenceHeightM && ws >= kLowestReducedSpeed && ws <= kMissingSpeedAbove) {
    bool sea_missing = f.tsea >= kMissingSeaTempField;
    if (sea_missing || tair > kMissingAbove || tair - tsea > 0.5f * ws) {
      ws = windpow(ws, anemometer_m);
    } else {
      float dew = tdew > kMissingAbove ? tair - kDewPointSpreadC : tdew;
      if (pres > kHighestPressureHpa || pres < kLowestPressureHpa) pres = kStandardPressureHpa;
      StabilityInput in;
      in.wind_speed_ms = ws;
      in.anemometer_height_m = anemometer_m;
      in.air_temp_c = tair;
      in.air_temp_height_m = sensor_m;
      in.relative_humidity = relative_humidity(tair, dew);
      in.humidity_height_m = sensor_m;
      in.sea_temp_c = tsea;
      in.pressure_hpa = pres;
      in.reference_height_m = kReferenceHeightM;
      ws = windstab(in).wind_speed_ms;
    }
  }
  d.wind.speed_ms = ws;
  d.wind.from_deg = wdir;

  // 8.
  d.negative_wind = ws < 0.0f;

  // 9. No wave data in the line.
  if (hsig + tavg + tdom < kNoWaveData) {
    d.wind.wave_from_deg = kMissingDirection;
    if (wdir > kMissingAbove) return d;
    hsig = kMissingValue;
    tavg = kMissingValue;
    tdom = kMissingValue;
    wvdir = kMissingDirection;
  }
  d.wind.wave_from_deg = wvdir;

  // 10, 11.
  d.has_row = true;
  d.row = {hsig, tdom, tavg, wvdir, ws, wdir};
  return d;
}

}  // namespace buoyspec
