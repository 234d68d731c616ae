#include "colour_map.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace buoyspec::plot {

namespace {

// sRGB companding and the D65 white point.
double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double from_linear(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
constexpr double kWhiteX = 0.95047, kWhiteZ = 1.08883;
constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;

// sRGB of a CIELAB colour; false when it lies outside the sRGB gamut.
bool rgb_of(double l, double a, double b, Rgb& out) {
  const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  auto inverse = [](double t) {
    const double t3 = t * t * t;
    return t3 > kEpsilon ? t3 : (116 * t - 16) / kKappa;
  };
  const double x = kWhiteX * inverse(fx), y = inverse(fy), z = kWhiteZ * inverse(fz);
  const double lin[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                         -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                         0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  double c[3];
  for (int i = 0; i < 3; ++i) {
    if (lin[i] < -1e-9 || lin[i] > 1 + 1e-9) return false;
    c[i] = from_linear(std::clamp(lin[i], 0.0, 1.0));
  }
  out = {c[0], c[1], c[2]};
  return true;
}

// The disc's background, a light neutral grey.
constexpr Rgb kBackground{246 / 255.0, 246 / 255.0, 246 / 255.0};

constexpr std::size_t kTable = 256;  // colours at equal steps along the map

// The map is a path in CIELAB: lightness from the background's down to 16,
// the hue turning from yellow (100 degrees) to violet (310), the chroma
// rising quickly from 0 (so that zero is the background itself) and easing
// off toward the dark end, held inside sRGB. The path is then sampled at
// equal distances along it, which makes the map perceptually even.
std::array<Rgb, kTable> build_table() {
  constexpr int kSamples = 2048;
  const double l0 = lab_of(kBackground).l;
  auto lightness = [&](int i) { return l0 - (l0 - 16.0) * i / kSamples; };
  auto hue = [](int i) { return (100.0 + 210.0 * i / kSamples) * std::numbers::pi / 180.0; };
  // The chroma asked for, cut to what sRGB holds at each sample (found by
  // bisection), then eased so that the cut leaves no corner in the path.
  std::vector<double> chroma(kSamples + 1);
  for (int i = 0; i <= kSamples; ++i) {
    const double s = static_cast<double>(i) / kSamples;
    const double wanted = 44.0 * (1 - std::exp(-s / 0.07)) * (1 - 0.3 * s);
    double lo = 0, hi = wanted;
    Rgb c;
    if (!rgb_of(lightness(i), wanted * std::cos(hue(i)), wanted * std::sin(hue(i)), c)) {
      for (int step = 0; step < 40; ++step) {
        const double mid = (lo + hi) / 2;
        (rgb_of(lightness(i), mid * std::cos(hue(i)), mid * std::sin(hue(i)), c) ? lo : hi) = mid;
      }
      chroma[static_cast<std::size_t>(i)] = lo;
    } else {
      chroma[static_cast<std::size_t>(i)] = wanted;
    }
  }
  // Eased: each sample no more than the least of its neighbourhood, then a
  // running mean, which stays within the gamut because it never exceeds the
  // neighbourhood's least.
  constexpr int kReach = 48;
  std::vector<double> least(chroma.size()), eased(chroma.size());
  for (int i = 0; i <= kSamples; ++i) {
    double m = chroma[static_cast<std::size_t>(i)];
    for (int j = std::max(0, i - kReach); j <= std::min(kSamples, i + kReach); ++j)
      m = std::min(m, chroma[static_cast<std::size_t>(j)]);
    least[static_cast<std::size_t>(i)] = m;
  }
  for (int i = 0; i <= kSamples; ++i) {
    double sum = 0;
    int n = 0;
    for (int j = std::max(0, i - kReach); j <= std::min(kSamples, i + kReach); ++j, ++n)
      sum += least[static_cast<std::size_t>(j)];
    eased[static_cast<std::size_t>(i)] = std::min(chroma[static_cast<std::size_t>(i)], sum / n);
  }
  std::vector<Lab> lab(kSamples + 1);
  std::vector<Rgb> rgb(kSamples + 1);
  for (int i = 0; i <= kSamples; ++i) {
    const double c = i == 0 ? 0.0 : eased[static_cast<std::size_t>(i)];
    Rgb colour = kBackground;
    if (i > 0) rgb_of(lightness(i), c * std::cos(hue(i)), c * std::sin(hue(i)), colour);
    rgb[static_cast<std::size_t>(i)] = colour;
    lab[static_cast<std::size_t>(i)] = lab_of(colour);
  }
  std::vector<double> along(kSamples + 1, 0.0);
  for (std::size_t i = 1; i < along.size(); ++i) {
    const Lab& p = lab[i - 1];
    const Lab& q = lab[i];
    along[i] = along[i - 1] + std::hypot(q.l - p.l, q.a - p.a, q.b - p.b);
  }
  std::array<Rgb, kTable> table{};
  std::size_t j = 1;
  for (std::size_t n = 0; n < kTable; ++n) {
    const double want = along.back() * static_cast<double>(n) / (kTable - 1);
    while (j + 1 < along.size() && along[j] < want) ++j;
    const double span = along[j] - along[j - 1];
    const double u = span > 0 ? std::clamp((want - along[j - 1]) / span, 0.0, 1.0) : 0.0;
    const Rgb& a = rgb[j - 1];
    const Rgb& b = rgb[j];
    table[n] = {a.r + u * (b.r - a.r), a.g + u * (b.g - a.g), a.b + u * (b.b - a.b)};
  }
  table[0] = kBackground;
  return table;
}

const std::array<Rgb, kTable>& table() {
  static const std::array<Rgb, kTable> t = build_table();
  return t;
}

std::vector<ColourStop> build_stops() {
  constexpr int kStops = 33;
  std::vector<ColourStop> stops;
  for (int i = 0; i < kStops; ++i) {
    const double at = static_cast<double>(i) / (kStops - 1);
    stops.push_back({at, colour_at(at)});
  }
  return stops;
}

}  // namespace

Lab lab_of(const Rgb& c) {
  const double r = to_linear(c.r), g = to_linear(c.g), b = to_linear(c.b);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
  auto f = [](double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::span<const ColourStop> colour_stops() {
  static const std::vector<ColourStop> stops = build_stops();
  return stops;
}

Rgb map_background() { return kBackground; }

Rgb colour_at(double t) {
  if (!(t > 0)) return kBackground;
  const auto& tab = table();
  const double x = std::min(t, 1.0) * (kTable - 1);
  const auto i = std::min(static_cast<std::size_t>(x), kTable - 2);
  const double u = x - static_cast<double>(i);
  const Rgb& a = tab[i];
  const Rgb& b = tab[i + 1];
  return {a.r + u * (b.r - a.r), a.g + u * (b.g - a.g), a.b + u * (b.b - a.b)};
}

double ColourScale::bottom() const {
  return log ? top * std::pow(10.0, -decades) : top * kBlankFraction;
}

double ColourScale::position(double value) const {
  if (!(top > 0) || !(value >= bottom()) || value <= 0) return -1;
  if (log) return std::min(1.0, std::log10(value / bottom()) / decades);
  return std::min(1.0, value / top);
}

}  // namespace buoyspec::plot
