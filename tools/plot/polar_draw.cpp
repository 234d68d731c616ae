/*
 * Paints a polar wave spectrum with cairo: the disc with its cells, the direction arrows around
 * it, and the header, colour bar and legend. The places and most sizes come ready from the layout
 * l_ and the values from the spectrum s_, so the methods here choose only the strokes, colours and
 * order. Texts go through board_, which is also told where the arrows, the marker and the
 * undirected bands lie. cells_at_least draws the same cells into an off-screen mask instead,
 * giving a Coverage that tells where they are.
 */
#include "polar_draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colour_bar.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// One cell: the ring between radii r0 and r1 about (cx, cy) over the
// compass sector a0..a1 (degrees, clockwise).
void cell_path(cairo_t* cr, double cx, double cy, double r0, double r1, double a0, double a1) {
  cairo_new_path(cr);
  // Cairo's arc runs clockwise on a picture with y downwards, as compass degrees do. It also joins
  // the current point to its start, so the inner arc, drawn backwards, supplies one straight side
  // and closing the path the other. An end angle below the start is taken a full turn on, so a
  // sector across north needs no special case.
  cairo_arc(cr, cx, cy, r1, screen_angle(a0), screen_angle(a1));
  // Within half a pixel of the centre the inner arc has no visible length, and the cell becomes a
  // wedge.
  if (r0 > 0.5)
    cairo_arc_negative(cr, cx, cy, r0, screen_angle(a1), screen_angle(a0));
  else
    cairo_line_to(cr, cx, cy);
  cairo_close_path(cr);
}

void disc_path(cairo_t* cr, const PolarLayout& l) {
  cairo_new_path(cr);
  cairo_arc(cr, l.cx, l.cy, l.r, 0, 2 * kPi);
}

// A text of the header, the bar or the legend at its fixed place.
Label fixed(const char* role, const std::string& text, double x, double y, double px, bool bold,
            const Rgb& colour, Align align, bool middle = false) {
  return {.role = role, .text = text, .x = x, .y = y, .px = px, .bold = bold, .colour = colour,
          .align = align, .middle = middle};
}

}  // namespace

// The order is the layering: an opaque background, then the grid, the cells, the translucent land
// that lets densities show through, the dashed rings, and the rim last so that it covers the edges
// of all of them.
void PolarDrawing::disc() {
  disc_path(cr_, l_);
  set_colour(cr_, map_background());
  cairo_fill(cr_);
  grid();
  if (l_.has_cells()) cells();
  if (l_.land) land_shade();
  undirected_bands();
  rim();
}

// The estimate spreads a band without direction evenly: the ring of its
// frequency is dashed, so that its even colour is not read as waves from
// every side. The mark (for --verbose) runs along north from the band's
// inner to its outer radius.
void PolarDrawing::undirected_bands() {
  if (s_.undirected.empty()) return;
  const FrequencyRows rows = frequency_rows(s_.freq);
  // The saved state bounds both the clip, which cairo can only narrow, and the dash pattern;
  // without the restore the rim and later lines would be cut and dashed.
  cairo_save(cr_);
  disc_path(cr_, l_);
  cairo_clip(cr_);
  const double dash[] = {std::max(4.0, 6 * l_.k), std::max(3.0, 4 * l_.k)};
  cairo_set_dash(cr_, dash, 2, 0);
  for (std::size_t i = 0; i < s_.freq.size(); ++i) {
    if (!s_.is_undirected(i) || s_.freq[i] > l_.fmax) continue;
    set_colour(cr_, palette::kInk, 0.6);
    cairo_set_line_width(cr_, std::max(0.8, 1.0 * l_.k));
    cairo_new_path(cr_);
    cairo_arc(cr_, l_.cx, l_.cy, l_.radius_of(s_.freq[i]), 0, 2 * kPi);
    cairo_stroke(cr_);
    // The outer end is held at the rim because the highest band may reach past the disc. The
    // mark's half width is 0, a bare line.
    board_.canvas().mark("undirected", Stroke{l_.cx, l_.cy - l_.radius_of(rows.lo[i]), l_.cx,
                                              l_.cy - std::min(l_.r, l_.radius_of(rows.hi[i])), 0});
  }
  cairo_restore(cr_);
}

// Only adds the line to the current path; the caller strokes, which lets grid() and rim() draw
// their whole set in one call.
void PolarDrawing::radial(double from_compass, double r0, double r1) {
  double x0, y0, x1, y1;
  l_.point(from_compass, r0, x0, y0);
  l_.point(from_compass, r1, x1, y1);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
}

