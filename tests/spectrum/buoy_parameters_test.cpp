// Parameters at the buoy from a set's bands: moments over NDBC-style band
// widths, the peak band, and the first-moment direction and spread.
#include "spectrum/buoy_parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace buoyspec {
namespace {

struct Band {
  float freq, energy, r1, alpha1;
};

BandSet bands_of(const std::vector<Band>& list) {
  BandSet b;
  for (std::size_t i = 0; i < list.size(); ++i) {
    b.freq_hz[i + 1] = list[i].freq;
    b.energy_m2_hz[i + 1] = list[i].energy;
    b.r1[i + 1] = list[i].r1;
    b.alpha1_from_deg[i + 1] = list[i].alpha1;
  }
  return b;
}

BuoyParameters parameters_of(const std::vector<Band>& list) {
  const BandSet b = bands_of(list);
  const int n = static_cast<int>(list.size());
  return buoy_parameters(b, n, layout_band_widths(b, n));
}

TEST(BuoyParameters, MomentsOverTheLayoutsWidths) {
  // Three bands 0.01 Hz apart, each 0.01 Hz wide: m0 = 0.01 (1 + 2 + 1),
  // m1 = 0.01 (0.10 + 0.22 + 0.12), m2 = 0.01 (0.010 + 0.0242 + 0.0144).
  const BuoyParameters p = parameters_of({{0.10f, 1, 1, 90}, {0.11f, 2, 1, 90}, {0.12f, 1, 1, 90}});
  EXPECT_NEAR(p.hs_m, 4 * std::sqrt(0.04), 1e-6);
  EXPECT_NEAR(p.peak_period_s, 1 / 0.11, 1e-5);
  EXPECT_NEAR(p.tm01_s, 0.04 / 0.0044, 1e-5);
  EXPECT_NEAR(p.tm02_s, std::sqrt(0.04 / 0.000486), 1e-5);
  EXPECT_NEAR(p.mean_from_deg, 90, 1e-4);
  EXPECT_EQ(p.peak_from_deg, 90);
  EXPECT_NEAR(p.spread_deg, 0, 1e-3);

  // NDBC's run boundary: 0.0925 Hz is as wide as its run (0.005 Hz), 0.10
  // Hz as its run of 0.01; the midpoint rule would give 0.0075 to the one
  // in between and change m0.
  const BuoyParameters q = parameters_of({{0.0825f, 0, 0, 0},
                                          {0.0875f, 0, 0, 0},
                                          {0.0925f, 1, 0, 0},
                                          {0.1000f, 1, 0, 0},
                                          {0.1100f, 0, 0, 0},
                                          {0.1200f, 0, 0, 0}});
  EXPECT_NEAR(q.hs_m, 4 * std::sqrt(0.005 + 0.01), 1e-6);
}

TEST(BuoyParameters, DirectionsAndSpreadFromTheFirstMoments) {
  struct Case {
    const char* name;
    std::vector<Band> bands;
    double mean;  // NaN: none
    float peak;
    double spread;
  } cases[] = {
      // Around north: the mean of 350 and 10 is 0 (not 180, and not 360),
      // R1 = cos 10 degrees.
      {"across north", {{0.1f, 1, 1, 350}, {0.11f, 1, 1, 10}, {0.12f, 0, 0, 0}}, 0, 350,
       9.987312439537506},
      // Opposite directions of equal energy: no mean, R1 = 0.
      {"opposite", {{0.1f, 1, 1, 0}, {0.11f, 1, 1, 180}, {0.12f, 0, 0, 0}}, NAN, 0,
       std::sqrt(2.0) * 180 / M_PI},
      // The peak band is the first of the largest density; the mean and the
      // spread weigh each band's r1 by its energy and width.
      {"broad", {{0.1f, 1, 0.5f, 200}, {0.11f, 3, 0.5f, 200}, {0.12f, 3, 0.5f, 260}},
       225.2849960460518, 200, 60.934106611847426},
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
    EXPECT_EQ(p.peak_from_deg, c.peak);
    EXPECT_NEAR(p.spread_deg, c.spread, 1e-3);
  }
}

TEST(BuoyParameters, WhatASetDoesNotDefineIsNaN) {
  // No energy: a calm sea has Hs 0 and nothing else.
  const BuoyParameters calm = parameters_of({{0.1f, 0, 0, 0}, {0.11f, 0, 0, 0}});
  EXPECT_EQ(calm.hs_m, 0.0f);
  for (float v : {calm.peak_period_s, calm.tm01_s, calm.tm02_s, calm.mean_from_deg,
                  calm.peak_from_deg, calm.spread_deg})
    EXPECT_TRUE(std::isnan(v)) << v;

  // Negative energy (a damaged archive): no moments; the peak still is one.
  const BuoyParameters damaged = parameters_of({{0.1f, 2, 1, 30}, {0.11f, -1, 1, 30}});
  EXPECT_TRUE(std::isnan(damaged.hs_m));
  EXPECT_TRUE(std::isnan(damaged.tm01_s));
  EXPECT_NEAR(damaged.peak_period_s, 10, 1e-5);

  // One band, or centres that do not increase: no widths, so no moments.
  for (const std::vector<Band>& bands :
       {std::vector<Band>{{0.1f, 2, 1, 30}},
        std::vector<Band>{{0.1f, 2, 1, 30}, {0.1f, 1, 1, 30}, {0.12f, 1, 1, 30}},
        std::vector<Band>{{0.12f, 2, 1, 30}, {0.11f, 1, 1, 30}}}) {
    const BandSet b = bands_of(bands);
    EXPECT_TRUE(layout_band_widths(b, static_cast<int>(bands.size())).empty());
    const BuoyParameters p = parameters_of(bands);
    EXPECT_TRUE(std::isnan(p.hs_m));
    EXPECT_TRUE(std::isnan(p.spread_deg));
    EXPECT_EQ(p.peak_from_deg, 30.0f);
  }
}

}  // namespace
}  // namespace buoyspec
