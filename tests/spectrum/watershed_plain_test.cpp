// The partitioner against the watershed in its plain form, step by step as
// docs/parameters.md defines it (queues over the bins, every neighbour
// found by its band and direction): on spectra of many shapes the two
// agree bit for bit in every value and in the partition of every bin.
#include "spectrum/partitions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "spectrum/mem_estimate.hpp"

namespace buoyspec {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// What plain_watershed returns: the partitions in the form the Partitioner fills, and beside them
// the bin map that the comparison checks bin by bin. Bins are numbered band * directions +
// direction throughout.
struct PlainResult {
  HourPartitions out;
  std::vector<int> part_of_bin;  // the kept partition of each bin, or -1
};

// The watershed in its plain form.
PlainResult plain_watershed(const std::vector<float>& density, int nb, int nd,
                            const std::vector<SpectrumBand>& bands, const std::vector<double>& widths,
                            PartitionWind wind, int max_partitions, float depth_m) {
  PlainResult r;
  HourPartitions& out = r.out;
  const std::size_t n = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nd);
  r.part_of_bin.assign(n, -1);
  const double step_deg = 360.0 / nd;
  // The scale of the levels. Starting from 0 means that a spectrum of only zero or negative
  // densities leaves top at 0 and takes the early return, which also keeps the division by top
  // below from being 0 / 0; every bin then stays at -1.
  float top = 0.0f;
  for (float v : density) top = std::max(top, v);
  if (!(top > 0.0f)) {
    out.rest_hs_m = 0.0f;
    return r;
  }
  std::vector<int> level(n), next(n, -1), label(n, -1);
  // Densities become whole levels from 0 to kWatershedLevels - 1. A bin at half of top lands on
  // level kWatershedLevels / 2, while the top bin itself gives a quotient of 1 and so
  // kWatershedLevels, one too many, which the min brings back to the last level. Negative
  // densities count as 0.
  for (std::size_t i = 0; i < n; ++i) {
    const double v = std::max(0.0f, density[i]);
    level[i] = std::min(static_cast<int>(v / top * kWatershedLevels), kWatershedLevels - 1);
  }
  // The 8 neighbours of bin b in the order of the definition: the band
  // below, the band, the band above; left, the same direction, right.
  const auto around = [&](int b) {
    // Bands end at the first and last, so edge bins have fewer neighbours, but directions wrap:
    // for k = 0 the left one is nd - 1, and adding nd first keeps the remainder from going
    // negative. With two directions left and right are the same bin and it is listed twice, which
    // changes no choice below.
    const int j = b / nd, k = b % nd;
    std::vector<int> list;
    for (int jj = j - 1; jj <= j + 1; ++jj) {
      if (jj < 0 || jj >= nb) continue;
      list.push_back(jj * nd + (k + nd - 1) % nd);
      if (jj != j) list.push_back(jj * nd + k);
      list.push_back(jj * nd + (k + 1) % nd);
    }
    return list;
  };
  // Each bin points to its steepest ascent: the neighbour of the highest level above its own, and
  // among equal levels the one of greater density. Both comparisons are strict, so on a full tie
  // the neighbour listed first by around() wins; changing that order would move bins between
  // partitions.
  for (int b = 0; b < static_cast<int>(n); ++b)
    for (int c : around(b))
      if (level[c] > level[b] &&
          (next[b] < 0 || level[c] > level[next[b]] ||
           (level[c] == level[next[b]] && density[c] > density[next[b]])))
        next[b] = c;
  // Plateaus: the bins without ascent next to one of their level that
  // ascends go there; the rest of the plateau to the nearest of them.
  std::vector<int> queue, target(n, -1);
  // The finds go to target and not yet to next. Written at once, a bin handled early in this scan
  // would look like an ascending one to its later neighbours, and the plateau would be shared out
  // by scan order instead of by distance.
  for (int b = 0; b < static_cast<int>(n); ++b) {
    if (next[b] >= 0) continue;
    for (int c : around(b))
      if (target[b] < 0 && level[c] == level[b] && next[c] >= 0) target[b] = c;
    if (target[b] >= 0) queue.push_back(b);
  }
  for (int b : queue) next[b] = target[b];
  // Breadth first: the queue starts with all bins one step from an ascending one, so each further
  // bin is reached over a shortest path and keeps the first pointer it gets. The loop runs by
  // index because the queue grows while it is read.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int b = queue[head];
    for (int c : around(b))
      if (next[c] < 0 && level[c] == level[b]) {
        next[c] = b;
        queue.push_back(c);
      }
  }
  // Bins still without a pointer lie on plateaus with no way up, which are the peaks. The flood
  // gives each connected one a single label, numbered by its lowest bin, so a flat top of many
  // bins counts as one peak.
  int peaks = 0;
  for (int i = 0; i < static_cast<int>(n); ++i) {
    if (next[i] >= 0 || label[i] >= 0) continue;
    const int p = peaks++;
    std::vector<int> flood{i};
    label[i] = p;
    for (std::size_t head = 0; head < flood.size(); ++head)
      for (int c : around(flood[head]))
        if (next[c] < 0 && label[c] < 0 && level[c] == level[flood[head]]) {
          label[c] = p;
          flood.push_back(c);
        }
  }
  // Following the pointers ends at a labelled bin, because each step either rises a level or moves
  // along a plateau toward a bin that does. Labels written here also shorten the walks of later
  // bins.
  for (int i = 0; i < static_cast<int>(n); ++i) {
    int b = i;
    while (label[b] < 0) b = next[b];
    label[i] = label[b];
  }
  std::vector<double> m0(static_cast<std::size_t>(peaks), 0.0);
  double total = 0;
  for (int j = 0; j < nb; ++j)
    for (int k = 0; k < nd; ++k) {
      const std::size_t b = static_cast<std::size_t>(j * nd + k);
      // Density times band width times direction step is the bin's share of m0. The parentheses
      // and the bin order are part of the expected result: another grouping or order of additions
      // can change the last bits, and the test compares bits.
      const double e = static_cast<double>(std::max(0.0f, density[b])) * (widths[static_cast<std::size_t>(j)] * step_deg);
      m0[static_cast<std::size_t>(label[b])] += e;
      total += e;
    }
  std::vector<int> order(static_cast<std::size_t>(peaks));
  for (int p = 0; p < peaks; ++p) order[static_cast<std::size_t>(p)] = p;
  // Largest energy first; the stable sort leaves peaks of equal energy in label order, so ties
  // have one defined result.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return m0[a] > m0[b]; });
  // A request outside 1..kMostPartitions is clamped, and there are never more slots than peaks.
  // Peaks past the last slot keep slot -1, and with it all their bins.
  const int kept = std::min(peaks, std::clamp(max_partitions, 1, kMostPartitions));
  std::vector<int> slot(static_cast<std::size_t>(peaks), -1);
  for (int s = 0; s < kept; ++s) slot[static_cast<std::size_t>(order[static_cast<std::size_t>(s)])] = s;
  out.found = peaks;
  out.count = kept;
  out.total_m0 = total;
  // The remainder is added from the largest to the smallest, again because the order decides the
  // last bits. Its height is 4 * sqrt(m0): a rest of 0.25 m^2 gives 2 m.
  for (int s = kept; s < peaks; ++s) out.rest_m0 += m0[static_cast<std::size_t>(order[static_cast<std::size_t>(s)])];
  out.rest_hs_m = static_cast<float>(4.0 * std::sqrt(out.rest_m0));
  for (std::size_t b = 0; b < n; ++b) r.part_of_bin[b] = slot[static_cast<std::size_t>(label[b])];

  // A wind without a finite direction, or with a speed that is not finite and positive, counts as
  // no wind: forced_m0 is not added to and kind is left as it was constructed.
  const bool windy = std::isfinite(wind.speed_ms) && std::isfinite(wind.from_deg) && wind.speed_ms > 0.0f;
  for (int s = 0; s < kept; ++s) {
    Partition& part = out.parts[static_cast<std::size_t>(s)];
    // Each partition gets a full list of bands, with zero energy where it has no bins, so that the
    // entries still line up with widths when buoy_parameters reads them.
    std::vector<SpectrumBand> pb(bands.size());
    for (int j = 0; j < nb; ++j) {
      double sum = 0, c = 0, sn = 0;
      const double speed = windy ? phase_speed(bands[static_cast<std::size_t>(j)].freq_hz, depth_m) : 0;
      for (int k = 0; k < nd; ++k) {
        const std::size_t b = static_cast<std::size_t>(j * nd + k);
        if (r.part_of_bin[b] != s) continue;
        const double v = std::max(0.0f, density[b]);
        sum += v;
        c += v * std::cos(360.0 * k / nd * kDeg);
        sn += v * std::sin(360.0 * k / nd * kDeg);
        // A bin is forced if 1.7 times the wind component along its direction exceeds the phase
        // speed of its band. For 14 m/s from 250 a bin at 250 gets 23.8 m/s, above the roughly
        // 15.6 m/s of a 0.1 Hz wave in deep water; at 310 the cosine halves it to 11.9 and the bin
        // is not forced.
        if (windy && 1.7 * wind.speed_ms * std::cos((step_deg * k - wind.from_deg) * kDeg) > speed)
          part.forced_m0 += v * widths[static_cast<std::size_t>(j)] * step_deg;
      }
      SpectrumBand& band = pb[static_cast<std::size_t>(j)];
      band.freq_hz = bands[static_cast<std::size_t>(j)].freq_hz;
      band.energy = sum * step_deg;
      band.directed = bands[static_cast<std::size_t>(j)].directed;
      band.a1 = sum > 0 ? c / sum : 0;
      band.b1 = sum > 0 ? sn / sum : 0;
    }
    part.params = buoy_parameters(pb, widths);
    part.m0 = m0[static_cast<std::size_t>(order[static_cast<std::size_t>(s)])];
    // More than a third of the partition's energy must be forced to make it wind sea; exactly a
    // third is still swell.
    if (windy) part.kind = part.forced_m0 > (1.0 / 3.0) * part.m0 ? PartitionClass::WindSea : PartitionClass::Swell;
  }
  return r;
}

