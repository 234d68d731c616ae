#include "formats/directional_moments.hpp"

#include <cmath>
#include <numbers>

#include "formats/angles.hpp"

namespace buoyspec {
namespace {

// Exactly pi / 180 in double precision. The sine and cosine relations of
// psi = 270 - alpha carry the 270 degrees as 3 pi / 2 exactly; with the
// closed form's single-precision factor for alpha, directional_ratios would
// miss band_moments' directions by 1e-5 degrees.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The compass direction of a ratio r whose angle (in degrees) is the given
// one, in [0, 360); 0 where r is 0.
double direction_of(double r, double angle_deg) {
  return r == 0.0 ? 0.0 : wrap_degrees(angle_deg);
}

}  // namespace

CircularMoments band_moments(double r1, double r2, double alpha1_from_deg,
                             double alpha2_from_deg) {
  const double k = kRadiansPerDegree;
  const double u = alpha1_from_deg * k;
  const double v = 2.0 * alpha2_from_deg * k;
  CircularMoments m;
  m.a1 = -r1 * std::sin(u);
  m.b1 = -r1 * std::cos(u);
  m.a2 = -r2 * std::cos(v);
  m.b2 = r2 * std::sin(v);
  return m;
}

DirectionalRatios directional_ratios(const CircularMoments& m) {
  const double k = kRadiansPerDegree;
  DirectionalRatios d;
  d.r1 = std::hypot(m.a1, m.b1);
  d.r2 = std::hypot(m.a2, m.b2);
  // psi = 270 - alpha; 2 psi2 = 540 - 2 alpha2, a half turn from -2 alpha2.
  d.alpha1_from_deg = wrap_degrees(270.0 - std::atan2(m.b1, m.a1) / k);
  double alpha2 = wrap_degrees(90.0 - 0.5 * std::atan2(m.b2, m.a2) / k);
  const double apart = std::remainder(alpha2 - d.alpha1_from_deg, 360.0);  // -180 .. 180
  if (apart > 90.0) alpha2 -= 180.0;
  if (apart <= -90.0) alpha2 += 180.0;
  d.alpha2_from_deg = wrap_degrees(alpha2);
  return d;
}

FourierMoments fourier_moments(const DirectionalRatios& d) {
  const double u = d.alpha1_from_deg * kRadiansPerDegree;
  const double v = 2.0 * d.alpha2_from_deg * kRadiansPerDegree;
  FourierMoments f;
  f.a1 = d.r1 * std::cos(u);
  f.b1 = d.r1 * std::sin(u);
  f.a2 = d.r2 * std::cos(v);
  f.b2 = d.r2 * std::sin(v);
  return f;
}

DirectionalRatios directional_ratios(const FourierMoments& f) {
  DirectionalRatios d;
  d.r1 = std::hypot(f.a1, f.b1);
  d.r2 = std::hypot(f.a2, f.b2);
  d.alpha1_from_deg = direction_of(d.r1, std::atan2(f.b1, f.a1) / kRadiansPerDegree);
  d.alpha2_from_deg = direction_of(d.r2, 0.5 * std::atan2(f.b2, f.a2) / kRadiansPerDegree);
  return d;
}

}  // namespace buoyspec
