// The parameters of an hour's spectrum, defined once: moments over NDBC's
// band widths, the peak band and its tie rule, the directions and the
// spread of the bands' first moments, and what the bands without direction
// leave undefined.
#include "spectrum/buoy_parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace buoyspec {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// A band: frequency, energy, and a direction (compass, from) with its
// resultant r, or none (r < 0: no direction).
struct Band {
  double freq, energy, r, from_deg;
};

std::vector<SpectrumBand> spectrum_of(const std::vector<Band>& list) {
  std::vector<SpectrumBand> out;
  for (const Band& b : list)
    out.push_back({b.freq, b.energy, b.r >= 0, b.r >= 0 ? b.r * std::cos(b.from_deg * kDeg) : 0,
                   b.r >= 0 ? b.r * std::sin(b.from_deg * kDeg) : 0});
  return out;
}

BuoyParameters parameters_of(const std::vector<Band>& list) {
  std::vector<double> freq;
  for (const Band& b : list) freq.push_back(b.freq);
  return buoy_parameters(spectrum_of(list), layout_band_widths(freq));
}

TEST(BuoyParameters, MomentsOverTheLayoutsWidths) {
  // Three bands 0.01 Hz apart, each 0.01 Hz wide: m0 = 0.01 (1 + 2 + 1),
  // m1 = 0.01 (0.10 + 0.22 + 0.12), m2 = 0.01 (0.010 + 0.0242 + 0.0144).
  const BuoyParameters p = parameters_of({{0.10, 1, 1, 90}, {0.11, 2, 1, 90}, {0.12, 1, 1, 90}});
  EXPECT_NEAR(p.hs_m, 4 * std::sqrt(0.04), 1e-6);
  EXPECT_NEAR(p.peak_period_s, 1 / 0.11, 1e-5);
  EXPECT_NEAR(p.tm01_s, 0.04 / 0.0044, 1e-5);
  EXPECT_NEAR(p.tm02_s, std::sqrt(0.04 / 0.000486), 1e-5);
  EXPECT_NEAR(p.mean_from_deg, 90, 1e-4);
  EXPECT_NEAR(p.peak_from_deg, 90, 1e-4);
  EXPECT_NEAR(p.spread_deg, 0, 1e-3);

  // NDBC's run boundary: 0.0925 Hz is as wide as its run (0.005 Hz), 0.10
  // Hz as its run of 0.01; the midpoint rule would give 0.0075 to the one
  // in between and change m0.
  const BuoyParameters q = parameters_of({{0.0825, 0, 1, 0},
                                          {0.0875, 0, 1, 0},
                                          {0.0925, 1, 1, 0},
                                          {0.1000, 1, 1, 0},
                                          {0.1100, 0, 1, 0},
                                          {0.1200, 0, 1, 0}});
  EXPECT_NEAR(q.hs_m, 4 * std::sqrt(0.005 + 0.01), 1e-6);
  // The same frequencies as a BandSet gives them (floats) make the same widths.
  BandSet set;
  const float centres[] = {0.0825f, 0.0875f, 0.0925f, 0.1f, 0.11f, 0.12f};
  for (int j = 1; j <= 6; ++j) set.freq_hz[j] = centres[j - 1];
  EXPECT_EQ(layout_band_widths(set, 6),
            layout_band_widths(std::vector<double>{0.0825, 0.0875, 0.0925, 0.1, 0.11, 0.12}));
}

