#include "spectrum/buoy_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "formats/band_widths.hpp"

namespace buoyspec {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
constexpr double kNoResultant = 1e-9;  // R1 at most this: no mean direction

float compass_of(double a, double b) {
  double deg = std::atan2(b, a) * kRadToDeg;
  if (deg < 0) deg += 360.0;
  float out = static_cast<float>(deg);
  return out >= 360.0f ? 0.0f : out;
}

}  // namespace

std::vector<double> layout_band_widths(const BandSet& bands, int band_count) {
  if (band_count < 2) return {};
  std::vector<int> centres(static_cast<std::size_t>(band_count));
  for (int j = 1; j <= band_count; ++j) {
    centres[static_cast<std::size_t>(j - 1)] =
        static_cast<int>(std::lround(static_cast<double>(bands.freq_hz[j]) * 1e4));
    if (j > 1 && centres[static_cast<std::size_t>(j - 1)] <= centres[static_cast<std::size_t>(j - 2)])
      return {};
  }
  return band_widths_tiling(centres);
}

BuoyParameters buoy_parameters(const BandSet& bands, int band_count,
                               std::span<const double> widths) {
  BuoyParameters p{kUndefined, kUndefined, kUndefined, kUndefined,
                   kUndefined, kUndefined, kUndefined};
  int peak = 0;
  for (int j = 1; j <= band_count; ++j)
    if (bands.energy_m2_hz[j] > 0.0f && (peak == 0 || bands.energy_m2_hz[j] > bands.energy_m2_hz[peak]))
      peak = j;
  if (peak != 0) {
    p.peak_period_s = static_cast<float>(1.0 / static_cast<double>(bands.freq_hz[peak]));
    p.peak_from_deg = bands.alpha1_from_deg[peak];
  }
  if (band_count < 1 || widths.size() != static_cast<std::size_t>(band_count)) return p;

  double m0 = 0, m1 = 0, m2 = 0, a = 0, b = 0;
  for (int j = 1; j <= band_count; ++j) {
    const double e = bands.energy_m2_hz[j];
    if (e < 0) return p;
    const double f = bands.freq_hz[j];
    const double de = e * widths[static_cast<std::size_t>(j - 1)];
    m0 += de;
    m1 += de * f;
    m2 += de * f * f;
    const double alpha = static_cast<double>(bands.alpha1_from_deg[j]) / kRadToDeg;
    const double r1 = bands.r1[j];
    a += de * r1 * std::cos(alpha);
    b += de * r1 * std::sin(alpha);
  }
  p.hs_m = static_cast<float>(4.0 * std::sqrt(m0));
  if (!(m0 > 0)) return p;
  p.tm01_s = static_cast<float>(m0 / m1);
  p.tm02_s = static_cast<float>(std::sqrt(m0 / m2));
  const double r = std::min(1.0, std::sqrt(a * a + b * b) / m0);
  // Without a resultant (opposite directions of equal weight, or no r1)
  // there is no mean direction; rounding leaves a trace of one.
  if (r > kNoResultant) p.mean_from_deg = compass_of(a, b);
  p.spread_deg = static_cast<float>(std::sqrt(2.0 * (1.0 - r)) * kRadToDeg);
  return p;
}

}  // namespace buoyspec
