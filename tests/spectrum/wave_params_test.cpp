/*
 * Checks the height, periods, peak shape and directions that wave_params derives from the sums of
 * a half-plane spectrum. The tests transform no spectrum: they build a model grid and write the
 * sums straight into `half`. Within a test the same state is changed step by step, so later
 * expectations depend on the values set before them. Most comparisons are exact, so they also hold
 * the rounding in place.
 */
#include "spectrum/wave_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace buoyspec {
namespace {

// The four pieces of option-2 state the transformation works on.
struct Grids {
  ModelGrid grid;
  FrequencyMapping mapping;
  BandStore store;
  HalfPlaneSpectrum half;
};

std::unique_ptr<Grids> grids() {
  auto g = std::make_unique<Grids>();
  g->grid = build_model_grid(frequency_set_of(1), 180, 0);
  return g;
}

// The height goes with the root of the total: 1000 times the total gives about 31.62 times the
// height.
TEST(WaveParams, HeightFromTheTotal) {
  auto g = grids();
  g->half.total = 1000;
  g->half.peak_freq_hz = 0.1f;
  EXPECT_EQ(static_cast<float>(wave_params(g->grid, g->half, 180).hs_m), 3.7366605f);
  g->half.total = 1;
  EXPECT_EQ(static_cast<float>(wave_params(g->grid, g->half, 180).hs_m), 0.11816358f);
}

TEST(WaveParams, PeriodAndShapeFromThePeak) {
  auto g = grids();
  g->half.total = 1;
  g->half.frequency_moment = 0.25f;
  g->half.peak_freq_hz = g->grid.freq_hz[7];
  EXPECT_EQ(g->half.peak_freq_hz, 0.099999987f);
  WaveParams p = wave_params(g->grid, g->half, 180);
  EXPECT_NEAR(p.peak_period_s, 10.0000013, 1e-7);
  EXPECT_EQ(static_cast<float>(p.peak_period_s), 10.000001f);
  // The expected shapes fit 3 + tanh(T / 10): 3.7616 for 10 s, 3.9866 for 25 s, and 4 in the limit
  // of an infinite period.
  EXPECT_EQ(p.peak_shape, 3.7615943f);
  EXPECT_EQ(p.mean_period_s, 4.0);
  g->half.peak_freq_hz = g->grid.freq_hz[1];
  p = wave_params(g->grid, g->half, 180);
  EXPECT_EQ(static_cast<float>(p.peak_period_s), 25.0f);
  EXPECT_EQ(p.peak_shape, 3.9866142f);
  // No peak found yet: infinite period, shape parameter 4.
  g->half.peak_freq_hz = 0;
  p = wave_params(g->grid, g->half, 180);
  EXPECT_TRUE(std::isinf(p.peak_period_s));
  EXPECT_EQ(p.peak_shape, 4.0f);
}

TEST(WaveParams, MeanDirection) {
  auto g = grids();
  g->half.peak_freq_hz = 0.1f;
  g->half.total = 1;
  g->half.cos_sum = 2;
  g->half.sin_sum = 0;
  WaveParams p = wave_params(g->grid, g->half, 180);
  EXPECT_EQ(p.mean_grid_deg, 0.0f);
  EXPECT_EQ(p.mean_from_deg, 90.0f);  // travelling onshore toward the west: from the east
  g->half.cos_sum = -2;
  p = wave_params(g->grid, g->half, 180);
  // The small excess over 180, and over 90 below, is float rounding that the test expects exactly.
  EXPECT_EQ(p.mean_grid_deg, 180.00003f);
  g->half.cos_sum = 0;
  g->half.sin_sum = 1;
  EXPECT_EQ(wave_params(g->grid, g->half, 180).mean_grid_deg, 90.000015f);
  // Nothing at all: no direction, no mean period.
  g->half.total = g->half.frequency_moment = g->half.cos_sum = g->half.sin_sum = 0;
  p = wave_params(g->grid, g->half, 180);
  EXPECT_EQ(p.mean_grid_deg, 0.0f);
  EXPECT_EQ(p.hs_m, 0.0);
  EXPECT_TRUE(std::isnan(p.mean_period_s));
}

}  // namespace
}  // namespace buoyspec
