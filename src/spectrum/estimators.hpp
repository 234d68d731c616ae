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
// Each has its own file (closed_form_estimator.cpp, exact_estimator.cpp,
// lygre_krogstad_estimator.cpp) and a row in the table of estimator_table.hpp,
// which names it and gives its work on one band.
//
// The band's moments on the circle of travel directions are band_moments'
// (formats/directional_moments.hpp); as complex numbers c1 = a1 + i b1 =
// E[e^{i psi}], c2 = a2 + i b2. "Discrete" moments are sums over the bins,
// sum of D(psi_b) cos(psi_b) dpsi and so on, with the cosines and sines of
// the direction tables.
//
// Where the moments of a band cannot be reached, the two new estimators give
// the closed-form result for that band and say why in the status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/directional_moments.hpp"
#include "spectrum/fallbacks.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

// Each value has its row in estimator_table.cpp, in this order.
enum class Estimator { ClosedForm, Exact, LygreKrogstad };

// "closed-form", "exact", "lygre-krogstad".
std::string_view estimator_name(Estimator e);
// The estimator of one of those names (exactly as written), or none.
std::optional<Estimator> parse_estimator(std::string_view name);
// The names for messages: "closed-form, exact or lygre-krogstad".
std::string estimator_names_text();
// The names with their descriptions for help texts: "closed-form (the
// default, the dialogue's), exact (...) or lygre-krogstad".
std::string estimator_choices_text();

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

// The discrete moments of values over the circle (a distribution or a band's
// dspec): sums of v(b) cos(psi_b) dpsi etc. divided by the sum of v(b) dpsi,
// so the scale of the values does not matter. All zero when that sum is 0.
CircularMoments circular_moments(const DirectionTables& tables, const CircleValues& values);

}  // namespace buoyspec
