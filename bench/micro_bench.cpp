// Microbenchmarks of the hot pieces of a run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/met_record.hpp"
#include "archive/spectral_records.hpp"
#include "fields/field_format.hpp"
#include "fields/field_reader.hpp"
#include "fields/line_writer.hpp"
#include "spectrum/mem_estimate.hpp"
#include "spectrum/output_grids.hpp"
#include "wind/windstab.hpp"

namespace buoyspec {
namespace {

std::vector<float> densities(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 50.0f);
  std::vector<float> v(n);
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
    format_real(out, width, decimals, values[i++ & 4095]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatReal)->Args({9, 4})->Args({10, 5})->Args({6, 2});

void BM_WriteBandLines(benchmark::State& state) {
  // One band of the full-plane 2-D file: 145 values in 16 lines.
  LineWriter writer("(F6.4,9F9.4,/,1(6X,9F9.4))");
  TextSink sink;
  sink.attach(::open("/dev/null", O_WRONLY), "/dev/null");
  std::vector<float> values = densities(145);
  for (auto _ : state) writer.write_reals(sink, values);
  state.SetItemsProcessed(state.iterations() * 145);
}
BENCHMARK(BM_WriteBandLines);

const std::string kBTail = "9511011245 50 150 10010132 7502450              15 61270   0  1700"
                           "           83         0";
const std::string kITail = "95110112453 900      93  7525642568   6471000      94  7925012506  1313"
                           "1100      94  7725112493  3601";
const std::string kKTail = "9511011245       5 900     1234567 1000     2345678 1100     3456789"
                           " 1200     4567890 1300     5678901";

void BM_DecodeEnvelopeAndA(benchmark::State& state) {
  ReadLayout envelope("(9X,A1,I5,1X,A104)");
  ReadLayout a_tail("(5I2,35X,I3)");
  std::string line = "NDBC     A46042 9511010000 3674 12240 2098 1200               38";
  TextOrigin origin{"bench", 1, 1};
  for (auto _ : state) {
    std::int32_t station = 0, v[6];
    std::string_view texts[2];
    envelope.read(line, origin, 3, &station, texts);
    a_tail.read_ints(texts[1], origin, 6, v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_DecodeEnvelopeAndA);

void BM_DecodeB(benchmark::State& state) {
  MetDecoder decoder;
  MetFields fields;
  TextOrigin origin{"bench", 1, 17};
  for (auto _ : state) {
    decoder.decode(kBTail, origin, fields);
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_DecodeB);

void BM_DecodeI(benchmark::State& state) {
  ReadLayout tail("(5I2,I1,A104)");
  SpectralDecoder decoder;
  auto bands = std::make_unique<BandSet>();
  TextOrigin origin{"bench", 1, 17};
  for (auto _ : state) {
    std::int32_t v[6];
    std::string_view text;
    tail.read(kITail, origin, 7, v, &text);
    decoder.store_i_bands(text, origin, v[5], 1, *bands);
    benchmark::DoNotOptimize(bands->eband[3]);
  }
}
BENCHMARK(BM_DecodeI);

void BM_DecodeK(benchmark::State& state) {
  ReadLayout tail("(5I2,7X,I1,A104)");
  SpectralDecoder decoder;
  auto bands = std::make_unique<BandSet>();
  TextOrigin origin{"bench", 1, 17};
  for (auto _ : state) {
    std::int32_t v[6];
    std::string_view text;
    tail.read(kKTail, origin, 7, v, &text);
    decoder.store_k_bands(text, origin, v[5], 1, *bands);
    benchmark::DoNotOptimize(bands->eband[5]);
  }
}
BENCHMARK(BM_DecodeK);

void BM_MemEstimate(benchmark::State& state) {
  const DirectionTables tables = make_direction_tables();
  CircleValues dspec{};
  float alpha = 250.0f;
  for (auto _ : state) {
    MemMultipliers m = mem_multipliers(0.85f, 0.6f, alpha, alpha + 3.0f);
    mem_distribution(tables, m, 3.5f, dspec);
    benchmark::DoNotOptimize(dspec);
    alpha = alpha < 300.0f ? alpha + 0.1f : 200.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemEstimate);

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
  auto g = std::make_unique<Grids>();
  build_output_grids(*g, 3, 42, 20.0f, 1.609);
  BandSet::Column f{};
  const DirectionTables tables = make_direction_tables();
  for (int j = 1; j <= 47; ++j) {
    f[j] = 0.02f + 0.01f * static_cast<float>(j);
    CircleValues d{};
    mem_distribution(tables, mem_multipliers(0.8f, 0.5f, 250, 250), 1.0f + j, d);
    store_band(*g, j, d);
  }
  build_frequency_mapping(*g, f, 47);
  for (auto _ : state) {
    transform_spectrum(*g, f);
    benchmark::DoNotOptimize(g->etot);
  }
}
BENCHMARK(BM_TransformSet);

void BM_Windstab(benchmark::State& state) {
  float tair = 15.0f;
  for (auto _ : state) {
    float u10, obl, cd, z0, rhum = 0.8f;
    windstab(u10, obl, cd, z0, 8.0f, 5.0f, tair, 4.0f, rhum, 4.0f, 17.0f, 1013.0f, 10.0f);
    benchmark::DoNotOptimize(u10);
    tair = tair < 20.0f ? tair + 0.01f : 10.0f;
  }
}
BENCHMARK(BM_Windstab);

}  // namespace
}  // namespace buoyspec

BENCHMARK_MAIN();
