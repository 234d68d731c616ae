/*
 * Checks windstab against known Obukhov lengths, wind speeds and one absolute humidity. Negative
 * lengths mean unstable air, positive ones stable air.
 */
#include "wind/windstab.hpp"

#include <gtest/gtest.h>

namespace buoyspec {
namespace {

struct StabCase {
  const char* name;
  float uz, zu, tair, tsea;
  float obl, u10;  // expected, to the digits given
  // Set per case because the expected lengths carry different precision: -592 is a whole number,
  // so 0.5, the others have one decimal, so 0.05.
  float obl_tol;
};

TEST(Windstab, StabilityCases) {
  // 5-m anemometer, sensors at 4 m, relative humidity 0.8, 1013 hPa.
  const StabCase cases[] = {
      {"unstable", 8, 5, 15, 17, -87.6f, 8.72f, 0.05f},
      {"stable", 8, 5, 18, 15, 96.7f, 8.37f, 0.05f},
      {"equal temperatures, unstable through humidity", 8, 5, 15, 15, -592, 8.60f, 0.5f},
      {"cold air over a warmer sea", 10, 5, -5, 2, -52.3f, 11.04f, 0.05f},
  };
  for (const StabCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StabilityResult r =
        windstab({c.uz, c.zu, c.tair, 4.0f, 0.8f, 4.0f, c.tsea, 1013.0f, 10.0f});
    EXPECT_NEAR(r.obukhov_length_m, c.obl, c.obl_tol);
    EXPECT_NEAR(r.wind_speed_ms, c.u10, 0.005f);
    EXPECT_GT(r.drag_coefficient, 0.0f);
    EXPECT_GT(r.roughness_length_m, 0.0f);
  }
}

TEST(Windstab, ReturnsTheAbsoluteHumidityOfTheAir) {
  // Same inputs as the unstable case: air at 15 degrees saturates near 13 g/m3, and 0.8 of that is
  // about 10.3.
  const StabilityResult r = windstab({8, 5, 15, 4, 0.8f, 4, 17, 1013, 10});
  EXPECT_NEAR(r.air_humidity_g_m3, 10.34f, 0.005f);
}

}  // namespace
}  // namespace buoyspec