TEST(BuoyParameters, PeakOfEqualMaximaIsTheLowestFrequency) {
  struct Case {
    const char* name;
    std::vector<Band> bands;
    double tp;
  } cases[] = {
      {"two equal maxima", {{0.10, 1, 1, 0}, {0.11, 3, 1, 0}, {0.12, 3, 1, 0}}, 1 / 0.11},
      {"three, the first lowest", {{0.10, 2, 1, 0}, {0.11, 1, 1, 0}, {0.12, 2, 1, 0}}, 10},
      // The frequency decides, not the order the bands come in.
      {"in another order", {{0.12, 2, 1, 0}, {0.10, 2, 1, 0}, {0.11, 1, 1, 0}}, 10},
      {"one larger by a float's step",
       {{0.10, 2, 1, 0}, {0.11, std::nextafter(2.0f, 3.0f), 1, 0}, {0.12, 0, 1, 0}},
       1 / 0.11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> widths(c.bands.size(), 0.01);
    const BuoyParameters p = buoy_parameters(spectrum_of(c.bands), widths);
    EXPECT_NEAR(p.peak_period_s, c.tp, 1e-5);
  }
}

TEST(BuoyParameters, DirectionsAndSpreadFromTheFirstMoments) {
  struct Case {
    const char* name;
    std::vector<Band> bands;
    double mean;  // NaN: none
    double peak;
    double spread;
  } cases[] = {
      // Around north: the mean of 350 and 10 is 0 (not 180, and not 360),
      // R1 = cos 10 degrees.
      {"across north", {{0.1, 1, 1, 350}, {0.11, 1, 1, 10}, {0.12, 0, 1, 0}}, 0, 350,
       9.987312439537506},
      // Opposite directions of equal energy: no mean, R1 = 0.
      {"opposite", {{0.1, 1, 1, 0}, {0.11, 1, 1, 180}, {0.12, 0, 1, 0}}, NAN, 0,
       std::sqrt(2.0) * 180 / M_PI},
      // The mean and the spread weigh each band's moments by its energy and
      // width.
      {"broad", {{0.1, 1, 0.5, 200}, {0.11, 3, 0.5, 200}, {0.12, 3, 0.5, 260}}, 225.2849960460518,
       200, 60.934106611847426},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuoyParameters p = parameters_of(c.bands);
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(p.mean_from_deg)) << p.mean_from_deg;
    } else {
      EXPECT_GE(p.mean_from_deg, 0.0f);
      EXPECT_LT(p.mean_from_deg, 360.0f);
      EXPECT_NEAR(p.mean_from_deg, c.mean, 1e-4);
    }
    EXPECT_NEAR(p.peak_from_deg, c.peak, 1e-4);
    EXPECT_NEAR(p.spread_deg, c.spread, 1e-3);
    EXPECT_FALSE(p.mostly_without_direction);
    EXPECT_FALSE(p.peak_without_direction);
  }
}

