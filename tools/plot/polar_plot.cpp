#include "polar_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <vector>

#include "formats/archive_lines.hpp"

namespace buoyspec::plot {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

constexpr Rgb kInk{0.10, 0.10, 0.10};
constexpr Rgb kGrid{0.45, 0.45, 0.45};
constexpr Rgb kNote{0.35, 0.35, 0.35};
constexpr Rgb kWave{0.84, 0.15, 0.16};
constexpr Rgb kWind{0.05, 0.05, 0.05};
constexpr Rgb kLand{0.55, 0.42, 0.28};
constexpr double kLandAlpha = 0.28;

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

double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

double wrap_degrees(double a) {
  double x = std::fmod(a, 360.0);
  return x < 0 ? x + 360.0 : x;
}

// Every size of the picture, in output pixels. The picture is laid out for
// its width: lengths scale with it, text keeps a readable size, and the
// height follows from what has to fit.
struct Layout {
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
  // The colour bar and the legend.
  double bar_x = 0, bar_w = 0, bar_top = 0, bar_bottom = 0, bar_title_y = 0, bar_unit_y = 0;
  double legend_x = 0, legend_y = 0, legend_dy = 0, sample_w = 0;
  int legend_columns = 1;
  double legend_column_w = 0;
  std::vector<std::string> blank;  // the note under the bar, in lines
};

struct LegendEntry {
  enum Kind { MeanArrow, WindArrow, Marker, Land } kind;
  std::string text;
};

// The frequency rows of the cells: each band from half way to the one below
// to half way to the one above; the end bands reach as far out as in.
struct Rows {
  std::vector<double> lo, hi;
};

Rows frequency_rows(const std::vector<double>& freq) {
  const std::size_t nf = freq.size();
  Rows rows;
  for (std::size_t i = 0; i < nf; ++i) {
    double lo = i == 0 ? (nf > 1 ? freq[0] - 0.5 * (freq[1] - freq[0]) : freq[0] * 0.9)
                       : 0.5 * (freq[i - 1] + freq[i]);
    double hi = i + 1 == nf ? (nf > 1 ? freq[i] + 0.5 * (freq[i] - freq[i - 1]) : freq[0] * 1.1)
                            : 0.5 * (freq[i] + freq[i + 1]);
    rows.lo.push_back(std::max(lo, 0.0));
    rows.hi.push_back(hi);
  }
  return rows;
}

// Screen angle (cairo's, from +x toward +y with y down) of a compass
// direction.
double screen_angle(double from_compass) { return (from_compass - 90.0) * kDeg; }

// One cell: the ring between radii r0 and r1 about (cx, cy) over the
// compass sector a0..a1 (degrees, clockwise).
void cell_path(cairo_t* cr, double cx, double cy, double r0, double r1, double a0, double a1) {
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r1, screen_angle(a0), screen_angle(a1));
  if (r0 > 0.5)
    cairo_arc_negative(cr, cx, cy, r0, screen_angle(a1), screen_angle(a0));
  else
    cairo_line_to(cr, cx, cy);
  cairo_close_path(cr);
}

// Calls `cell(i, k, r0, r1, a0, a1)` for every cell of the set inside the
// radius, with its radii in pixels and its sector; cells overlap their
// neighbours by a hair, so that no seam of background shows between them.
template <typename Cell>
void for_each_cell(const PolarSpectrum& s, double fmax, double radius, Cell cell) {
  const Rows rows = frequency_rows(s.freq);
  const double half = s.bin_width / 2 + std::min(0.25, s.bin_width * 0.08);
  for (std::size_t i = 0; i < s.freq.size(); ++i) {
    if (rows.lo[i] >= fmax) continue;
    const double r0 = rows.lo[i] / fmax * radius, r1 = std::min(rows.hi[i] / fmax * radius + 0.4, radius + 1);
    for (std::size_t k = 0; k < s.from_compass.size(); ++k)
      cell(i, k, std::max(0.0, r0 - 0.4), r1, s.from_compass[k] - half, s.from_compass[k] + half);
  }
}

// Where the disc holds cells at kLabelClearPosition of the map or above,
// so that labels can keep off the data: those cells are filled into a mask
// of the disc's square (any pixel they touch counts), and the mask is
// summed so that a box is looked up at once.
class DataProbe {
 public:
  DataProbe(const PolarSpectrum& s, const ColourScale& scale, const Layout& l, double fmax)
      : s_(s), scale_(scale), l_(l), fmax_(fmax) {}

