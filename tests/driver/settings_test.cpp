/*
 * Checks the conversions that turn numeric answers into the settings a run works with, both
 * through the two free helpers and through Settings::boundary(), which combines several answers.
 * Expected logarithms are computed with logf and then widened, so a double-precision logarithm
 * would fail the exact comparisons.
 */
#include "driver/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <math.h>

namespace buoyspec {
namespace {

TEST(Settings, DepthExponentIsTheSinglePrecisionLogarithmCappedAt30) {
  EXPECT_EQ(depth_exponent(20.0f, 10.0f), static_cast<double>(logf(2.0f)));
  EXPECT_EQ(depth_exponent(10.0f, 20.0f), static_cast<double>(logf(0.5f)));
  EXPECT_EQ(depth_exponent(1.0f, 1.0f), 0.0);
  // e^29.9 stays below the cap; e^30.1 and anything deeper are held at 30.
  const float below = static_cast<float>(std::exp(29.9));
  EXPECT_EQ(depth_exponent(below, 1.0f), static_cast<double>(logf(below)));
  EXPECT_LT(depth_exponent(below, 1.0f), 30.0);
  EXPECT_EQ(depth_exponent(static_cast<float>(std::exp(30.1)), 1.0f), 30.0);
  EXPECT_EQ(depth_exponent(1e30f, 1.0f), 30.0);
}

TEST(Settings, OutputOptionOfTheAnswer) {
  EXPECT_EQ(output_option_of(0), OutputOption::WaveParameters);
  EXPECT_EQ(output_option_of(1), OutputOption::FullPlane);
  EXPECT_EQ(output_option_of(2), OutputOption::Boundary);
  // Out-of-range answers on both sides, -1 and 3, share one catch-all value instead of being
  // refused.
  for (int other : {-1, 3, 99}) EXPECT_EQ(output_option_of(other), OutputOption::Other) << other;
}

TEST(Settings, BoundaryFromTheAnswers) {
  Settings s;
  s.shoreline_orientation_deg = 340;
  s.buoy_depth_m = 100;
  s.grid_depth_m = 20;
  s.wind_answer = 7;  // any answer but 0 includes the wind
  s.frequency_answer = 9;  // any answer but 2 and 3 is the first set
  const BoundarySettings b = s.boundary();
  // An orientation of 340 gives a rotation of 20, which is 360 - 340.
  EXPECT_EQ(b.grid_rotation_deg, 20.0f);
  // The buoy depth is divided by the grid depth, 100 / 20 = 5; swapping them would flip the sign.
  EXPECT_EQ(b.depth_exponent, static_cast<double>(logf(5.0f)));
  EXPECT_EQ(b.grid_depth_m, 20.0f);
  EXPECT_TRUE(b.include_wind);
  EXPECT_EQ(b.frequencies, FrequencySet::General);
  s.wind_answer = 0;
  s.frequency_answer = 3;
  EXPECT_FALSE(s.boundary().include_wind);
  EXPECT_EQ(s.boundary().frequencies, FrequencySet::WithBay);
}

}  // namespace
}  // namespace buoyspec