// Bands without direction keep their energy in Hs and the periods, and
// give no direction: the mean and the spread are of the bands with one,
// and only while those hold at least half of m0; the peak direction only
// when the peak band has one.
TEST(BuoyParameters, BandsWithoutDirectionGiveNone) {
  constexpr double kNone = -1;
  struct Case {
    const char* name;
    std::vector<Band> bands;
    double mean, peak, spread;  // NaN: none
    bool mostly, peak_none;
  } cases[] = {
      {"no direction anywhere", {{0.1, 1, kNone, 0}, {0.11, 2, kNone, 0}, {0.12, 1, kNone, 0}},
       NAN, NAN, NAN, true, true},
      {"none only in the peak band", {{0.1, 1.5, 1, 40}, {0.11, 2, kNone, 0}, {0.12, 1.5, 1, 40}},
       40, NAN, 0, false, true},
      // The weak band's even spread does not widen the spread.
      {"none in a weak band", {{0.1, 0.1, kNone, 0}, {0.11, 2, 0.8, 100}, {0.12, 1, 0.8, 100}},
       100, 100, std::sqrt(2 * 0.2) * 180 / M_PI, false, false},
      // Equal maxima: the peak is the lower band, which has no direction.
      {"exactly half without", {{0.1, 1, kNone, 0}, {0.11, 1, 1, 300}}, 300, NAN, 0, false, true},
      {"more than half without", {{0.1, 1.01, kNone, 0}, {0.11, 1, 1, 300}}, NAN, NAN, NAN, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuoyParameters p = parameters_of(c.bands);
    double m0 = 0;
    for (const Band& b : c.bands) m0 += b.energy * 0.01;
    EXPECT_NEAR(p.hs_m, 4 * std::sqrt(m0), 1e-5);
    EXPECT_FALSE(std::isnan(p.peak_period_s));
    for (const auto& [got, want] : {std::pair{p.mean_from_deg, c.mean},
                                    std::pair{p.peak_from_deg, c.peak},
                                    std::pair{p.spread_deg, c.spread}}) {
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
      else
        EXPECT_NEAR(got, want, 1e-3);
    }
    EXPECT_EQ(p.mostly_without_direction, c.mostly);
    EXPECT_EQ(p.peak_without_direction, c.peak_none);
  }
}

TEST(BuoyParameters, WhatASpectrumDoesNotDefineIsNaN) {
  // No energy: a calm sea has Hs 0 and nothing else.
  const BuoyParameters calm = parameters_of({{0.1, 0, 1, 0}, {0.11, 0, 1, 0}});
  EXPECT_EQ(calm.hs_m, 0.0f);
  for (float v : {calm.peak_period_s, calm.tm01_s, calm.tm02_s, calm.mean_from_deg,
                  calm.peak_from_deg, calm.spread_deg})
    EXPECT_TRUE(std::isnan(v)) << v;
  EXPECT_FALSE(calm.mostly_without_direction);

  // Negative energy (a damaged archive): no moments; the peak still is one.
  const BuoyParameters damaged = parameters_of({{0.1, 2, 1, 30}, {0.11, -1, 1, 30}});
  EXPECT_TRUE(std::isnan(damaged.hs_m));
  EXPECT_TRUE(std::isnan(damaged.tm01_s));
  EXPECT_NEAR(damaged.peak_period_s, 10, 1e-5);

  // One band, or centres that do not increase: no widths, so no moments.
  for (const std::vector<Band>& bands :
       {std::vector<Band>{{0.1, 2, 1, 30}},
        std::vector<Band>{{0.1, 2, 1, 30}, {0.1, 1, 1, 30}, {0.12, 1, 1, 30}},
        std::vector<Band>{{0.12, 2, 1, 30}, {0.11, 1, 1, 30}}}) {
    std::vector<double> freq;
    for (const Band& b : bands) freq.push_back(b.freq);
    EXPECT_TRUE(layout_band_widths(freq).empty());
    const BuoyParameters p = parameters_of(bands);
    EXPECT_TRUE(std::isnan(p.hs_m));
    EXPECT_TRUE(std::isnan(p.spread_deg));
    EXPECT_NEAR(p.peak_from_deg, 30, 1e-4);
  }
}

// A band's first moments from values at compass directions, and the even
// spread that tells a band without direction in a file of densities.
TEST(BuoyParameters, FirstMomentsOfValuesAtDirections) {
  std::vector<double> from;
  for (int k = 0; k < 144; ++k) from.push_back(2.5 * k);
  const CompassDirections circle(from);
  std::vector<float> one(144, 0.0f);
  one[36] = 2;  // from 90: east
  double a1 = 9, b1 = 9;
  circle.first_moments(one.data(), a1, b1);
  EXPECT_NEAR(a1, 0, 1e-12);
  EXPECT_NEAR(b1, 1, 1e-12);
  std::vector<double> even(144, 0.25);
  circle.first_moments(even.data(), a1, b1);
  EXPECT_NEAR(std::hypot(a1, b1), 0, 1e-12);
  EXPECT_TRUE(spread_evenly(even.data(), even.size()));
  even[143] = 0.2500001;
  EXPECT_FALSE(spread_evenly(even.data(), even.size()));
  std::vector<double> none(144, 0.0);
  circle.first_moments(none.data(), a1, b1);
  EXPECT_EQ(a1, 0);
  EXPECT_EQ(b1, 0);
}

}  // namespace
}  // namespace buoyspec