  // Whether the box covers no pixel of such a cell.
  bool clear(const Box& b) const {
    if (!s_.has_spectrum || s_.freq.empty()) return true;
    if (hot_.empty()) count_hot_pixels();
    auto index = [&](double v, double origin) {
      return std::clamp(static_cast<long>(std::floor(v - origin)), 0L, side_);
    };
    const long x0 = index(b.x0, left_), x1 = index(b.x1 + 1, left_);
    const long y0 = index(b.y0, top_), y1 = index(b.y1 + 1, top_);
    auto sum = [&](long x, long y) { return hot_[static_cast<std::size_t>(y * (side_ + 1) + x)]; };
    return sum(x1, y1) - sum(x0, y1) - sum(x1, y0) + sum(x0, y0) == 0;
  }

 private:
  // hot_[(y + 1) * (side + 1) + x + 1]: the covered pixels in the rows up
  // to y and the columns up to x of the disc's square.
  void count_hot_pixels() const {
    left_ = std::floor(l_.cx - l_.r) - 2;
    top_ = std::floor(l_.cy - l_.r) - 2;
    side_ = static_cast<long>(std::ceil(2 * l_.r)) + 5;
    cairo_surface_t* mask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(side_), static_cast<int>(side_));
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, -left_, -top_);
    cairo_new_path(cr);
    cairo_arc(cr, l_.cx, l_.cy, l_.r, 0, 2 * kPi);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    for_each_cell(s_, fmax_, l_.r, [&](std::size_t i, std::size_t k, double r0, double r1, double a0, double a1) {
      if (scale_.position(s_.at(i, k)) < kLabelClearPosition) return;
      cell_path(cr, l_.cx, l_.cy, r0, r1, a0, a1);
      cairo_fill(cr);
    });
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const auto n = static_cast<std::size_t>(side_ + 1);
    hot_.assign(n * n, 0);
    for (long y = 0; y < side_; ++y) {
      std::int32_t row = 0;
      for (long x = 0; x < side_; ++x) {
        row += data[y * stride + x] != 0 ? 1 : 0;
        hot_[static_cast<std::size_t>((y + 1) * (side_ + 1) + x + 1)] =
            hot_[static_cast<std::size_t>(y * (side_ + 1) + x + 1)] + row;
      }
    }
    cairo_surface_destroy(mask);
  }

  const PolarSpectrum& s_;
  const ColourScale& scale_;
  const Layout& l_;
  double fmax_;
  mutable std::vector<std::int32_t> hot_;
  mutable double left_ = 0, top_ = 0;
  mutable long side_ = 0;
};

class PolarPainter {
 public:
  PolarPainter(const PolarSpectrum& s, const std::string& source, const PolarStyle& style)
      : s_(s), source_(source), style_(style) {
    fmax_ = outer_frequency(s, style.fmax);
    scale_.log = style.log;
    scale_.decades = style.decades;
    peak_ = s.has_spectrum ? s.peak_density() : 0;
    scale_.top = style.top ? *style.top : (peak_ > 0 ? peak_ : 1.0);
    legend_ = legend_entries();
    lay_out();
  }

  PolarGeometry draw(ImageFormat format, const std::string& path) {
    Canvas canvas(format, path, static_cast<int>(std::lround(l_.w)),
                  static_cast<int>(std::lround(l_.h)));
    c_ = &canvas;
    cairo_t* cr = canvas.cr();
    const DataProbe probe(s_, scale_, l_, fmax_);
    probe_ = &probe;

    cairo_new_path(cr);
    cairo_arc(cr, l_.cx, l_.cy, l_.r, 0, 2 * kPi);
    set_colour(cr, map_background());
    cairo_fill(cr);
    draw_grid();
    if (peak_ > 0) draw_cells();
    if (style_.grid_frame) draw_land_shade();
    draw_rim();
    draw_header();
    draw_colour_bar();
    draw_legend();
    draw_directions();
    place_compass_labels();
    if (style_.grid_frame) place_land_label();
    if (peak_ <= 0) {
      canvas.font(l_.sub_px, true);
      set_colour(cr, kInk);
      const std::string note = s_.has_spectrum ? "no energy in this set" : "no spectrum in this hour";
      taken_.take(canvas.text("note", l_.cx, l_.cy + 0.15 * l_.r, note, Align::Centre, true, true));
    }
    place_ring_labels();

    canvas.finish();
    PolarGeometry g;
    g.cx = l_.cx;
    g.cy = l_.cy;
    g.radius = l_.r;
    g.fmax = fmax_;
    g.width = canvas.width();
    g.height = canvas.height();
    g.texts = canvas.texts();
    g.marks = canvas.marks();
    c_ = nullptr;
    probe_ = nullptr;
    return g;
  }

 private:
  // ---- layout --------------------------------------------------------------

  std::vector<LegendEntry> legend_entries() const {
    std::vector<LegendEntry> e;
    if (!std::isnan(s_.mean_from_compass)) e.push_back({LegendEntry::MeanArrow, "mean wave direction"});
    if (!std::isnan(s_.wind_from_compass))
      e.push_back({LegendEntry::WindArrow,
                   style_.wind_frame_assumed ? "wind (read as grid angle)" : "wind direction"});
    if (!std::isnan(s_.reported_from_compass))
      e.push_back({LegendEntry::Marker, s_.source == SpectrumSource::NetCdf
                                            ? "mean direction in the file (dm)"
                                            : "buoy's wave direction"});
    if (style_.grid_frame) e.push_back({LegendEntry::Land, "land side of the coast"});
    return e;
  }

