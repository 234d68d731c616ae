#include "colour_map.hpp"

#include <algorithm>
#include <cmath>

namespace buoyspec::plot {

namespace {

constexpr Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Nine points along a path of steadily rising lightness with the hue turning
// from violet through blue and teal to green and yellow.
constexpr ColourStop kStops[] = {
    {0.000, rgb(68, 1, 84)},    {0.125, rgb(71, 44, 122)},  {0.250, rgb(59, 81, 139)},
    {0.375, rgb(44, 113, 142)}, {0.500, rgb(33, 144, 141)}, {0.625, rgb(39, 173, 129)},
    {0.750, rgb(92, 200, 99)},  {0.875, rgb(170, 220, 50)}, {1.000, rgb(253, 231, 37)},
};

}  // namespace

std::span<const ColourStop> colour_stops() { return kStops; }

Rgb colour_at(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const std::size_t n = std::size(kStops);
  for (std::size_t i = 1; i < n; ++i) {
    if (t <= kStops[i].at) {
      const ColourStop& a = kStops[i - 1];
      const ColourStop& b = kStops[i];
      double u = (t - a.at) / (b.at - a.at);
      return {a.colour.r + u * (b.colour.r - a.colour.r),
              a.colour.g + u * (b.colour.g - a.colour.g),
              a.colour.b + u * (b.colour.b - a.colour.b)};
    }
  }
  return kStops[n - 1].colour;
}

double ColourScale::bottom() const {
  return log ? top * std::pow(10.0, -decades) : top * 0.01;
}

double ColourScale::position(double value) const {
  if (!(top > 0) || !(value >= bottom()) || value <= 0) return -1;
  if (log) return std::min(1.0, std::log10(value / bottom()) / decades);
  return std::min(1.0, value / top);
}

}  // namespace buoyspec::plot
