// The parts the charts share (the spectrogram and the 1-D spectrum): a
// frame with light grid lines beneath the data and a border over it, tick
// labels along its edges where they fit, the key of the curves, and lines
// through values that leave gaps.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "labeller.hpp"

namespace buoyspec::plot {

// How a chart of energy densities is asked for: the spectrogram's colour
// scale and the 1-D spectrum's density axis alike.
struct ChartStyle {
  int width = 1000;            // pixels (points for SVG and PDF); the height follows
  bool log = false;            // a logarithmic scale
  int decades = 3;             // its range below the top
  std::optional<double> top;   // a fixed top of the scale, else the peak's
  std::optional<double> fmax;  // top of the frequency axis, else the highest rounded up
};

// The margin and the text sizes of a chart whose lengths scale by `k` (its
// width over the width it was laid out for).
struct ChartText {
  double margin = 0, title_px = 0, sub_px = 0, note_px = 0, tick_px = 0, axis_px = 0, key_px = 0;
};
ChartText chart_text(double k);

// The baselines of `count` lines of `px` stacked down from `y`, each line
// followed by `spacing` times px; `y` ends beneath the last.
std::vector<double> stack_lines(std::size_t count, double px, double spacing, double& y);
// Where items of the widths given go in rows from `left` to `right`: the
// first row's baseline at `y`, the rows `row_step` apart; `y` ends at the
// last row's baseline.
struct Place {
  double x = 0, y = 0;
};
std::vector<Place> flow_in_rows(const std::vector<double>& widths, double left, double right,
                                double& y, double row_step);

struct ChartFrame {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double k = 1;         // the picture's length scale
  double tick_px = 11;  // the size of the tick labels
};

// What every chart's layout starts from: its size (the height found later),
// its text sizes and its frame.
struct ChartBase {
  double w = 0, h = 0;
  ChartText text;
  ChartFrame frame;
};
// The start of a chart `width` wide whose lengths were chosen for
// `reference` pixels.
ChartBase chart_base(int width, double reference);

// Light lines across the frame at the x and the y given.
void chart_grid(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                const std::vector<double>& ys);
void chart_border(cairo_t* cr, const ChartFrame& f);

// Labels beside the left or the right edge at the heights `ys`, each where
// it is clear of what is taken.
enum class ChartEdge { Left, Right };
void side_labels(Labeller& board, const ChartFrame& f, ChartEdge edge, const std::vector<double>& ys,
                 const std::vector<std::string>& texts, const char* role);
// Ticks beneath the frame at `xs` with their labels in two rows (the second
// often empty), each where it is clear and inside the picture.
void bottom_labels(Labeller& board, const ChartFrame& f, const std::vector<double>& xs,
                   const std::vector<std::string>& top, const std::vector<std::string>& bottom,
                   const char* role);

// How a curve is drawn, in its key too.
struct CurveLook {
  Rgb colour;
  double width = 2;
  bool dots = false;  // a dot at each value instead of a line
  bool halo = false;  // a white line beneath, so that it reads over the cells
};
// The sample of a curve in a key, `w` wide, its middle at height y.
void key_sample(cairo_t* cr, double x, double y, double w, const CurveLook& look);

// The header's lines at the margin: the title in bold, the parameters, the
// notes in the notes' colour.
void put_header(Labeller& board, const ChartText& text, const std::vector<std::string>& title,
                const std::vector<double>& title_y, const std::vector<std::string>& parameters,
                const std::vector<double>& parameters_y, const std::vector<std::string>& notes,
                const std::vector<double>& notes_y);
// One entry of a key: the sample `sample_w` wide at x, its words after it,
// on the baseline y.
void put_key(Labeller& board, const ChartText& text, double x, double y, double sample_w,
             const std::string& words, const CurveLook& look);
// An axis title in bold, its baseline at y.
void put_axis_title(Labeller& board, const ChartText& text, const std::string& words, double x,
                    double y);

// A line through the points, broken at every point whose y is NaN; a point
// between two breaks is a dot. Clipped to the frame.
void gapped_polyline(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                     const std::vector<double>& ys, const CurveLook& look);
// A dot at every point whose y is not NaN, clipped to the frame.
void dot_points(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                const std::vector<double>& ys, const CurveLook& look);

}  // namespace buoyspec::plot
