// The geometric frequency axis and the resampling onto it; the JONSWAP
// parameters fitted to a spectrum's peakedness and spread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectrum/geometric_axis.hpp"
#include "spectrum/jonswap_fit.hpp"

namespace buoyspec {
namespace {

TEST(GeometricAxis, CoversTheBandsFromTheLowestEdge) {
  // NDBC's 47-band layout: 0.02 Hz as wide as its one spacing, 0.0325 to
  // 0.0925 by 0.005, 0.10 to 0.35 by 0.01, 0.365 to 0.485 by 0.02.
  std::vector<double> freq = {0.02}, widths = {0.0125};
  for (int i = 0; i < 13; ++i) freq.push_back(0.0325 + 0.005 * i), widths.push_back(0.005);
  for (int i = 0; i < 26; ++i) freq.push_back(0.10 + 0.01 * i), widths.push_back(0.01);
  for (int i = 0; i < 7; ++i) freq.push_back(0.365 + 0.02 * i), widths.push_back(0.02);
  struct Case {
    double factor;
    int count, expected_count;
  } cases[] = {{1.1, 0, 38}, {1.05, 0, 74}, {1.1, 12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    const GeometricAxis a = geometric_axis_over(freq, widths, c.factor, c.count);
    EXPECT_EQ(a.count, c.expected_count);
    EXPECT_NEAR(a.lower_edge_hz(0), 0.01375, 1e-12);
    for (int k = 0; k + 1 < a.count; ++k) {
      EXPECT_NEAR(a.freq_hz(k + 1) / a.freq_hz(k), c.factor, 1e-12);
      EXPECT_NEAR(a.upper_edge_hz(k), a.lower_edge_hz(k + 1), 1e-12);  // the bands tile
    }
    const GeometricResampling r(a, freq, widths);
    if (c.count == 0) {
      EXPECT_GE(a.upper_edge_hz(a.count - 1), 0.495);
      EXPECT_LT(a.upper_edge_hz(a.count - 2), 0.495);  // no band more than needed
      EXPECT_NEAR(r.covered_share(), 1, 1e-12);
    } else {
      EXPECT_LT(r.covered_share(), 0.5);
    }
  }
}

TEST(GeometricAxis, EachBandHoldsTheEnergyBetweenItsEdges) {
  // Three bands of 0.01 Hz at 0.10, 0.11, 0.12 (0.095 to 0.125), two
  // directions each; an axis of factor 1.05 over them.
  const std::vector<double> freq = {0.10, 0.11, 0.12}, widths = {0.01, 0.01, 0.01};
  const std::vector<float> in = {1, 0, 2, 4, 0, 8};
  const GeometricAxis a = geometric_axis_over(freq, widths, 1.05, 0);
  const GeometricResampling r(a, freq, widths);
  std::vector<float> out(static_cast<std::size_t>(a.count) * 2);
  r.resample(in.data(), 2, out.data());
  double total[2] = {0, 0};
  for (int k = 0; k < a.count; ++k) {
    // The energy between the band's edges, of the densities held constant
    // over each buoy band.
    for (int i = 0; i < 2; ++i) {
      double want = 0;
      for (int j = 0; j < 3; ++j) {
        const double lo = std::max(freq[j] - 0.005, a.lower_edge_hz(k));
        const double hi = std::min(freq[j] + 0.005, a.upper_edge_hz(k));
        if (hi > lo) want += in[static_cast<std::size_t>(2 * j + i)] * (hi - lo);
      }
      const double got = out[static_cast<std::size_t>(2 * k + i)] * a.width_hz(k);
      EXPECT_NEAR(got, want, 1e-7) << k << " " << i;
      total[i] += got;
    }
  }
  // Every band's energy, direction by direction.
  EXPECT_NEAR(total[0], (1 + 2 + 0) * 0.01, 1e-7);
  EXPECT_NEAR(total[1], (0 + 4 + 8) * 0.01, 1e-7);
}

TEST(JonswapFit, GammaOfItsOwnPeakedness) {
  for (double gamma : {1.0, 1.7, 3.3, 7.0, 12.5, 20.0}) {
    SCOPED_TRACE(gamma);
    EXPECT_NEAR(jonswap_gamma(jonswap_peakedness(gamma)), gamma, 1e-3 * gamma);
  }
  // Peakedness grows with gamma: Pierson-Moskowitz's is about 2, the
  // JONSWAP mean spectrum's (3.3) about 3.
  EXPECT_NEAR(jonswap_peakedness(1), 2.0, 0.1);
  EXPECT_NEAR(jonswap_peakedness(3.3), 3.1, 0.2);
  // Beyond the bounds, the bounds.
  EXPECT_EQ(jonswap_gamma(1.0), kLeastGamma);
  EXPECT_EQ(jonswap_gamma(50.0), kMostGamma);
  EXPECT_TRUE(std::isnan(jonswap_gamma(NAN)));
}

TEST(JonswapFit, PeakednessOfBands) {
  // Equal energy in n bands of width w: Qp = 2 sum(f E^2 w) / (n E w)^2.
  std::vector<SpectrumBand> bands(4);
  for (int j = 0; j < 4; ++j) bands[static_cast<std::size_t>(j)] = {0.1 + 0.01 * j, 2.0, true, 0, 0};
  const std::vector<double> widths(4, 0.01);
  const double f_sum = 0.1 + 0.11 + 0.12 + 0.13;
  EXPECT_NEAR(peakedness(bands, widths), 2 * f_sum * 4 * 0.01 / std::pow(4 * 2 * 0.01, 2), 1e-12);
  EXPECT_TRUE(std::isnan(peakedness(bands, {})));
}

TEST(JonswapFit, SpreadingPowerOfASpread) {
  // sigma = sqrt(2 / (s + 1)) radians.
  for (double s : {2.0, 10.0, 75.0}) {
    const double spread = std::sqrt(2 / (s + 1)) * 180 / 3.14159265358979323846;
    EXPECT_NEAR(spreading_power(spread), s, 1e-9 * s) << s;
  }
  EXPECT_EQ(spreading_power(80), kLeastSpreadingPower);  // broader than cos^2
  EXPECT_EQ(spreading_power(0.5), kMostSpreadingPower);
  EXPECT_TRUE(std::isnan(spreading_power(0)));
  EXPECT_TRUE(std::isnan(spreading_power(NAN)));
}

}  // namespace
}  // namespace buoyspec
