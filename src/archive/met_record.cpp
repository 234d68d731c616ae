#include "archive/met_record.hpp"

#include <cmath>
#include <math.h>

#include "fields/console.hpp"
#include "wind/windpow.hpp"
#include "wind/windstab.hpp"

namespace buoyspec {
namespace {

// Stations whose sensors stand at fixed heights, whatever the line says.
bool anemometer_at_ten_metres(std::int32_t idsta) {
  switch (idsta) {
    case 42001: case 42002: case 42003: case 46023: case 46035: case 46054: case 46062:
      return true;
    default:
      return false;
  }
}

bool sensors_at_five_metres(std::int32_t idsta) {
  switch (idsta) {
    case 42035: case 51001: case 51002: case 51003: case 51004:
      return true;
    default:
      return false;
  }
}

}  // namespace

void MetDecoder::decode(std::string_view tail, const TextOrigin& origin, MetFields& f) const {
  std::int32_t v[18];
  layout_.read_ints(tail, origin, 18, v);
  f.date = {v[0], v[1], v[2], v[3], v[4]};
  f.ihum = v[5];
  f.tair = v[6];
  f.tdew = v[7];
  f.pres = v[8];
  f.ws = v[9];
  f.wdir = v[10];
  f.hsig = v[11];
  f.tavg = v[12];
  f.wvdir = v[13];
  // v[14]: read and not used
  f.tsea = v[15];
  f.tdom = v[16];
  // v[17]: read and not used
}

float relative_humidity(float tair, float dew) {
  // The exponent is formed in single precision, only the exponential in
  // double; the quotient is stored in single precision.
  float saturation = 0.5f * (1.0f + tanhf(0.02f * (tair + 40.0f)));
  float spread = 0.06f * (tair - dew);
  return static_cast<float>(static_cast<double>(saturation) / std::exp(static_cast<double>(spread)));
}

bool handle_met_line(const MetFields& f, std::int32_t idsta, std::int32_t idi, Wind& wind,
                     MetContext& context) {
  // 1. Scale the fields (single-precision divisions of the integers).
  float tair = static_cast<float>(f.tair) / 10.0f;
  float tdew = static_cast<float>(f.tdew) / 10.0f;
  float pres = static_cast<float>(f.pres) / 10.0f;
  float ws = static_cast<float>(f.ws) / 100.0f;
  float wdir = static_cast<float>(f.wdir) / 10.0f;
  float hsig = static_cast<float>(f.hsig) / 10.0f;
  float tavg = static_cast<float>(f.tavg) / 10.0f;
  float wvdir = f.wvdir == 0 ? 999.0f : static_cast<float>(f.wvdir);
  float tsea = static_cast<float>(f.tsea) / 100.0f;
  float tdom = static_cast<float>(f.tdom) / 10.0f;

  // 2. Anemometer and temperature/humidity sensor heights.
  float hum = (f.ihum >= 21 && f.ihum <= 199) ? static_cast<float>(f.ihum) / 10.0f : 5.0f;
  float htq;
  if (anemometer_at_ten_metres(idsta)) {
    hum = 10.0f;
    htq = 10.0f;
  } else if (sensors_at_five_metres(idsta)) {
    htq = 5.0f;
  } else {
    htq = hum == 10.0f ? 10.0f : 4.0f;
  }

  // 3. Height check: the field should hold the height in whole metres.
  std::int32_t k = 10 * static_cast<std::int32_t>(hum + 0.01f);
  if (k != f.ihum) list_line(context.console, {"ihum, hum (conflict) = ", f.ihum, k});

  // 4, 5. No waves and no wind, or no 'B' stamp: the wind is kept, no row.
  if ((hsig > 90.0f && ws > 90.0f) || idi == 0) {
    wind.ws = ws;
    wind.wdir = wdir;
    wind.wvdir = wvdir;
    return false;
  }

  // 6. Calm with no direction stands for a missing wind.
  if (ws == 0.0f && wdir == 0.0f) {
    ws = 99.0f;
    wdir = 999.0f;
  }

  // 7. Reduction to 10 m.
  if (hum != 10.0f && ws >= 1.0f && ws <= 90.0f) {
    bool sea_missing = f.tsea >= kMissingSeaField;
    if (sea_missing || tair > 900.0f || tair - tsea > 0.5f * ws) {
      float u10 = 0;
      windpow(u10, ws, hum);
      ws = u10;
    } else {
      float dew = tdew > 900.0f ? tair - 5.0f : tdew;
      if (pres > 1500.0f || pres < 800.0f) pres = 1014.0f;
      float rhum = relative_humidity(tair, dew);
      float u10 = 0, obl = 0, cd = 0, z0 = 0;
      windstab(u10, obl, cd, z0, ws, hum, tair, htq, rhum, htq, tsea, pres, 10.0f);
      ws = u10;
    }
  }
  wind.ws = ws;
  wind.wdir = wdir;

  // 8.
  if (ws < 0.0f) list_line(context.console, {"somthing is wrong; ws<0 !"});

  // 9. No wave data in the line.
  if (hsig + tavg + tdom < 0.1f) {
    wind.wvdir = 999.0f;
    if (wdir > 900.0f) return true;
    hsig = 99.0f;
    tavg = 99.0f;
    tdom = 99.0f;
    wvdir = 999.0f;
  }
  wind.wvdir = wvdir;

  // 10, 11.
  context.rows.write(context.out, f.date, {hsig, tdom, tavg, wvdir, ws, wdir});
  return true;
}

}  // namespace buoyspec