// A float or double as its bits, so that NaNs compare too.
template <typename T>
auto bits(T v) {
  // Bits are stricter than == as well: 0.0 and -0.0 differ here, and two NaNs agree only in the
  // same sign and payload.
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<std::uint32_t>(v);
  else
    return std::bit_cast<std::uint64_t>(v);
}

void expect_same(const BuoyParameters& a, const BuoyParameters& b) {
  EXPECT_EQ(bits(a.hs_m), bits(b.hs_m));
  EXPECT_EQ(bits(a.peak_period_s), bits(b.peak_period_s));
  EXPECT_EQ(bits(a.tm01_s), bits(b.tm01_s));
  EXPECT_EQ(bits(a.tm02_s), bits(b.tm02_s));
  EXPECT_EQ(bits(a.mean_from_deg), bits(b.mean_from_deg));
  EXPECT_EQ(bits(a.peak_from_deg), bits(b.peak_from_deg));
  EXPECT_EQ(bits(a.spread_deg), bits(b.spread_deg));
  EXPECT_EQ(a.peak_without_direction, b.peak_without_direction);
  EXPECT_EQ(a.mostly_without_direction, b.mostly_without_direction);
}

// A spectrum of `nb` bands 0.02 Hz apart (or 0.01 Hz) on `nd` directions.
struct Grid {
  int nb, nd;
  std::vector<SpectrumBand> bands;
  std::vector<double> widths;
  std::vector<float> density;
};

