#include "spectrum/mem_estimate.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <math.h>

#include "spectrum/exact_expf.hpp"
#if defined(__x86_64__)
#include "spectrum/exact_expf_avx2.hpp"
#endif

namespace buoyspec {

DirectionTables make_direction_tables() {
  DirectionTables t;
  t.dpsi = kDirectionStepDeg * kDegToRad;
  for (int b = 1; b <= kDirections; ++b) {
    float psi = static_cast<float>(b) * t.dpsi;
    float psi2 = psi + psi;
    t.cos1[b] = cosf(psi);
    t.sin1[b] = sinf(psi);
    t.cos2[b] = cosf(psi2);
    t.sin2[b] = sinf(psi2);
  }
  return t;
}

namespace {

// Twice the degree factor: the second direction enters as 2 alpha2.
constexpr float kTwoDegToRad = 0.03490658f;
static_assert(kTwoDegToRad == 2.0f * kDegToRad);

// Multipliers larger than this (in length) are scaled to length 1.
constexpr float kMultiplierBound = 50.0f;

}  // namespace

namespace {

// The Fourier coefficients on the circle of travel directions, and their
// sum of squares. The first direction is turned into radians in double
// precision, the second in single precision.
struct Coefficients {
  float a1, b1, a2, b2;
  double s;
};

// The sine and cosine that a direction contributes (of alpha1 in double
// precision, of 2 alpha2 in single), rounded to float.
struct DirectionTerms {
  float sin_a1, cos_a1, cos_2a2, sin_2a2;
};

[[gnu::always_inline]] inline void first_direction(float alpha1, float& su, float& cu) {
  double u = static_cast<double>(alpha1) * static_cast<double>(kDegToRad);
  su = static_cast<float>(std::sin(u));
  cu = static_cast<float>(std::cos(u));
}

[[gnu::always_inline]] inline void second_direction(float alpha2, float& cv, float& sv) {
  float v = alpha2 * kTwoDegToRad;
  cv = cosf(v);
  sv = sinf(v);
}

[[gnu::always_inline]] inline Coefficients coefficients_of(float r1, float r2, float su, float cu,
                                                           float cv, float sv) {
  Coefficients c;
  c.a1 = -(r1 * su);
  c.b1 = -(r1 * cu);
  c.a2 = -(r2 * cv);
  c.b2 = r2 * sv;
  c.s = static_cast<double>(c.a1) * c.a1 + static_cast<double>(c.b1) * c.b1 +
        static_cast<double>(c.a2) * c.a2 + static_cast<double>(c.b2) * c.b2;
  return c;
}

[[gnu::always_inline]] inline Coefficients coefficients(float r1, float r2, float alpha1,
                                                        float alpha2) {
  float su, cu, cv, sv;
  first_direction(alpha1, su, cu);
  second_direction(alpha2, cv, sv);
  return coefficients_of(r1, r2, su, cu, cv, sv);
}

// The damping's cosine: coefficients of a sharply peaked band are reduced
// by up to a quarter before the multipliers are formed.
[[gnu::always_inline]] inline float damping_cosine(double s) {
  return static_cast<float>(std::cos((s - 1.0) * static_cast<double>(kPi)));
}

[[gnu::always_inline]] inline MemMultipliers multipliers_of(const Coefficients& k, float c) {
  float w = 0.875f - 0.125f * c;
  float a1d = static_cast<float>(static_cast<double>(w) * k.a1);
  float b1d = static_cast<float>(static_cast<double>(w) * k.b1);
  float a2d = static_cast<float>(static_cast<double>(w) * k.a2);
  float b2d = static_cast<float>(static_cast<double>(w) * k.b2);

  float a1sq = a1d * a1d;
  float b1sq = static_cast<float>(static_cast<double>(b1d) * b1d);
  float gsum = static_cast<float>(1.0 + static_cast<double>(a1sq) + static_cast<double>(b1sq) +
                                  static_cast<double>(a2d) * a2d +
                                  static_cast<double>(b2d) * b2d);

  // The damped coefficients and their sum of squares plus one, in double
  // precision for the multipliers.
  const double ca1 = a1d, cb1 = b1d, ca2 = a2d, cb2 = b2d, g = gsum;
  MemMultipliers m;
  m.damping = w;
  m.lam1 = static_cast<float>(2.0 * ca1 * (ca2 - g) + 2.0 * cb1 * cb2);
  m.lam2 = static_cast<float>(2.0 * cb1 * (-ca2 - g) + 2.0 * ca1 * cb2);
  m.lam3 = static_cast<float>((static_cast<double>(a1sq) - static_cast<double>(b1sq)) -
                              2.0 * ca2 * g);
  m.lam4 = static_cast<float>(2.0 * ca1 * cb1 - 2.0 * cb2 * g);

  float norm = sqrtf(m.lam1 * m.lam1 + m.lam2 * m.lam2 + m.lam3 * m.lam3 + m.lam4 * m.lam4);
  if (norm > kMultiplierBound) {
    m.exceeded = true;
    m.lam1 = m.lam1 / norm;
    m.lam2 = m.lam2 / norm;
    m.lam3 = m.lam3 / norm;
    m.lam4 = m.lam4 / norm;
  }
  return m;
}

}  // namespace

void DirectionMemo::first(float alpha1, float& su, float& cu) {
  Entry& e = first_[slot(alpha1)];
  if (e.key != std::bit_cast<std::uint32_t>(alpha1) || !e.used) {
    first_direction(alpha1, e.a, e.b);
    e.key = std::bit_cast<std::uint32_t>(alpha1);
    e.used = true;
  }
  su = e.a;
  cu = e.b;
}

void DirectionMemo::second(float alpha2, float& cv, float& sv) {
  Entry& e = second_[slot(alpha2)];
  if (e.key != std::bit_cast<std::uint32_t>(alpha2) || !e.used) {
    second_direction(alpha2, e.a, e.b);
    e.key = std::bit_cast<std::uint32_t>(alpha2);
    e.used = true;
  }
  cv = e.a;
  sv = e.b;
}

// The tenths of the direction, wrapped into the table; anything (NaN
// included) lands in some slot, and the key decides.
std::size_t DirectionMemo::slot(float alpha) {
  const float tenths = alpha * 10.0f;
  const int n = tenths > -1e6f && tenths < 1e6f ? static_cast<int>(tenths + 0.5f) : 0;
  return static_cast<std::size_t>(n) & (kSlots - 1);
}

MemMultipliers mem_multipliers(float r1, float r2, float alpha1, float alpha2) {
  const Coefficients k = coefficients(r1, r2, alpha1, alpha2);
  return multipliers_of(k, damping_cosine(k.s));
}

void mem_multipliers(DirectionMemo& memo, const float* r1, const float* r2, const float* alpha1,
                     const float* alpha2, int count, MemMultipliers* m) {
  constexpr int kChunk = 16;
  Coefficients k[kChunk];
  float c[kChunk];
  for (int first = 0; first < count; first += kChunk) {
    const int n = count - first < kChunk ? count - first : kChunk;
    for (int i = 0; i < n; ++i) {
      float su, cu, cv, sv;
      memo.first(alpha1[first + i], su, cu);
      memo.second(alpha2[first + i], cv, sv);
      k[i] = coefficients_of(r1[first + i], r2[first + i], su, cu, cv, sv);
    }
    for (int i = 0; i < n; ++i) c[i] = damping_cosine(k[i].s);
    for (int i = 0; i < n; ++i) m[first + i] = multipliers_of(k[i], c[i]);
  }
}

void mem_distribution(const DirectionTables& t, const MemMultipliers& m, float eband,
                      CircleValues& dspec) {
  if (eband == 0.0f) {
    dspec.fill(0.0f);
    return;
  }
  // The exponents of all directions first, then their exponentials (the
  // library's expf, several at a time), then the sum.
  float x[kDirections];
  for (int b = 0; b < kDirections; ++b)
    x[b] = (((0.0f - m.lam1 * t.cos1[b + 1]) - m.lam2 * t.sin1[b + 1]) - m.lam3 * t.cos2[b + 1]) -
           m.lam4 * t.sin2[b + 1];
  exact_expf(x, x, kDirections);
  // The sum is formed in bin order, one term after the other in single
  // precision: the printed digits depend on the order.
  float sum = 0.0f;
  for (int b = 0; b < kDirections; ++b) sum += x[b];
  const float lam0 = -logf(sum * t.dpsi);
  for (int b = 0; b < kDirections; ++b)
    x[b] = (((lam0 - m.lam1 * t.cos1[b + 1]) - m.lam2 * t.sin1[b + 1]) - m.lam3 * t.cos2[b + 1]) -
           m.lam4 * t.sin2[b + 1];
  exact_expf(x, x, kDirections);
  for (int b = 0; b < kDirections; ++b) dspec[b + 1] = x[b] * eband;
  dspec[0] = 0.0f;
}

namespace {

#if defined(__x86_64__)
// Rows r[0..7] (lane k of row d: band k at direction d) to columns (lane d
// of column k).
[[gnu::target("avx2"), gnu::always_inline]] inline void transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The exponent of every lane at direction b, lam0 - lam1 cos - lam2 sin -
// lam3 cos2 - lam4 sin2, in the order and the roundings of mem_distribution.
struct LaneMultipliers {
  __m256 lam1, lam2, lam3, lam4;
  [[gnu::target("avx2"), gnu::always_inline]] __m256 exponent(__m256 lam0,
                                                             const DirectionTables& t,
                                                             int b) const {
    __m256 x = _mm256_sub_ps(lam0, _mm256_mul_ps(lam1, _mm256_broadcast_ss(&t.cos1[b])));
    x = _mm256_sub_ps(x, _mm256_mul_ps(lam2, _mm256_broadcast_ss(&t.sin1[b])));
    x = _mm256_sub_ps(x, _mm256_mul_ps(lam3, _mm256_broadcast_ss(&t.cos2[b])));
    return _mm256_sub_ps(x, _mm256_mul_ps(lam4, _mm256_broadcast_ss(&t.sin2[b])));
  }
};

// Up to eight bands of non-zero energy, bands which[0 .. n-1], one per
// lane; the lanes beyond `n` run with zero multipliers and are not stored.
[[gnu::target("avx2,fma")]] void distributions8_avx2(const DirectionTables& t,
                                                     const MemMultipliers* m,
                                                     const float* eband, const int* which,
                                                     int n, CircleValues* dspec) {
  alignas(32) float l1[8] = {}, l2[8] = {}, l3[8] = {}, l4[8] = {}, e[8] = {}, lam0[8];
  for (int i = 0; i < n; ++i) {
    l1[i] = m[which[i]].lam1;
    l2[i] = m[which[i]].lam2;
    l3[i] = m[which[i]].lam3;
    l4[i] = m[which[i]].lam4;
    e[i] = eband[which[i]];
  }
  const LaneMultipliers lanes{_mm256_load_ps(l1), _mm256_load_ps(l2), _mm256_load_ps(l3),
                              _mm256_load_ps(l4)};
  const __m256 zero = _mm256_setzero_ps();
  __m256 sum = zero;
  for (int b = 1; b <= kDirections; ++b)
    sum = _mm256_add_ps(sum, detail::exact_expf_avx2(lanes.exponent(zero, t, b)));
  alignas(32) float sums[8];
  _mm256_store_ps(sums, sum);
  for (int i = 0; i < 8; ++i) lam0[i] = -logf(sums[i] * t.dpsi);
  const __m256 l0 = _mm256_load_ps(lam0);
  const __m256 energy = _mm256_load_ps(e);
  static_assert(kDirections % 8 == 0);
  for (int b0 = 1; b0 <= kDirections; b0 += 8) {
    __m256 rows[8];
    for (int k = 0; k < 8; ++k)
      rows[k] = _mm256_mul_ps(detail::exact_expf_avx2(lanes.exponent(l0, t, b0 + k)), energy);
    transpose8(rows);
    for (int i = 0; i < n; ++i) _mm256_storeu_ps(dspec[which[i]].data() + b0, rows[i]);
  }
  for (int i = 0; i < n; ++i) dspec[which[i]][0] = 0.0f;
}
#endif

}  // namespace

void mem_distributions(const DirectionTables& t, const MemMultipliers* m, const float* eband,
                       int count, CircleValues* dspec) {
#if defined(__x86_64__)
  if (detail::has_avx2_fma()) {
    // A band without energy gives zeros at once (as in mem_distribution);
    // the others go eight to a group.
    int group[8];
    int n = 0;
    for (int i = 0; i < count; ++i) {
      if (eband[i] == 0.0f) {
        dspec[i].fill(0.0f);
        continue;
      }
      group[n++] = i;
      if (n == 8) {
        distributions8_avx2(t, m, eband, group, n, dspec);
        n = 0;
      }
    }
    if (n > 0) distributions8_avx2(t, m, eband, group, n, dspec);
    return;
  }
#endif
  for (int i = 0; i < count; ++i) mem_distribution(t, m[i], eband[i], dspec[i]);
}

}  // namespace buoyspec
