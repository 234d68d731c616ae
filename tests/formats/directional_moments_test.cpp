#include "formats/directional_moments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace buoyspec {
namespace {

// The ratios to 1e-12; the directions in [0, 360) and the wanted ones to
// 1e-9 (0 may come out just below 360).
void expect_band(const DirectionalRatios& got, const DirectionalRatios& want) {
  EXPECT_NEAR(got.r1, want.r1, 1e-12);
  EXPECT_NEAR(got.r2, want.r2, 1e-12);
  EXPECT_GE(got.alpha1_from_deg, 0.0);
  EXPECT_LT(got.alpha1_from_deg, 360.0);
  EXPECT_GE(got.alpha2_from_deg, 0.0);
  EXPECT_LT(got.alpha2_from_deg, 360.0);
  EXPECT_NEAR(std::remainder(got.alpha1_from_deg - want.alpha1_from_deg, 360.0), 0.0, 1e-9);
  EXPECT_NEAR(std::remainder(got.alpha2_from_deg - want.alpha2_from_deg, 360.0), 0.0, 1e-9);
}

// A case of the tables below: what goes in, the ratios and directions wanted.
template <typename In>
struct Case {
  const char* label;
  In in;
  DirectionalRatios want;
};

TEST(CircularMoments, RatiosAndCompassDirectionsRoundTrip) {
  const struct {
    double r1, r2, alpha1, alpha2;
    double alpha2_given;  // the second direction within 90 degrees of alpha1
  } cases[] = {
      {0.6, 0.4, 30.0, 35.0, 35.0},   {0.6, 0.4, 350.0, 10.0, 10.0},
      {0.6, 0.4, 10.0, 350.0, 350.0}, {0.5, 0.3, 10.0, 200.0, 20.0},
      {0.8, 0.5, 270.0, 10.0, 190.0}, {0.3, 0.7, 200.0, 100.0, 280.0},
      {0.9, 0.8, 0.0, 0.0, 0.0},      {0.2, 0.6, 135.0, 230.0, 50.0},
      {0.7, 0.5, 359.0, 1.0, 1.0},    {0.7, 0.5, 180.0, 180.0, 180.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.alpha1) + " " + std::to_string(c.alpha2));
    expect_band(directional_ratios(band_moments(c.r1, c.r2, c.alpha1, c.alpha2)),
                {c.r1, c.r2, c.alpha1, c.alpha2_given});
  }
}