// Gives an empty spectrum of evenly spaced, directed bands for the caller to add densities to. The
// bands' energy is not set, since plain_watershed sums it from the densities.
Grid make_grid(int nb, int nd, double first_hz, double step_hz) {
  Grid g{nb, nd, {}, {}, std::vector<float>(static_cast<std::size_t>(nb * nd), 0.0f)};
  std::vector<double> freq;
  for (int j = 0; j < nb; ++j) freq.push_back(first_hz + step_hz * j);
  g.widths = layout_band_widths(freq);
  for (double f : freq) {
    SpectrumBand b;
    b.freq_hz = f;
    b.directed = true;
    g.bands.push_back(b);
  }
  return g;
}

// Spectra of every kind the runs give and some they seldom do: the closed
// form's estimates of swell and wind sea, sums of narrow systems across
// the wrap at 0/360, coarse values with wide plateaus and ties of equal
// densities, isolated spikes, negative and zero densities, and few
// directions.
std::vector<Grid> spectra() {
  std::vector<Grid> all;
  // The fixed seed makes the spectrum number in a failure trace point to the same data on the next
  // run. All spectra draw from this one sequence, so a draw added anywhere changes those after it.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const DirectionTables tables = make_direction_tables();
  for (int i = 0; i < 40; ++i) {  // the closed form, 47 bands
    Grid g = make_grid(47, kDirections, 0.02, 0.01);
    const double swell_hz = 0.05 + 0.06 * u(rng), sea_hz = 0.15 + 0.15 * u(rng);
    const float swell_from = static_cast<float>(360 * u(rng)), sea_from = static_cast<float>(360 * u(rng));
    CircleValues d{};
    for (int j = 0; j < 47; ++j) {
      const double f = g.bands[static_cast<std::size_t>(j)].freq_hz;
      const double swell = 4 * u(rng) * std::exp(-0.5 * std::pow((f - swell_hz) / 0.012, 2));
      const double sea = u(rng) * std::exp(-0.5 * std::pow((f - sea_hz) / 0.04, 2));
      // Each band takes its direction from the stronger of the two systems, shifted by up to 10
      // degrees, so neighbouring bands do not line up exactly.
      const bool swelly = swell > sea;
      const float r1 = static_cast<float>(0.3 + 0.65 * u(rng));
      const float r2 = static_cast<float>(r1 * r1 * (0.7 + 0.3 * u(rng)));
      const float from = (swelly ? swell_from : sea_from) + static_cast<float>(20 * u(rng) - 10);
      mem_distribution(tables, mem_multipliers(r1, r2, from, from + static_cast<float>(30 * u(rng))),
                       static_cast<float>(swell + sea + 0.001 * u(rng)), d);
      // Direction k is read from entry k + 1 of the estimate.
      for (int k = 0; k < kDirections; ++k)
        g.density[static_cast<std::size_t>(j * kDirections + k)] = d[static_cast<std::size_t>(k + 1)];
    }
    all.push_back(std::move(g));
  }
  for (int i = 0; i < 40; ++i) {  // sums of systems, some coarse, some spiked
    // Spectra 9 and 29 of this loop get 2 directions, 19 and 39 get 4.
    const int nd = i % 10 == 9 ? 1 + i % 4 : kDirections;
    Grid g = make_grid(i % 2 ? 38 : 47, nd, 0.03, 0.01);
    const int systems = 1 + i % 5;
    for (int s = 0; s < systems; ++s) {
      // Every third spectrum draws its directions from 358 to 362 degrees, so its systems lie
      // across the wrap.
      const double peak = 0.04 + 0.3 * u(rng), from = i % 3 == 0 ? 358.0 + 4 * u(rng) : 360 * u(rng);
      const double kappa = 40 * u(rng), top = u(rng), wide = 0.005 + 0.05 * u(rng);
      for (int j = 0; j < g.nb; ++j)
        for (int k = 0; k < nd; ++k) {
          const double f = g.bands[static_cast<std::size_t>(j)].freq_hz;
          g.density[static_cast<std::size_t>(j * nd + k)] += static_cast<float>(
              top * std::exp(-0.5 * std::pow((f - peak) / wide, 2)) *
              std::exp(kappa * (std::cos((360.0 * k / nd - from) * kDeg) - 1.0)));
        }
    }
    // The steps apply in this order and can combine: a density of 0.3 rounds to 0.25 and may then
    // become a spike of 7.5 or change its sign. Spectrum 9 meets all three conditions.
    for (float& v : g.density) {
      if (i % 4 == 1) v = std::round(v * 8.0f) / 8.0f;  // plateaus and ties
      if (i % 7 == 2 && u(rng) < 0.01) v *= 30.0f;      // spikes
      if (i % 6 == 3 && u(rng) < 0.05) v = -v;          // negative values
    }
    if (i % 8 == 5) g.bands[3].directed = g.bands[4].directed = false;
    all.push_back(std::move(g));
  }
  return all;
}

