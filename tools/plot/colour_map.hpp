// The colour map of the densities and the scale that puts densities on it.
//
// The map runs from the background of the plot disc (zero density) through
// pale yellow, green, teal and blue to a dark violet (the top of the scale):
// lightness falls steadily, and every step along the map is the same
// distance in CIELAB, so that equal differences of density look equally
// different and the weakest cells fade into the background instead of
// standing out.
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

// The map as control points, evenly spaced along it, for gradients; colours
// between them are interpolated linearly.
std::span<const ColourStop> colour_stops();

// Colour at position t (clamped to 0..1); colour_at(0) is the background.
Rgb colour_at(double t);

// The background of the plot disc: the colour of zero density.
Rgb map_background();

// CIELAB (D65) of an sRGB colour, for checking the map.
struct Lab {
  double l = 0, a = 0, b = 0;
};
Lab lab_of(const Rgb& c);

// Linear from 0 to `top`, or logarithmic over `decades` decades below `top`.
struct ColourScale {
  bool log = false;
  double top = 1;
  int decades = 3;

  // Values below this fraction of the top are left blank on the linear
  // scale; on the log scale the bottom of the range is.
  static constexpr double kBlankFraction = 0.01;

  // Lowest value that gets a colour.
  double bottom() const;
  // Position 0..1 of a value on the map, or a negative number for a value
  // below bottom().
  double position(double value) const;
};

}  // namespace buoyspec::plot
