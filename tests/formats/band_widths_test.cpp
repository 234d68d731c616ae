// Band widths: NDBC's run-aware tiling (the importer's wave summary) and the
// midpoint rule (the generator's spectra).
#include "formats/band_widths.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace buoyspec {
namespace {

std::vector<int> ndbc_47_bands() {
  std::vector<int> f = {200};
  for (int x = 325; x <= 925; x += 50) f.push_back(x);
  for (int x = 1000; x <= 3500; x += 100) f.push_back(x);
  for (int x = 3650; x <= 4850; x += 200) f.push_back(x);
  return f;
}

TEST(BandWidthsTiling, NdbcLayoutsTileTheFrequencyAxis) {
  const std::vector<int> f = ndbc_47_bands();
  ASSERT_EQ(f.size(), 47u);
  const std::vector<double> w = band_widths_tiling(f);
  ASSERT_EQ(w.size(), 47u);
  EXPECT_DOUBLE_EQ(w[0], 0.0125);
  for (std::size_t i = 1; i < 47; ++i) {
    const double expected = f[i] <= 925 ? 0.005 : f[i] <= 3500 ? 0.01 : 0.02;
    EXPECT_DOUBLE_EQ(w[i], expected) << "band " << f[i];
  }
  // From .0325 Hz on the bands meet edge to edge: .030 to .495 Hz.
  for (std::size_t i = 2; i < 47; ++i)
    EXPECT_NEAR(f[i - 1] / 1e4 + w[i - 1] / 2, f[i] / 1e4 - w[i] / 2, 1e-12) << "band " << f[i];

  std::vector<int> old;
  for (int x = 300; x <= 4000; x += 100) old.push_back(x);
  for (double width : band_widths_tiling(old)) EXPECT_DOUBLE_EQ(width, 0.01);
}

TEST(BandWidthsTiling, IrregularCentresReachHalfWayToTheirNeighbours) {
  // No runs at all: each inner band spans the midpoints around it, the end
  // bands are as wide as their one spacing.
  const std::vector<double> w = band_widths_tiling(std::vector<int>{1000, 1100, 1300, 1700});
  ASSERT_EQ(w.size(), 4u);
  EXPECT_DOUBLE_EQ(w[0], 0.01);
  EXPECT_DOUBLE_EQ(w[1], 0.015);
  EXPECT_DOUBLE_EQ(w[2], 0.03);
  EXPECT_DOUBLE_EQ(w[3], 0.04);
  EXPECT_TRUE(band_widths_tiling(std::vector<int>{1000}).empty());
}

TEST(BandWidthsTiling, ABandBetweenTwoRunsBelongsToNeither) {
  // Runs of 0.01 and 0.02 Hz that meet at 0.10 Hz: the meeting band reaches
  // half way to each side; the ends continue their runs.
  const std::vector<double> w =
      band_widths_tiling(std::vector<int>{800, 900, 1000, 1200, 1400});
  ASSERT_EQ(w.size(), 5u);
  EXPECT_DOUBLE_EQ(w[0], 0.01);
  EXPECT_DOUBLE_EQ(w[1], 0.01);
  EXPECT_DOUBLE_EQ(w[2], 0.015);
  EXPECT_DOUBLE_EQ(w[3], 0.02);
  EXPECT_DOUBLE_EQ(w[4], 0.02);
}

TEST(BandWidthsMidpoint, WidthsRunBetweenMidpoints) {
  struct Case {
    const char* name;
    std::vector<double> freq;
    std::vector<double> width;
  } const cases[] = {
      {"no band", {}, {}},
      {"a single band is given 0.01 Hz", {0.1}, {0.01}},
      {"two bands: each as wide as their spacing", {0.1, 0.15}, {0.05, 0.05}},
      {"uneven: the ends reach as far out as in",
       {0.04, 0.05, 0.07, 0.1},
       {0.01, 0.015, 0.025, 0.03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> w = band_widths_midpoint(c.freq);
    ASSERT_EQ(w.size(), c.width.size());
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.width[i], 1e-15) << i;
  }
}

}  // namespace
}  // namespace buoyspec
