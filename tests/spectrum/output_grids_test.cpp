/*
 * Checks the step that turns band-by-direction densities into a half-plane spectrum on a model's
 * own frequencies and directions. Each test builds a grid, and those that transform then map the
 * model frequencies onto a band layout, put densities in the store and call transform_spectrum, in
 * that order, because the transformation reads all three. Most expected values are worked out by
 * hand. The last test instead compares the result with a simple reference walk on random input,
 * bit for bit. Bands, bins, frequencies and half-plane directions are counted from 1 here.
 */
#include "spectrum/output_grids.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "fields/field_format.hpp"

namespace buoyspec {
namespace {

// The four pieces of option-2 state the transformation works on.
struct Grids {
  ModelGrid grid;
  FrequencyMapping mapping;
  BandStore store;
  HalfPlaneSpectrum half;
};

// Only the grid is built here. A test that transforms must still set the mapping for its own
// bands, and PeakFrequency counts on the store starting out as zeros. The shore argument is 360
// minus the typed orientation, so typed 181 is passed as 179.
std::unique_ptr<Grids> grids(std::int32_t ifreq, float shore, double depexp = 0) {
  auto g = std::make_unique<Grids>();
  g->grid = build_model_grid(frequency_set_of(ifreq), shore, depexp);
  return g;
}

// The buffer holds exactly the eight characters of the field, with no room for a terminator, so
// the string is built with an explicit length.
std::string f5(float v) {
  char out[8];
  format_real(out, 8, 5, v);
  return std::string(out, 8);
}

TEST(OutputGrids, ModelFrequenciesCarryTheRoundingOfRepeatedAddition) {
  struct Case {
    std::int32_t ifreq;
    int nfreq;
    float first, last;
    const char* last_printed;
  } cases[] = {{1, 30, 0.04f, 0.32999995f, " 0.33000"},
               {2, 40, 0.06f, 0.44999987f, " 0.45000"},
               {3, 42, 0.04f, 0.44999984f, " 0.45000"},
               {0, 30, 0.04f, 0.32999995f, " 0.33000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ifreq);
    auto g = grids(c.ifreq, 180);
    EXPECT_EQ(g->grid.frequency_count, c.nfreq);
    EXPECT_EQ(g->grid.freq_hz[1], c.first);
    EXPECT_EQ(g->grid.freq_hz[static_cast<std::size_t>(c.nfreq)], c.last);
    EXPECT_EQ(f5(g->grid.freq_hz[static_cast<std::size_t>(c.nfreq)]), c.last_printed);
    EXPECT_EQ(f5(g->grid.freq_hz[2]), c.first == 0.04f ? " 0.05000" : " 0.07000");
  }
  // The step is 0.01 Hz times 5 degrees in radians: 0.01 * 0.0872665 = 8.726645e-4.
  EXPECT_EQ(grids(1, 180)->grid.frequency_direction_step, 8.726645e-4f);
}

TEST(OutputGrids, HalfPlaneDirectionsOnTheCircle) {
  // Typed orientation 180: every direction lands on a bin edge.
  auto g = grids(1, 180);
  for (int k = 1; k <= 35; ++k) {
    EXPECT_EQ(g->grid.grid_deg[k], static_cast<float>(5 * k - 90));
    // The angle on the circle is shore + grid_deg, here 5k + 90, and bins are 2.5 degrees wide.
    // For k = 1 that is 95 degrees, 95 / 2.5 = bin 38. The integer division is exact because 5k +
    // 90 is a multiple of 5.
    EXPECT_EQ(g->grid.lower_bin[k], (5 * k + 90) * 2 / 5) << k;
    EXPECT_EQ(g->grid.upper_bin[k], g->grid.lower_bin[k] + 1);
    EXPECT_EQ(g->grid.lower_weight[k], 1.0f);
  }
  // Typed 181: direction 1 at 94 degrees, between bins 37 and 38.
  auto g181 = grids(1, 179);
  EXPECT_EQ(g181->grid.lower_bin[1], 37);
  EXPECT_EQ(g181->grid.upper_bin[1], 38);
  // 94 / 2.5 = 37.6, so bin 38 takes 0.6 and bin 37 the remaining 0.4.
  EXPECT_FLOAT_EQ(g181->grid.lower_weight[1], 0.4f);
  // Typed 0 and 360 give the same mapping; the shore normal goes wholly to
  // bin 144.
  auto g0 = grids(1, 360);
  auto g360 = grids(1, 0);
  for (int k = 1; k <= 35; ++k) {
    EXPECT_EQ(g0->grid.lower_bin[k], g360->grid.lower_bin[k]) << k;
    EXPECT_EQ(g0->grid.upper_bin[k], g360->grid.upper_bin[k]) << k;
    EXPECT_EQ(g0->grid.lower_weight[k], g360->grid.lower_weight[k]) << k;
  }
  // Across the north the pair is stored as lower 1 and upper 144, and the weight still belongs to
  // the lower entry. At 0 degrees bin 1 gets nothing and bin 144 everything.
  EXPECT_EQ(g0->grid.lower_bin[18], 1);
  EXPECT_EQ(g0->grid.upper_bin[18], 144);
  EXPECT_EQ(g0->grid.lower_weight[18], 0.0f);
  EXPECT_EQ(g0->grid.lower_bin[17], 142);  // -5: 355 degrees
  EXPECT_EQ(g0->grid.lower_weight[17], 1.0f);
  EXPECT_EQ(g0->grid.lower_bin[19], 2);    // +5: 5 degrees
  EXPECT_EQ(g0->grid.lower_weight[19], 1.0f);
  // An angle between 0 and 2.5 is shared between bins 144 and 1.
  auto g1 = grids(1, 86);  // direction 1: 1 degree
  EXPECT_EQ(g1->grid.lower_bin[1], 1);
  EXPECT_EQ(g1->grid.upper_bin[1], 144);
  // Bin 1 stands at 2.5 degrees, so 1 degree gives it 1 / 2.5 = 0.4 and leaves 0.6 to bin 144.
  EXPECT_FLOAT_EQ(g1->grid.lower_weight[1], 0.4f);
}

// The expected factors are cos(angle) raised to depexp. At 45 degrees, 0.70711^0.69315 = 0.78645;
// at the shore normal the cosine is 1, so the exponent has no effect. A negative exponent turns
// the factor into one above 1.
TEST(OutputGrids, DepthFactor) {
  auto equal = grids(1, 180, 0.0);
  for (int k = 1; k <= 35; ++k) EXPECT_EQ(equal->grid.depth_factor[k], 1.0f);
  const double ln2 = static_cast<double>(logf(20.0f / 10.0f));
  EXPECT_EQ(static_cast<float>(ln2), 0.6931472f);
  auto half = grids(1, 180, ln2);
  EXPECT_EQ(half->grid.depth_factor[18], 1.0f);
  EXPECT_FLOAT_EQ(half->grid.depth_factor[9], 0.7864497f);   // -45
  EXPECT_FLOAT_EQ(half->grid.depth_factor[27], 0.7864497f);  // +45
  EXPECT_FLOAT_EQ(half->grid.depth_factor[1], 0.1842764f);   // -85
  EXPECT_FLOAT_EQ(half->grid.depth_factor[35], 0.1842764f);
  auto deeper = grids(1, 180, -ln2);
  EXPECT_GT(deeper->grid.depth_factor[1], 1.0f);
}

// A band store where band j holds the value j * 1000 + b in bin b.
void fill_store(Grids& g, int nb) {
  // Each value names its source cell: 2038 can only be band 2, bin 38, since bins stop at 144. All
  // these whole numbers are exact in a float.
  for (int j = 1; j <= nb; ++j)
    for (int b = 1; b <= 144; ++b) g.store.density[j][b] = static_cast<float>(j * 1000 + b);
}

TEST(OutputGrids, FrequencyMapping) {
  auto g = grids(3, 180);
  BandSet::Column f{};
  // Bands 0.05 .. 0.40 Hz in steps of 0.05 (8 bands).
  for (int j = 1; j <= 8; ++j) f[j] = 0.05f * static_cast<float>(j);
  build_frequency_mapping(g->mapping, g->grid, f, 8);
  EXPECT_EQ(g->mapping.lower_band[1], 1);  // 0.04: below the lowest band
  EXPECT_EQ(g->mapping.upper_band[1], 1);
  for (int i = 38; i <= 42; ++i) {  // 0.41 .. 0.45: above the highest
    EXPECT_EQ(g->mapping.lower_band[i], 8) << i;
    EXPECT_EQ(g->mapping.upper_band[i], 8) << i;
  }
  EXPECT_EQ(g->mapping.lower_band[4], 1);  // 0.07 between 0.05 and 0.10
  EXPECT_EQ(g->mapping.upper_band[4], 2);

  // A model frequency equal to a band frequency takes that band exactly.
  fill_store(*g, 8);
  BandSet::Column exact{};
  // Taking the band frequencies from the grid itself makes them equal to the last bit; 0.05f * j
  // could differ by a rounding. Index 5j - 3 gives 2, 7, ... 37, that is 0.05, 0.10, ... 0.40.
  for (int j = 1; j <= 8; ++j) exact[j] = g->grid.freq_hz[static_cast<std::size_t>(5 * j - 3)];  // 0.05, 0.10, ...
  build_frequency_mapping(g->mapping, g->grid, exact, 8);
  transform_spectrum(g->grid, g->mapping, g->store, exact, g->half);
  for (int k = 1; k <= 35; ++k) {
    // Exact equality is possible because shore 180 puts the whole weight on the lower bin and
    // depexp 0 leaves the depth factor at 1, so only the frequency mapping is at work.
    EXPECT_EQ(g->half.density[2][k], g->store.density[1][g->grid.lower_bin[k]]) << k;
    EXPECT_EQ(g->half.density[7][k], g->store.density[2][g->grid.lower_bin[k]]) << k;
  }
  // 0.04, below the bands, takes band 1's densities unchanged.
  EXPECT_EQ(g->half.density[1][18], g->store.density[1][g->grid.lower_bin[18]]);
}

TEST(OutputGrids, FrequencyInterpolationWeights) {
  auto g = grids(1, 180);
  fill_store(*g, 2);
  BandSet::Column f{};
  f[1] = 0.04f;
  f[2] = 0.08f;
  build_frequency_mapping(g->mapping, g->grid, f, 2);
  transform_spectrum(g->grid, g->mapping, g->store, f, g->half);
  // 0.06 lies halfway: the mean of the two bands' densities.
  double expected = 0.5 * (1000 + g->grid.lower_bin[1]) + 0.5 * (2000 + g->grid.lower_bin[1]);
  // Direction 1 reads bin 38, so the mean is (1038 + 2038) / 2 = 1538. The tolerance is for the
  // rounding of 0.04, 0.06 and 0.08 as floats.
  EXPECT_NEAR(g->half.density[3][1], expected, 1e-3);
}

TEST(OutputGrids, PeakFrequency) {
  auto g = grids(1, 180);
  BandSet::Column f{};
  // With one band on each model frequency, band j feeds model frequency j, so filling bands 5 and
  // 9 below raises those two sums.
  for (int j = 1; j <= 30; ++j) f[j] = g->grid.freq_hz[static_cast<std::size_t>(j)];
  build_frequency_mapping(g->mapping, g->grid, f, 30);
  // All zero: the sums are zero and the peak stays where it was.
  g->half.peak_freq_hz = 0.123f;
  transform_spectrum(g->grid, g->mapping, g->store, f, g->half);
  EXPECT_EQ(g->half.total, 0.0f);
  EXPECT_EQ(g->half.cos_sum, 0.0f);
  EXPECT_EQ(g->half.peak_freq_hz, 0.123f);
  // Equal maxima at two frequencies: the lower one is the peak.
  g->store.density[5].fill(2.0f);
  g->store.density[9].fill(2.0f);
  transform_spectrum(g->grid, g->mapping, g->store, f, g->half);
  EXPECT_EQ(g->half.peak_freq_hz, g->grid.freq_hz[5]);
  // Confirms that the tie is exact; without it the peak check would not show which of two equal
  // maxima wins.
  EXPECT_EQ(g->half.frequency_sum[5], g->half.frequency_sum[9]);
  EXPECT_GT(g->half.total, 0.0f);
}

TEST(OutputGrids, MappingIsRebuiltOnlyForAChangedBandLayout) {
  auto g = grids(1, 180);
  BandSet::Column f{};
  for (int j = 1; j <= 5; ++j) f[j] = 0.05f * static_cast<float>(j);
  update_frequency_mapping(g->mapping, g->grid, f, 0);  // a set without bands maps nothing
  EXPECT_EQ(g->mapping.mapped_band_count, 0);
  EXPECT_EQ(g->mapping.lower_band[5], 1);
  update_frequency_mapping(g->mapping, g->grid, f, 5);
  EXPECT_EQ(g->mapping.mapped_band_count, 5);
  EXPECT_EQ(g->mapping.lower_band[5], 1);  // 0.08 between 0.05 and 0.10
  EXPECT_EQ(g->mapping.lower_band[10], 2);
  // Same layout: nothing changes even though an entry was tampered with.
  g->mapping.lower_band[10] = 7;
  update_frequency_mapping(g->mapping, g->grid, f, 5);
  EXPECT_EQ(g->mapping.lower_band[10], 7);
  // Another layout: rebuilt.
  f[5] = 0.30f;
  update_frequency_mapping(g->mapping, g->grid, f, 5);
  // Moving band 5 does not affect the neighbours of 0.13, so the 2 coming back shows that the
  // whole mapping was computed again, not just the entries near the changed band.
  EXPECT_EQ(g->mapping.lower_band[10], 2);
  EXPECT_EQ(g->mapping.mapped_freq_hz[5], 0.30f);
}

// The transformation as one plain walk over the cells, every sum in cell
// order: what transform_spectrum must give bit for bit, however it arranges
// its work.
void plain_transform(const ModelGrid& g, const FrequencyMapping& m, const BandStore& store,
                     const BandSet::Column& fband, HalfPlaneSpectrum& out) {
  // The remainder is taken in float, the products and their sum in double, and the result is
  // rounded to float once. Changing any of these widths can change the last bit.
  auto blend = [](float a, float w, float b) {
    float rest = 1.0f - w;
    return static_cast<float>(static_cast<double>(a) * w + static_cast<double>(b) * rest);
  };
  out.total = out.frequency_moment = out.cos_sum = out.sin_sum = 0;
  float largest = 0;
  for (int i = 1; i <= g.frequency_count; ++i) {
    const int B = m.lower_band[i], C = m.upper_band[i];
    const float f = g.freq_hz[i];
    // The share of band B, which falls linearly to 0 at band C: with bands at 0.04 and 0.08, 0.05
    // gives 0.75. When both are the same band the quotient would divide by zero, hence the
    // separate case.
    const float r = B == C ? 1.0f : std::fabs((f - fband[C]) / (fband[B] - fband[C]));
    float efreq = 0;
    for (int k = 1; k <= kHalfPlaneDirections; ++k) {
      const int lo = g.lower_bin[k], hi = g.upper_bin[k];
      const float a = B == C ? store.density[B][lo] : blend(store.density[B][lo], r, store.density[C][lo]);
      const float b = B == C ? store.density[B][hi] : blend(store.density[B][hi], r, store.density[C][hi]);
      // Frequencies are blended first at each of the two bins, then the bins with each other, then
      // the depth factor is applied. Another order is equal on paper but can round differently.
      const float value = blend(a, g.lower_weight[k], b) * g.depth_factor[k];
      out.density[i][k] = value;
      efreq = efreq + value;
      // The sum returns to float after every cell and runs on through all frequencies, so its bits
      // depend on the order of the cells.
      out.cos_sum = static_cast<float>(static_cast<double>(out.cos_sum) +
                                       static_cast<double>(value) * g.cos_grid[k]);
      out.sin_sum = static_cast<float>(static_cast<double>(out.sin_sum) +
                                       static_cast<double>(value) * g.sin_grid[k]);
    }
    out.frequency_sum[i] = efreq;
    // Strictly greater, from a start of 0: the lowest of equal maxima is kept, and a spectrum of
    // zeros leaves the caller's peak untouched.
    if (efreq > largest) {
      largest = efreq;
      out.peak_freq_hz = f;
    }
    out.total = out.total + efreq;
    out.frequency_moment = static_cast<float>(static_cast<double>(out.frequency_moment) +
                                              static_cast<double>(f) * efreq);
  }
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with the same bits.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

TEST(OutputGrids, TransformationAsThePlainWalkBitForBit) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> density(0.0f, 3.0f), shore(-360.0f, 360.0f);
  for (int trial = 0; trial < 40; ++trial) {
    const std::int32_t ifreq = 1 + trial % 3;
    auto g = grids(ifreq, shore(rng), 0.3 * (trial % 5));
    auto plain = std::make_unique<HalfPlaneSpectrum>();
    // Band layouts of every kind: covering the model frequencies, within
    // them, and a single band.
    const int bands = trial % 7 == 0 ? 1 : 20 + trial % 28;
    BandSet::Column f{};
    // Steps run from 0.010 to 0.016 Hz. Trial 1 has 21 bands ending at 0.272 Hz, below the top
    // model frequency, so its last band is also used alone; trial 27 reaches 0.772 Hz with 47.
    for (int j = 1; j <= bands; ++j)
      f[j] = 0.02f + (0.01f + 0.002f * static_cast<float>(trial % 4)) * static_cast<float>(j);
    build_frequency_mapping(g->mapping, g->grid, f, bands);
    for (int j = 1; j <= bands; ++j)
      for (int b = 1; b <= kDirections; ++b) g->store.density[j][b] = density(rng) * density(rng);
    // Both sides start with the same peak, since the transformation may leave it as it was.
    g->half.peak_freq_hz = plain->peak_freq_hz = 0.5f;
    transform_spectrum(g->grid, g->mapping, g->store, f, g->half);
    plain_transform(g->grid, g->mapping, g->store, f, *plain);
    SCOPED_TRACE(trial);
    for (int i = 1; i <= g->grid.frequency_count; ++i) {
      // ASSERT ends the test at the first differing cell, rather than reporting every later cell
      // and sum that follows from it.
      for (int k = 1; k <= kHalfPlaneDirections; ++k)
        ASSERT_TRUE(same_bits(g->half.density[i][k], plain->density[i][k])) << i << " " << k;
      ASSERT_TRUE(same_bits(g->half.frequency_sum[i], plain->frequency_sum[i])) << i;
    }
    EXPECT_TRUE(same_bits(g->half.total, plain->total));
    EXPECT_TRUE(same_bits(g->half.frequency_moment, plain->frequency_moment));
    EXPECT_TRUE(same_bits(g->half.cos_sum, plain->cos_sum));
    EXPECT_TRUE(same_bits(g->half.sin_sum, plain->sin_sum));
    EXPECT_TRUE(same_bits(g->half.peak_freq_hz, plain->peak_freq_hz));
  }
}

}  // namespace
}  // namespace buoyspec
