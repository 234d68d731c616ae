#include "spectrum/mem_estimate.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <math.h>
#include <random>
#include <vector>

namespace buoyspec {
namespace {

const DirectionTables kTables = make_direction_tables();

CircleValues estimate(float r1, float r2, float alpha1, float alpha2, float eband) {
  CircleValues dspec{};
  mem_distribution(kTables, mem_multipliers(r1, r2, alpha1, alpha2), eband, dspec);
  return dspec;
}

int peak_bin(const CircleValues& d) {
  return static_cast<int>(std::max_element(d.begin() + 1, d.end()) - d.begin());
}

double integral(const CircleValues& d) {
  double sum = 0;
  for (int b = 1; b <= kDirections; ++b) sum += static_cast<double>(d[b]) * kTables.dpsi;
  return sum;
}

TEST(MemEstimate, BinWidth) { EXPECT_EQ(kTables.dpsi, 0.043633225f); }

TEST(MemEstimate, NoDirectionalInformationIsUniform) {
  for (float alpha : {0.0f, 123.4f, 270.0f}) {
    MemMultipliers m = mem_multipliers(0, 0, alpha, alpha);
    EXPECT_EQ(m.lam1, 0.0f);
    EXPECT_EQ(m.lam2, 0.0f);
    EXPECT_EQ(m.lam3, 0.0f);
    EXPECT_EQ(m.lam4, 0.0f);
    EXPECT_EQ(m.damping, 1.0f);
    CircleValues d = estimate(0, 0, alpha, alpha, 2.0f);
    for (int b = 1; b <= kDirections; ++b) EXPECT_NEAR(d[b], 0.15915497f * 2.0f, 2e-7f);
  }
}

TEST(MemEstimate, UnitCoefficientLengthDampsByAQuarter) {
  // r1^2 + r2^2 = 1: the damping factor reaches its smallest value.
  EXPECT_FLOAT_EQ(mem_multipliers(0.6f, 0.8f, 30, 60).damping, 0.75f);
  EXPECT_FLOAT_EQ(mem_multipliers(1.0f, 0.0f, 0, 0).damping, 0.75f);
  EXPECT_FLOAT_EQ(mem_multipliers(0.0f, 0.0f, 0, 0).damping, 1.0f);
}

TEST(MemEstimate, PeakPositions) {
  struct Case {
    float r1, r2, alpha1, alpha2;
    int peak;
  } cases[] = {
      {0.5f, 0.0f, 270, 270, 144},  // from the west: travelling east
      {0.9f, 0.8f, 45, 45, 90},     // from the north-east: travelling to 225 degrees
      {0.9f, 0.8f, 0, 0, 108},      // from the north: travelling south
      {0.9f, 0.8f, 180, 180, 36},   // from the south: travelling north
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    EXPECT_EQ(peak_bin(estimate(c.r1, c.r2, c.alpha1, c.alpha2, 1.0f)), c.peak);
  }
}

TEST(MemEstimate, SymmetricAboutThePeak) {
  CircleValues d = estimate(0.5f, 0.0f, 270, 270, 1.0f);
  for (int k = 1; k < 72; ++k) EXPECT_NEAR(d[k], d[144 - k], 1e-5f) << k;
}

TEST(MemEstimate, IntegralReturnsTheBandEnergy) {
  struct Case {
    float r1, r2, alpha1, alpha2, eband;
  } cases[] = {
      {0.0f, 0.0f, 0, 0, 1.0f},       {0.5f, 0.2f, 90, 95, 3.5f},
      {0.85f, 0.6f, 252.3f, 249, 0.012f}, {0.95f, 0.85f, 10, 350, 120.0f},
      {0.3f, 0.7f, 200, 20, 7.0f},    {0.99f, 0.97f, 301.5f, 302, 45.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eband);
    EXPECT_NEAR(integral(estimate(c.r1, c.r2, c.alpha1, c.alpha2, c.eband)), c.eband,
                2e-5 * c.eband);
  }
}

TEST(MemEstimate, LargeRatiosExceedTheBoundAndAreScaled) {
  MemMultipliers m = mem_multipliers(9.99f, 9.99f, 45, 300);
  EXPECT_TRUE(m.exceeded);
  float length = std::sqrt(m.lam1 * m.lam1 + m.lam2 * m.lam2 + m.lam3 * m.lam3 + m.lam4 * m.lam4);
  EXPECT_NEAR(length, 1.0f, 1e-6f);
  // Still a proper distribution of the band's energy.
  EXPECT_NEAR(integral(estimate(9.99f, 9.99f, 45, 300, 2.0f)), 2.0, 4e-5);
  EXPECT_FALSE(mem_multipliers(0.9f, 0.8f, 45, 45).exceeded);
}

TEST(MemEstimate, ZeroEnergyGivesZeros) {
  for (float r : {0.0f, 0.7f, 9.99f}) {
    CircleValues d = estimate(r, r, 45, 45, 0.0f);
    for (int b = 1; b <= kDirections; ++b) EXPECT_EQ(d[b], 0.0f);
  }
}

// The distribution as the formula reads, with the C library's expf called
// for each direction.
CircleValues with_library_expf(const MemMultipliers& m, float eband) {
  CircleValues d{};
  if (eband == 0.0f) return d;
  const DirectionTables& t = kTables;
  float sum = 0.0f;
  for (int b = 1; b <= kDirections; ++b)
    sum += ::expf((((0.0f - m.lam1 * t.cos1[b]) - m.lam2 * t.sin1[b]) - m.lam3 * t.cos2[b]) -
                  m.lam4 * t.sin2[b]);
  const float lam0 = -::logf(sum * t.dpsi);
  for (int b = 1; b <= kDirections; ++b)
    d[b] = ::expf((((lam0 - m.lam1 * t.cos1[b]) - m.lam2 * t.sin1[b]) - m.lam3 * t.cos2[b]) -
                  m.lam4 * t.sin2[b]) *
           eband;
  return d;
}

bool same_bits(const CircleValues& a, const CircleValues& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  return true;
}

// Bands of every kind: smooth and sharp, beyond the bound, zero energy, a
// ratio that is not a number, and multipliers so large that exponents pass
// 88 (the exponential's slow path).
std::vector<std::pair<MemMultipliers, float>> assorted_bands() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ratio(0.0f, 1.0f), dir(0.0f, 360.0f), energy(0.0f, 30.0f);
  std::vector<std::pair<MemMultipliers, float>> bands;
  for (int i = 0; i < 60; ++i) {
    const float r1 = ratio(rng), a = dir(rng);
    bands.push_back({mem_multipliers(r1, r1 * r1 * 0.95f, a, a + 2.0f), energy(rng)});
  }
  bands.push_back({mem_multipliers(9.99f, 9.99f, 45, 300), 2.0f});
  bands.push_back({mem_multipliers(0.9f, 0.8f, 10, 12), 0.0f});
  bands.push_back({mem_multipliers(std::numeric_limits<float>::quiet_NaN(), 0.5f, 10, 12), 1.0f});
  MemMultipliers steep;
  steep.lam1 = 95.0f;
  steep.lam4 = -20.0f;
  bands.push_back({steep, 4.0f});
  bands.push_back({mem_multipliers(0.97f, 0.93f, 200, 201), 1e-3f});
  return bands;
}

TEST(MemEstimate, MultipliersOfManyBandsAsOneAtATime) {
  // Ratios and directions of every kind, beyond the bound and not numbers
  // included, in counts around the batch size.
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> ratio(0.0f, 1.2f), dir(-10.0f, 370.0f);
  std::vector<float> r1, r2, a1, a2;
  for (int i = 0; i < 70; ++i) {
    r1.push_back(i % 13 == 0 ? 9.99f : ratio(rng));
    r2.push_back(i % 17 == 0 ? std::numeric_limits<float>::quiet_NaN() : ratio(rng));
    a1.push_back(dir(rng));
    a2.push_back(dir(rng));
  }
  // Directions met again, and directions 409.6 degrees apart, which the
  // directions' memo keeps in the same place: each must still give its own.
  for (float a : {251.1f, 251.1f, 660.7f, 251.1f, -158.5f, 251.1f, 0.0f, -0.0f, 409.6f, 0.0f}) {
    r1.push_back(0.7f);
    r2.push_back(0.45f);
    a1.push_back(a);
    a2.push_back(a + 1.5f);
  }
  // One memo for every call, as a run keeps one: what one call left in it
  // must serve the next.
  auto memo = std::make_unique<DirectionMemo>();
  for (int count : {1, 15, 16, 17, 47, 70, 80}) {
    std::vector<MemMultipliers> m(static_cast<std::size_t>(count));
    mem_multipliers(*memo, r1.data(), r2.data(), a1.data(), a2.data(), count, m.data());
    for (int i = 0; i < count; ++i) {
      const MemMultipliers one = mem_multipliers(r1[i], r2[i], a1[i], a2[i]);
      SCOPED_TRACE(testing::Message() << count << " bands, band " << i);
      // The same bits, or both not a number (whose sign no file shows).
      auto same = [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y) ||
               (std::isnan(x) && std::isnan(y));
      };
      EXPECT_TRUE(same(m[i].lam1, one.lam1));
      EXPECT_TRUE(same(m[i].lam2, one.lam2));
      EXPECT_TRUE(same(m[i].lam3, one.lam3));
      EXPECT_TRUE(same(m[i].lam4, one.lam4));
      EXPECT_TRUE(same(m[i].damping, one.damping));
      EXPECT_EQ(m[i].exceeded, one.exceeded);
    }
  }
}

