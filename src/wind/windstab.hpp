// Reduction of a measured wind speed to the neutral-equivalent wind at a
// reference height by Monin-Obukhov similarity over the sea.
#pragma once

namespace buoyspec {

struct StabilityInput {
  float wind_speed_ms = 0;        // uz: measured speed
  float anemometer_height_m = 0;  // zu
  float air_temp_c = 0;           // tair
  float air_temp_height_m = 0;    // zt
  float relative_humidity = 0;    // rhum, fraction
  float humidity_height_m = 0;    // zq
  float sea_temp_c = 0;           // tsea
  float pressure_hpa = 0;         // pres
  float reference_height_m = 0;   // zr
};

// The values of the last pass.
struct StabilityResult {
  float wind_speed_ms = 0;       // u10: neutral-equivalent wind at the reference height
  float obukhov_length_m = 0;    // obl
  float drag_coefficient = 0;    // cd
  float roughness_length_m = 0;  // z0
  float air_humidity_g_m3 = 0;   // absolute humidity of the air
};

// Single-precision arithmetic throughout; every formula is evaluated left to
// right as written, since the printed winds depend on each rounding.
StabilityResult windstab(const StabilityInput& in);

}  // namespace buoyspec
