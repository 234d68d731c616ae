// Microbenchmarks of the hot pieces of a run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "archive/line_decoder.hpp"
#include "fields/field_format.hpp"
#include "fields/field_reader.hpp"
#include "fields/line_writer.hpp"
#include "spectrum/estimator_table.hpp"
#include "spectrum/estimators.hpp"
#include "spectrum/exact_expf.hpp"
#include "spectrum/mem_estimate.hpp"
#include "spectrum/output_grids.hpp"
#include "spectrum/partitions.hpp"
#include "wind/windstab.hpp"

namespace buoyspec {
namespace {

// Each benchmark prepares its tables, buffers and inputs before the state loop, so only the calls
// inside the loop are timed, and DoNotOptimize keeps their results from being discarded. Several
// step one input through a range, so that successive calls get different arguments. Random inputs,
// such as the values made here, come from fixed seeds and are the same on each run of a given
// build. Where items are counted, the rate is per value, band or hour, not per iteration.
std::vector<float> densities(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 50.0f);
  std::vector<float> v(n);
  // The product of two draws stays within 0 to 50 but leans towards small values: 10 and 20 give
  // 4, and the mean is 12.5 instead of 25.
  for (float& x : v) x = u(rng) * u(rng) / 50.0f;
  return v;
}

void BM_FormatReal(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int decimals = static_cast<int>(state.range(1));
  std::vector<float> values = densities(4096);
  char out[16];
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because 4096 is a power of two: 4096 & 4095 is 0. Changing the
    // number of values means changing the mask.
    format_real(out, width, decimals, values[i++ & 4095]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
// Pairs of width and decimals. The first two are the F9.4 and F10.5 fields that the line
// benchmarks below write.
BENCHMARK(BM_FormatReal)->Args({9, 4})->Args({10, 5})->Args({6, 2});

void BM_WriteBandLines(benchmark::State& state) {
  // One band of the full-plane 2-D file: 145 values in 16 lines.
  LineWriter writer("(F6.4,9F9.4,/,1(6X,9F9.4))");
  TextSink sink;
  sink.attach(::open("/dev/null", O_WRONLY), "/dev/null");
  // The first line takes 1 + 9 values and the repeated group 9 a line, so 145 values make 1 + 15
  // lines.
  std::vector<float> values = densities(145);
  for (auto _ : state) writer.write_reals(sink, values);
  // Counts values, so the rate can be set beside that of BM_FormatReal, which formats one value
  // per iteration.
  state.SetItemsProcessed(state.iterations() * 145);
}
BENCHMARK(BM_WriteBandLines);

// The spectrum of one *.eng block: 42 model frequencies of 35 densities, a
// row (five lines of seven) at a time as the writer gives them.
void BM_WriteEngRows(benchmark::State& state) {
  LineWriter writer("(1(7(1X,F10.5)))");
  TextSink sink;
  sink.attach(::open("/dev/null", O_WRONLY), "/dev/null");
  // All 42 rows lie end to end, 1470 values; row i starts at 35 * i.
  std::vector<float> values = densities(42 * 35);
  for (auto _ : state)
    for (int i = 0; i < 42; ++i)
      writer.write_reals(sink, std::span<const float>(values.data() + 35 * i, 35));
  state.SetItemsProcessed(state.iterations() * 42 * 35);
}
BENCHMARK(BM_WriteEngRows);

// These three texts are record tails and go straight to b_tail, i_tail and k_tail, so the envelope
// step is not part of those timings.
const std::string kBTail = "9511011245 50 150 10010132 7502450              15 61270   0  1700"
                           "           83         0";
// Adjacent literals join with nothing between them, so the 1313 and 1100 at the break become
// 13131100. Blanks at a break have to be written out.
const std::string kITail = "95110112453 900      93  7525642568   6471000      94  7925012506  1313"
                           "1100      94  7725112493  3601";
const std::string kKTail = "9511011245       5 900     1234567 1000     2345678 1100     3456789"
                           " 1200     4567890 1300     5678901";

// Times both steps together, since a_tail reads the tail that envelope returns.
void BM_DecodeEnvelopeAndA(benchmark::State& state) {
  LineDecoder decoder;
  std::string line = "NDBC     A46042 9511010000 3674 12240 2098 1200               38";
  TextOrigin origin{"bench", 1, 1};
  for (auto _ : state) {
    const EnvelopeRecord e = decoder.envelope(line, origin);
    ARecord a = decoder.a_tail(e.tail, origin);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_DecodeEnvelopeAndA);

void BM_DecodeB(benchmark::State& state) {
  LineDecoder decoder;
  TextOrigin origin{"bench", 1, 1};
  for (auto _ : state) {
    MetRecord r = decoder.b_tail(kBTail, origin);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeB);

// Decoding takes two calls in a fixed order: i_tail returns the band text and count that
// store_i_bands then needs. The BandSet is allocated once and overwritten on each pass, so
// allocation is not timed.
void BM_DecodeI(benchmark::State& state) {
  LineDecoder decoder;
  auto bands = std::make_unique<BandSet>();
  TextOrigin origin{"bench", 1, 1};
  for (auto _ : state) {
    const SpectralTail t = decoder.i_tail(kITail, origin);
    decoder.store_i_bands(t.band_text, origin, t.band_count, 1, *bands);
    benchmark::DoNotOptimize(bands->energy_m2_hz[3]);
  }
}
BENCHMARK(BM_DecodeI);

// The same two steps as BM_DecodeI, through the K pair of calls.
void BM_DecodeK(benchmark::State& state) {
  LineDecoder decoder;
  auto bands = std::make_unique<BandSet>();
  TextOrigin origin{"bench", 1, 1};
  for (auto _ : state) {
    const SpectralTail t = decoder.k_tail(kKTail, origin);
    decoder.store_k_bands(t.band_text, origin, t.band_count, 1, *bands);
    benchmark::DoNotOptimize(bands->energy_m2_hz[5]);
  }
}
BENCHMARK(BM_DecodeK);

// One band per iteration, multipliers and distribution together. BM_MemBoundOnly times the
// multipliers alone with the same inputs, so the difference between the two is roughly the cost of
// mem_distribution.
void BM_MemEstimate(benchmark::State& state) {
  const DirectionTables tables = make_direction_tables();
  CircleValues dspec{};
  float alpha = 250.0f;
  for (auto _ : state) {
    MemMultipliers m = mem_multipliers(0.85f, 0.6f, alpha, alpha + 3.0f);
    mem_distribution(tables, m, 3.5f, dspec);
    benchmark::DoNotOptimize(dspec);
    // Climbs by 0.1 to 300, then drops to 200, so after the first climb a full sweep takes about
    // 1000 iterations.
    alpha = alpha < 300.0f ? alpha + 0.1f : 200.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemEstimate);

// The distributions of a whole set of 47 bands at once (the engine's call),
// per band.
void BM_MemDistributionsOfASet(benchmark::State& state) {
  const DirectionTables tables = make_direction_tables();
  std::vector<MemMultipliers> m;
  std::vector<float> eband;
  for (int j = 0; j < 47; ++j) {
    const float a = 200.0f + 2.0f * static_cast<float>(j);
    const float r1 = 0.3f + 0.012f * static_cast<float>(j);
    // The multipliers are made before the loop and not timed, unlike in BM_MemEstimate. Over the
    // 47 bands r1 runs from 0.3 to 0.852 and the first direction from 200 to 292.
    m.push_back(mem_multipliers(r1, r1 * r1, a, a + 3.0f));
    eband.push_back(0.5f + static_cast<float>(j));
  }
  std::vector<CircleValues> dspec(47);
  for (auto _ : state) {
    mem_distributions(tables, m.data(), eband.data(), 47, dspec.data());
    benchmark::DoNotOptimize(dspec.data());
  }
  state.SetItemsProcessed(state.iterations() * 47);
}
BENCHMARK(BM_MemDistributionsOfASet);

// The library-exact exponential over an array of the distribution's size.
void BM_ExactExpf(benchmark::State& state) {
  std::vector<float> x(144), y(144);
  // The arguments run from -20 to 22.9, so both tiny and large results occur.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = -20.0f + 0.3f * static_cast<float>(i);
  for (auto _ : state) {
    exact_expf(x.data(), y.data(), x.size());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * 144);
}
BENCHMARK(BM_ExactExpf);

// The baseline for BM_ExactExpf: the same 144 arguments, with one expf call for each element.
void BM_LibraryExpf(benchmark::State& state) {
  std::vector<float> x(144), y(144);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = -20.0f + 0.3f * static_cast<float>(i);
  for (auto _ : state) {
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = expf(x[i]);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * 144);
}
BENCHMARK(BM_LibraryExpf);

void BM_MemBoundOnly(benchmark::State& state) {
  float alpha = 250.0f;
  for (auto _ : state) {
    MemMultipliers m = mem_multipliers(0.85f, 0.6f, alpha, alpha + 3.0f);
    benchmark::DoNotOptimize(m);
    alpha = alpha < 300.0f ? alpha + 0.1f : 200.0f;
  }
}
BENCHMARK(BM_MemBoundOnly);

void BM_TransformSet(benchmark::State& state) {
  // 47 bands onto 42 model frequencies and the 35 half-plane directions.
  const ModelGrid grid = build_model_grid(FrequencySet::WithBay, 20.0f, 1.609);
  FrequencyMapping mapping;
  auto store = std::make_unique<BandStore>();
  auto half = std::make_unique<HalfPlaneSpectrum>();
  BandSet::Column f{};
  const DirectionTables tables = make_direction_tables();
  // Bands are numbered from 1 here, in both the frequency column and the store, so element 0 is
  // not filled. The frequencies run from 0.03 to 0.49.
  for (int j = 1; j <= 47; ++j) {
    f[j] = 0.02f + 0.01f * static_cast<float>(j);
    mem_distribution(tables, mem_multipliers(0.8f, 0.5f, 250, 250), 1.0f + j, store->density[j]);
  }
  // Needs the frequencies filled in above. It is built once, so the loop times only the transform.
  build_frequency_mapping(mapping, grid, f, 47);
  for (auto _ : state) {
    transform_spectrum(grid, mapping, *store, f, *half);
    benchmark::DoNotOptimize(half->total);
  }
}
BENCHMARK(BM_TransformSet);

void BM_Windstab(benchmark::State& state) {
  float tair = 15.0f;
  for (auto _ : state) {
    StabilityResult r = windstab({8.0f, 5.0f, tair, 4.0f, 0.8f, 4.0f, 17.0f, 1013.0f, 10.0f});
    benchmark::DoNotOptimize(r);
    // Sweeps the third input between 10 and 20 in steps of 0.01, starting from 15.
    tair = tair < 20.0f ? tair + 0.01f : 10.0f;
  }
}
BENCHMARK(BM_Windstab);

// The three directional estimators on realistic bands: r1 from 0.3 to 0.9,
// r2 near r1^2, the second direction within a few degrees of the first, all
// with moments the two new estimators reach (a band that falls back would
// time the closed form). One band per iteration, cycling through 64.
struct BandInput {
  float r1, r2, alpha1, alpha2, eband;
};

// Draws bands until 64 have passed the check, with no limit on the number of tries. The seed is
// fixed and the check does not depend on the estimator being timed, so all estimators get the same
// bands.
std::vector<BandInput> realistic_bands(const DirectionTables& tables) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> r1s(0.3f, 0.9f), spread(0.85f, 1.1f), dir(0.0f, 360.0f),
      offset(-3.0f, 3.0f), energy(0.01f, 20.0f);
  std::vector<BandInput> bands;
  CircleValues dspec{};
  // The mask 63 in BM_EstimateBand relies on this count.
  while (bands.size() < 64) {
    BandInput b;
    b.r1 = r1s(rng);
    // With r1 = 0.9, r2 lies between about 0.69 and 0.89.
    b.r2 = b.r1 * b.r1 * spread(rng);
    b.alpha1 = dir(rng);
    // Not wrapped, so it can fall slightly outside the circle: 359 + 2.5 gives 361.5.
    b.alpha2 = b.alpha1 + offset(rng);
    b.eband = energy(rng);
    // The distribution is scratch here; only the status decides whether the band is kept.
    if (!estimate_band(Estimator::Exact, tables, b.r1, b.r2, b.alpha1, b.alpha2, b.eband, dspec)
             .fell_back())
      bands.push_back(b);
  }
  return bands;
}

// The estimator of the table's row given as the benchmark's first argument.
Estimator estimator_of(const benchmark::State& state) {
  return estimator_table()[static_cast<std::size_t>(state.range(0))].estimator;
}

// Every row of the table, as the first argument.
std::vector<std::int64_t> every_estimator() {
  return benchmark::CreateDenseRange(0, static_cast<int>(estimator_table().size()) - 1, 1);
}

void BM_EstimateBand(benchmark::State& state) {
  const Estimator e = estimator_of(state);
  const DirectionTables tables = make_direction_tables();
  const std::vector<BandInput> bands = realistic_bands(tables);
  CircleValues dspec{};
  std::size_t i = 0;
  for (auto _ : state) {
    const BandInput& b = bands[i++ & 63];
    EstimateStatus s = estimate_band(e, tables, b.r1, b.r2, b.alpha1, b.alpha2, b.eband, dspec);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(dspec);
  }
  // Shows the estimator's name beside the result, which otherwise carries only the row number.
  state.SetLabel(std::string(estimator_name(e)));
  state.SetItemsProcessed(state.iterations());
}
// The arguments are worked out while static objects are initialised, before main runs, so
// estimator_table has to be usable that early.
BENCHMARK(BM_EstimateBand)->ArgsProduct({every_estimator()});

// One band shape at a time, r1 in hundredths (r2 = r1^2, alpha2 = alpha1):
// how the cost grows with the sharpness of the peak.
void BM_EstimateBandAtR1(benchmark::State& state) {
  const Estimator e = estimator_of(state);
  const float r1 = static_cast<float>(state.range(1)) / 100.0f;
  const DirectionTables tables = make_direction_tables();
  CircleValues dspec{};
  float alpha = 250.0f;
  for (auto _ : state) {
    EstimateStatus s = estimate_band(e, tables, r1, r1 * r1, alpha, alpha, 3.5f, dspec);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(dspec);
    alpha = alpha < 300.0f ? alpha + 0.1f : 200.0f;
  }
  state.SetLabel(std::string(estimator_name(e)));
}
// Pairs each estimator with each r1, so three table rows would give nine benchmarks.
BENCHMARK(BM_EstimateBandAtR1)->ArgsProduct({every_estimator(), {30, 60, 90}});

// The wave systems of one hour of 47 bands x 144 directions: a swell and a
// wind sea from other directions, estimated by the closed form, as
// --partitions watershed finds them (with a wind, for the classes).
void BM_WatershedHour(benchmark::State& state) {
  const DirectionTables tables = make_direction_tables();
  std::vector<float> density;
  std::vector<double> freq;
  std::vector<SpectrumBand> bands;
  CircleValues d{};
  for (int j = 0; j < 47; ++j) {
    const double f = 0.02 + 0.01 * j;
    // Two bell curves over frequency: the swell peaks at 3.0 at 0.08 Hz and the wind sea at 0.6 at
    // 0.22 Hz.
    const double swell = 3.0 * std::exp(-0.5 * std::pow((f - 0.08) / 0.012, 2));
    const double sea = 0.6 * std::exp(-0.5 * std::pow((f - 0.22) / 0.04, 2));
    // A band gets a single direction, that of the stronger system, though its energy is the sum of
    // both. The change falls between 0.11 Hz, where swell leads by 0.13 to 0.01, and 0.12 Hz,
    // where the sea leads by 0.026 to 0.012.
    const float from = swell > sea ? 200.0f : 290.0f;
    const float r1 = swell > sea ? 0.85f : 0.6f;
    // The added 0.01 keeps the energy above zero in bands where both curves have all but vanished.
    mem_distribution(tables, mem_multipliers(r1, r1 * r1, from, from + 2.0f),
                     static_cast<float>(swell + sea + 0.01), d);
    // Directions count from 1 in the circle but are packed from 0 here: direction k of band j
    // lands at j * kDirections + k - 1, the row order partition is given below.
    for (int k = 1; k <= kDirections; ++k) density.push_back(d[static_cast<std::size_t>(k)]);
    freq.push_back(f);
    SpectrumBand b;
    b.freq_hz = f;
    b.directed = true;
    bands.push_back(b);
  }
  const std::vector<double> widths = layout_band_widths(freq);
  // The partitioner and its output are built once and reused, so the loop does not time their
  // construction.
  Partitioner partitioner(kDefaultMaxPartitions, NAN);
  HourPartitions out;
  for (auto _ : state) {
    // The wind's second value, 290, equals the direction given to the wind sea above.
    partitioner.partition(density.data(), 47, kDirections, bands, widths, {12.0f, 290.0f}, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WatershedHour);

}  // namespace
}  // namespace buoyspec

// Expands to the program's main function, so it has to stay outside the namespaces.
BENCHMARK_MAIN();
