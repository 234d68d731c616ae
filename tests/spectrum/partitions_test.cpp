// Wave systems of an hour: the separation frequency, the wind-sea/swell
// split at it, and the watershed partitions of synthetic 2-D spectra whose
// systems are known.
#include "spectrum/partitions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace buoyspec {
namespace {

constexpr int kDirs = 144;
constexpr double kStep = 2.5;  // degrees between directions
constexpr double kDeg = std::numbers::pi / 180.0;

// A wave system: its peak frequency and width (Hz), the direction it comes
// from (compass) and how narrow it is about it (kappa; 0: no direction),
// and the peak density.
struct System {
  double peak_hz, width_hz, from_deg, kappa, top;
};

// The difference of two compass directions, 0..180.
double angle_between(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// 38 bands 0.03 .. 0.40 Hz and the densities of the systems on them.
struct Spectrum {
  std::vector<SpectrumBand> bands;
  std::vector<double> widths;
  std::vector<float> density;  // bands x 144, m^2/Hz/degree

  explicit Spectrum(const std::vector<System>& systems, bool directed = true) {
    std::vector<double> freq;
    for (int j = 0; j < 38; ++j) freq.push_back(0.03 + 0.01 * j);
    widths = layout_band_widths(freq);
    for (double f : freq) {
      SpectrumBand b;
      b.freq_hz = f;
      b.directed = directed;
      double sum = 0;
      for (int k = 0; k < kDirs; ++k) {
        double v = 0;
        for (const System& s : systems)
          v += s.top * std::exp(-0.5 * std::pow((f - s.peak_hz) / s.width_hz, 2)) *
               std::exp(s.kappa * (std::cos((kStep * k - s.from_deg) * kDeg) - 1.0));
        density.push_back(static_cast<float>(v));
        sum += static_cast<float>(v);
      }
      b.energy = sum * kStep;
      // The band's first moments, as the tool forms them from its densities.
      double c = 0, sn = 0;
      for (int k = 0; k < kDirs; ++k) {
        const double v = density[density.size() - kDirs + static_cast<std::size_t>(k)];
        c += v * std::cos(kStep * k * kDeg);
        sn += v * std::sin(kStep * k * kDeg);
      }
      b.a1 = sum > 0 ? c / sum : 0;
      b.b1 = sum > 0 ? sn / sum : 0;
      bands.push_back(b);
    }
  }
  double m0() const {
    double m = 0;
    for (std::size_t j = 0; j < bands.size(); ++j) m += bands[j].energy * widths[j];
    return m;
  }
};

HourPartitions partitions_of(const Spectrum& s, int max_parts = kDefaultMaxPartitions,
                             PartitionWind wind = {}) {
  Partitioner p(max_parts, NAN);
  HourPartitions out;
  p.partition(s.density.data(), static_cast<int>(s.bands.size()), kDirs, s.bands, s.widths, wind,
              out);
  return out;
}

// What a system found should show: its peak period and direction; NaN
// direction: none.
struct Expected {
  double tp_s, dir_deg;
};

struct PartitionCase {
  std::string name;
  std::vector<System> systems;
  bool directed;
  std::vector<Expected> parts;  // by descending height
};

TEST(Watershed, FindsTheSystemsOfSyntheticSpectra) {
  const std::vector<PartitionCase> cases = {
      {"one system", {{0.10, 0.015, 90, 8, 1.0}}, true, {{10.0, 90}}},
      {"wind sea and a swell from another direction",
       {{0.25, 0.03, 270, 4, 0.3}, {0.08, 0.01, 180, 20, 4.0}},
       true,
       {{12.5, 180}, {4.0, 270}}},
      {"two swells of one period from two directions",
       {{0.07, 0.008, 60, 30, 2.0}, {0.07, 0.008, 200, 30, 1.0}},
       true,
       {{1 / 0.07, 60}, {1 / 0.07, 200}}},
      {"bimodal across the wrap at 0/360",
       {{0.12, 0.015, 0, 12, 1.0}, {0.09, 0.01, 180, 12, 0.5}},
       true,
       {{1 / 0.12, 0}, {1 / 0.09, 180}}},
      {"a flat spectrum", {{0.2, 1e9, 0, 0, 0.5}}, true, {{1 / 0.03, NAN}}},
      {"an hour without direction", {{0.11, 0.015, 0, 0, 1.0}}, false, {{1 / 0.11, NAN}}},
  };
  for (const PartitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Spectrum s(c.systems, c.directed);
    const HourPartitions p = partitions_of(s);
    ASSERT_EQ(p.count, static_cast<int>(c.parts.size()));
    EXPECT_EQ(p.found, p.count);
    // The partitions hold the whole spectrum's energy between them.
    double sum = p.rest_m0;
    for (int i = 0; i < p.count; ++i) sum += p.parts[static_cast<std::size_t>(i)].m0;
    EXPECT_NEAR(sum, s.m0(), 1e-9 * s.m0());
    EXPECT_NEAR(p.total_m0, s.m0(), 1e-9 * s.m0());
    double hs2 = 0;
    for (int i = 0; i < p.count; ++i) {
      SCOPED_TRACE("partition " + std::to_string(i + 1));
      const Partition& part = p.parts[static_cast<std::size_t>(i)];
      const Expected& e = c.parts[static_cast<std::size_t>(i)];
      hs2 += static_cast<double>(part.params.hs_m) * part.params.hs_m;
      if (i > 0) {
        EXPECT_GE(p.parts[static_cast<std::size_t>(i - 1)].params.hs_m, part.params.hs_m);
      }
      EXPECT_NEAR(part.params.peak_period_s, e.tp_s, 1e-3);
      EXPECT_EQ(part.kind, PartitionClass::Unknown);  // no wind
      if (std::isnan(e.dir_deg)) {
        EXPECT_TRUE(std::isnan(part.params.mean_from_deg));
        EXPECT_TRUE(std::isnan(part.params.peak_from_deg));
        continue;
      }
      EXPECT_LT(angle_between(part.params.peak_from_deg, e.dir_deg), 1.0);
      EXPECT_LT(angle_between(part.params.mean_from_deg, e.dir_deg), 3.0);
      EXPECT_GT(part.params.spread_deg, 5.0f);
      EXPECT_LT(part.params.spread_deg, 60.0f);
    }
    EXPECT_NEAR(hs2, 16 * s.m0(), 1e-5 * 16 * s.m0());
  }
}

TEST(Watershed, KeepsTheLargestAndReportsTheRest) {
  const Spectrum s({{0.25, 0.03, 270, 4, 0.3}, {0.08, 0.01, 180, 20, 4.0}, {0.06, 0.005, 30, 30, 1.0}});
  const HourPartitions all = partitions_of(s);
  ASSERT_EQ(all.count, 3);
  EXPECT_EQ(all.rest_hs_m, 0.0f);
  const HourPartitions one = partitions_of(s, 1);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.found, 3);
  EXPECT_EQ(one.parts[0].params.hs_m, all.parts[0].params.hs_m);
  const double rest = static_cast<double>(all.parts[1].params.hs_m) * all.parts[1].params.hs_m +
                      static_cast<double>(all.parts[2].params.hs_m) * all.parts[2].params.hs_m;
  EXPECT_NEAR(one.rest_hs_m, std::sqrt(rest), 1e-5);
}

TEST(Watershed, ClassesByWaveAge) {
  // A wind of 15 m/s from 270: the short waves from 270 are forced (1.7 *
  // 15 m/s beyond their phase speed of about 6 m/s), the long swell from
  // 180, across the wind, is not.
  const Spectrum s({{0.25, 0.03, 270, 4, 0.3}, {0.08, 0.01, 180, 20, 4.0}});
  const HourPartitions p = partitions_of(s, 6, {15.0f, 270.0f});
  ASSERT_EQ(p.count, 2);
  EXPECT_EQ(p.parts[0].kind, PartitionClass::Swell);
  EXPECT_EQ(p.parts[1].kind, PartitionClass::WindSea);
  // The same sea against a wind from the other side is not forced.
  const HourPartitions q = partitions_of(s, 6, {15.0f, 90.0f});
  EXPECT_EQ(q.parts[1].kind, PartitionClass::Swell);
}

TEST(Watershed, ReusesItsBuffersAcrossSpectraOfOtherSizes) {
  const Spectrum big({{0.25, 0.03, 270, 4, 0.3}, {0.08, 0.01, 180, 20, 4.0}});
  const Spectrum one({{0.10, 0.015, 90, 8, 1.0}});
  Partitioner p(6, NAN);
  HourPartitions a, b, c;
  p.partition(big.density.data(), 38, kDirs, big.bands, big.widths, {}, a);
  p.partition(one.density.data(), 38, kDirs, one.bands, one.widths, {}, b);
  p.partition(big.density.data(), 38, kDirs, big.bands, big.widths, {}, c);
  EXPECT_EQ(b.count, 1);
  ASSERT_EQ(c.count, a.count);
  for (int i = 0; i < a.count; ++i)
    EXPECT_EQ(a.parts[static_cast<std::size_t>(i)].params.hs_m,
              c.parts[static_cast<std::size_t>(i)].params.hs_m);
  // Nothing to partition: no energy, or bands without widths.
  std::vector<float> zeros(38 * kDirs, 0.0f);
  HourPartitions z;
  p.partition(zeros.data(), 38, kDirs, one.bands, one.widths, {}, z);
  EXPECT_EQ(z.count, 0);
  EXPECT_EQ(z.rest_hs_m, 0.0f);
  p.partition(one.density.data(), 38, kDirs, one.bands, {}, {}, z);
  EXPECT_EQ(z.count, 0);
}

TEST(PhaseSpeed, DeepAndShallowWater) {
  // Deep water: g / (2 pi f); in 2 m of water a 20 s wave runs near sqrt(g h).
  EXPECT_NEAR(phase_speed(0.1, NAN), 9.81 / (2 * std::numbers::pi * 0.1), 1e-9);
  EXPECT_NEAR(phase_speed(0.1, 4000), 9.81 / (2 * std::numbers::pi * 0.1), 1e-6);
  EXPECT_NEAR(phase_speed(0.05, 2), std::sqrt(9.81 * 2), 0.05);
  const double c = phase_speed(0.1, 20);
  const double k = 2 * std::numbers::pi * 0.1 / c;
  EXPECT_NEAR(std::pow(2 * std::numbers::pi * 0.1, 2), 9.81 * k * std::tanh(k * 20), 1e-9);
}

TEST(Separation, SplitsBetweenTheSwellAndTheSea) {
  const Spectrum s({{0.22, 0.03, 270, 4, 0.3}, {0.07, 0.008, 180, 20, 2.0}});
  const Separation no_wind = computed_separation(s.bands, s.widths, NAN);
  EXPECT_EQ(no_wind.source, SeparationSource::Steepness);
  EXPECT_GT(no_wind.freq_hz, 0.09f);
  EXPECT_LT(no_wind.freq_hz, 0.2f);
  // A light wind's floor lies below: the steepness decides. A strong
  // wind's floor (0.9 * 1.25 / U10) lies above it and decides.
  EXPECT_EQ(computed_separation(s.bands, s.widths, 20.0f).freq_hz, no_wind.freq_hz);
  const Separation windy = computed_separation(s.bands, s.widths, 5.0f);
  EXPECT_EQ(windy.source, SeparationSource::WindFloor);
  EXPECT_FLOAT_EQ(windy.freq_hz, 0.225f);
  EXPECT_EQ(computed_separation(s.bands, {}, NAN).source, SeparationSource::None);

  const SeaSwell split = split_sea_swell(s.bands, s.widths, no_wind);
  const BuoyParameters whole = buoy_parameters(s.bands, s.widths);
  EXPECT_NEAR(std::pow(split.sea.hs_m, 2) + std::pow(split.swell.hs_m, 2), std::pow(whole.hs_m, 2),
              1e-4);
  EXPECT_NEAR(split.swell.peak_period_s, 1 / 0.07, 1e-3);
  EXPECT_NEAR(split.sea.peak_period_s, 1 / 0.22, 1e-3);
  EXPECT_LT(angle_between(split.swell.mean_from_deg, 180), 2.0);
  EXPECT_LT(angle_between(split.sea.mean_from_deg, 270), 5.0);
  // A band at the separation frequency is wind sea.
  const SeaSwell at_band = split_sea_swell(s.bands, s.widths, {0.22f, SeparationSource::Input});
  EXPECT_NEAR(at_band.sea.peak_period_s, 1 / 0.22, 1e-3);
  // A separation below every band: all wind sea, a swell of no height.
  const SeaSwell low = split_sea_swell(s.bands, s.widths, {0.01f, SeparationSource::Steepness});
  EXPECT_EQ(low.swell.hs_m, 0.0f);
  EXPECT_TRUE(std::isnan(low.swell.peak_period_s));
  EXPECT_EQ(low.sea.hs_m, whole.hs_m);
  const SeaSwell high = split_sea_swell(s.bands, s.widths, {0.9f, SeparationSource::Input});
  EXPECT_EQ(high.sea.hs_m, 0.0f);
  EXPECT_EQ(high.swell.hs_m, whole.hs_m);
  const SeaSwell none = split_sea_swell(s.bands, s.widths, {});
  EXPECT_TRUE(std::isnan(none.sea.hs_m));
  EXPECT_TRUE(std::isnan(none.swell.hs_m));
}

}  // namespace
}  // namespace buoyspec
