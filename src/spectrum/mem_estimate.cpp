#include "spectrum/mem_estimate.hpp"

#include <cmath>
#include <math.h>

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

MemMultipliers mem_multipliers(float r1, float r2, float alpha1, float alpha2) {
  // Fourier coefficients on the circle of travel directions. The first
  // direction is turned into radians in double precision, the second in
  // single precision.
  double u = static_cast<double>(alpha1) * static_cast<double>(kDegToRad);
  float su = static_cast<float>(std::sin(u));
  float cu = static_cast<float>(std::cos(u));
  float a1 = -(r1 * su);
  float b1 = -(r1 * cu);
  float v = alpha2 * kTwoDegToRad;
  float a2 = -(r2 * cosf(v));
  float b2 = r2 * sinf(v);

  // Damping: coefficients of a sharply peaked band are reduced by up to a
  // quarter before the multipliers are formed.
  double s = static_cast<double>(a1) * a1 + static_cast<double>(b1) * b1 +
             static_cast<double>(a2) * a2 + static_cast<double>(b2) * b2;
  float c = static_cast<float>(std::cos((s - 1.0) * static_cast<double>(kPi)));
  float w = 0.875f - 0.125f * c;
  float a1d = static_cast<float>(static_cast<double>(w) * a1);
  float b1d = static_cast<float>(static_cast<double>(w) * b1);
  float a2d = static_cast<float>(static_cast<double>(w) * a2);
  float b2d = static_cast<float>(static_cast<double>(w) * b2);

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

void mem_distribution(const DirectionTables& t, const MemMultipliers& m, float eband,
                      CircleValues& dspec) {
  if (eband == 0.0f) {
    dspec.fill(0.0f);
    return;
  }
  // The exponents of all directions first (a loop without calls, which the
  // compiler may run several directions at a time with the same arithmetic),
  // then the exponentials one by one.
  float x[kDirections];
  for (int b = 0; b < kDirections; ++b)
    x[b] = (((0.0f - m.lam1 * t.cos1[b + 1]) - m.lam2 * t.sin1[b + 1]) - m.lam3 * t.cos2[b + 1]) -
           m.lam4 * t.sin2[b + 1];
  for (int b = 0; b < kDirections; ++b) x[b] = expf(x[b]);
  // The sum is formed in bin order, one term after the other in single
  // precision: the printed digits depend on the order.
  float sum = 0.0f;
  for (int b = 0; b < kDirections; ++b) sum += x[b];
  const float lam0 = -logf(sum * t.dpsi);
  for (int b = 0; b < kDirections; ++b)
    x[b] = (((lam0 - m.lam1 * t.cos1[b + 1]) - m.lam2 * t.sin1[b + 1]) - m.lam3 * t.cos2[b + 1]) -
           m.lam4 * t.sin2[b + 1];
  for (int b = 0; b < kDirections; ++b) dspec[b + 1] = expf(x[b]) * eband;
  dspec[0] = 0.0f;
}

}  // namespace buoyspec
