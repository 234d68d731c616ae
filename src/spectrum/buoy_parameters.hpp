// The integrated parameters of an hour's directional spectrum at the buoy,
// defined once: every export writes them (output/exports.cpp computes them
// once per hour) and the plotter's pictures show them (tools/plot), from
// whatever file holds the spectrum. docs/parameters.md gives each formula,
// its units, its conventions and its tie rule.
//
// The parameters read a spectrum as bands: each band's frequency, its
// energy density, whether its direction is known, and the first moments of
// its directional distribution in the compass frame (where the waves come
// from, clockwise from north). The tool gives the archive's energies and
// the moments of the estimate it exports; a picture gives what its file
// holds. So the directions describe the exported spectrum: with an
// estimate that keeps each band's moments they are the buoy's own.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "formats/records.hpp"

namespace buoyspec {

// One band of a spectrum, as the parameters read it.
struct SpectrumBand {
  double freq_hz = 0;
  double energy = 0;      // energy density, m^2/Hz
  bool directed = false;  // the band carries a direction (see docs/parameters.md)
  // The first circular moments of the band's directional distribution in
  // the compass frame: E[cos theta] and E[sin theta], theta the direction
  // the waves come from, clockwise from north. Read only for a directed band.
  double a1 = 0, b1 = 0;
};

// Each value is NaN where the spectrum does not define it.
struct BuoyParameters {
  float hs_m = NAN;           // 4 sqrt(m0)
  float peak_period_s = NAN;  // 1 / the frequency of the band of most energy density
  float tm01_s = NAN;         // m0 / m1
  float tm02_s = NAN;         // sqrt(m0 / m2)
  float mean_from_deg = NAN;  // of the directed bands' first moments, compass, [0, 360)
  float peak_from_deg = NAN;  // of the peak band's first moments, compass, [0, 360)
  float spread_deg = NAN;     // sqrt(2 (1 - R1)) of the directed bands' first moments
  // Why a direction is NaN though the spectrum has energy: the peak band has
  // no direction (dp), the bands without one hold more than half of m0 (dm,
  // dspr).
  bool peak_without_direction = false;
  bool mostly_without_direction = false;
};

// The parameters of `bands` with their widths (`widths[j]` for band j, Hz):
//   m_n = sum of energy * f^n * width (without widths, or with a negative
//   energy, the moments, Hs and the mean periods are NaN; Hs is 0 for a
//   spectrum without energy);
//   the peak band has the largest energy density; of equal maxima the one
//   of the lowest frequency (no positive density: no peak);
//   the directed bands' energy m0d = sum over them of energy * width; when
//   m0d is at least half of m0, A = sum of energy * width * a1 and B with
//   b1 give R1 = sqrt(A^2 + B^2) / m0d (at most 1), the spread and the mean
//   direction atan2(B, A) (none for R1 at most 1e-9: no resultant);
//   the peak direction is atan2(b1, a1) of the peak band, when it is
//   directed and has a resultant.
BuoyParameters buoy_parameters(std::span<const SpectrumBand> bands, std::span<const double> widths);

// The widths (Hz) of bands 1..band_count, in a vector indexed from 0, by the
// rule of NDBC's layouts (band_widths_tiling on the centres in 0.0001 Hz).
// Empty when the widths do not make a frequency axis: fewer than two bands,
// or centres that do not increase.
std::vector<double> layout_band_widths(const BandSet& bands, int band_count);
// The same for frequencies in Hz, as a file holds them.
std::vector<double> layout_band_widths(std::span<const double> freq_hz);

// The directions of a band's values, with their cosines and sines formed
// once, for the first moments of many bands.
class CompassDirections {
 public:
  // `from_deg`: the compass direction each value stands for, where the
  // waves come from.
  explicit CompassDirections(std::span<const double> from_deg);

  std::size_t size() const { return cos_.size(); }

  // E[cos theta] and E[sin theta] of values at the directions (any units,
  // non-negative): sums of v cos theta and v sin theta over the sum of v.
  // Both 0 when the values sum to 0.
  template <typename T>
  void first_moments(const T* values, double& a1, double& b1) const {
    double sum = 0, c = 0, s = 0;
    for (std::size_t k = 0; k < cos_.size(); ++k) {
      const double v = static_cast<double>(values[k]);
      sum += v;
      c += v * cos_[k];
      s += v * sin_[k];
    }
    a1 = sum > 0 ? c / sum : 0;
    b1 = sum > 0 ? s / sum : 0;
  }

 private:
  std::vector<double> cos_, sin_;
};

// Whether a band's values hold one value at every direction: its energy
// spread evenly, as the estimate spreads a band without direction. A file
// of densities (the 2-D file) tells such bands by this.
template <typename T>
bool spread_evenly(const T* values, std::size_t count) {
  for (std::size_t k = 1; k < count; ++k)
    if (values[k] != values[0]) return false;
  return true;
}

}  // namespace buoyspec
