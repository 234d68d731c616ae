// A perceptual colour map (dark blue-violet through teal and green to
// yellow, lightness rising steadily) and the scale that maps densities on it.
#pragma once

#include <cstddef>
#include <span>

namespace buoyspec::plot {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};

struct ColourStop {
  double at;  // position 0..1
  Rgb colour;
};

// The control points; colours between them are interpolated linearly.
std::span<const ColourStop> colour_stops();

// Colour at position t (clamped to 0..1).
Rgb colour_at(double t);

// Linear from 0 to `top`, or logarithmic over `decades` decades below `top`.
struct ColourScale {
  bool log = false;
  double top = 1;
  int decades = 3;

  // Lowest value that gets a colour; smaller ones are left blank (1% of the
  // top on the linear scale, the bottom of the range on the log one).
  double bottom() const;
  // Position 0..1 of a value on the map, or a negative number for a value
  // below bottom().
  double position(double value) const;
};

}  // namespace buoyspec::plot
