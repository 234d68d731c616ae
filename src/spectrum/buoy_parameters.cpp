#include "spectrum/buoy_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/band_widths.hpp"

namespace buoyspec {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kNoResultant = 1e-9;  // R1 at most this: no direction

// The compass direction of first moments (a1 along north, b1 along east).
float compass_of(double a, double b) {
  double deg = std::atan2(b, a) * kRadToDeg;
  if (deg < 0) deg += 360.0;
  const float out = static_cast<float>(deg);
  return out >= 360.0f ? 0.0f : out;
}

std::vector<double> widths_of_centres(std::span<const int> centres) {
  for (std::size_t j = 1; j < centres.size(); ++j)
    if (centres[j] <= centres[j - 1]) return {};
  if (centres.size() < 2) return {};
  return band_widths_tiling(centres);
}

}  // namespace

std::vector<double> layout_band_widths(const BandSet& bands, int band_count) {
  if (band_count < 2) return {};
  std::vector<int> centres(static_cast<std::size_t>(band_count));
  for (int j = 1; j <= band_count; ++j)
    centres[static_cast<std::size_t>(j - 1)] =
        static_cast<int>(std::lround(static_cast<double>(bands.freq_hz[j]) * 1e4));
  return widths_of_centres(centres);
}

std::vector<double> layout_band_widths(std::span<const double> freq_hz) {
  std::vector<int> centres(freq_hz.size());
  for (std::size_t j = 0; j < freq_hz.size(); ++j)
    centres[j] = static_cast<int>(std::lround(freq_hz[j] * 1e4));
  return widths_of_centres(centres);
}

BuoyParameters buoy_parameters(std::span<const SpectrumBand> bands, std::span<const double> widths) {
  BuoyParameters p;
  // The peak: the largest density, the lowest frequency of equal maxima.
  const SpectrumBand* peak = nullptr;
  for (const SpectrumBand& b : bands)
    if (b.energy > 0 && (peak == nullptr || b.energy > peak->energy ||
                         (b.energy == peak->energy && b.freq_hz < peak->freq_hz)))
      peak = &b;
  if (peak != nullptr) {
    p.peak_period_s = static_cast<float>(1.0 / peak->freq_hz);
    if (!peak->directed)
      p.peak_without_direction = true;
    else if (std::hypot(peak->a1, peak->b1) > kNoResultant)
      p.peak_from_deg = compass_of(peak->a1, peak->b1);
  }
  if (bands.empty() || widths.size() != bands.size()) return p;

  double m0 = 0, m1 = 0, m2 = 0, m0d = 0, a = 0, b = 0;
  for (std::size_t j = 0; j < bands.size(); ++j) {
    const SpectrumBand& band = bands[j];
    if (band.energy < 0) return p;
    const double f = band.freq_hz;
    const double de = band.energy * widths[j];
    m0 += de;
    m1 += de * f;
    m2 += de * f * f;
    if (!band.directed) continue;
    m0d += de;
    a += de * band.a1;
    b += de * band.b1;
  }
  p.hs_m = static_cast<float>(4.0 * std::sqrt(m0));
  if (!(m0 > 0)) return p;
  p.tm01_s = static_cast<float>(m0 / m1);
  p.tm02_s = static_cast<float>(std::sqrt(m0 / m2));
  // The directions are those of the bands that have one, and only when
  // those hold at least half of the energy: otherwise they would stand for
  // a spectrum whose most part has none.
  if (!(m0d >= 0.5 * m0)) {
    p.mostly_without_direction = true;
    return p;
  }
  const double r = std::min(1.0, std::sqrt(a * a + b * b) / m0d);
  if (r > kNoResultant) p.mean_from_deg = compass_of(a, b);
  p.spread_deg = static_cast<float>(std::sqrt(2.0 * (1.0 - r)) * kRadToDeg);
  return p;
}

CompassDirections::CompassDirections(std::span<const double> from_deg)
    : cos_(from_deg.size()), sin_(from_deg.size()) {
  for (std::size_t k = 0; k < from_deg.size(); ++k) {
    const double rad = from_deg[k] / kRadToDeg;
    cos_[k] = std::cos(rad);
    sin_[k] = std::sin(rad);
  }
}

}  // namespace buoyspec
