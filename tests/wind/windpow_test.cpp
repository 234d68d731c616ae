#include "wind/windpow.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace buoyspec {
namespace {

TEST(Windpow, Cases) {
  struct Case {
    float uz, zu, u10, tol;
  } cases[] = {
      {8, 5, 8.61f, 0.005f},
      {15, 13.8f, 14.50f, 0.005f},
      {12, 10, 12, 0},  // exactly 10 m: the speed is unchanged
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(windpow(c.uz, c.zu), c.u10, c.tol) << c.uz << " m/s at " << c.zu << " m";
  }
}

TEST(Windpow, ExponentRisesWithSpeed) {
  // At 5 m the exponent is 0.002 (45 + uz): 0.092 at 1 m/s, 0.27 at 90 m/s.
  const float slow = windpow(1, 5);
  const float fast = windpow(90, 5);
  EXPECT_NEAR(slow, std::pow(2.0, 0.092), 1e-5);
  EXPECT_NEAR(fast / 90, std::pow(2.0, 0.27), 1e-5);
}

}  // namespace
}  // namespace buoyspec
