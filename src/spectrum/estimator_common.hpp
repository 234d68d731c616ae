// What the estimators' files share: the closed form's result as the answer
// or the fallback of a band, and the test of whether a band's moments can be
// aimed at.
#pragma once

#include "formats/directional_moments.hpp"
#include "spectrum/estimators.hpp"

namespace buoyspec {

// The closed form's result for a band whose multipliers are already formed,
// given for the reason `why` (None where the closed form was asked for).
EstimateStatus closed_form_result(const DirectionTables& t, const MemMultipliers& m, float eband,
                                  Fallback why, CircleValues& dspec);

// Fallback::None and the band's moments where a distribution with a density
// has them (ratios within 0..1, finite directions, and the moments inside
// the realisable set); otherwise the reason they cannot be reached, and
// `band` is not to be used.
Fallback reachable_moments(float r1, float r2, float alpha1_from_deg, float alpha2_from_deg,
                           CircularMoments& band);

}  // namespace buoyspec
