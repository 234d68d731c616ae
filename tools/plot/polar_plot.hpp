// The polar picture of one spectral set: frequency as the radius, compass
// direction (where the waves come from) as the angle with north up, density
// as colour.
#pragma once

#include <optional>
#include <string>

#include "canvas.hpp"
#include "grid_frame.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct PolarStyle {
  int width = 1000;               // pixels (points for SVG and PDF); height 0.9 of it
  bool log = false;               // logarithmic colour scale
  int decades = 3;                // its range below the top
  std::optional<double> top;      // fixed top of the colour scale, else the set's peak
  std::optional<double> fmax;     // outer radius in Hz, else the next 0.05 Hz at or
                                  // above the highest frequency
  std::optional<GridFrame> grid_frame;  // from --shore: shade the land side
  bool wind_frame_assumed = false;  // *.eng wind read as grid angles without proof
};

// Where the polar frame landed, in output pixels.
struct PolarGeometry {
  double cx = 0, cy = 0, radius = 0, fmax = 0;
};

// "1995-11-01 00 h" for the stamp 95110100.
std::string format_stamp(std::int32_t stamp);

PolarGeometry draw_polar(const PolarSpectrum& set, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path);

}  // namespace buoyspec::plot