TEST(MemEstimate, EveryBandAsWithTheLibrarysExponential) {
  for (const auto& [m, eband] : assorted_bands()) {
    CircleValues d{};
    mem_distribution(kTables, m, eband, d);
    EXPECT_TRUE(same_bits(d, with_library_expf(m, eband)))
        << m.lam1 << " " << m.lam2 << " " << m.lam3 << " " << m.lam4 << " " << eband;
  }
}

TEST(MemEstimate, BandsTogetherAsOneAtATime) {
  const auto bands = assorted_bands();
  std::vector<MemMultipliers> m;
  std::vector<float> e;
  for (const auto& [mb, eb] : bands) {
    m.push_back(mb);
    e.push_back(eb);
  }
  // Whole groups of eight, partial ones, and starting off a group boundary.
  for (int first : {0, 3, 49, 58}) {
    for (int count : {1, 5, 8, 9, 16, 7}) {
      if (first + count > static_cast<int>(m.size())) continue;
      SCOPED_TRACE(testing::Message() << "bands " << first << " + " << count);
      std::vector<CircleValues> together(static_cast<std::size_t>(count));
      for (CircleValues& d : together) d.fill(-1.0f);
      mem_distributions(kTables, &m[first], &e[first], count, together.data());
      for (int i = 0; i < count; ++i) {
        CircleValues alone{};
        mem_distribution(kTables, m[first + i], e[first + i], alone);
        EXPECT_TRUE(same_bits(together[i], alone)) << "band " << first + i;
      }
    }
  }
}

}  // namespace
}  // namespace buoyspec
