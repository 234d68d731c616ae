// Power-law carry of a measured wind speed from the anemometer height to
// 10 m, with an exponent that grows with the speed.
#pragma once

namespace buoyspec {

// The 10-m speed, m/s, of `wind_speed_ms` measured at `anemometer_height_m`.
float windpow(float wind_speed_ms, float anemometer_height_m);

}  // namespace buoyspec
