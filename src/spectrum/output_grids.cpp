#include "spectrum/output_grids.hpp"

#include <cmath>
#include <math.h>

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

void transform_spectrum(const ModelGrid& g, const FrequencyMapping& m, const BandStore& store,
                        const BandSet::Column& fband, HalfPlaneSpectrum& out) {
  out.total = 0;
  out.frequency_moment = 0;
  float cos_sum = 0;
  float sin_sum = 0;
  float largest = 0;
  // The running sums over the cells are one chain of additions each, in
  // cell order. They are formed a row behind the cells: while the sums of
  // row i - 1 run, the cells of row i (which need no sum) are computed in
  // the same loop, and their work fills the time the chains wait.
  double cos_terms[2][kHalfPlaneDirections + 1];
  double sin_terms[2][kHalfPlaneDirections + 1];
  const int n = g.frequency_count;
  for (int i = 1; i <= n + 1; ++i) {
    const bool cells = i <= n;
    const bool sums = i >= 2;
    const RowSetup row = cells ? row_setup(g, m, fband, i) : RowSetup{};
    double* cos_now = cos_terms[i & 1];
    double* sin_now = sin_terms[i & 1];
    const double* cos_before = cos_terms[(i - 1) & 1];
    const double* sin_before = sin_terms[(i - 1) & 1];
    const float* before = out.density[i - 1].data();
    float efreq = 0;
    for (int k = 1; k <= kHalfPlaneDirections; ++k) {
      if (cells) {
        const float value = cell(g, store, row, k);
        out.density[i][k] = value;
        cos_now[k] = static_cast<double>(value) * g.cos_grid[k];
        sin_now[k] = static_cast<double>(value) * g.sin_grid[k];
      }
      if (sums) {
        efreq = efreq + before[k];
        cos_sum = static_cast<float>(static_cast<double>(cos_sum) + cos_before[k]);
        sin_sum = static_cast<float>(static_cast<double>(sin_sum) + sin_before[k]);
      }
    }
    if (!sums) continue;
    const int j = i - 1;
    const float f = g.freq_hz[j];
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
  out.cos_sum = cos_sum;
  out.sin_sum = sin_sum;
}

}  // namespace buoyspec
