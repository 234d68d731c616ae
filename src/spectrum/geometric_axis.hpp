// A geometric frequency axis (f(k+1) = f(k) x factor) and the resampling of
// a buoy's bands onto it, for the model inputs that take no other axis.
//
// Band k of the axis stands for the frequencies f(k)/sqrt(factor) to
// f(k) sqrt(factor): the axis's bands tile the frequencies without gaps.
// A buoy band is read as its energy density held constant over its width,
// centred on its frequency (NDBC's widths, buoy_parameters.hpp). Each band
// of the axis then holds the buoy's energy between its edges: its density
// is the sum of the overlapping buoy bands' densities times their overlap,
// over its width. The energy of every buoy band lands whole on the bands
// the axis has over it, so m0 (and Hs) are kept wherever the axis covers
// the buoy's bands.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace buoyspec {

struct GeometricAxis {
  double first_hz = 0;  // the frequency of band 0
  double factor = 1.1;
  int count = 0;

  double freq_hz(int k) const;
  double lower_edge_hz(int k) const;
  double upper_edge_hz(int k) const;
  double width_hz(int k) const { return upper_edge_hz(k) - lower_edge_hz(k); }
};

// The axis whose first band starts at the lowest buoy band's lower edge
// and whose `count` bands (0: as many as reach the highest buoy band's
// upper edge) follow at `factor`. Empty (count 0) without widths.
GeometricAxis geometric_axis_over(std::span<const double> band_freq_hz,
                                  std::span<const double> band_widths_hz, double factor, int count);

// The weights of one axis and one band layout: for axis band k, the buoy
// bands that overlap it and the share of each (overlap / width of k).
class GeometricResampling {
 public:
  GeometricResampling() = default;
  GeometricResampling(const GeometricAxis& axis, std::span<const double> band_freq_hz,
                      std::span<const double> band_widths_hz);

  const GeometricAxis& axis() const { return axis_; }
  // The part of the buoy bands' frequency span that the axis covers: 1 when
  // every buoy band lies within the axis.
  double covered_share() const { return covered_; }

  // `in`: band-major densities, `stride` values a band; `out`: axis-major,
  // the same `stride`. Sums in double in band order, stored as floats.
  void resample(const float* in, std::size_t stride, float* out) const;

 private:
  struct Weight {
    int band;
    double share;
  };
  GeometricAxis axis_;
  std::vector<std::vector<Weight>> weights_;  // by axis band
  double covered_ = 0;
};

}  // namespace buoyspec
