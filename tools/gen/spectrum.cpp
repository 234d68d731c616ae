/*
 * Turns one hour's sea state into quantised spectral bands and derives the wave summary from them.
 * build_bands() makes two passes: the first shapes the energies and sums them, the second scales
 * them to the wanted height and adds spreading and directions. summarize() then works from the
 * rounded integers, so its figures agree with what a reader of the lines can compute, not with the
 * unrounded sea state. Both need the layout from make_layout(), and the bands must match it index
 * by index.
 */
#include "spectrum.hpp"

#include <algorithm>
#include <cmath>

#include "formats/angles.hpp"
#include "formats/band_widths.hpp"

namespace buoyspec::gen {

namespace {

constexpr double kGamma = 3.3;  // JONSWAP peak enhancement

long clamp_long(long v, long lo, long hi) { return std::min(std::max(v, lo), hi); }

// Signed smallest turn from `from` to `to`, degrees in [-180, 180).
double turn(double from, double to) { return wrap_degrees(to - from + 180.0) - 180.0; }

// The remainder is taken after rounding because rounding can reach a full turn: 359.97 becomes
// 3600, which must be written as 0.
int tenths_of_degree(double a) {
  return static_cast<int>(std::lround(wrap_degrees(a) * 10.0) % 3600);
}

}  // namespace

std::vector<int> preset_38_bands() {
  std::vector<int> f;
  for (int e4 = 300; e4 <= 4000; e4 += 100) f.push_back(e4);
  return f;
}

std::vector<int> preset_47_bands() {
  return {200,  325,  375,  425,  475,  525,  575,  625,  675,  725,  775,  825,
          875,  925,  1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900,
          2000, 2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100,
          3200, 3300, 3400, 3500, 3650, 3850, 4050, 4250, 4450, 4650, 4850};
}

BandLayout make_layout(const std::vector<int>& freq_e4) {
  BandLayout layout;
  layout.freq_e4 = freq_e4;
  layout.freq.resize(freq_e4.size());
  for (std::size_t i = 0; i < freq_e4.size(); ++i) layout.freq[i] = freq_e4[i] / 10000.0;
  layout.width = band_widths_midpoint(layout.freq);
  return layout;
}

void build_bands(const BandLayout& layout, const SeaState& sea, Rng& rng,
                 std::vector<Band>& out) {
  const std::size_t n = layout.freq.size();
  out.resize(n);
  const double fp = 1.0 / sea.tp;

  // Shape first (with a little noise per band, as a real estimate has), then
  // one scale factor for the whole hour.
  double m0 = 0.0;
  std::vector<double> shape(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = layout.freq[i];
    const double x = fp / f;
    const double x4 = x * x * x * x;
    const double f5 = f * f * f * f * f;
    // The peak is narrower on its low-frequency side than on its high-frequency side.
    const double sigma = f <= fp ? 0.07 : 0.09;
    const double d = (f - fp) / (sigma * fp);
    const double peak = std::pow(kGamma, std::exp(-0.5 * d * d));
    // Noise enters as a positive factor, so it can never make an energy negative.
    const double noise = std::exp(0.12 * rng.normal());
    shape[i] = std::exp(-1.25 * x4) / f5 * peak * noise;
    m0 += shape[i] * layout.width[i];
  }
  const double target = 0.0625 * sea.hs * sea.hs;  // (Hs/4)^2
  const double scale = m0 > 0.0 ? target / m0 : 0.0;

  for (std::size_t i = 0; i < n; ++i) {
    const double f = layout.freq[i];
    Band& b = out[i];
    b.freq_e4 = layout.freq_e4[i];

    b.energy_k = clamp_long(std::lround(shape[i] * scale * 1e5), 0, 99999999);
    // Rounding starts from the 'K' integer, not the real value, so the two line types agree: 12350
    // becomes 124.
    b.energy_i = clamp_long((b.energy_k + 50) / 100, 0, 999999);

    // Narrow spreading at the peak, broad away from it.
    const double d = (f - fp) / (0.35 * fp);
    double s = 2.5 + (sea.spread_peak - 2.5) * std::exp(-0.5 * d * d);
    // The lower limit keeps s above 1, where r2 would reach zero and then turn negative.
    s = std::clamp(s * std::exp(0.08 * rng.normal()), 1.2, 30.0);
    // For s = 17.5 these give 0.946 and 0.800, written as 95 and 80.
    const double r1 = s / (s + 1.0);
    const double r2 = s * (s - 1.0) / ((s + 1.0) * (s + 2.0));
    b.r1 = static_cast<int>(std::lround(100.0 * r1));
    b.r2 = static_cast<int>(std::lround(100.0 * r2));

    // Above the peak the young wind sea turns towards the wind; below it the
    // swell comes from a little further round.
    double a1 = sea.wave_dir;
    if (f > fp) {
      // The turn grows with frequency and stops at 60 percent of the way to the wind, reached at
      // 2.2 times the peak frequency.
      a1 += std::min(0.5 * (f - fp) / fp, 0.6) * turn(sea.wave_dir, sea.wind_dir);
    } else {
      a1 -= 8.0 * (fp - f) / fp;
    }
    a1 += 2.0 * rng.normal();
    const double a2 = a1 + 1.5 * rng.normal();
    b.alpha1 = tenths_of_degree(a1);
    b.alpha2 = tenths_of_degree(a2);
  }
}

WaveSummary summarize(const BandLayout& layout, const std::vector<Band>& bands) {
  WaveSummary w;
  if (bands.empty()) return w;
  double m0 = 0.0;
  double m2 = 0.0;
  std::size_t dominant = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const double e = static_cast<double>(bands[i].energy_k) / 1e5;
    const double f = layout.freq[i];
    m0 += e * layout.width[i];
    m2 += f * f * e * layout.width[i];
    // The strict comparison keeps the lowest-frequency band when energies tie.
    if (bands[i].energy_k > bands[dominant].energy_k) dominant = i;
  }
  // The factor is 4 for the height times 10 for tenths of a metre, so an m0 of 0.25 gives 20.
  w.hs = static_cast<int>(clamp_long(std::lround(40.0 * std::sqrt(m0)), 0, 999));
  w.mean_period =
      m2 > 0.0 ? static_cast<int>(clamp_long(std::lround(10.0 * std::sqrt(m0 / m2)), 0, 999))
               : 0;
  w.dominant_period = static_cast<int>(
      clamp_long(std::lround(10.0 / layout.freq[dominant]), 0, 999));
  // Tenths are rounded to whole degrees, and north is written as 360: alpha1 of 4 gives 0 and so
  // 360, while 3599 gives 360 directly.
  const int deg = (bands[dominant].alpha1 + 5) / 10;  // 0..360
  w.direction = deg == 0 ? 360 : deg;
  return w;
}

}  // namespace buoyspec::gen