// Rings and spokes go beneath the cells, so that no line hides a density.
void PolarDrawing::grid() {
  cairo_save(cr_);
  set_colour(cr_, palette::kRings, 0.7);
  cairo_set_line_width(cr_, std::max(0.6, 0.8 * l_.k));
  for (double f : l_.rings) {
    cairo_new_path(cr_);
    cairo_arc(cr_, l_.cx, l_.cy, l_.radius_of(f), 0, 2 * kPi);
    cairo_stroke(cr_);
  }
  for (int a = 0; a < 360; a += 45) radial(a, 0, l_.r);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void PolarDrawing::cells() {
  cairo_save(cr_);
  disc_path(cr_, l_);
  cairo_clip(cr_);
  for_each_cell(s_, l_, [&](std::size_t i, std::size_t k, double r0, double r1, double a0, double a1) {
    const double t = l_.scale.position(s_.at(i, k));
    // A negative position means nothing to paint, so the background and the grid stay visible
    // there.
    if (t < 0) return;
    set_colour(cr_, colour_at(t));
    cell_path(cr_, l_.cx, l_.cy, r0, r1, a0, a1);
    cairo_fill(cr_);
  });
  cairo_restore(cr_);
}

// The half of the disc the waves could only come from off the land, and the
// coastline through the centre.
void PolarDrawing::land_shade() {
  const double coast = l_.coast_from_compass;
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_move_to(cr_, l_.cx, l_.cy);
  // Clockwise from the coast bearing over half a turn, so the land lies to the right when looking
  // along it: a coast at 0 shades the eastern half. Turning the bearing by 180 swaps land and sea.
  cairo_arc(cr_, l_.cx, l_.cy, l_.r, screen_angle(coast), screen_angle(coast + 180));
  cairo_close_path(cr_);
  set_colour(cr_, palette::kLand, palette::kLandAlpha);
  cairo_fill(cr_);
  double x0, y0, x1, y1;
  l_.point(coast, l_.r, x0, y0);
  l_.point(coast + 180, l_.r, x1, y1);
  set_colour(cr_, palette::kLand);
  cairo_set_line_width(cr_, std::max(2.0, 3 * l_.k));
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void PolarDrawing::rim() {
  cairo_save(cr_);
  set_colour(cr_, palette::kInk);
  cairo_set_line_width(cr_, std::max(1.0, 1.4 * l_.k));
  disc_path(cr_, l_);
  cairo_stroke(cr_);
  cairo_set_line_width(cr_, std::max(0.8, 1.0 * l_.k));
  // Ticks stand outside the disc every 10 degrees, with the long ones at multiples of 30.
  for (int a = 0; a < 360; a += 10) radial(a, l_.r, l_.r + (a % 30 == 0 ? l_.tick_long : l_.tick_short));
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void PolarDrawing::header() {
  // Each list of lines is read in step with its list of heights, so the layout must fill both to
  // the same length.
  for (std::size_t i = 0; i < l_.title.size(); ++i)
    board_.put(fixed("title", l_.title[i], l_.margin, l_.title_y[i], l_.title_px, true,
                     palette::kInk, Align::Left));
  for (std::size_t i = 0; i < l_.sub.size(); ++i)
    board_.put(fixed("parameters", l_.sub[i], l_.margin, l_.sub_y[i], l_.sub_px, false,
                     palette::kInk, Align::Left));
  for (std::size_t i = 0; i < l_.notes.size(); ++i)
    board_.put(fixed("note", l_.notes[i], l_.margin, l_.notes_y[i], l_.note_px, false,
                     palette::kNote, Align::Left));
}

void PolarDrawing::colour_bar() {
  draw_colour_bar(board_, {.scale = l_.scale, .x = l_.bar_x, .w = l_.bar_w, .top = l_.bar_top,
                           .bottom = l_.bar_bottom, .title_y = l_.bar_title_y,
                           .unit_y = l_.bar_unit_y, .title_px = l_.bar_title_px, .px = l_.bar_px,
                           .k = l_.k, .note_left = l_.margin, .note_right = l_.w - l_.margin / 2,
                           .unit = l_.bar_unit, .top_label = l_.top_label, .ticks = l_.bar_ticks,
                           .blank = l_.blank});
}

// Arrow from outside the rim toward the centre along `from_compass`: the
// direction something comes from, pointing the way it travels.
void PolarDrawing::inward_arrow(const char* role, double from_compass, double width,
                                const Rgb& colour) {
  double x0, y0, x1, y1;
  l_.point(from_compass, l_.r + l_.arrow_outer, x0, y0);
  l_.point(from_compass, l_.r + l_.arrow_inner, x1, y1);
  // The distance between the two points, since both lie on one bearing. arrow_outer must be
  // greater than arrow_inner: the division below needs a length above 0.
  const double len = l_.arrow_outer - l_.arrow_inner;
  const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  // The head grows with both picture and shaft: at k 1 and width 4 it is 16.8 long and 7.8 to each
  // side. The 0.7 keeps it visible on small pictures.
  const double head = 8 * std::max(0.7, l_.k) + 2.2 * width,
               half = 3 * std::max(0.7, l_.k) + 1.2 * width;
  cairo_save(cr_);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  // A white outline keeps the arrow clear of what lies beneath.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0)
      cairo_set_source_rgb(cr_, 1, 1, 1);
    else
      set_colour(cr_, colour);
    cairo_set_line_width(cr_, pass == 0 ? width + 3 : width);
    cairo_move_to(cr_, x0, y0);
    // The shaft ends at the base of the head, as a wide line run on to the tip would blunt it.
    cairo_line_to(cr_, x1 - ux * head, y1 - uy * head);
    cairo_stroke(cr_);
    cairo_move_to(cr_, x1, y1);
    // (-uy, ux) is the direction across the arrow, so the two base corners lie at equal distances
    // either side of the shaft.
    cairo_line_to(cr_, x1 - ux * head - uy * half, y1 - uy * head + ux * half);
    cairo_line_to(cr_, x1 - ux * head + uy * half, y1 - uy * head - ux * half);
    cairo_close_path(cr_);
    if (pass == 0) {
      cairo_set_line_width(cr_, 3);
      // Preserve keeps the path, which the fill below still needs.
      cairo_stroke_preserve(cr_);
    }
    cairo_fill(cr_);
  }
  cairo_restore(cr_);
  // One stroke as wide as the head stands for the whole arrow; the 1.5 is the part of the 3 pixel
  // white outline that lies outside it.
  board_.mark(role, Stroke{x0, y0, x1, y1, half + 1.5});
}

void PolarDrawing::directions() {
  // NaN stands for a direction that is not given, here and for the two arrows, and draws nothing.
  if (!std::isnan(s_.reported_from_compass)) {
    const double a = s_.reported_from_compass, depth = std::max(12.0, 20 * l_.k);
    // Turns half the marker's base from pixels into degrees at the rim: 14 pixels at a radius of
    // 300 is about 2.7. The marker thus keeps its size whatever the radius.
    const double spread = std::atan2(std::max(6.0, 14 * l_.k), l_.r) / kDeg;
    double x, y, xa, ya, xb, yb;
    // The tip points inward and the base lies just within the rim, so the hollow triangle leaves
    // the arrows their room outside.
    l_.point(a, l_.r - depth, x, y);
    l_.point(a - spread, l_.r - 1, xa, ya);
    l_.point(a + spread, l_.r - 1, xb, yb);
    cairo_move_to(cr_, x, y);
    cairo_line_to(cr_, xa, ya);
    cairo_line_to(cr_, xb, yb);
    cairo_close_path(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_set_line_width(cr_, 4.5);
    cairo_stroke_preserve(cr_);
    set_colour(cr_, palette::kWave);
    cairo_set_line_width(cr_, 2);
    cairo_stroke(cr_);
    double mx, my;
    l_.point(a, l_.r - 1, mx, my);
    board_.mark("marker", Stroke{x, y, mx, my, std::hypot(xa - xb, ya - yb) / 2 + 2});
  }
  // The wave arrow comes after the wind arrow and so lies on top when both share a bearing.
  if (!std::isnan(s_.wind_from_compass))
    inward_arrow("wind", s_.wind_from_compass, l_.wind_arrow_w, palette::kWindArrow);
  if (!std::isnan(s_.mean_from_compass))
    inward_arrow("wave", s_.mean_from_compass, l_.wave_arrow_w, palette::kWave);
}

// Draws a sample pointing right, y being its centre line. Its head takes its size from the width
// alone, not from the picture's scale, and extends beyond the 0.55 of the sample width given to
// the shaft.
void PolarDrawing::legend_arrow(double x, double y, double width, const Rgb& colour) {
  const double len = l_.sample_w * 0.55;
  const double head = 6 + 1.8 * width, half = 2.5 + 1.1 * width;
  cairo_save(cr_);
  set_colour(cr_, colour);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, x, y);
  cairo_line_to(cr_, x + len, y);
  cairo_stroke(cr_);
  cairo_move_to(cr_, x + len + head, y);
  cairo_line_to(cr_, x + len, y - half);
  cairo_line_to(cr_, x + len, y + half);
  cairo_close_path(cr_);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void PolarDrawing::legend() {
  for (std::size_t i = 0; i < l_.legend.size(); ++i) {
    // Entries fill row by row: with two columns, entry 3 goes to column 1 of row 1. legend_columns
    // must not be 0.
    const auto column = static_cast<int>(i) % l_.legend_columns;
    const auto row = static_cast<int>(i) / l_.legend_columns;
    const double x = l_.legend_x + column * l_.legend_column_w, y = l_.legend_y + row * l_.legend_dy;
    const double unit = l_.sample_w;
    switch (l_.legend[i].kind) {
      case LegendEntry::MeanArrow: legend_arrow(x, y, l_.wave_arrow_w, palette::kWave); break;
      case LegendEntry::WindArrow: legend_arrow(x, y, l_.wind_arrow_w, palette::kWindArrow); break;
      case LegendEntry::Marker: {
        // Capped by the sample's width so that the triangle cannot run into its text on a large
        // picture. As y grows downwards, the point at y + s makes it point down.
        const double s = std::min(4 + 8 * l_.k, unit * 0.22);
        cairo_move_to(cr_, x + unit * 0.35, y + s);
        cairo_line_to(cr_, x + unit * 0.35 - s * 0.75, y - s);
        cairo_line_to(cr_, x + unit * 0.35 + s * 0.75, y - s);
        cairo_close_path(cr_);
        set_colour(cr_, palette::kWave);
        cairo_set_line_width(cr_, 2);
        cairo_stroke(cr_);
        break;
      }
      case LegendEntry::Land:
        // At 0.7 of the row distance, the swatches of neighbouring rows stay apart.
        cairo_rectangle(cr_, x + 2, y - 0.35 * l_.legend_dy, unit * 0.62, 0.7 * l_.legend_dy);
        set_colour(cr_, palette::kLand, palette::kLandAlpha);
        cairo_fill(cr_);
        break;
      case LegendEntry::Undirected: {
        cairo_save(cr_);
        // Dash, colour and width repeat those of undirected_bands(); change both together or the
        // sample no longer matches the ring.
        const double dash[] = {std::max(4.0, 6 * l_.k), std::max(3.0, 4 * l_.k)};
        cairo_set_dash(cr_, dash, 2, 0);
        set_colour(cr_, palette::kInk, 0.6);
        cairo_set_line_width(cr_, std::max(0.8, 1.0 * l_.k));
        cairo_move_to(cr_, x, y);
        cairo_line_to(cr_, x + unit * 0.7, y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
        break;
      }
    }
    board_.put(fixed("legend", l_.legend[i].text, x + unit, y, l_.legend_px, false, palette::kInk,
                     Align::Left, true));
  }
}

// Does not test whether the disc is empty; that is for the caller. has_spectrum only chooses the
// wording, telling a spectrum without energy from an hour that has none.
void PolarDrawing::empty_note() {
  board_.put({.role = "note",
              .text = s_.has_spectrum ? "no energy in this set" : "no spectrum in this hour",
              .x = l_.cx,
              .y = l_.cy + 0.15 * l_.r,
              .px = l_.sub_px,
              .bold = true,
              .colour = palette::kInk,
              .align = Align::Centre,
              .middle = true,
              .halo = true});
}

Coverage cells_at_least(const PolarSpectrum& s, const PolarLayout& l, double least) {
  // The default Coverage has no counts, so its clear() accepts every box.
  if (!s.has_spectrum || s.freq.empty()) return {};
  // The disc's square, with a margin of two pixels.
  const double left = std::floor(l.cx - l.r) - 2, top = std::floor(l.cy - l.r) - 2;
  // The 5 makes up for the two pixels on the left and the rounding down of the origin: a centre at
  // 300.4 with radius 100 starts at 198 and ends at 403, past the disc's edge at 400.4.
  const long side = static_cast<long>(std::ceil(2 * l.r)) + 5;
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(side), static_cast<int>(side));
  cairo_t* cr = cairo_create(mask);
  // Lets the cells be drawn at their picture coordinates, with the mask's corner at (left, top).
  cairo_translate(cr, -left, -top);
  disc_path(cr, l);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for_each_cell(s, l, [&](std::size_t i, std::size_t k, double r0, double r1, double a0, double a1) {
    // With `least` 0 this keeps exactly the cells that cells() paints; a higher value leaves the
    // faint ones open to labels.
    if (l.scale.position(s.at(i, k)) < least) return;
    cell_path(cr, l.cx, l.cy, r0, r1, a0, a1);
    // Antialiasing leaves partly covered edge pixels above 0, so they count as covered too.
    cairo_fill(cr);
  });
  cairo_destroy(cr);
  // Drawing must be flushed before the pixels are read directly.
  cairo_surface_flush(mask);
  // The constructor sums the mask into counts of its own, so the surface can be destroyed right
  // after. The stride is passed because cairo may pad its rows beyond `side` bytes.
  const Coverage cover(left, top, side, side, cairo_image_surface_get_data(mask),
                       cairo_image_surface_get_stride(mask));
  cairo_surface_destroy(mask);
  return cover;
}

}  // namespace buoyspec::plot
