#include "spectrum/output_grids.hpp"

#include <cmath>
#include <math.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace buoyspec {
namespace {

// a * w + b * (1 - w) with the products and the sum in double precision and
// 1 - w rounded to single first.
float blend(float a, float w, float b) {
  float rest = 1.0f - w;
  return static_cast<float>(static_cast<double>(a) * w + static_cast<double>(b) * rest);
}

constexpr float kFirstModelFrequencyHz = 0.04f;
constexpr double kModelFrequencyStepDouble = 0.01;
constexpr float kFirstWindSeaFrequencyHz = 0.06f;

}  // namespace

FrequencySet frequency_set_of(std::int32_t answer) {
  if (answer == 2) return FrequencySet::WindSea;
  if (answer == 3) return FrequencySet::WithBay;
  return FrequencySet::General;
}

int frequency_count(FrequencySet set) {
  switch (set) {
    case FrequencySet::WindSea: return 40;
    case FrequencySet::WithBay: return 42;
    case FrequencySet::General: break;
  }
  return 30;
}

ModelGrid build_model_grid(FrequencySet set, float rotation, double depth_exponent) {
  ModelGrid g;
  g.frequency_count = frequency_count(set);
  // The product is formed in double precision from the double 0.01.
  g.frequency_direction_step = static_cast<float>(
      kModelFrequencyStepDouble * static_cast<double>(kDegToRad) *
      static_cast<double>(kHalfPlaneStepDeg));

  g.freq_hz[1] = set == FrequencySet::WindSea ? kFirstWindSeaFrequencyHz : kFirstModelFrequencyHz;
  for (int i = 2; i <= g.frequency_count; ++i) g.freq_hz[i] = g.freq_hz[i - 1] + kModelFrequencyStepHz;

  for (int k = 1; k <= kHalfPlaneDirections; ++k) {
    g.grid_deg[k] = static_cast<float>(half_plane_grid_deg(k));
    g.sin_grid[k] = sinf(g.grid_deg[k] * kDegToRad);
    g.cos_grid[k] = cosf(g.grid_deg[k] * kDegToRad);
    g.depth_factor[k] = static_cast<float>(std::pow(static_cast<double>(g.cos_grid[k]), depth_exponent));

    // Circle angle of the grid direction, and the two bins around it.
    float x = g.grid_deg[k] + rotation;
    if (x < 0.0f) x = x + 360.0f;
    if (x > 360.0f) x = x - 360.0f;
    bool matched = false;
    for (int j = 1; j <= kDirections - 1; ++j) {
      float lo = kDirectionStepDeg * static_cast<float>(j);
      float hi = lo + kDirectionStepDeg;
      if (lo <= x && x < hi) {
        g.lower_bin[k] = j;
        g.upper_bin[k] = j + 1;
        g.lower_weight[k] = (hi - x) / kDirectionStepDeg;
        matched = true;
      }
    }
    if (!matched) {
      // Below 2.5 (shared between bin 1 and bin 144, which is 0) or exactly
      // 360 (wholly bin 144).
      g.lower_bin[k] = 1;
      g.upper_bin[k] = kDirections;
      float w = x / kDirectionStepDeg;
      g.lower_weight[k] = w <= 1.0f ? w : 0.0f;
    }
  }
  return g;
}

FrequencyMapping::FrequencyMapping() {
  for (int i = 1; i <= kMaxModelFrequencies; ++i) lower_band[i] = upper_band[i] = 1;
}

void build_frequency_mapping(FrequencyMapping& m, const ModelGrid& g,
                             const BandSet::Column& fband, int nb) {
  for (int i = 1; i <= g.frequency_count; ++i) {
    float f = g.freq_hz[i];
    bool matched = false;
    for (int j = 1; j <= nb - 1; ++j) {
      if (fband[j] <= f && f < fband[j + 1]) {
        m.lower_band[i] = j;
        m.upper_band[i] = j + 1;
        matched = true;
      }
    }
    if (matched) continue;
    // Outside the archive's bands the end band's densities are used as they are.
    if (f < fband[1]) {
      m.lower_band[i] = m.upper_band[i] = 1;
    } else if (f >= fband[nb]) {
      m.lower_band[i] = m.upper_band[i] = nb;
    }
  }
  m.mapped_band_count = nb;
  for (int j = 1; j <= nb; ++j) m.mapped_freq_hz[j] = fband[j];
}

