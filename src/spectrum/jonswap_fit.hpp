// The JONSWAP parameters a parametric boundary takes, fitted to an hour's
// spectrum at the buoy: the peak enhancement from the spectrum's
// peakedness, the cos^2s spreading power from its directional spread.
//
//   peakedness  Goda's Qp = 2 sum(f E^2 df) / m0^2 over the bands (with
//               NDBC's widths, as buoy_parameters has them)
//   gamma       the peak enhancement whose JONSWAP spectrum (sigma 0.07
//               below the peak, 0.09 above) has that Qp, within 1..20: a
//               spectrum broader than Pierson-Moskowitz's (Qp below about
//               2) gives 1, a narrower one than gamma 20 gives 20
//   s           the power whose cos^2s spreading has the spread sigma:
//               sigma = sqrt(2 / (s + 1)) radians, so s = 2 / sigma^2 - 1,
//               within 1..1000
#pragma once

#include <span>

#include "spectrum/buoy_parameters.hpp"

namespace buoyspec {

inline constexpr double kLeastGamma = 1, kMostGamma = 20;
inline constexpr double kLeastSpreadingPower = 1, kMostSpreadingPower = 1000;

// NaN without widths or energy.
double peakedness(std::span<const SpectrumBand> bands, std::span<const double> widths);
// The peakedness of the JONSWAP spectrum of enhancement `gamma`.
double jonswap_peakedness(double gamma);
// The enhancement of that peakedness, within kLeastGamma..kMostGamma; NaN
// for a NaN.
double jonswap_gamma(double qp);
// The spreading power of a spread in degrees, within its bounds; NaN for a
// spread that is NaN or not positive.
double spreading_power(double spread_deg);

}  // namespace buoyspec