  std::vector<std::string> parameter_pieces() const {
    const auto or_dash = [](double v, const std::string& text) {
      return std::isnan(v) ? std::string("\u2013") : text;
    };
    std::vector<std::string> p{"Hs " + or_dash(s_.hs, fmt("%.2f m", s_.hs)),
                               "Tp " + or_dash(s_.tp, fmt("%.1f s", s_.tp)),
                               "mean direction " +
                                   or_dash(s_.mean_from_compass, degrees(s_.mean_from_compass))};
    if (std::isnan(s_.wind_speed))
      p.push_back("no wind data");
    else
      p.push_back("wind " + fmt("%.1f m/s", s_.wind_speed) +
                  (std::isnan(s_.wind_from_compass) ? std::string()
                                                    : " from " + degrees(s_.wind_from_compass)));
    return p;
  }

  std::vector<std::string> note_pieces() const {
    const std::optional<GridFrame>& frame = style_.grid_frame;
    // The orientation as the user typed it, which is what the dialogue asked.
    const std::string typed = frame ? degrees(frame->typed_orientation_deg()) : std::string();
    std::vector<std::string> n;
    switch (s_.source) {
      case SpectrumSource::HalfPlane:
        n.push_back("Half-plane spectrum (*.eng) turned back to compass directions with the "
                    "shoreline orientation " + typed + ".");
        break;
      case SpectrumSource::NetCdf:
        n.push_back("NetCDF spectrum.");
        break;
      case SpectrumSource::Full2d:
        n.push_back("Full-plane 2-D spectrum.");
        break;
    }
    if (s_.source != SpectrumSource::HalfPlane && frame)
      n.push_back("Land side shaded for the shoreline orientation " + typed + ".");
    n.push_back("Angle: compass direction the waves come from, north up.");
    n.push_back("Radius: frequency.");
    return n;
  }

  std::vector<double> bar_ticks() const {
    std::vector<double> ticks;
    if (scale_.log) {
      for (int e = static_cast<int>(std::ceil(std::log10(scale_.bottom()) - 1e-9));
           std::pow(10.0, e) <= scale_.top * (1 + 1e-9); ++e)
        ticks.push_back(std::pow(10.0, e));
    } else {
      const double step = nice_step(scale_.top, 5);
      for (int i = 0; i * step <= scale_.top * (1 + 1e-9); ++i) ticks.push_back(i * step);
    }
    return ticks;
  }

  std::string top_label() const {
    return number_label(scale_.top) + (style_.top ? " top" : " peak");
  }

  std::string blank_note() const {
    return scale_.log ? "blank: below " + number_label(scale_.bottom())
                      : "blank: below " + fmt("%.0f", ColourScale::kBlankFraction * 100) +
                            "% of top";
  }

