// A band's directional ratios and compass directions (r1, alpha1, r2,
// alpha2: the archive's, NDBC's) and the moments they stand for, in the two
// frames the tool meets:
//
//   circular moments  on the circle of travel directions (psi = 270 - alpha),
//                     what the estimators reproduce:
//     a1 = E[cos psi]  = -r1 sin alpha1     b1 = E[sin psi]  = -r1 cos alpha1
//     a2 = E[cos 2psi] = -r2 cos 2alpha2    b2 = E[sin 2psi] =  r2 sin 2alpha2
//   Fourier moments   in the compass frame of the directions waves come from,
//                     as buoys that give each band's coefficients write them:
//     a1 = r1 cos alpha1    b1 = r1 sin alpha1
//     a2 = r2 cos 2alpha2   b2 = r2 sin 2alpha2
//
// Everything here is in double precision, degrees turned into radians with
// pi / 180 itself (not the closed form's single-precision factor: the two
// differ by 1e-7 relative).
#pragma once

namespace buoyspec {

// Whether an archive band carries a direction. The importer writes a band
// that has its energy but lacks any of r1, r2, alpha1 and alpha2 with
// r1 = r2 = 0 (tools/import/README.md), and a band whose two ratios are 0
// has no directional information whatever its directions say: every
// estimate of it is the even spread, so any direction derived from it would
// be made up. Exact zeros only: a measured ratio of 0.01 is a direction.
constexpr bool band_carries_direction(float r1, float r2) { return !(r1 == 0.0f && r2 == 0.0f); }

// A band's ratios and compass directions (degrees, where the waves come from).
struct DirectionalRatios {
  double r1 = 0, r2 = 0;
  double alpha1_from_deg = 0, alpha2_from_deg = 0;
};

// First and second circular moments on the circle of travel directions.
struct CircularMoments {
  double a1 = 0, b1 = 0;  // E[cos psi], E[sin psi]
  double a2 = 0, b2 = 0;  // E[cos 2psi], E[sin 2psi]
};

// The band's circular moments from its ratios and compass directions.
CircularMoments band_moments(double r1, double r2, double alpha1_from_deg,
                             double alpha2_from_deg);

// Ratios and compass directions of a set of circular moments. alpha1 is in
// [0, 360); the second moments fix alpha2 only up to a half turn, and of its
// two directions the one within 90 degrees of alpha1 is given, in [0, 360).
// A ratio of 0 has no direction; its alpha is then that of a zero circle
// angle.
DirectionalRatios directional_ratios(const CircularMoments& m);

// A band's Fourier coefficients in the compass frame of the directions the
// waves come from.
struct FourierMoments {
  double a1 = 0, b1 = 0;  // r1 cos alpha1, r1 sin alpha1
  double a2 = 0, b2 = 0;  // r2 cos 2alpha2, r2 sin 2alpha2
};

// The coefficients of a band's ratios and directions. Ratios are taken as
// they are: a ratio beyond 1 or below 0 gives coefficients to match.
FourierMoments fourier_moments(const DirectionalRatios& d);

// Ratios and directions of a band's coefficients:
//   r1 = sqrt(a1^2 + b1^2)   alpha1 = atan2(b1, a1)          in [0, 360)
//   r2 = sqrt(a2^2 + b2^2)   alpha2 = atan2(b2, a2) / 2      in [0, 90] or [270, 360)
// The second coefficients fix alpha2 only up to a half turn (alpha2 and
// alpha2 + 180 have the same ones); the direction given is the one within a
// quarter turn of north. A ratio of 0 has no direction: its alpha is 0.
// Coefficients whose ratio exceeds 1 (no distribution has them) are reported
// as they are, not clamped; a coefficient that is not a number gives a ratio
// and a direction that are not numbers.
DirectionalRatios directional_ratios(const FourierMoments& f);

}  // namespace buoyspec
