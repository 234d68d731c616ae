#include "series_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace buoyspec::plot {

namespace {

constexpr double kPageW = 1200, kPageH = 900;
constexpr double kLeft = 82, kRight = 1170, kTop = 96, kBottom = 838, kGap = 26;

constexpr Rgb kInk{0.10, 0.10, 0.10};
constexpr Rgb kGrid{0.82, 0.82, 0.82};
constexpr Rgb kHs{0.12, 0.40, 0.75};
constexpr Rgb kTp{0.85, 0.33, 0.05};
constexpr Rgb kTm{0.42, 0.28, 0.68};
constexpr Rgb kWindSpeed{0.10, 0.55, 0.45};
constexpr Rgb kWaveDir{0.84, 0.15, 0.16};
constexpr Rgb kWindDir{0.20, 0.20, 0.20};

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string date_text(double hours, bool with_hour) {
  const CivilHour c = civil_from_hours(hours);
  const int y = c.date.year, m = c.date.month, d = c.date.day, h = c.hour;
  char buf[48];
  if (with_hour)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d h", y, m, d, h);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

double nice_ceiling(double v) {
  if (!(v > 0)) return 1;
  double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 8.0, 10.0})
    if (m * p >= v * (1 - 1e-9)) return m * p;
  return 10 * p;
}

