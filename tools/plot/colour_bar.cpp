/*
 * Measures, then draws, the bar that explains a picture's colours. colour_bar_texts comes first,
 * so that a layout can reserve the column before the positions in ColourBar are filled in for
 * draw_colour_bar. The gradient and ColourBar::y both run linearly from the bar's bottom to its
 * top, which keeps the ticks level with their colours. Fixed texts are put before the tick labels,
 * which give way where there is no room.
 */
#include "colour_bar.hpp"

#include <algorithm>
#include <cmath>

#include "plot_style.hpp"

namespace buoyspec::plot {

ColourBarTexts colour_bar_texts(const TextMeter& m, const ColourScale& scale,
                                const std::string& unit, bool top_asked, double bar_w,
                                double title_px, double px) {
  ColourBarTexts t;
  t.unit = unit + (scale.log ? ", log" : "");
  t.top_label = scale_label(scale.top) + (top_asked ? " top" : " peak");
  t.ticks = scale_ticks(scale);
  t.labels_w = m.width(t.top_label, px);
  for (double v : t.ticks) t.labels_w = std::max(t.labels_w, m.width(scale_label(v), px));
  // The title is measured in bold at its own size because it is drawn that way.
  t.column_w = std::max({m.width("density", title_px, true), m.width(t.unit, px), bar_w + 6 + t.labels_w});
  return t;
}

std::string blank_note(const ColourScale& scale) {
  return scale.log ? "blank: below " + scale_label(scale.bottom())
                   : "blank: below " + format_value("%.0f", ColourScale::kBlankFraction * 100) +
                         "% of top";
}

// On a bar from 300 (bottom) up to 100 (top), a linear scale with top 4 puts 1 at 250; a log scale
// with top 10 and 2 decades puts 1 at 200. Nothing is clamped, so values off the scale land off
// the bar, and the log scale needs a value above 0.
double ColourBar::y(double value) const {
  const double t = scale.log ? std::log10(value / scale.bottom()) / scale.decades : value / scale.top;
  return bottom - t * (bottom - top);
}

void draw_colour_bar(Labeller& board, const ColourBar& b) {
  cairo_t* cr = board.canvas().cr();
  cairo_save(cr);
  // Cairo's y grows downward, so the gradient starts at the bar's bottom to put position 0 there.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, b.bottom, 0, b.top);
  for (const ColourStop& s : colour_stops())
    cairo_pattern_add_color_stop_rgb(gradient, s.at, s.colour.r, s.colour.g, s.colour.b);
  cairo_rectangle(cr, b.x, b.top, b.w, b.bottom - b.top);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  // The context keeps its own reference to the pattern; this drops only the one created here.
  cairo_pattern_destroy(gradient);
  set_colour(cr, palette::kInk);
  cairo_set_line_width(cr, 1);
  // The fill consumed the path, so the outline needs it again.
  cairo_rectangle(cr, b.x, b.top, b.w, b.bottom - b.top);
  cairo_stroke(cr);

  auto text = [&](const std::string& words, double x, double y, double px, bool bold, Align align,
                  bool middle) {
    return Label{.role = "bar", .text = words, .x = x, .y = y, .px = px, .bold = bold,
                 .colour = palette::kInk, .align = align, .middle = middle};
  };
  const double mid = b.x + b.w / 2;
  board.put(text("density", mid, b.title_y, b.title_px, true, Align::Centre, false));
  board.put(text(b.unit, mid, b.unit_y, b.px, false, Align::Centre, false));
  const double tx = b.x + b.w;
  const double tick = std::max(3.0, 5 * b.k);
  // The top of the scale first: the peak, or the value asked for.
  cairo_move_to(cr, tx, b.top);
  cairo_line_to(cr, tx + tick, b.top);
  cairo_stroke(cr);
  board.put(text(b.top_label, tx + tick + 3, b.top, b.px, false, Align::Left, true));
  for (double v : b.ticks) {
    const double y = b.y(v);
    cairo_move_to(cr, tx, y);
    cairo_line_to(cr, tx + tick, y);
    cairo_stroke(cr);
    board.put_if_clear(text(scale_label(v), tx + tick + 3, y, b.px, false, Align::Left, true), 1);
  }
  // The note under the bar, centred on it as far as the picture allows.
  for (std::size_t i = 0; i < b.blank.size(); ++i) {
    Label note = text(b.blank[i], 0, 0, b.px, false, Align::Left, false);
    const double note_w = board.measure(note).width();
    const double lo = b.note_left + note_w / 2;
    // With mid 90, limits 0 and 100 and a note 40 wide, the centre moves to 80. The inner max
    // keeps the clamp's bounds in order when the note is wider than its room; it then starts at
    // note_left.
    note.x = std::clamp(mid, lo, std::max(lo, b.note_right - note_w / 2));
    note.y = b.bottom + (1.6 + 1.3 * static_cast<double>(i)) * b.px;
    note.align = Align::Centre;
    note.middle = true;
    board.put(note);
  }
  cairo_restore(cr);
}

}  // namespace buoyspec::plot
