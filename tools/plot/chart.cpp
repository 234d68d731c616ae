/*
 * Works out and paints the pieces of a chart. Some functions only compute sizes and positions; the
 * others paint through cairo or hand texts to a Labeller. The two that stack or flow items move a
 * `y` passed by reference, so calls made in sequence lay their blocks down the page. Later strokes
 * cover earlier ones, so the grid goes first, then the curves, then the border. Functions that
 * paint directly save the cairo state and restore it, which keeps colour, line width and clip from
 * leaking into the next call.
 */
#include "chart.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plot_style.hpp"

namespace buoyspec::plot {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// The new clip is intersected with the current one, so the caller must save before this and
// restore afterwards, or later drawing stays cut to the frame.
void clip_to(cairo_t* cr, const ChartFrame& f) {
  cairo_rectangle(cr, f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0);
  cairo_clip(cr);
}

}  // namespace

// Floors hold some sizes up on small charts: the margin is 24 at k = 1, 12 at k = 0.5, and stays
// at 10 once k falls below about 0.42.
ChartText chart_text(double k) {
  ChartText t;
  t.margin = std::max(10.0, 24 * k);
  t.title_px = std::max(13.0, text_px(20, k));
  t.sub_px = std::max(11.0, text_px(15, k));
  t.note_px = text_px(12.5, k);
  t.tick_px = text_px(11, k);
  t.axis_px = std::max(10.0, text_px(12, k));
  t.key_px = text_px(12, k);
  return t;
}

// A width of 500 against a reference of 1000 gives k = 0.5. The height and the frame's corners
// stay 0 until the caller fills them in. `reference` must not be 0.
ChartBase chart_base(int width, double reference) {
  ChartBase b;
  b.w = width;
  b.frame.k = b.w / reference;
  b.text = chart_text(b.frame.k);
  b.frame.tick_px = b.text.tick_px;
  return b;
}

// Two lines of px 10 with spacing 0.5 from y = 100 get the baselines 110 and 125, and y ends at
// 130. A count of 0 leaves y as it was.
std::vector<double> stack_lines(std::size_t count, double px, double spacing, double& y) {
  std::vector<double> at;
  for (std::size_t i = 0; i < count; ++i) {
    y += px;
    at.push_back(y);
    y += px * spacing;
  }
  return at;
}

// The widths must already include the gap between items, as none is added. With widths 40, 40, 40
// between 0 and 100 the third would reach 120, so it goes to x = 0, one `row_step` lower.
std::vector<Place> flow_in_rows(const std::vector<double>& widths, double left, double right,
                                double& y, double row_step) {
  std::vector<Place> places;
  double x = left;
  for (double w : widths) {
    // The first item of a row is not wrapped, so one wider than the whole row stays put instead of
    // leaving an empty row above it.
    if (x > left && x + w > right) {
      x = left;
      y += row_step;
    }
    places.push_back({x, y});
    x += w;
  }
  return places;
}