  void lay_out() {
    const TextMeter m;
    Layout& l = l_;
    l.w = style_.width;
    l.k = l.w / 1000.0;
    const double k = l.k;
    l.margin = std::max(10.0, 28 * k);
    l.title_px = std::max(13.0, text_px(20, k));
    l.sub_px = std::max(11.0, text_px(15, k));
    l.note_px = text_px(12.5, k);
    l.compass_px = std::max(12.0, text_px(17, k));
    l.compass_minor_px = std::max(10.0, text_px(13, k));
    l.degree_px = text_px(10, k);
    l.ring_px = text_px(10.5, k);
    l.bar_title_px = std::max(10.5, text_px(13, k));
    l.bar_px = text_px(11, k);
    l.legend_px = std::max(10.0, text_px(12, k));

    // Header: title, parameters, notes, each wrapped to the width.
    const double text_w = l.w - 2 * l.margin;
    l.title = m.wrap({source_, format_stamp(s_.stamp)}, "   ", text_w, l.title_px, true);
    l.sub = m.wrap(parameter_pieces(), "    ", text_w, l.sub_px);
    l.notes = m.wrap(note_pieces(), "  ", text_w, l.note_px);
    double y = l.margin;
    auto lines = [&](const std::vector<std::string>& text, double px, std::vector<double>& at,
                     double before) {
      y += before;
      for (std::size_t i = 0; i < text.size(); ++i) {
        y += px * 1.0;
        at.push_back(y);
        y += px * 0.3;
      }
    };
    lines(l.title, l.title_px, l.title_y, 0);
    lines(l.sub, l.sub_px, l.sub_y, 0.25 * l.sub_px);
    lines(l.notes, l.note_px, l.notes_y, 0.2 * l.note_px);
    const double header_bottom = y + std::max(6.0, 14 * k);

    // The rim: ticks, the labels beyond them and the arrows across both.
    l.tick_long = std::max(5.0, 9 * k);
    l.tick_short = std::max(3.0, 5 * k);
    l.label_gap = std::max(3.0, 5 * k);
    l.arrow_inner = std::max(3.0, 4 * k);
    l.arrow_outer = std::max(34.0, 62 * k);
    const double band =
        std::max(l.arrow_outer + 4, l.tick_long + l.label_gap + 2.4 * l.compass_px);

    // The colour bar column: its titles, the bar and its labels.
    l.bar_w = std::max(12.0, 24 * k);
    double labels_w = m.width(top_label(), l.bar_px);
    for (double v : bar_ticks()) labels_w = std::max(labels_w, m.width(number_label(v), l.bar_px));
    double column_w = std::max({m.width("density", l.bar_title_px, true),
                                m.width(scale_.log ? "m\u00b2/Hz/rad, log" : "m\u00b2/Hz/rad",
                                        l.bar_px),
                                l.bar_w + 6 + labels_w});
    // The legend beside the disc when it leaves the disc room enough, else
    // beneath it.
    l.sample_w = std::max(30.0, 46 * k);
    double legend_w = 0;
    for (const LegendEntry& e : legend_)
      legend_w = std::max(legend_w, l.sample_w + m.width(e.text, l.legend_px));
    l.legend_dy = l.legend_px * 1.9;
    const double gap = std::max(10.0, 24 * k);
    const double beside = std::max(column_w, legend_w);
    const double r_beside = (l.w - 2 * l.margin - gap - beside - 2 * band) / 2;
    const bool legend_beside = legend_.empty() || r_beside >= 0.26 * l.w;
    if (legend_beside) column_w = beside;
    l.r = (l.w - 2 * l.margin - gap - column_w - 2 * band) / 2;
    l.cx = l.margin + band + l.r;
    l.cy = header_bottom + band + l.r;
    double bottom = l.cy + l.r + band;

    // The column from the level of the disc's top.
    const double column_x = l.w - l.margin - column_w;
    l.bar_x = column_x + std::max(0.0, (column_w - (l.bar_w + 6 + labels_w)) / 2);
    l.bar_title_y = l.cy - l.r - band * 0.3;
    l.bar_unit_y = l.bar_title_y + l.bar_px * 1.4;
    l.bar_top = l.bar_unit_y + l.bar_px * 1.6;
    const double legend_h = legend_beside ? legend_.size() * l.legend_dy + l.legend_dy : 0;
    l.bar_bottom = std::max(l.bar_top + 100, l.cy + l.r + band * 0.5 - legend_h - 2 * l.bar_px);
    l.bar_bottom = std::min(l.bar_bottom, l.bar_top + 1.6 * l.r);
    double column_bottom = l.bar_bottom + 3.6 * l.bar_px;
    if (legend_beside) {
      l.legend_x = column_x;
      l.legend_y = column_bottom + l.legend_dy * 0.8;
      l.legend_columns = 1;
      column_bottom = l.legend_y + legend_.size() * l.legend_dy;
    } else {
      l.legend_columns = legend_w * 2 + gap <= text_w ? 2 : 1;
      l.legend_column_w = legend_w + gap;
      l.legend_x = l.margin;
      l.legend_y = bottom + l.legend_dy * 0.2;
      const auto rows = (legend_.size() + static_cast<std::size_t>(l.legend_columns) - 1) /
                        static_cast<std::size_t>(l.legend_columns);
      bottom = l.legend_y + static_cast<double>(rows) * l.legend_dy;
    }
    l.h = std::ceil(std::max(bottom, column_bottom) + l.margin * 0.6);
    l.blank = m.wrap({blank_note()}, " ", std::max(column_w, 60.0), l.bar_px);
  }

  // ---- drawing ---------------------------------------------------------------

  void point(double from_compass, double radius, double& x, double& y) const {
    x = l_.cx + radius * std::sin(from_compass * kDeg);
    y = l_.cy - radius * std::cos(from_compass * kDeg);
  }
  double radius_of(double f) const { return f / fmax_ * l_.r; }

