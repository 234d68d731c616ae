// Where everything of a polar picture goes for its width: the header lines,
// the disc and its rim, the colour bar and the legend, and the scales that
// put frequencies on radii and densities on colours. Worked out before the
// picture exists; the drawing (polar_draw.hpp) and the label placement
// (polar_labels.hpp) both read it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "colour_map.hpp"
#include "grid_frame.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

// How a polar picture is asked for.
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

// The radius the picture gives a set: `fmax` when asked for, else the
// highest frequency rounded up to the next ring.
double outer_frequency(const PolarSpectrum& set, const std::optional<double>& fmax);
// The highest frequency `top` rounded up to the next ring: the outer radius,
// and the top of a frequency axis.
double rounded_outer_frequency(double top);
// The ring frequencies for an outer radius: at most ten, at a round step.
std::vector<double> ring_frequencies(double fmax);

// One line of the legend: what it shows and its words.
struct LegendEntry {
  enum Kind { MeanArrow, WindArrow, Marker, Land, Undirected } kind;
  std::string text;
};

// Every size and place of the picture, in output pixels (y downwards).
// Lengths scale with the width (k is the width over 1000); text keeps a
// readable size; the height follows from what has to fit.
struct PolarLayout {
  double w = 0, h = 0, k = 1;
  double margin = 0;
  // Text sizes.
  double title_px = 0, sub_px = 0, note_px = 0, compass_px = 0, compass_minor_px = 0,
         degree_px = 0, ring_px = 0, bar_title_px = 0, bar_px = 0, legend_px = 0;
  // Header lines and their baselines.
  std::vector<std::string> title, sub, notes;
  std::vector<double> title_y, sub_y, notes_y;

  // The disc and its rim.
  double cx = 0, cy = 0, r = 0;
  double tick_long = 0, tick_short = 0, label_gap = 0;
  double arrow_inner = 0, arrow_outer = 0;
  double wave_arrow_w = 0, wind_arrow_w = 0;  // line widths of the arrows
  // The radius: frequency from 0 at the centre to fmax at the rim, rings at
  // a round step.
  double fmax = 0.05;
  std::vector<double> rings;
  // The land side, with --shore: the compass directions of the coast's one
  // end and of the land's middle.
  bool land = false;
  double coast_from_compass = 0, land_from_compass = 0;

  // Densities on the colour map; the set's peak (0 for none).
  ColourScale scale;
  double peak = 0;
  bool has_cells() const { return peak > 0; }

  // The colour bar: its column, its texts and its labelled values.
  double bar_x = 0, bar_w = 0, bar_top = 0, bar_bottom = 0, bar_title_y = 0, bar_unit_y = 0;
  std::string bar_unit, top_label;
  std::vector<double> bar_ticks;
  std::vector<std::string> blank;  // the note under the bar, in lines
  // The legend, in rows (and columns when it goes beneath the disc).
  std::vector<LegendEntry> legend;
  double legend_x = 0, legend_y = 0, legend_dy = 0, sample_w = 0;
  int legend_columns = 1;
  double legend_column_w = 0;

  // The point at the compass direction `from_compass` and `radius` pixels
  // from the centre.
  void point(double from_compass, double radius, double& x, double& y) const {
    constexpr double kDeg = std::numbers::pi / 180.0;
    x = cx + radius * std::sin(from_compass * kDeg);
    y = cy - radius * std::cos(from_compass * kDeg);
  }
  // The radius of a frequency, pixels.
  double radius_of(double f) const { return f / fmax * r; }
};

// Lays the picture of `set` out; `source` is the file name the title shows.
PolarLayout lay_out_polar(const PolarSpectrum& set, const std::string& source,
                          const PolarStyle& style);

// Screen angle (cairo's, radians from +x toward +y with y down) of a compass
// direction.
inline double screen_angle(double from_compass) {
  constexpr double kDeg = std::numbers::pi / 180.0;
  return (from_compass - 90.0) * kDeg;
}

// The frequency rows of the cells: each band from half way to the one below
// to half way to the one above; the end bands reach as far out as in.
struct FrequencyRows {
  std::vector<double> lo, hi;
};
FrequencyRows frequency_rows(const std::vector<double>& freq);

// Calls `cell(i, k, r0, r1, a0, a1)` for every cell of the set inside the
// rim, with its radii in pixels and its compass sector a0..a1 (degrees,
// clockwise); cells overlap their neighbours by a hair, so that no seam of
// background shows between them.
template <typename Cell>
void for_each_cell(const PolarSpectrum& s, const PolarLayout& l, Cell cell) {
  const FrequencyRows rows = frequency_rows(s.freq);
  const double half = s.bin_width / 2 + std::min(0.25, s.bin_width * 0.08);
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    if (rows.lo[i] >= l.fmax) continue;
    const double r0 = rows.lo[i] / l.fmax * l.r,
                 r1 = std::min(rows.hi[i] / l.fmax * l.r + 0.4, l.r + 1);
    for (std::size_t k = 0; k < s.from_compass.size(); ++k)
      cell(i, k, std::max(0.0, r0 - 0.4), r1, s.from_compass[k] - half, s.from_compass[k] + half);
  }
}

}  // namespace buoyspec::plot
