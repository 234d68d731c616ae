// The directional estimators of a band: the closed form of mem_estimate and
// two that reproduce the band's moments on the 144-direction circle.
//
//   closed-form     mem_multipliers + mem_distribution, unchanged
//   exact           the exponential maximum-entropy distribution
//                   exp(l0 + l1 cos + l2 sin + l3 cos2 + l4 sin2) whose discrete
//                   first and second circular moments are the band's
//   lygre-krogstad  the maximum-entropy estimate of Lygre and Krogstad (1986),
//                   the autoregressive form of order two, renormalised on the
//                   circle
//
// The band's moments on the circle of travel directions (psi = 270 - alpha,
// alpha the compass direction the waves come from):
//   a1 = E[cos psi]  = -r1 sin alpha1     b1 = E[sin psi]  = -r1 cos alpha1
//   a2 = E[cos 2psi] = -r2 cos 2alpha2    b2 = E[sin 2psi] =  r2 sin 2alpha2
// and as complex numbers c1 = a1 + i b1 = E[e^{i psi}], c2 = a2 + i b2.
// "Discrete" moments are sums over the bins, sum of D(psi_b) cos(psi_b) dpsi
// and so on, with the cosines and sines of the direction tables.
//
// Where the moments of a band cannot be reached, the two new estimators give
// the closed-form result for that band and say why in the status.
#pragma once

#include <optional>
#include <string_view>

#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

enum class Estimator { ClosedForm, Exact, LygreKrogstad };

// "closed-form", "exact", "lygre-krogstad".
std::string_view estimator_name(Estimator e);
// The estimator of one of those names (exactly as written), or none.
std::optional<Estimator> parse_estimator(std::string_view name);

// Why a band's result is the closed form's instead of the requested one.
enum class Fallback {
  None,               // the requested estimator's result
  RatioOutOfRange,    // r1 or r2 outside 0..1 (or not a number), or a
                      // direction that is not finite
  NotRealisable,      // no non-negative distribution on the circle has these
                      // moments, or only one made of point masses
                      // (|c1| >= 1 or |c2 - c1^2| >= 1 - |c1|^2)
  NoConvergence,      // exact: the moments were not reached within the
                      // iteration limit (the line search stalled or the
                      // covariance became singular: too close to the edge of
                      // what 144 directions can represent)
  DegenerateDensity,  // lygre-krogstad: the density is not finite at every
                      // direction (a denominator root exactly at one; past
                      // the realisability test only rounding gets there)
};

// A short phrase for reports: "moments not realisable" and so on.
std::string_view fallback_reason(Fallback f);

struct EstimateStatus {
  Fallback fallback = Fallback::None;
  // The closed-form result is in dspec (requested or as the fallback) and its
  // multipliers exceeded their bound: the caller prints its notice.
  bool closed_form_exceeded = false;
  // exact: Newton steps taken (on the coarse directions and on the full
  // circle), and the largest absolute difference between the discrete
  // moments of its distribution and the band's at the end (when it fell back
  // with NoConvergence: those of its last iterate).
  int iterations = 0;
  double moment_error = 0;

  bool fell_back() const { return fallback != Fallback::None; }
};

// The directional distribution of one band times its energy density eband:
// dspec(b) for b = 1..144 in m^2/Hz/rad (index 0 is set to 0). Every result
// holds the band's energy: the sum of dspec(b) * dpsi is eband. ClosedForm is
// mem_multipliers followed by mem_distribution, bit for bit. Allocates
// nothing; safe to call from several threads.
EstimateStatus estimate_band(Estimator e, const DirectionTables& tables, float r1, float r2,
                             float alpha1_from_deg, float alpha2_from_deg, float eband,
                             CircleValues& dspec);

// First and second circular moments on the circle of travel directions.
struct CircularMoments {
  double a1 = 0, b1 = 0;  // E[cos psi], E[sin psi]
  double a2 = 0, b2 = 0;  // E[cos 2psi], E[sin 2psi]
};

// The band's moments from its ratios and compass directions, in double
// precision (degrees turned into radians with pi / 180 itself, not the
// closed form's single-precision factor: the two differ by 1e-7 relative).
CircularMoments band_moments(double r1, double r2, double alpha1_from_deg,
                             double alpha2_from_deg);

// The discrete moments of values over the circle (a distribution or a band's
// dspec): sums of v(b) cos(psi_b) dpsi etc. divided by the sum of v(b) dpsi,
// so the scale of the values does not matter. All zero when that sum is 0.
CircularMoments circular_moments(const DirectionTables& tables, const CircleValues& values);

// Ratios and compass directions of a set of moments. alpha1 is in [0, 360);
// the second moments fix alpha2 only up to a half turn, and of its two
// directions the one within 90 degrees of alpha1 is given, in [0, 360). A
// ratio of 0 has no direction; its alpha is then that of a zero circle angle.
struct DirectionalRatios {
  double r1 = 0, r2 = 0;
  double alpha1_from_deg = 0, alpha2_from_deg = 0;
};
DirectionalRatios directional_ratios(const CircularMoments& m);

}  // namespace buoyspec