void update_frequency_mapping(FrequencyMapping& m, const ModelGrid& g,
                              const BandSet::Column& fband, int nb) {
  if (nb < 1) return;
  bool same = nb == m.mapped_band_count;
  for (int j = 1; same && j <= nb; ++j) same = fband[j] == m.mapped_freq_hz[j];
  if (!same) build_frequency_mapping(m, g, fband, nb);
}

namespace {

// A row of cells (model frequency i): its two archive bands and the weight
// of the first. A cell is store.density resampled, times the depth factor.
struct RowSetup {
  int B = 1, C = 1;
  float r = 1.0f;
};

[[gnu::always_inline]] inline RowSetup row_setup(const ModelGrid& g, const FrequencyMapping& m,
                                                 const BandSet::Column& fband, int i) {
  RowSetup row;
  row.B = m.lower_band[i];
  row.C = m.upper_band[i];
  // Weight of band B: linear in frequency between the two bands.
  row.r = row.B == row.C ? 1.0f
                         : fabsf((g.freq_hz[i] - fband[row.C]) / (fband[row.B] - fband[row.C]));
  return row;
}

[[gnu::always_inline]] inline float cell(const ModelGrid& g, const BandStore& store,
                                         const RowSetup& row, int k) {
  const int lo = g.lower_bin[k];
  const int hi = g.upper_bin[k];
  float a, b;
  if (row.B == row.C) {
    a = store.density[row.B][lo];
    b = store.density[row.B][hi];
  } else {
    a = blend(store.density[row.B][lo], row.r, store.density[row.C][lo]);
    b = blend(store.density[row.B][hi], row.r, store.density[row.C][hi]);
  }
  float s = blend(a, g.lower_weight[k], b);
  return s * g.depth_factor[k];
}

}  // namespace

namespace {

#if defined(__x86_64__)
bool cells_with_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// blend() on four lanes: a * w + b * (1 - w), the products and the sum in
// double precision and 1 - w rounded to single first.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128 blend4(__m128 a, __m128 w, __m128 b) {
  const __m128 rest = _mm_sub_ps(_mm_set1_ps(1.0f), w);
  return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(a), _mm256_cvtps_pd(w)),
                                       _mm256_mul_pd(_mm256_cvtps_pd(b), _mm256_cvtps_pd(rest))));
}

// The running sums over the cells of a row after the ones before it: each
// one chain of additions in cell order.
struct RunningSums {
  float cos_sum = 0, sin_sum = 0, efreq = 0;
  [[gnu::always_inline]] void add(float cell, double cos_term, double sin_term) {
    efreq = efreq + cell;
    cos_sum = static_cast<float>(static_cast<double>(cos_sum) + cos_term);
    sin_sum = static_cast<float>(static_cast<double>(sin_sum) + sin_term);
  }
};

