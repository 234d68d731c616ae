#include "polar_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "formats/archive_lines.hpp"

namespace buoyspec::plot {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// The layout in units of a 1000 x 900 page, scaled to the output width.
constexpr double kPageW = 1000, kPageH = 900;
constexpr double kCx = 415, kCy = 495, kR = 310;
constexpr double kBarX = 870, kBarW = 24, kBarTop = 215, kBarBottom = 690;

constexpr Rgb kInk{0.10, 0.10, 0.10};
constexpr Rgb kGrid{0.45, 0.45, 0.45};
constexpr Rgb kWave{0.84, 0.15, 0.16};
constexpr Rgb kWind{0.05, 0.05, 0.05};
constexpr Rgb kLand{0.55, 0.42, 0.28};
constexpr Rgb kDisk{0.965, 0.965, 0.965};

// The picture's angle is the compass direction, north up and clockwise;
// everything drawn stands at the direction it comes from.

// Cairo angle (from +x toward +y, y down) of a compass direction.
double screen_angle(double from_compass) { return (from_compass - 90.0) * kDeg; }

void polar_point(double from_compass, double r, double& x, double& y) {
  x = kCx + r * std::sin(from_compass * kDeg);
  y = kCy - r * std::cos(from_compass * kDeg);
}

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string degrees(double d) { return fmt("%.0f\u00b0", std::round(d) == 360 ? 0 : d); }

std::string number_label(double v) {
  if (v == 0) return "0";
  double a = std::fabs(v);
  if (a >= 1000 || a < 0.001) return fmt("%.0e", v);
  if (a >= 10) return fmt("%.0f", v);
  if (a >= 1) return fmt("%.3g", v);
  return fmt("%.2g", v);
}

double nice_step(double range, int wanted) {
  double raw = range / wanted;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// Arrow from outside the frame toward the centre along `from_compass`: the
// direction something comes from.
void inward_arrow(cairo_t* cr, double from_compass, double width, const Rgb& colour) {
  double x0, y0, x1, y1;
  polar_point(from_compass, kR + 64, x0, y0);
  polar_point(from_compass, kR + 4, x1, y1);
  const double ux = (x1 - x0) / 60, uy = (y1 - y0) / 60;
  const double head = 8 + 2.2 * width, half = 3 + 1.2 * width;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // A white outline keeps the arrow visible over labels.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0)
      cairo_set_source_rgb(cr, 1, 1, 1);
    else
      set_colour(cr, colour);
    cairo_set_line_width(cr, pass == 0 ? width + 3 : width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1 - ux * head, y1 - uy * head);
    cairo_stroke(cr);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x1 - ux * head - uy * half, y1 - uy * head + ux * half);
    cairo_line_to(cr, x1 - ux * head + uy * half, y1 - uy * head - ux * half);
    cairo_close_path(cr);
    if (pass == 0) {
      cairo_set_line_width(cr, 3);
      cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void legend_arrow(cairo_t* cr, double x, double y, double width, const Rgb& colour) {
  cairo_save(cr);
  set_colour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + 26, y);
  cairo_stroke(cr);
  const double head = 8 + 2.2 * width, half = 3 + 1.2 * width;
  cairo_move_to(cr, x + 26 + head, y);
  cairo_line_to(cr, x + 26, y - half);
  cairo_line_to(cr, x + 26, y + half);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// One cell: the ring between radii r0 and r1 (page units) over the compass
// sector a0..a1 (degrees, clockwise).
void cell_path(cairo_t* cr, double r0, double r1, double a0, double a1) {
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, r1, screen_angle(a0), screen_angle(a1));
  if (r0 > 0.5)
    cairo_arc_negative(cr, kCx, kCy, r0, screen_angle(a1), screen_angle(a0));
  else
    cairo_line_to(cr, kCx, kCy);
  cairo_close_path(cr);
}

void draw_cells(cairo_t* cr, const PolarSpectrum& s, const ColourScale& scale, double fmax) {
  const std::size_t nf = s.freq.size();
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, kR, 0, 2 * kPi);
  cairo_clip(cr);
  // Cells overlap their neighbours by a hair, so that no seam of background
  // shows between them.
  const double half = s.bin_width / 2 + std::min(0.25, s.bin_width * 0.08);
  for (std::size_t i = 0; i < nf; ++i) {
    double lo = i == 0 ? (nf > 1 ? s.freq[0] - 0.5 * (s.freq[1] - s.freq[0]) : s.freq[0] * 0.9)
                       : 0.5 * (s.freq[i - 1] + s.freq[i]);
    double hi = i + 1 == nf ? (nf > 1 ? s.freq[i] + 0.5 * (s.freq[i] - s.freq[i - 1])
                                     : s.freq[0] * 1.1)
                            : 0.5 * (s.freq[i] + s.freq[i + 1]);
    lo = std::max(lo, 0.0);
    if (lo >= fmax) continue;
    const double r0 = lo / fmax * kR, r1 = std::min(hi / fmax * kR + 0.4, kR + 1);
    for (std::size_t k = 0; k < s.from_compass.size(); ++k) {
      double t = scale.position(s.at(i, k));
      if (t < 0) continue;
      set_colour(cr, colour_at(t));
      cell_path(cr, std::max(0.0, r0 - 0.4), r1, s.from_compass[k] - half,
                s.from_compass[k] + half);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void draw_land(cairo_t* cr, const GridFrame& frame) {
  // The coast runs along the grid's y-axis: waves travelling toward -y (grid
  // angle -90) come from the compass bearing of +y, the shoreline
  // orientation. The land lies beyond the x-axis: waves travelling off it
  // (grid 180) would come from the middle of the land side, and every compass
  // direction from the coast's one clockwise through that middle to the
  // opposite end of the coast comes off the land.
  const double coast_from_compass = frame.compass_from_grid(-90);
  const double land_from_compass = frame.compass_from_grid(180);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, kCx, kCy);
  cairo_arc(cr, kCx, kCy, kR, screen_angle(coast_from_compass),
            screen_angle(coast_from_compass + 180));
  cairo_close_path(cr);
  set_colour(cr, kLand, 0.28);
  cairo_fill(cr);
  // The coastline through the centre, along the shoreline orientation.
  double x0, y0, x1, y1;
  polar_point(coast_from_compass, kR, x0, y0);
  polar_point(coast_from_compass + 180, kR, x1, y1);
  set_colour(cr, kLand);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  double lx, ly;
  polar_point(land_from_compass, 0.62 * kR, lx, ly);
  set_font(cr, 17, true);
  set_colour(cr, kLand);
  draw_text(cr, lx, ly, "LAND", Align::Centre, true);
  set_font(cr, 11);
  draw_text(cr, lx, ly + 18, "no waves come from here", Align::Centre, true);
  cairo_restore(cr);
}

std::vector<double> ring_frequencies(double fmax) {
  const double step = fmax > 0.2 ? 0.05 : fmax > 0.08 ? 0.02 : 0.01;
  std::vector<double> rings;
  for (int i = 1; i * step <= fmax * (1 + 1e-9); ++i) rings.push_back(i * step);
  return rings;
}

// Rings and spokes go beneath the cells, so that no line hides a density.
void draw_grid(cairo_t* cr, double fmax) {
  cairo_save(cr);
  set_colour(cr, kGrid, 0.7);
  cairo_set_line_width(cr, 0.8);
  for (double f : ring_frequencies(fmax)) {
    cairo_new_path(cr);
    cairo_arc(cr, kCx, kCy, f / fmax * kR, 0, 2 * kPi);
    cairo_stroke(cr);
  }
  for (int a = 0; a < 360; a += 45) {
    double x, y;
    polar_point(a, kR, x, y);
    cairo_move_to(cr, kCx, kCy);
    cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_frame(cairo_t* cr, double fmax) {
  cairo_save(cr);
  // Rim and ticks every 10 degrees.
  set_colour(cr, kInk);
  cairo_set_line_width(cr, 1.4);
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, kR, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  for (int a = 0; a < 360; a += 10) {
    double x0, y0, x1, y1;
    polar_point(a, kR, x0, y0);
    polar_point(a, kR + (a % 30 == 0 ? 9 : 5), x1, y1);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
  }
  cairo_stroke(cr);
  // Ring labels just inside each ring along the north spoke: frequency and
  // period.
  set_font(cr, 10.5);
  for (double f : ring_frequencies(fmax)) {
    std::string label = fmt("%.2f Hz", f) + " " +
                        fmt(1 / f >= 9.95 ? "%.0f s" : "%.1f s", 1 / f);
    set_colour(cr, kInk);
    draw_text_halo(cr, kCx + 4, kCy - f / fmax * kR + 12, label, Align::Left);
  }
  // Compass points; degrees at the other 30-degree ticks.
  const char* names[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  for (int i = 0; i < 8; ++i) {
    double x, y;
    polar_point(45.0 * i, kR + 22, x, y);
    set_font(cr, i % 2 == 0 ? 17 : 13, i % 2 == 0);
    draw_text_halo(cr, x, y, names[i], Align::Centre, true);
  }
  set_font(cr, 10);
  set_colour(cr, kGrid);
  for (int a = 30; a < 360; a += 30) {
    if (a % 90 == 0) continue;
    double x, y;
    polar_point(a, kR + 20, x, y);
    draw_text(cr, x, y, std::to_string(a), Align::Centre, true);
  }
  cairo_restore(cr);
}

void draw_colour_bar(cairo_t* cr, const ColourScale& scale) {
  cairo_save(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, kBarBottom, 0, kBarTop);
  for (const ColourStop& s : colour_stops())
    cairo_pattern_add_color_stop_rgb(gradient, s.at, s.colour.r, s.colour.g, s.colour.b);
  cairo_rectangle(cr, kBarX, kBarTop, kBarW, kBarBottom - kBarTop);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  set_colour(cr, kInk);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, kBarX, kBarTop, kBarW, kBarBottom - kBarTop);
  cairo_stroke(cr);

  set_font(cr, 13, true);
  draw_text(cr, kBarX + kBarW / 2, kBarTop - 36, "density", Align::Centre);
  set_font(cr, 12);
  draw_text(cr, kBarX + kBarW / 2, kBarTop - 18,
            scale.log ? "m\u00b2/Hz/rad, log" : "m\u00b2/Hz/rad", Align::Centre);

  auto y_of = [&](double v) {
    double t = scale.log ? std::log10(v / scale.bottom()) / scale.decades : v / scale.top;
    return kBarBottom - t * (kBarBottom - kBarTop);
  };
  std::vector<double> ticks;
  if (scale.log) {
    for (int e = static_cast<int>(std::ceil(std::log10(scale.bottom()) - 1e-9));
         std::pow(10.0, e) <= scale.top * (1 + 1e-9); ++e)
      ticks.push_back(std::pow(10.0, e));
  } else {
    double step = nice_step(scale.top, 5);
    for (double v = 0; v <= scale.top * (1 + 1e-9); v += step) ticks.push_back(v);
  }
  set_font(cr, 11);
  for (double v : ticks) {
    double y = y_of(v);
    cairo_move_to(cr, kBarX + kBarW, y);
    cairo_line_to(cr, kBarX + kBarW + 5, y);
    cairo_stroke(cr);
    draw_text(cr, kBarX + kBarW + 8, y, number_label(v), Align::Left, true);
  }
  // The top of the scale is the set's peak (or the value asked for).
  cairo_move_to(cr, kBarX - 5, kBarTop);
  cairo_line_to(cr, kBarX, kBarTop);
  cairo_stroke(cr);
  set_font(cr, 10);
  draw_text(cr, kBarX - 7, kBarTop, "top " + number_label(scale.top), Align::Right, true);
  draw_text(cr, kBarX + kBarW / 2, kBarBottom + 18,
            scale.log ? "blank: below " + number_label(scale.bottom())
                      : "blank: below 1% of top",
            Align::Centre, true);
  cairo_restore(cr);
}

}  // namespace

std::string format_stamp(std::int32_t stamp) {
  const int yy = stamp / 1000000, mm = stamp / 10000 % 100, dd = stamp / 100 % 100,
            hh = stamp % 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d h", full_year(yy), mm, dd, hh);
  return buf;
}

PolarGeometry draw_polar(const PolarSpectrum& s, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path) {
  const double k = style.width / kPageW;
  Canvas canvas(format, path, style.width, static_cast<int>(std::lround(kPageH * k)));
  cairo_t* cr = canvas.cr();
  cairo_scale(cr, k, k);

  double fmax = 0.05;
  if (style.fmax)
    fmax = *style.fmax;
  else if (!s.freq.empty())
    fmax = std::max(0.05, std::ceil(s.freq.back() / 0.05 - 1e-6) * 0.05);

  ColourScale scale;
  scale.log = style.log;
  scale.decades = style.decades;
  const double peak = s.peak_density();
  scale.top = style.top ? *style.top : (peak > 0 ? peak : 1.0);

  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, kR, 0, 2 * kPi);
  set_colour(cr, kDisk);
  cairo_fill(cr);
  draw_grid(cr, fmax);
  if (peak > 0) draw_cells(cr, s, scale, fmax);
  const std::optional<GridFrame>& frame = style.grid_frame;
  if (frame) draw_land(cr, *frame);
  draw_frame(cr, fmax);
  if (peak <= 0) {
    set_font(cr, 16, true);
    set_colour(cr, kInk);
    draw_text_halo(cr, kCx, kCy + 40, "no energy in this set", Align::Centre, true);
  }

  // The buoy's own wave direction of the hour: a hollow triangle on the rim.
  if (!std::isnan(s.reported_from_compass)) {
    double x, y, xa, ya, xb, yb;
    polar_point(s.reported_from_compass, kR - 20, x, y);
    polar_point(s.reported_from_compass - 2.6, kR - 1, xa, ya);
    polar_point(s.reported_from_compass + 2.6, kR - 1, xb, yb);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, xa, ya);
    cairo_line_to(cr, xb, yb);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4.5);
    cairo_stroke_preserve(cr);
    set_colour(cr, kWave);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  if (!std::isnan(s.wind_from_compass)) inward_arrow(cr, s.wind_from_compass, 2.5, kWind);
  if (!std::isnan(s.mean_from_compass)) inward_arrow(cr, s.mean_from_compass, 4.5, kWave);
  draw_colour_bar(cr, scale);

  // Title: source and time; the set's parameters; what the axes mean.
  set_colour(cr, kInk);
  set_font(cr, 20, true);
  draw_text(cr, 30, 34, source + "   " + format_stamp(s.stamp), Align::Left);
  const auto or_dash = [](double v, const std::string& text) {
    return std::isnan(v) ? std::string("\u2013") : text;
  };
  std::string params =
      "Hs " + or_dash(s.hs, fmt("%.2f m", s.hs)) + "    Tp " + or_dash(s.tp, fmt("%.1f s", s.tp)) +
      "    mean direction " + or_dash(s.mean_from_compass, degrees(s.mean_from_compass)) +
      "    wind " +
      (std::isnan(s.wind_speed) ? std::string("missing")
                                : fmt("%.1f m/s", s.wind_speed) +
                                      (std::isnan(s.wind_from_compass)
                                           ? std::string()
                                           : " from " + degrees(s.wind_from_compass)));
  set_font(cr, 15);
  draw_text(cr, 30, 60, params, Align::Left);
  set_font(cr, 12.5);
  set_colour(cr, kGrid);
  // The orientation as the user typed it, which is what the dialogue asked.
  const std::string typed = frame ? degrees(frame->typed_orientation_deg()) : std::string();
  std::string kind =
      s.half_plane ? "Half-plane spectrum (*.eng) turned back to compass directions with the "
                     "shoreline orientation " + typed + "."
                   : std::string("Full-plane 2-D spectrum.");
  if (!s.half_plane && frame) kind += "  Land side shaded for the shoreline orientation " +
                                      typed + ".";
  draw_text(cr, 30, 82, kind, Align::Left);
  draw_text(cr, 30, 100,
            "Angle: compass direction the waves come from, north up.  Radius: frequency.",
            Align::Left);

  // Legend.
  double lx = 790, ly = 752;
  set_font(cr, 12);
  legend_arrow(cr, lx, ly, 4.5, kWave);
  set_colour(cr, kInk);
  draw_text(cr, lx + 46, ly, "mean wave direction", Align::Left, true);
  ly += 22;
  legend_arrow(cr, lx, ly, 2.5, kWind);
  set_colour(cr, kInk);
  draw_text(cr, lx + 46, ly,
            style.wind_frame_assumed ? "wind (read as grid angle)" : "wind direction",
            Align::Left, true);
  if (!s.half_plane) {
    ly += 22;
    cairo_move_to(cr, lx + 18, ly + 8);
    cairo_line_to(cr, lx + 12, ly - 8);
    cairo_line_to(cr, lx + 24, ly - 8);
    cairo_close_path(cr);
    set_colour(cr, kWave);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    set_colour(cr, kInk);
    draw_text(cr, lx + 46, ly, "buoy's wave direction", Align::Left, true);
  }
  if (frame) {
    ly += 22;
    cairo_rectangle(cr, lx + 6, ly - 8, 26, 16);
    set_colour(cr, kLand, 0.28);
    cairo_fill(cr);
    set_colour(cr, kInk);
    draw_text(cr, lx + 46, ly, "land side of the coast", Align::Left, true);
  }

  canvas.finish();
  return {kCx * k, kCy * k, kR * k, fmax};
}

}  // namespace buoyspec::plot