TEST(CircularMoments, BandMomentsOnTheCircleOfTravel) {
  // From the north (alpha 0): travelling south, psi = 270, so
  // E[cos psi] = 0, E[sin psi] = -r1; E[cos 2psi] = -r2, E[sin 2psi] = 0.
  CircularMoments m = band_moments(0.7, 0.5, 0.0, 0.0);
  EXPECT_NEAR(m.a1, 0.0, 1e-12);
  EXPECT_NEAR(m.b1, -0.7, 1e-12);
  EXPECT_NEAR(m.a2, -0.5, 1e-12);
  EXPECT_NEAR(m.b2, 0.0, 1e-12);
  // From the north-east (45): travelling to 225 degrees.
  m = band_moments(1.0, 1.0, 45.0, 45.0);
  EXPECT_NEAR(m.a1, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(m.b1, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(m.a2, 0.0, 1e-12);
  EXPECT_NEAR(m.b2, 1.0, 1e-12);
}

// Ratios and directions to the compass-frame coefficients and back. The
// directions come back wrapped to [0, 360), alpha2 as the one of its two
// (a half turn apart) within a quarter turn of north; ratios come back as
// they went, beyond 1 included.
TEST(FourierMoments, RatiosAndDirectionsRoundTrip) {
  const Case<DirectionalRatios> cases[] = {
      {"typical", {0.6, 0.4, 30.0, 35.0}, {0.6, 0.4, 30.0, 35.0}},
      {"across north", {0.6, 0.4, 350.0, 10.0}, {0.6, 0.4, 350.0, 10.0}},
      {"alpha2 a half turn off", {0.5, 0.3, 10.0, 200.0}, {0.5, 0.3, 10.0, 20.0}},
      {"alpha2 in the west", {0.8, 0.5, 270.0, 100.0}, {0.8, 0.5, 270.0, 280.0}},
      {"alpha2 south", {0.8, 0.5, 180.0, 180.0}, {0.8, 0.5, 180.0, 0.0}},
      {"just below a turn", {0.7, 0.5, 359.999, 359.999}, {0.7, 0.5, 359.999, 359.999}},
      {"a full turn", {0.7, 0.5, 360.0, 360.0}, {0.7, 0.5, 0.0, 0.0}},
      {"negative directions", {0.7, 0.5, -90.0, -30.0}, {0.7, 0.5, 270.0, 330.0}},
      {"ratios beyond one", {1.3, 1.2, 45.0, 60.0}, {1.3, 1.2, 45.0, 60.0}},
      {"no direction", {0.0, 0.0, 123.0, 45.0}, {0.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const FourierMoments f = fourier_moments(c.in);
    const DirectionalRatios d = directional_ratios(f);
    expect_band(d, c.want);
    // The direction given has the same coefficients as the one that went in.
    const FourierMoments again = fourier_moments(d);
    EXPECT_NEAR(again.a1, f.a1, 1e-12);
    EXPECT_NEAR(again.b1, f.b1, 1e-12);
    EXPECT_NEAR(again.a2, f.a2, 1e-12);
    EXPECT_NEAR(again.b2, f.b2, 1e-12);
  }
}

// Coefficients as a file gives them, to ratios and directions.
TEST(FourierMoments, CoefficientsToRatiosAndDirections) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case<FourierMoments> cases[] = {
      {"from the north", {0.7, 0.0, 0.5, 0.0}, {0.7, 0.5, 0.0, 0.0}},
      {"from the east", {0.0, 0.7, -0.5, 0.0}, {0.7, 0.5, 90.0, 90.0}},
      {"from the south", {-0.7, 0.0, 0.5, 0.0}, {0.7, 0.5, 180.0, 0.0}},
      {"from the west", {0.0, -0.7, -0.5, 0.0}, {0.7, 0.5, 270.0, 90.0}},
      {"alpha2 north-east", {0.0, 0.0, 0.0, 0.5}, {0.0, 0.5, 0.0, 45.0}},
      {"alpha2 north-west", {0.0, 0.0, 0.0, -0.5}, {0.0, 0.5, 0.0, 315.0}},
      // atan2 of a negative zero over a negative: -180 degrees, the south
      // itself, and alpha2 -90, the west.
      {"negative zero sines", {-0.7, -0.0, -0.5, -0.0}, {0.7, 0.5, 180.0, 270.0}},
      // A direction a hair west of north wraps to 0, not to 360.
      {"a hair west of north", {0.7, -1e-300, 0.5, -1e-300}, {0.7, 0.5, 0.0, 0.0}},
      {"ratio beyond one", {1.2, 0.9, 0.0, 1.1}, {1.5, 1.1, 36.86989764584402, 45.0}},
      {"zero ratios, negative zeros", {-0.0, -0.0, -0.0, -0.0}, {0.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_band(directional_ratios(c.in), c.want);
  }
  // What is not a number stays so.
  const DirectionalRatios d = directional_ratios(FourierMoments{nan, 0.3, 0.2, nan});
  EXPECT_TRUE(std::isnan(d.r1));
  EXPECT_TRUE(std::isnan(d.alpha1_from_deg));
  EXPECT_TRUE(std::isnan(d.r2));
  EXPECT_TRUE(std::isnan(d.alpha2_from_deg));
}

// The two frames of the same band: travel directions psi = 270 - alpha give
// cos psi = -sin alpha, sin psi = -cos alpha, cos 2psi = -cos 2alpha,
// sin 2psi = sin 2alpha.
TEST(FourierMoments, TheCircularMomentsOfTheSameBand) {
  const DirectionalRatios bands[] = {
      {0.6, 0.4, 30.0, 35.0}, {0.3, 0.7, 200.0, 100.0}, {0.9, 0.8, 301.5, 302.0}};
  for (const DirectionalRatios& b : bands) {
    SCOPED_TRACE(b.alpha1_from_deg);
    const FourierMoments f = fourier_moments(b);
    const CircularMoments m =
        band_moments(b.r1, b.r2, b.alpha1_from_deg, b.alpha2_from_deg);
    EXPECT_NEAR(m.a1, -f.b1, 1e-15);
    EXPECT_NEAR(m.b1, -f.a1, 1e-15);
    EXPECT_NEAR(m.a2, -f.a2, 1e-15);
    EXPECT_NEAR(m.b2, f.b2, 1e-15);
  }
}

}  // namespace
}  // namespace buoyspec
