// The colour bar of every picture that colours densities: the map as a
// gradient, its title and unit above it, the top of the scale and the
// ticks beside it, and beneath it the note of what is left blank.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "colour_map.hpp"
#include "labeller.hpp"

namespace buoyspec::plot {

// The bar's texts for a scale, and the width of the column they need: the
// bold title "density", the unit, and the bar with its labels.
struct ColourBarTexts {
  std::string unit;       // the density's unit, ", log" added on the log scale
  std::string top_label;  // "2.5 peak", or "2.5 top" for a top asked for
  std::vector<double> ticks;
  double labels_w = 0;    // the widest label beside the bar
  double column_w = 0;
};
ColourBarTexts colour_bar_texts(const TextMeter& m, const ColourScale& scale,
                                const std::string& unit, bool top_asked, double bar_w,
                                double title_px, double px);

// "blank: below 1% of top", or on the log scale the value below which
// cells stay blank.
std::string blank_note(const ColourScale& scale);

// Where a bar goes and what it says.
struct ColourBar {
  ColourScale scale;
  double x = 0, w = 0, top = 0, bottom = 0;  // the bar itself
  double title_y = 0, unit_y = 0;            // baselines of the title and the unit
  double title_px = 0, px = 0;
  double k = 1;  // the picture's length scale, for the ticks
  // How far left and right the note under the bar may reach.
  double note_left = 0, note_right = 0;
  std::string unit, top_label;
  std::vector<double> ticks;
  std::vector<std::string> blank;  // the note, in lines

  // The y of a value of the scale.
  double y(double value) const;
};

// Draws the bar and puts its texts: title, unit and top fixed, the ticks'
// labels where they fit.
void draw_colour_bar(Labeller& board, const ColourBar& bar);

}  // namespace buoyspec::plot