TEST(WatershedPlain, AgreesBitForBitOnManySpectra) {
  const std::vector<Grid> grids = spectra();
  struct Setting {
    int max_partitions;
    float depth_m;
    PartitionWind wind;
  };
  // Between them: no wind; a single slot, so that most peaks fall into the rest; as many slots as
  // allowed; and a wind whose missing direction must leave it without effect.
  const std::vector<Setting> settings = {
      {kDefaultMaxPartitions, NAN, {}},
      {1, 30.0f, {14.0f, 250.0f}},
      {kMostPartitions, NAN, {8.0f, 10.0f}},
      {3, 8.0f, {22.0f, NAN}},
  };
  // One partitioner for every spectrum and setting, as a run reuses it.
  for (const Setting& set : settings) {
    // Built anew for each setting and then used for all 80 spectra. Their numbers of bands and
    // directions change along the way, so values left over from a larger spectrum would show up as
    // differences.
    Partitioner partitioner(set.max_partitions, set.depth_m);
    for (std::size_t i = 0; i < grids.size(); ++i) {
      const Grid& g = grids[i];
      SCOPED_TRACE("spectrum " + std::to_string(i) + ", at most " + std::to_string(set.max_partitions));
      const PlainResult want = plain_watershed(g.density, g.nb, g.nd, g.bands, g.widths, set.wind,
                                               set.max_partitions, set.depth_m);
      HourPartitions got;
      partitioner.partition(g.density.data(), g.nb, g.nd, g.bands, g.widths, set.wind, got);
      // These two stop the test on a mismatch, because the loop below indexes both results by
      // got.count.
      ASSERT_EQ(got.found, want.out.found);
      ASSERT_EQ(got.count, want.out.count);
      EXPECT_EQ(bits(got.total_m0), bits(want.out.total_m0));
      EXPECT_EQ(bits(got.rest_m0), bits(want.out.rest_m0));
      EXPECT_EQ(bits(got.rest_hs_m), bits(want.out.rest_hs_m));
      for (int s = 0; s < got.count; ++s) {
        SCOPED_TRACE("partition " + std::to_string(s + 1));
        const Partition& a = got.parts[static_cast<std::size_t>(s)];
        const Partition& b = want.out.parts[static_cast<std::size_t>(s)];
        expect_same(a.params, b.params);
        EXPECT_EQ(bits(a.m0), bits(b.m0));
        EXPECT_EQ(bits(a.forced_m0), bits(b.forced_m0));
        EXPECT_EQ(a.kind, b.kind);
      }
      // Counted, so that a wrong bin map gives one failure with its extent and not one per bin.
      // The map is read before the partitioner takes the next spectrum.
      int differing = 0;
      for (std::size_t b = 0; b < want.part_of_bin.size(); ++b)
        differing += partitioner.partition_of_bin(b) != want.part_of_bin[b];
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
}  // namespace buoyspec