  // Rings and spokes go beneath the cells, so that no line hides a density.
  void draw_grid() {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    set_colour(cr, kGrid, 0.7);
    cairo_set_line_width(cr, std::max(0.6, 0.8 * l_.k));
    for (double f : ring_frequencies(fmax_)) {
      cairo_new_path(cr);
      cairo_arc(cr, l_.cx, l_.cy, radius_of(f), 0, 2 * kPi);
      cairo_stroke(cr);
    }
    for (int a = 0; a < 360; a += 45) {
      double x, y;
      point(a, l_.r, x, y);
      cairo_move_to(cr, l_.cx, l_.cy);
      cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void draw_cells() {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, l_.cx, l_.cy, l_.r, 0, 2 * kPi);
    cairo_clip(cr);
    for_each_cell(s_, fmax_, l_.r, [&](std::size_t i, std::size_t k, double r0, double r1, double a0, double a1) {
      const double t = scale_.position(s_.at(i, k));
      if (t < 0) return;
      set_colour(cr, colour_at(t));
      cell_path(cr, l_.cx, l_.cy, r0, r1, a0, a1);
      cairo_fill(cr);
    });
    cairo_restore(cr);
  }

  // The coast runs along the grid's y-axis: waves travelling toward -y (grid
  // angle -90) come from the compass bearing of +y, the shoreline
  // orientation. Every compass direction from the coast's one clockwise
  // through the land's middle (grid 180) to the opposite end of the coast
  // comes off the land.
  double coast_from_compass() const { return style_.grid_frame->compass_from_grid(-90); }
  double land_from_compass() const { return style_.grid_frame->compass_from_grid(180); }

  void draw_land_shade() {
    cairo_t* cr = c_->cr();
    const double coast = coast_from_compass();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, l_.cx, l_.cy);
    cairo_arc(cr, l_.cx, l_.cy, l_.r, screen_angle(coast), screen_angle(coast + 180));
    cairo_close_path(cr);
    set_colour(cr, kLand, kLandAlpha);
    cairo_fill(cr);
    double x0, y0, x1, y1;
    point(coast, l_.r, x0, y0);
    point(coast + 180, l_.r, x1, y1);
    set_colour(cr, kLand);
    cairo_set_line_width(cr, std::max(2.0, 3 * l_.k));
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void draw_rim() {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    set_colour(cr, kInk);
    cairo_set_line_width(cr, std::max(1.0, 1.4 * l_.k));
    cairo_new_path(cr);
    cairo_arc(cr, l_.cx, l_.cy, l_.r, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_set_line_width(cr, std::max(0.8, 1.0 * l_.k));
    for (int a = 0; a < 360; a += 10) {
      double x0, y0, x1, y1;
      point(a, l_.r, x0, y0);
      point(a, l_.r + (a % 30 == 0 ? l_.tick_long : l_.tick_short), x1, y1);
      cairo_move_to(cr, x0, y0);
      cairo_line_to(cr, x1, y1);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  void draw_header() {
    cairo_t* cr = c_->cr();
    set_colour(cr, kInk);
    c_->font(l_.title_px, true);
    for (std::size_t i = 0; i < l_.title.size(); ++i)
      taken_.take(c_->text("title", l_.margin, l_.title_y[i], l_.title[i], Align::Left));
    c_->font(l_.sub_px);
    for (std::size_t i = 0; i < l_.sub.size(); ++i)
      taken_.take(c_->text("parameters", l_.margin, l_.sub_y[i], l_.sub[i], Align::Left));
    set_colour(cr, kNote);
    c_->font(l_.note_px);
    for (std::size_t i = 0; i < l_.notes.size(); ++i)
      taken_.take(c_->text("note", l_.margin, l_.notes_y[i], l_.notes[i], Align::Left));
  }

  void draw_colour_bar() {
    cairo_t* cr = c_->cr();
    cairo_save(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, l_.bar_bottom, 0, l_.bar_top);
    for (const ColourStop& s : colour_stops())
      cairo_pattern_add_color_stop_rgb(gradient, s.at, s.colour.r, s.colour.g, s.colour.b);
    cairo_rectangle(cr, l_.bar_x, l_.bar_top, l_.bar_w, l_.bar_bottom - l_.bar_top);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    set_colour(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, l_.bar_x, l_.bar_top, l_.bar_w, l_.bar_bottom - l_.bar_top);
    cairo_stroke(cr);

    const double mid = l_.bar_x + l_.bar_w / 2;
    c_->font(l_.bar_title_px, true);
    taken_.take(c_->text("bar", mid, l_.bar_title_y, "density", Align::Centre));
    c_->font(l_.bar_px);
    taken_.take(c_->text("bar", mid, l_.bar_unit_y,
                         scale_.log ? "m\u00b2/Hz/rad, log" : "m\u00b2/Hz/rad", Align::Centre));

    auto y_of = [&](double v) {
      const double t =
          scale_.log ? std::log10(v / scale_.bottom()) / scale_.decades : v / scale_.top;
      return l_.bar_bottom - t * (l_.bar_bottom - l_.bar_top);
    };
    const double tx = l_.bar_x + l_.bar_w;
    const double tick = std::max(3.0, 5 * l_.k);
    // The top of the scale first: the set's peak, or the value asked for.
    cairo_move_to(cr, tx, l_.bar_top);
    cairo_line_to(cr, tx + tick, l_.bar_top);
    cairo_stroke(cr);
    taken_.take(c_->text("bar", tx + tick + 3, l_.bar_top, top_label(), Align::Left, true));
    for (double v : bar_ticks()) {
      const double y = y_of(v);
      const Box b = c_->measure(tx + tick + 3, y, number_label(v), Align::Left, true);
      cairo_move_to(cr, tx, y);
      cairo_line_to(cr, tx + tick, y);
      cairo_stroke(cr);
      if (!taken_.free(b.grown(1))) continue;
      taken_.take(c_->text("bar", tx + tick + 3, y, number_label(v), Align::Left, true));
    }
    // The note under the bar, centred on it as far as the picture allows.
    for (std::size_t i = 0; i < l_.blank.size(); ++i) {
      const double note_w = c_->measure(0, 0, l_.blank[i], Align::Left).width();
      const double note_x = std::clamp(mid, l_.margin + note_w / 2, l_.w - l_.margin / 2 - note_w / 2);
      taken_.take(c_->text("bar", note_x, l_.bar_bottom + (1.6 + 1.3 * i) * l_.bar_px, l_.blank[i],
                           Align::Centre, true));
    }
    cairo_restore(cr);
  }

  // Arrow from outside the rim toward the centre along `from_compass`: the
  // direction something comes from, pointing the way it travels.
  void inward_arrow(const char* role, double from_compass, double width, const Rgb& colour) {
    cairo_t* cr = c_->cr();
    double x0, y0, x1, y1;
    point(from_compass, l_.r + l_.arrow_outer, x0, y0);
    point(from_compass, l_.r + l_.arrow_inner, x1, y1);
    const double len = l_.arrow_outer - l_.arrow_inner;
    const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    const double head = 8 * std::max(0.7, l_.k) + 2.2 * width, half = 3 * std::max(0.7, l_.k) + 1.2 * width;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // A white outline keeps the arrow clear of what lies beneath.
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
    const Stroke stroke{x0, y0, x1, y1, half + 1.5};
    c_->mark(role, stroke);
    taken_.take(stroke);
  }

  void draw_directions() {
    cairo_t* cr = c_->cr();
    // The direction the file gives beside the spectrum: a hollow triangle
    // on the rim.
    if (!std::isnan(s_.reported_from_compass)) {
      const double a = s_.reported_from_compass, depth = std::max(12.0, 20 * l_.k);
      const double spread = std::atan2(std::max(6.0, 14 * l_.k), l_.r) / kDeg;
      double x, y, xa, ya, xb, yb;
      point(a, l_.r - depth, x, y);
      point(a - spread, l_.r - 1, xa, ya);
      point(a + spread, l_.r - 1, xb, yb);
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
      double mx, my;
      point(a, l_.r - 1, mx, my);
      const Stroke marker{x, y, mx, my, std::hypot(xa - xb, ya - yb) / 2 + 2};
      c_->mark("marker", marker);
      taken_.take(marker);
    }
    if (!std::isnan(s_.wind_from_compass))
      inward_arrow("wind", s_.wind_from_compass, std::max(1.8, 2.5 * l_.k), kWind);
    if (!std::isnan(s_.mean_from_compass))
      inward_arrow("wave", s_.mean_from_compass, std::max(3.0, 4.5 * l_.k), kWave);
  }

  // The compass points beyond the rim, moved along it as little as needed to
  // stay clear of the arrows; the degrees at the other 30-degree ticks where
  // there is room.
  void place_compass_labels() {
    cairo_t* cr = c_->cr();
    static const char* const kNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (int i = 0; i < 8; ++i) {
      const bool major = i % 2 == 0;
      const double px = major ? l_.compass_px : l_.compass_minor_px;
      c_->font(px, major);
      set_colour(cr, kInk);
      const double base = l_.r + l_.tick_long + l_.label_gap + 0.6 * px;
      bool placed = false;
      for (double out : {0.0, 0.5 * px, 1.0 * px}) {
        for (double turn : {0.0, -5.0, 5.0, -10.0, 10.0, -15.0, 15.0, -20.0, 20.0}) {
          double x, y;
          point(45.0 * i + turn, base + out, x, y);
          const Box b = c_->measure(x, y, kNames[i], Align::Centre, true).grown(1.5);
          if (!taken_.free(b) || !b.inside({0, 0, l_.w, l_.h})) continue;
          taken_.take(c_->text("compass", x, y, kNames[i], Align::Centre, true, true));
          placed = true;
          break;
        }
        if (placed) break;
      }
    }
    c_->font(l_.degree_px);
    set_colour(cr, kGrid);
    for (int a = 30; a < 360; a += 30) {
      if (a % 90 == 0) continue;
      double x, y;
      point(a, l_.r + l_.tick_long + l_.label_gap + 0.6 * l_.degree_px, x, y);
      const Box b = c_->measure(x, y, std::to_string(a), Align::Centre, true);
      if (!taken_.free(b.grown(1)) || !b.inside({0, 0, l_.w, l_.h})) continue;
      taken_.take(c_->text("degrees", x, y, std::to_string(a), Align::Centre, true));
    }
  }

  // Whether every point of the box lies in the disc, on the land side.
  bool on_land(const Box& b) const {
    const double land = land_from_compass();
    for (double u : {0.0, 0.25, 0.5, 0.75, 1.0})
      for (double v : {0.0, 0.5, 1.0}) {
        const double x = b.x0 + u * b.width(), y = b.y0 + v * b.height();
        const double dx = x - l_.cx, dy = y - l_.cy;
        if (std::hypot(dx, dy) > l_.r - 2) return false;
        if (angle_gap(wrap_degrees(std::atan2(dx, -dy) / kDeg), land) > 88) return false;
      }
    return true;
  }

  // "LAND" where the land side holds no data and no other label; left out
  // (the legend still names the shading) where there is no such place.
  void place_land_label() {
    cairo_t* cr = c_->cr();
    const double land = land_from_compass();
    const double big = std::max(11.0, text_px(17, l_.k)), small = text_px(11, l_.k);
    for (double radius : {0.62, 0.45, 0.78, 0.3})
      for (double turn : {0.0, -25.0, 25.0, -50.0, 50.0}) {
        double x, y;
        point(land + turn, radius * l_.r, x, y);
        c_->font(big, true);
        const Box top = c_->measure(x, y, "LAND", Align::Centre, true);
        c_->font(small);
        const double y2 = y + 0.5 * big + 0.9 * small;
        const Box below = c_->measure(x, y2, "no waves come from here", Align::Centre, true);
        const Box both{std::min(top.x0, below.x0), top.y0, std::max(top.x1, below.x1), below.y1};
        if (!on_land(both) || !taken_.free(both.grown(2)) ||
            !probe_->clear(both))
          continue;
        set_colour(cr, kLand);
        c_->font(big, true);
        taken_.take(c_->text("land", x, y, "LAND", Align::Centre, true));
        c_->font(small);
        taken_.take(c_->text("land", x, y2, "no waves come from here", Align::Centre, true));
        return;
      }
  }

  std::string ring_label(double f, double step) const {
    const std::string hz = fmt(step >= 0.1 - 1e-9 ? "%.1f Hz" : "%.2f Hz", f);
    const double period = 1 / f;
    return hz + " " + fmt(period >= 9.95 ? "%.0f s" : period >= 0.995 ? "%.1f s" : "%.2f s", period);
  }

  // The box of a ring's label, centred where the ring crosses the direction
  // `a` (the ring runs through the label's halo).
  Box ring_label_box(double f, double a, const std::string& text) const {
    double x, y;
    point(a, radius_of(f), x, y);
    auto known = ring_sizes_.find(text);
    if (known == ring_sizes_.end())
      known = ring_sizes_.emplace(text, c_->measure(0, 0, text, Align::Centre, true).grown(1.5)).first;
    const Box& b = known->second;
    return {b.x0 + x, b.y0 + y, b.x1 + x, b.y1 + y};
  }

  bool ring_label_fits(double f, double a, const std::string& text) const {
    const Box b = ring_label_box(f, a, text);
    // Clear of every other label and mark, and of the data.
    return taken_.free(b) && probe_->clear(b);
  }

  // The ring labels go along one spoke clear of the data and of the other
  // labels, the first of a fixed order (so that the pictures of a batch keep
  // them in one place where they can). Where no spoke is clear for all of
  // them, they go along the spoke clear for most, and each of the others to
  // the first clear place along its ring; a ring with none keeps no label.
  void place_ring_labels() {
    cairo_t* cr = c_->cr();
    c_->font(l_.ring_px);
    const std::vector<double> rings = ring_frequencies(fmax_);
    if (rings.empty()) return;
    const double step = rings.front();
    const double spacing = radius_of(step);
    const double label_h = c_->measure(0, 0, "0", Align::Centre, true).height() + 3;
    const auto stride = static_cast<std::size_t>(std::max(1.0, std::ceil(1.3 * label_h / spacing)));
    std::vector<double> labelled;
    for (std::size_t i = stride - 1; i < rings.size(); i += stride) labelled.push_back(rings[i]);

    std::vector<double> order{22.5, 337.5, 202.5, 157.5, 67.5, 292.5, 112.5, 247.5};
    for (int a = 0; a < 360; a += 5)
      if (std::find(order.begin(), order.end(), a) == order.end()) order.push_back(a);

    auto draw_label = [&](double f, double a) {
      double x, y;
      point(a, radius_of(f), x, y);
      set_colour(cr, kInk);
      taken_.take(c_->text("ring", x, y, ring_label(f, step), Align::Centre, true, true));
    };
    // The spoke that takes the most labels, the first of the order among
    // equals.
    double best_angle = order.front();
    std::size_t best = 0;
    for (double a : order) {
      std::size_t fits = 0;
      const Occupancy before = taken_;
      for (double f : labelled) {
        const std::string text = ring_label(f, step);
        if (!ring_label_fits(f, a, text)) continue;
        taken_.take(ring_label_box(f, a, text));
        ++fits;
      }
      taken_ = before;
      if (fits > best) {
        best = fits;
        best_angle = a;
      }
      if (fits == labelled.size()) break;
    }
    std::vector<double> left;
    for (double f : labelled) {
      if (ring_label_fits(f, best_angle, ring_label(f, step)))
        draw_label(f, best_angle);
      else
        left.push_back(f);
    }
    for (double f : left)
      for (double a : order)
        if (ring_label_fits(f, a, ring_label(f, step))) {
          draw_label(f, a);
          break;
        }
  }

  void legend_arrow(double x, double y, double width, const Rgb& colour) {
    cairo_t* cr = c_->cr();
    const double len = l_.sample_w * 0.55;
    const double head = 6 + 1.8 * width, half = 2.5 + 1.1 * width;
    cairo_save(cr);
    set_colour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + len, y);
    cairo_stroke(cr);
    cairo_move_to(cr, x + len + head, y);
    cairo_line_to(cr, x + len, y - half);
    cairo_line_to(cr, x + len, y + half);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  void draw_legend() {
    cairo_t* cr = c_->cr();
    c_->font(l_.legend_px);
    for (std::size_t i = 0; i < legend_.size(); ++i) {
      const auto column = static_cast<int>(i) % l_.legend_columns;
      const auto row = static_cast<int>(i) / l_.legend_columns;
      const double x = l_.legend_x + column * l_.legend_column_w, y = l_.legend_y + row * l_.legend_dy;
      const double unit = l_.sample_w;
      switch (legend_[i].kind) {
        case LegendEntry::MeanArrow: legend_arrow(x, y, std::max(3.0, 4.5 * l_.k), kWave); break;
        case LegendEntry::WindArrow: legend_arrow(x, y, std::max(1.8, 2.5 * l_.k), kWind); break;
        case LegendEntry::Marker: {
          const double s = std::min(4 + 8 * l_.k, unit * 0.22);
          cairo_move_to(cr, x + unit * 0.35, y + s);
          cairo_line_to(cr, x + unit * 0.35 - s * 0.75, y - s);
          cairo_line_to(cr, x + unit * 0.35 + s * 0.75, y - s);
          cairo_close_path(cr);
          set_colour(cr, kWave);
          cairo_set_line_width(cr, 2);
          cairo_stroke(cr);
          break;
        }
        case LegendEntry::Land:
          cairo_rectangle(cr, x + 2, y - 0.35 * l_.legend_dy, unit * 0.62, 0.7 * l_.legend_dy);
          set_colour(cr, kLand, kLandAlpha);
          cairo_fill(cr);
          break;
      }
      set_colour(cr, kInk);
      taken_.take(c_->text("legend", x + unit, y, legend_[i].text, Align::Left, true));
    }
  }

  const PolarSpectrum& s_;
  const std::string& source_;
  const PolarStyle& style_;
  double fmax_ = 0.05, peak_ = 0;
  ColourScale scale_;
  std::vector<LegendEntry> legend_;
  Layout l_;
  Canvas* c_ = nullptr;
  const DataProbe* probe_ = nullptr;
  Occupancy taken_;
  mutable std::map<std::string, Box> ring_sizes_;
};

}  // namespace

std::string format_stamp(std::int32_t stamp) {
  const int yy = stamp / 1000000, mm = stamp / 10000 % 100, dd = stamp / 100 % 100,
            hh = stamp % 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d h", full_year(yy), mm, dd, hh);
  return buf;
}

double outer_frequency(const PolarSpectrum& s, const std::optional<double>& fmax) {
  if (fmax) return *fmax;
  if (s.freq.empty()) return 0.05;
  const double top = s.freq.back();
  // Up to the next ring of the radius the highest frequency asks for.
  double outer = std::max(0.05, top);
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<double> rings = ring_frequencies(outer);
    const double step = rings.empty() ? 0.05 : rings.front();
    outer = std::max(step, std::ceil(top / step - 1e-6) * step);
  }
  return outer;
}

std::vector<double> ring_frequencies(double fmax) {
  static constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0};
  double step = kSteps[std::size(kSteps) - 1];
  for (double s : kSteps)
    if (fmax / s <= 10 + 1e-9) {
      step = s;
      break;
    }
  std::vector<double> rings;
  for (int i = 1; i * step <= fmax * (1 + 1e-9) && i <= 10; ++i) rings.push_back(i * step);
  return rings;
}

PolarGeometry draw_polar(const PolarSpectrum& set, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path) {
  PolarPainter painter(set, source, style);
  return painter.draw(format, path);
}

}  // namespace buoyspec::plot
