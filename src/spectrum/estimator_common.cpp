#include "spectrum/estimator_common.hpp"

#include <cmath>

namespace buoyspec {
namespace {

bool ratios_in_range(float r1, float r2, float alpha1, float alpha2) {
  return r1 >= 0.0f && r1 <= 1.0f && r2 >= 0.0f && r2 <= 1.0f && std::isfinite(alpha1) &&
         std::isfinite(alpha2);
}

// 1 - |c1|^2 - |c2 - c1^2| with c1 = a1 + i b1, c2 = a2 + i b2: positive
// exactly when the Toeplitz matrix of (1, c1, c2) is positive definite (its
// minor 1 - |c1|^2 and its determinant (1 - |c1|^2)^2 - |c2 - c1^2|^2 both
// positive), that is when a distribution with a density has these moments;
// zero when only point masses have them, negative when nothing non-negative
// has them. For a unimodal band (alpha2 = alpha1) it asks
// 2 r1^2 - 1 < r2 < 1.
double realisability_margin(const CircularMoments& m) {
  const double q1 = 1.0 - (m.a1 * m.a1 + m.b1 * m.b1);
  const double dr = m.a2 - (m.a1 * m.a1 - m.b1 * m.b1);
  const double di = m.b2 - 2.0 * m.a1 * m.b1;
  return q1 - std::hypot(dr, di);
}

}  // namespace

EstimateStatus closed_form_result(const DirectionTables& t, const MemMultipliers& m, float eband,
                                  Fallback why, CircleValues& dspec) {
  mem_distribution(t, m, eband, dspec);
  EstimateStatus s;
  s.fallback = why;
  s.closed_form_exceeded = m.exceeded;
  return s;
}

Fallback reachable_moments(float r1, float r2, float alpha1, float alpha2,
                           CircularMoments& band) {
  if (!ratios_in_range(r1, r2, alpha1, alpha2)) return Fallback::RatioOutOfRange;
  band = band_moments(r1, r2, alpha1, alpha2);
  if (!(realisability_margin(band) > 0.0)) return Fallback::NotRealisable;
  return Fallback::None;
}

}  // namespace buoyspec