double nice_step(double range, int wanted) {
  double raw = range / wanted;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

struct Panel {
  PanelGeometry g;
  double x(double t) const { return g.x0 + (t - g.t0) / (g.t1 - g.t0) * (g.x1 - g.x0); }
  double y(double v) const { return g.y1 - (v - g.v0) / (g.v1 - g.v0) * (g.y1 - g.y0); }
};

// Time ticks: a step in hours (or months) giving a handful of labels.
struct TimeTicks {
  std::vector<double> at;
  std::vector<std::string> top, bottom;  // label lines
};

TimeTicks time_ticks(double t0, double t1) {
  TimeTicks ticks;
  const double span = t1 - t0;
  const double steps[] = {1, 2, 3, 6, 12, 24, 48, 72, 120, 240};
  double step = 0;
  for (double s : steps)
    if (span / s <= 12) {
      step = s;
      break;
    }
  if (step > 0) {
    for (double t = std::ceil(t0 / step - 1e-9) * step; t <= t1 + 1e-9; t += step) {
      const CivilHour c = civil_from_hours(t);
      const int y = c.date.year, m = c.date.month, d = c.date.day, h = c.hour;
      ticks.at.push_back(t);
      if (step < 24) {
        ticks.top.push_back(fmt("%02.0f h", h));
        ticks.bottom.push_back(h == 0 || ticks.at.size() == 1
                                   ? std::string(kMonths[m - 1]) + " " + std::to_string(d)
                                   : std::string());
      } else {
        ticks.top.push_back(std::string(kMonths[m - 1]) + " " + std::to_string(d));
        ticks.bottom.push_back(ticks.at.size() == 1 || (m == 1 && d <= step / 24)
                                   ? std::to_string(y)
                                   : std::string());
      }
    }
    return ticks;
  }
  // Longer spans: ticks on the first of every 1, 2, 3 or 6 months.
  int months = span / 720 <= 12 ? 1 : span / 720 <= 24 ? 2 : span / 720 <= 36 ? 3 : 6;
  const CivilDate start = civil_from_hours(t0).date;
  int y = start.year;
  int m = (start.month - 1) / months * months + 1;
  for (int guard = 0; guard < 1000; ++guard) {
    double t = hours_since_1970({y, m, 1}, 0);
    if (t > t1 + 1e-9) break;
    if (t >= t0 - 1e-9) {
      ticks.at.push_back(t);
      ticks.top.push_back(kMonths[m - 1]);
      ticks.bottom.push_back(ticks.at.size() == 1 || m <= months ? std::to_string(y)
                                                                 : std::string());
    }
    m += months;
    if (m > 12) {
      m -= 12;
      ++y;
    }
  }
  return ticks;
}

void frame(cairo_t* cr, const Panel& p, const TimeTicks& ticks, bool time_labels,
           const std::vector<double>& vticks, const std::vector<std::string>& vlabels,
           const std::string& title) {
  cairo_save(cr);
  set_colour(cr, kGrid);
  cairo_set_line_width(cr, 0.8);
  for (double t : ticks.at) {
    cairo_move_to(cr, p.x(t), p.g.y0);
    cairo_line_to(cr, p.x(t), p.g.y1);
  }
  for (double v : vticks) {
    cairo_move_to(cr, p.g.x0, p.y(v));
    cairo_line_to(cr, p.g.x1, p.y(v));
  }
  cairo_stroke(cr);
  set_colour(cr, kInk);
  cairo_set_line_width(cr, 1.2);
  cairo_rectangle(cr, p.g.x0, p.g.y0, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0);
  cairo_stroke(cr);
  set_font(cr, 11);
  for (std::size_t i = 0; i < vticks.size(); ++i)
    draw_text(cr, p.g.x0 - 6, p.y(vticks[i]), vlabels[i], Align::Right, true);
  if (time_labels) {
    for (std::size_t i = 0; i < ticks.at.size(); ++i) {
      double x = p.x(ticks.at[i]);
      cairo_move_to(cr, x, p.g.y1);
      cairo_line_to(cr, x, p.g.y1 + 5);
      cairo_stroke(cr);
      draw_text(cr, x, p.g.y1 + 18, ticks.top[i], Align::Centre);
      if (!ticks.bottom[i].empty()) draw_text(cr, x, p.g.y1 + 33, ticks.bottom[i], Align::Centre);
    }
  }
  // Panel name, rotated, left of the value labels.
  set_font(cr, 13, true);
  cairo_save(cr);
  cairo_translate(cr, 22, (p.g.y0 + p.g.y1) / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  draw_text(cr, 0, 0, title, Align::Centre, true);
  cairo_restore(cr);
  cairo_restore(cr);
}

// A line through the valid values, broken at every missing value and at
// every step in time longer than `longest`; a valid value with no valid
// neighbour becomes a dot.
void gapped_line(cairo_t* cr, const Panel& p, const Series& s,
                 const std::function<double(const SeriesRow&)>& value, double longest,
                 const Rgb& colour, double width) {
  cairo_save(cr);
  cairo_rectangle(cr, p.g.x0, p.g.y0, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0);
  cairo_clip(cr);
  set_colour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const auto& rows = s.rows;
  std::size_t i = 0;
  while (i < rows.size()) {
    if (std::isnan(value(rows[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < rows.size() && !std::isnan(value(rows[j + 1])) &&
           rows[j + 1].hours - rows[j].hours <= longest)
      ++j;
    if (j == i) {
      cairo_new_path(cr);
      cairo_arc(cr, p.x(rows[i].hours), p.y(value(rows[i])), width * 1.3, 0,
                2 * std::numbers::pi);
      cairo_fill(cr);
    } else {
      cairo_new_path(cr);
      cairo_move_to(cr, p.x(rows[i].hours), p.y(value(rows[i])));
      for (std::size_t k = i + 1; k <= j; ++k) cairo_line_to(cr, p.x(rows[k].hours), p.y(value(rows[k])));
      cairo_stroke(cr);
    }
    i = j + 1;
  }
  cairo_restore(cr);
}

void dots(cairo_t* cr, const Panel& p, const Series& s,
          const std::function<double(const SeriesRow&)>& value, double radius, const Rgb& colour) {
  cairo_save(cr);
  cairo_rectangle(cr, p.g.x0, p.g.y0 - radius, p.g.x1 - p.g.x0, p.g.y1 - p.g.y0 + 2 * radius);
  cairo_clip(cr);
  set_colour(cr, colour);
  for (const SeriesRow& r : s.rows) {
    double v = value(r);
    if (std::isnan(v)) continue;
    cairo_new_path(cr);
    cairo_arc(cr, p.x(r.hours), p.y(std::fmod(std::fmod(v, 360.0) + 360.0, 360.0)), radius, 0,
              2 * std::numbers::pi);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void key(cairo_t* cr, const Panel& p, int slot, const std::string& text, const Rgb& colour,
         bool dot) {
  cairo_save(cr);
  // Above the panel's top right corner, clear of the data.
  double x = p.g.x1 - 130 * (slot + 1) + 4, y = p.g.y0 - 9;
  set_colour(cr, colour);
  if (dot) {
    cairo_arc(cr, x + 10, y, 3.5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 22, y);
    cairo_stroke(cr);
  }
  set_colour(cr, kInk);
  set_font(cr, 11.5);
  draw_text(cr, x + 28, y, text, Align::Left, true);
  cairo_restore(cr);
}

double max_of(const Series& s, const std::function<double(const SeriesRow&)>& value) {
  double top = 0;
  for (const SeriesRow& r : s.rows)
    if (!std::isnan(value(r))) top = std::max(top, value(r));
  return top;
}

}  // namespace

std::vector<PanelGeometry> draw_series(const Series& s, const std::string& source, int width,
                                       ImageFormat format, const std::string& path) {
  const double k = width / kPageW;
  Canvas canvas(format, path, width, static_cast<int>(std::lround(kPageH * k)));
  cairo_t* cr = canvas.cr();
  cairo_scale(cr, k, k);

  // Typical step between rows; a longer step than 1.5 of it is a gap.
  std::vector<double> steps;
  for (std::size_t i = 1; i < s.rows.size(); ++i)
    if (s.rows[i].hours > s.rows[i - 1].hours) steps.push_back(s.rows[i].hours - s.rows[i - 1].hours);
  double step = 1;
  if (!steps.empty()) {
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
    step = steps[steps.size() / 2];
  }
  const double longest = 1.5 * step;
  double t0 = s.rows.front().hours, t1 = s.rows.front().hours;
  for (const SeriesRow& r : s.rows) {
    t0 = std::min(t0, r.hours);
    t1 = std::max(t1, r.hours);
  }
  t0 -= 0.5 * step;
  t1 += 0.5 * step;
  const TimeTicks ticks = time_ticks(t0, t1);

  auto hs = [](const SeriesRow& r) { return r.hs; };
  auto tp = [](const SeriesRow& r) { return r.tp; };
  auto tm = [](const SeriesRow& r) { return r.tm; };
  auto ws = [](const SeriesRow& r) { return r.wind_speed; };
  auto wave = [](const SeriesRow& r) { return r.wave_from_compass; };
  auto wind = [](const SeriesRow& r) { return r.wind_from_compass; };

  const double h = (kBottom - kTop - 3 * kGap) / 4;
  std::vector<Panel> panels(4);
  const char* names[] = {"hs", "period", "wind", "direction"};
  const double tops[] = {nice_ceiling(max_of(s, hs) * 1.05),
                         nice_ceiling(std::max(max_of(s, tp), max_of(s, tm)) * 1.05),
                         nice_ceiling(max_of(s, ws) * 1.05), 360.0};
  for (int i = 0; i < 4; ++i) {
    double y0 = kTop + i * (h + kGap);
    panels[i].g = {names[i], kLeft, y0, kRight, y0 + h, t0, t1, 0.0, tops[i]};
  }

  auto value_ticks = [](double top, std::vector<double>& at, std::vector<std::string>& text) {
    double st = nice_step(top, 4);
    for (double v = 0; v <= top * (1 + 1e-9); v += st) {
      at.push_back(v);
      text.push_back(fmt("%g", std::round(v * 1000) / 1000));
    }
  };
  const char* titles[] = {"Hs (m)", "period (s)", "wind 10 m (m/s)", "from (\u00b0)"};
  for (int i = 0; i < 4; ++i) {
    std::vector<double> at;
    std::vector<std::string> text;
    if (i < 3) {
      value_ticks(tops[i], at, text);
    } else {
      at = {0, 90, 180, 270, 360};
      text = {"N", "E", "S", "W", "N"};
    }
    frame(cr, panels[i], ticks, i == 3, at, text, titles[i]);
  }

  const double line = s.rows.size() > 3000 ? 1.0 : 1.8;
  const double dot = s.rows.size() > 3000 ? 1.0 : s.rows.size() > 500 ? 1.6 : 2.6;
  gapped_line(cr, panels[0], s, hs, longest, kHs, line);
  gapped_line(cr, panels[1], s, tp, longest, kTp, line);
  gapped_line(cr, panels[1], s, tm, longest, kTm, line);
  gapped_line(cr, panels[2], s, ws, longest, kWindSpeed, line);
  dots(cr, panels[3], s, wind, dot, kWindDir);
  dots(cr, panels[3], s, wave, dot, kWaveDir);
  key(cr, panels[1], 0, "mean period", kTm, false);
  key(cr, panels[1], 1, "peak period", kTp, false);
  key(cr, panels[3], 0, "wind", kWindDir, true);
  key(cr, panels[3], 1, "waves", kWaveDir, true);

  set_colour(cr, kInk);
  set_font(cr, 20, true);
  draw_text(cr, kLeft, 34,
            source + "   " + date_text(s.rows.front().hours, true) + " to " +
                date_text(s.rows.back().hours, true),
            Align::Left);
  set_font(cr, 13);
  set_colour(cr, Rgb{0.35, 0.35, 0.35});
  std::string note = std::to_string(s.rows.size()) + " rows, " +
                     (step >= 1 ? fmt("every %.0f h", step) : std::string("sub-hourly")) +
                     ";  " + std::to_string(s.missing) +
                     (s.missing == 1 ? " missing value" : " missing values") +
                     " (99, 999, asterisks, NaN) left as gaps;  directions: where waves and "
                     "wind come from";
  draw_text(cr, kLeft, 60, note, Align::Left);

  canvas.finish();
  std::vector<PanelGeometry> out;
  for (const Panel& p : panels) {
    PanelGeometry g = p.g;
    g.x0 *= k;
    g.x1 *= k;
    g.y0 *= k;
    g.y1 *= k;
    out.push_back(g);
  }
  return out;
}

}  // namespace buoyspec::plot
