// The polar picture of one spectral set: frequency as the radius, compass
// direction (where the waves come from) as the angle with north up, density
// as colour.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "grid_frame.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct PolarStyle {
  int width = 1000;               // pixels (points for SVG and PDF); the height follows
  bool log = false;               // logarithmic colour scale
  int decades = 3;                // its range below the top
  std::optional<double> top;      // fixed top of the colour scale, else the set's peak
  std::optional<double> fmax;     // outer radius in Hz, else the highest frequency
                                  // rounded up to a ring
  std::optional<GridFrame> grid_frame;  // from --shore: shade the land side
  bool wind_frame_assumed = false;  // *.eng wind read as grid angles without proof
};

// Labels keep off cells at this position of the colour map or above: on
// the linear scale, 5% of the top.
inline constexpr double kLabelClearPosition = 0.05;

// Where the polar frame landed, in output pixels, and what was drawn where.
struct PolarGeometry {
  double cx = 0, cy = 0, radius = 0, fmax = 0;
  int width = 0, height = 0;
  std::vector<TextItem> texts;
  std::vector<MarkItem> marks;
};

// "1995-11-01 00 h" for the stamp 95110100.
std::string format_stamp(std::int32_t stamp);

// The radius the picture gives a set: `fmax` when asked for, else the
// highest frequency rounded up to the next ring.
double outer_frequency(const PolarSpectrum& set, const std::optional<double>& fmax);
// The ring frequencies for an outer radius: at most ten, at a round step.
std::vector<double> ring_frequencies(double fmax);

PolarGeometry draw_polar(const PolarSpectrum& set, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path);

}  // namespace buoyspec::plot