void chart_grid(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                const std::vector<double>& ys) {
  cairo_save(cr);
  set_colour(cr, palette::kPanelGrid);
  cairo_set_line_width(cr, std::max(0.6, 0.8 * f.k));
  for (double x : xs) {
    cairo_move_to(cr, x, f.y0);
    cairo_line_to(cr, x, f.y1);
  }
  for (double y : ys) {
    cairo_move_to(cr, f.x0, y);
    cairo_line_to(cr, f.x1, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The stroke is centred on the frame's edge, so half its width lies inside and covers the cut ends
// of clipped curves.
void chart_border(cairo_t* cr, const ChartFrame& f) {
  cairo_save(cr);
  set_colour(cr, palette::kInk);
  cairo_set_line_width(cr, std::max(1.0, 1.2 * f.k));
  cairo_rectangle(cr, f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void side_labels(Labeller& board, const ChartFrame& f, ChartEdge edge, const std::vector<double>& ys,
                 const std::vector<std::string>& texts, const char* role) {
  const bool left = edge == ChartEdge::Left;
  // Stops at the shorter list, so a height without a text gets no label.
  for (std::size_t n = 0; n < ys.size() && n < texts.size(); ++n)
    board.put_if_clear({.role = role, .text = texts[n], .x = left ? f.x0 - 6 : f.x1 + 6, .y = ys[n],
                        .px = f.tick_px, .colour = palette::kInk,
                        .align = left ? Align::Right : Align::Left, .middle = true});
}

void bottom_labels(Labeller& board, const ChartFrame& f, const std::vector<double>& xs,
                   const std::vector<std::string>& top, const std::vector<std::string>& bottom,
                   const char* role) {
  cairo_t* cr = board.canvas().cr();
  const Box picture = board.picture();
  const double tick = std::max(3.0, 5 * f.k);
  cairo_save(cr);
  set_colour(cr, palette::kInk);
  cairo_set_line_width(cr, std::max(1.0, 1.2 * f.k));
  for (std::size_t n = 0; n < xs.size(); ++n) {
    cairo_move_to(cr, xs[n], f.y1);
    cairo_line_to(cr, xs[n], f.y1 + tick);
    cairo_stroke(cr);
    // With k = 1 and tick_px 11 the tick is 5 long, and the two baselines lie 17.65 and 31.95
    // beneath the frame.
    const double y1 = f.y1 + tick + 1.15 * f.tick_px, y2 = y1 + 1.3 * f.tick_px;
    auto label = [&](const std::string& text, double y) {
      return Label{.role = role, .text = text, .x = xs[n], .y = y, .px = f.tick_px,
                   .colour = palette::kInk, .align = Align::Centre};
    };
    // The second row is tried only once the first-row label has been placed, so a lower text does
    // not stand alone under its tick.
    if (n >= top.size() || !board.put_if_clear(label(top[n], y1), 0, &picture)) continue;
    if (n < bottom.size() && !bottom[n].empty()) board.put_if_clear(label(bottom[n], y2), 0, &picture);
  }
  cairo_restore(cr);
}

// Each list of heights must be at least as long as its texts, since the loops run over the texts
// and use the same index for both.
void put_header(Labeller& board, const ChartText& text, const std::vector<std::string>& title,
                const std::vector<double>& title_y, const std::vector<std::string>& parameters,
                const std::vector<double>& parameters_y, const std::vector<std::string>& notes,
                const std::vector<double>& notes_y) {
  for (std::size_t i = 0; i < title.size(); ++i)
    board.put({.role = "title", .text = title[i], .x = text.margin, .y = title_y[i],
               .px = text.title_px, .bold = true, .colour = palette::kInk});
  for (std::size_t i = 0; i < parameters.size(); ++i)
    board.put({.role = "parameters", .text = parameters[i], .x = text.margin, .y = parameters_y[i],
               .px = text.sub_px, .colour = palette::kInk});
  for (std::size_t i = 0; i < notes.size(); ++i)
    board.put({.role = "note", .text = notes[i], .x = text.margin, .y = notes_y[i],
               .px = text.note_px, .colour = palette::kNote});
}

void put_key(Labeller& board, const ChartText& text, double x, double y, double sample_w,
             const std::string& words, const CurveLook& look) {
  // `y` is the baseline of the words; raising the sample by 4.2 at key_px 12 puts it beside the
  // letters instead of under them.
  key_sample(board.canvas().cr(), x, y - 0.35 * text.key_px, sample_w, look);
  board.put({.role = "key", .text = words, .x = x + sample_w + 6, .y = y, .px = text.key_px,
             .colour = palette::kInk});
}

void put_axis_title(Labeller& board, const ChartText& text, const std::string& words, double x,
                    double y) {
  board.put({.role = "axis", .text = words, .x = x, .y = y, .px = text.axis_px, .bold = true,
             .colour = palette::kInk});
}

void key_sample(cairo_t* cr, double x, double y, double w, const CurveLook& look) {
  cairo_save(cr);
  // cairo_save does not cover the path, so any leftover is dropped here; otherwise the arc would
  // be joined by a line to the old current point.
  cairo_new_path(cr);
  if (look.dots) {
    const double r = std::max(2.5, look.width * 1.3);
    cairo_arc(cr, x + w / 2, y, r, 0, kTurn);
    if (look.halo) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      // This stroke is centred on the circle's edge and the fill then covers its inner half, which
      // leaves a white ring 1 wide. The path is preserved for that fill.
      cairo_set_line_width(cr, 2);
      cairo_stroke_preserve(cr);
    }
    set_colour(cr, look.colour);
    cairo_fill(cr);
  } else {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    if (look.halo) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      // Leaves 1.5 of white showing on each side of the line.
      cairo_set_line_width(cr, look.width + 3);
      cairo_stroke_preserve(cr);
    }
    set_colour(cr, look.colour);
    cairo_set_line_width(cr, look.width);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Each run of values without NaN becomes one stroke: ys of 1, 2, NaN, 3 give a line through the
// first two points and a dot for the last. `ys` must be at least as long as `xs`.
void gapped_polyline(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                     const std::vector<double>& ys, const CurveLook& look) {
  cairo_save(cr);
  clip_to(cr, f);
  // Round joins keep sharp peaks from growing long mitred spikes.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The halo first under the whole curve, then the curve.
  for (int pass = look.halo ? 0 : 1; pass < 2; ++pass) {
    const double width = pass == 0 ? look.width + 3 : look.width;
    if (pass == 0)
      cairo_set_source_rgb(cr, 1, 1, 1);
    else
      set_colour(cr, look.colour);
    cairo_set_line_width(cr, width);
    cairo_new_path(cr);
    std::size_t i = 0;
    while (i < xs.size()) {
      if (std::isnan(ys[i])) {
        ++i;
        continue;
      }
      // `j` moves to the last index of the run, so j == i means a lone point.
      std::size_t j = i;
      while (j + 1 < xs.size() && !std::isnan(ys[j + 1])) ++j;
      if (j == i) {
        cairo_new_sub_path(cr);
        // The radius follows the width of the pass: 1.3 for a curve 2 wide, and 3.25 for its halo,
        // which is 5 wide.
        cairo_arc(cr, xs[i], ys[i], width * 0.65, 0, kTurn);
        cairo_fill(cr);
      } else {
        cairo_move_to(cr, xs[i], ys[i]);
        for (std::size_t n = i + 1; n <= j; ++n) cairo_line_to(cr, xs[n], ys[n]);
        cairo_stroke(cr);
      }
      i = j + 1;
    }
  }
  cairo_restore(cr);
}

void dot_points(cairo_t* cr, const ChartFrame& f, const std::vector<double>& xs,
                const std::vector<double>& ys, const CurveLook& look) {
  cairo_save(cr);
  clip_to(cr, f);
  const double r = std::max(1.0, look.width);
  // All the halos are painted before the first dot, so a white disc cannot cover a neighbouring
  // dot.
  for (int pass = look.halo ? 0 : 1; pass < 2; ++pass) {
    if (pass == 0)
      cairo_set_source_rgb(cr, 1, 1, 1);
    else
      set_colour(cr, look.colour);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (std::isnan(ys[i])) continue;
      cairo_new_path(cr);
      cairo_arc(cr, xs[i], ys[i], pass == 0 ? r + 1.2 : r, 0, kTurn);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace buoyspec::plot