// row_cells four cells at a time, the same operations lane by lane (the
// last three of the 35 one by one); meanwhile the sums of the row before,
// cell by cell, so that the chains' waits overlap the cells' work.
[[gnu::target("avx2")]] void row_cells_avx2(const ModelGrid& g, const BandStore& store,
                                           const RowSetup& row, float* cells, double* cos_terms,
                                           double* sin_terms, const float* cells_before,
                                           const double* cos_before, const double* sin_before,
                                           RunningSums& sums) {
  const float* dB = store.density[row.B].data();
  const float* dC = store.density[row.C].data();
  const __m128 r = _mm_set1_ps(row.r);
  int k = 1;
  for (; k + 3 <= kHalfPlaneDirections; k += 4) {
    const std::int32_t* lo = &g.lower_bin[k];
    const std::int32_t* hi = &g.upper_bin[k];
    __m128 a = _mm_setr_ps(dB[lo[0]], dB[lo[1]], dB[lo[2]], dB[lo[3]]);
    __m128 b = _mm_setr_ps(dB[hi[0]], dB[hi[1]], dB[hi[2]], dB[hi[3]]);
    if (row.B != row.C) {
      a = blend4(a, r, _mm_setr_ps(dC[lo[0]], dC[lo[1]], dC[lo[2]], dC[lo[3]]));
      b = blend4(b, r, _mm_setr_ps(dC[hi[0]], dC[hi[1]], dC[hi[2]], dC[hi[3]]));
    }
    const __m128 s = blend4(a, _mm_loadu_ps(&g.lower_weight[k]), b);
    const __m128 value = _mm_mul_ps(s, _mm_loadu_ps(&g.depth_factor[k]));
    _mm_storeu_ps(cells + k, value);
    const __m256d v = _mm256_cvtps_pd(value);
    _mm256_storeu_pd(cos_terms + k, _mm256_mul_pd(v, _mm256_cvtps_pd(_mm_loadu_ps(&g.cos_grid[k]))));
    _mm256_storeu_pd(sin_terms + k, _mm256_mul_pd(v, _mm256_cvtps_pd(_mm_loadu_ps(&g.sin_grid[k]))));
    if (cells_before != nullptr)
      for (int q = k; q < k + 4; ++q) sums.add(cells_before[q], cos_before[q], sin_before[q]);
  }
  for (; k <= kHalfPlaneDirections; ++k) {
    const float value = cell(g, store, row, k);
    cells[k] = value;
    cos_terms[k] = static_cast<double>(value) * g.cos_grid[k];
    sin_terms[k] = static_cast<double>(value) * g.sin_grid[k];
    if (cells_before != nullptr) sums.add(cells_before[k], cos_before[k], sin_before[k]);
  }
}
#endif

}  // namespace

void transform_spectrum(const ModelGrid& g, const FrequencyMapping& m, const BandStore& store,
                        const BandSet::Column& fband, HalfPlaneSpectrum& out) {
  out.total = 0;
  out.frequency_moment = 0;
  float largest = 0;
#if defined(__x86_64__)
  const bool avx2 = cells_with_avx2();
#else
  const bool avx2 = false;
#endif
  // The running sums over the cells are one chain of additions each, in
  // cell order. They are formed a row behind the cells: the cells of row i
  // (which need no sum) are computed in the same loop as the sums of row
  // i - 1, and fill the time the chains wait.
  double cos_terms[2][kHalfPlaneDirections + 1];
  double sin_terms[2][kHalfPlaneDirections + 1];
  RunningSums sums;
  const int n = g.frequency_count;
  for (int i = 1; i <= n + 1; ++i) {
    const int j = i - 1;  // the row whose sums are formed
    const float* cells_before = j >= 1 ? out.density[j].data() : nullptr;
    const double* cos_before = cos_terms[j & 1];
    const double* sin_before = sin_terms[j & 1];
    sums.efreq = 0;
    if (i <= n) {
      const RowSetup row = row_setup(g, m, fband, i);
      float* cells = out.density[i].data();
#if defined(__x86_64__)
      if (avx2) {
        row_cells_avx2(g, store, row, cells, cos_terms[i & 1], sin_terms[i & 1], cells_before,
                       cos_before, sin_before, sums);
      } else
#endif
      {
        for (int k = 1; k <= kHalfPlaneDirections; ++k) {
          const float value = cell(g, store, row, k);
          cells[k] = value;
          cos_terms[i & 1][k] = static_cast<double>(value) * g.cos_grid[k];
          sin_terms[i & 1][k] = static_cast<double>(value) * g.sin_grid[k];
          if (cells_before != nullptr) sums.add(cells_before[k], cos_before[k], sin_before[k]);
        }
      }
    } else {
      for (int k = 1; k <= kHalfPlaneDirections; ++k)
        sums.add(cells_before[k], cos_before[k], sin_before[k]);
    }
    if (j == 0) continue;
    const float f = g.freq_hz[j];
    const float efreq = sums.efreq;
    out.frequency_sum[j] = efreq;
    // The lowest of several equal maxima is the peak.
    if (efreq > largest) {
      largest = efreq;
      out.peak_freq_hz = f;
    }
    out.total = out.total + efreq;
    out.frequency_moment =
        static_cast<float>(static_cast<double>(out.frequency_moment) + static_cast<double>(f) * efreq);
  }
  out.cos_sum = sums.cos_sum;
  out.sin_sum = sums.sin_sum;
}

}  // namespace buoyspec
