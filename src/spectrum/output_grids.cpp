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

}  // namespace

void build_output_grids(Grids& g, std::int32_t ifreq, std::int32_t nfreq, float shore,
                        double depexp) {
  g.nfreq = nfreq;
  g.ndir = kHalfPlaneDirections;
  g.dfdth = static_cast<float>(0.01 * static_cast<double>(kDegToRad) * 5.0);

  g.fmodel[1] = ifreq == 2 ? 0.06f : 0.04f;
  for (int i = 2; i <= nfreq; ++i) g.fmodel[i] = g.fmodel[i - 1] + 0.01f;

  for (int k = 1; k <= kHalfPlaneDirections; ++k) {
    g.hpdir[k] = static_cast<float>(5 * k - 90);
    g.hpsin[k] = sinf(g.hpdir[k] * kDegToRad);
    g.hpcos[k] = cosf(g.hpdir[k] * kDegToRad);
    g.depth_factor[k] = static_cast<float>(std::pow(static_cast<double>(g.hpcos[k]), depexp));

    // Circle angle of the grid direction, and the two bins around it.
    float x = g.hpdir[k] + shore;
    if (x < 0.0f) x = x + 360.0f;
    if (x > 360.0f) x = x - 360.0f;
    bool matched = false;
    for (int j = 1; j <= 143; ++j) {
      float lo = 2.5f * static_cast<float>(j);
      float hi = lo + 2.5f;
      if (lo <= x && x < hi) {
        g.ibinlo[k] = j;
        g.ibinhi[k] = j + 1;
        g.wbinlo[k] = (hi - x) / 2.5f;
        matched = true;
      }
    }
    if (!matched) {
      // Below 2.5 (shared between bin 1 and bin 144, which is 0) or exactly
      // 360 (wholly bin 144).
      g.ibinlo[k] = 1;
      g.ibinhi[k] = 144;
      float w = x / 2.5f;
      g.wbinlo[k] = w <= 1.0f ? w : 0.0f;
    }
  }

  for (int i = 1; i <= kMaxModelFrequencies; ++i) g.ibandlo[i] = g.ibandhi[i] = 1;
  g.mapped_bands = 0;
}

void store_band(Grids& g, int j, const CircleValues& dspec) { g.spec2d[j] = dspec; }

void build_frequency_mapping(Grids& g, const BandSet::Column& fband, int nb) {
  for (int i = 1; i <= g.nfreq; ++i) {
    float f = g.fmodel[i];
    bool matched = false;
    for (int j = 1; j <= nb - 1; ++j) {
      if (fband[j] <= f && f < fband[j + 1]) {
        g.ibandlo[i] = j;
        g.ibandhi[i] = j + 1;
        matched = true;
      }
    }
    if (matched) continue;
    // Outside the archive's bands the end band's densities are used as they are.
    if (f < fband[1]) {
      g.ibandlo[i] = g.ibandhi[i] = 1;
    } else if (f >= fband[nb]) {
      g.ibandlo[i] = g.ibandhi[i] = nb;
    }
  }
  g.mapped_bands = nb;
  for (int j = 1; j <= nb; ++j) g.mapped_fband[j] = fband[j];
}

void update_frequency_mapping(Grids& g, const BandSet::Column& fband, int nb) {
  if (nb < 1) return;
  bool same = nb == g.mapped_bands;
  for (int j = 1; same && j <= nb; ++j) same = fband[j] == g.mapped_fband[j];
  if (!same) build_frequency_mapping(g, fband, nb);
}

void transform_spectrum(Grids& g, const BandSet::Column& fband) {
  g.etot = 0;
  g.eftot = 0;
  g.ecos = 0;
  g.esin = 0;
  float largest = 0;
  for (int i = 1; i <= g.nfreq; ++i) {
    const int B = g.ibandlo[i];
    const int C = g.ibandhi[i];
    const float f = g.fmodel[i];
    // Weight of band B: linear in frequency between the two bands.
    const float r = B == C ? 1.0f : fabsf((f - fband[C]) / (fband[B] - fband[C]));
    float efreq = 0;
    for (int k = 1; k <= kHalfPlaneDirections; ++k) {
      const int lo = g.ibinlo[k];
      const int hi = g.ibinhi[k];
      float a, b;
      if (B == C) {
        a = g.spec2d[B][lo];
        b = g.spec2d[B][hi];
      } else {
        a = blend(g.spec2d[B][lo], r, g.spec2d[C][lo]);
        b = blend(g.spec2d[B][hi], r, g.spec2d[C][hi]);
      }
      float s = blend(a, g.wbinlo[k], b);
      float value = s * g.depth_factor[k];
      g.shalf[i][k] = value;
      efreq = efreq + value;
      g.ecos = static_cast<float>(static_cast<double>(g.ecos) +
                                  static_cast<double>(value) * g.hpcos[k]);
      g.esin = static_cast<float>(static_cast<double>(g.esin) +
                                  static_cast<double>(value) * g.hpsin[k]);
    }
    g.efreq[i] = efreq;
    // The lowest of several equal maxima is the peak.
    if (efreq > largest) {
      largest = efreq;
      g.fpeak = f;
    }
    g.etot = g.etot + efreq;
    g.eftot = static_cast<float>(static_cast<double>(g.eftot) + static_cast<double>(f) * efreq);
  }
}

}  // namespace buoyspec
