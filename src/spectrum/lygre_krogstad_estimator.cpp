// lygre-krogstad: with c1 = a1 + i b1 and c2 = a2 + i b2,
//   phi1 = (c1 - c2 conj(c1)) / (1 - |c1|^2),   phi2 = c2 - c1 phi1,
//   D(theta) = (1 - phi1 conj(c1) - phi2 conj(c2))
//              / (2 pi |1 - phi1 e^{-i theta} - phi2 e^{-2i theta}|^2),
// whose continuous moments are c1 and c2 (the autoregressive spectrum whose
// first two autocorrelations they are). The discrete renormalisation
// replaces the constant factor, numerator over 2 pi.
//
// Inside the realisable set the numerator is positive and the roots of the
// denominator lie outside the unit circle. The denominator is evaluated as
// the squared modulus of the complex value at each direction, not as the
// trigonometric polynomial it expands to: with the tables' single-precision
// cosines and sines the expansion can come out negative next to a root
// close to the circle, the modulus cannot.
//
// Its row: estimator_table.cpp.

#include <cmath>
#include <complex>

#include "spectrum/estimator_common.hpp"

namespace buoyspec {

EstimateStatus estimate_lygre_krogstad(const DirectionTables& t, float r1, float r2, float alpha1,
                                       float alpha2, float eband, CircleValues& dspec) {
  const auto closed_form = [&](Fallback why) {
    return closed_form_result(t, mem_multipliers(r1, r2, alpha1, alpha2), eband, why, dspec);
  };
  CircularMoments band;
  const Fallback unreachable = reachable_moments(r1, r2, alpha1, alpha2, band);
  if (unreachable != Fallback::None) return closed_form(unreachable);

  using Complex = std::complex<double>;
  const Complex c1(band.a1, band.b1), c2(band.a2, band.b2);
  const Complex phi1 = (c1 - c2 * std::conj(c1)) / (1.0 - std::norm(c1));
  const Complex phi2 = c2 - c1 * phi1;
  const double numerator = (1.0 - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
  if (!(numerator > 0.0)) return closed_form(Fallback::NotRealisable);

  // 1 - phi1 e^{-it} - phi2 e^{-2it} = re + i im at every direction.
  const double p = phi1.real(), q = phi1.imag(), s = phi2.real(), u = phi2.imag();
  const float *cos1 = t.cos1.data() + 1, *sin1 = t.sin1.data() + 1;
  const float *cos2 = t.cos2.data() + 1, *sin2 = t.sin2.data() + 1;
  double inverse[kDirections];
  for (int b = 0; b < kDirections; ++b) {
    const double re = (1.0 - (p * cos1[b] + q * sin1[b])) - (s * cos2[b] + u * sin2[b]);
    const double im = (p * sin1[b] - q * cos1[b]) + (s * sin2[b] - u * cos2[b]);
    inverse[b] = 1.0 / (re * re + im * im);
  }
  double lanes[4] = {};
  for (int b = 0; b < kDirections; b += 4)
    for (int l = 0; l < 4; ++l) lanes[l] += inverse[b + l];
  const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  // A root exactly on the circle at a direction: a zero denominator.
  if (!std::isfinite(sum)) return closed_form(Fallback::DegenerateDensity);

  // No bin exceeds the whole band's energy over one bin width, so the scaled
  // values stay finite in single precision.
  const double scale = static_cast<double>(eband) / (sum * static_cast<double>(t.dpsi));
  for (int b = 0; b < kDirections; ++b) dspec[b + 1] = static_cast<float>(inverse[b] * scale);
  dspec[0] = 0.0f;
  return EstimateStatus{};
}

}  // namespace buoyspec
