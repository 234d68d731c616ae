#include "plot_fixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

namespace buoyspec::testing::plot {

namespace {

std::string format(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A whole-number field of `width` columns ending in a point (F6.0, F9.0).
std::string f0(double v, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.0f.", width - 1, v);
  return buf;
}

double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

}  // namespace

Set2dFixture empty_2d_set(int stamp) {
  Set2dFixture s;
  s.stamp = stamp;
  for (int j = 0; j < 38; ++j) s.freq.push_back(0.03 + 0.01 * j);
  s.density.assign(38, std::vector<double>(144, 0.0));
  return s;
}

void add_2d_peak(Set2dFixture& set, double from, double freq, double peak) {
  std::size_t jbest = 0;
  for (std::size_t j = 0; j < set.freq.size(); ++j)
    if (std::fabs(set.freq[j] - freq) < std::fabs(set.freq[jbest] - freq)) jbest = j;
  for (std::size_t j = 0; j < set.freq.size(); ++j) {
    double dj = static_cast<double>(j) - static_cast<double>(jbest);
    for (int m = 1; m <= 144; ++m) {
      // Value m is the bearing 2.5 m the waves travel to; they come from
      // the opposite side.
      double came_from = std::fmod(2.5 * m + 180.0, 360.0);
      double dd = angle_gap(came_from, from) / 2.5;
      double v = peak * std::exp(-0.35 * (dj * dj + dd * dd));
      if (v > 1e-4) set.density[j][m - 1] += v;
    }
  }
}

std::string write_2d(const std::vector<Set2dFixture>& sets) {
  std::ostringstream out;
  for (const Set2dFixture& s : sets) {
    char head[80];
    std::snprintf(head, sizeof head, " %8d %2d %3d %7.1f", s.stamp,
                  static_cast<int>(s.freq.size()), 144, s.wind_speed);
    out << head << ' ' << f0(s.wind_from, 6) << ' ' << f0(s.wave_from, 6) << '\n';
    for (std::size_t j = 0; j < s.freq.size(); ++j) {
      for (int l = 0; l < 16; ++l) {
        out << (l == 0 ? format("%6.4f", s.freq[j]) : std::string(6, ' '));
        for (int c = 0; c < 9; ++c) out << format("%9.4f", s.density[j][l * 9 + c]);
        out << '\n';
      }
    }
  }
  return out.str();
}

std::vector<double> model_frequencies(int nf) {
  std::vector<double> f;
  for (int i = 0; i < nf; ++i) f.push_back(0.04 + 0.01 * i);
  return f;
}

EngBlockFixture empty_eng_block(int stamp, int nf) {
  EngBlockFixture b;
  b.stamp = stamp;
  b.density.assign(static_cast<std::size_t>(nf), std::vector<double>(35, 0.0));
  return b;
}

void add_eng_peak(EngBlockFixture& block, const std::vector<double>& freq, double theta, double f,
                  double peak) {
  std::size_t ibest = 0;
  for (std::size_t i = 0; i < freq.size(); ++i)
    if (std::fabs(freq[i] - f) < std::fabs(freq[ibest] - f)) ibest = i;
  const double kbest = (theta + 85.0) / 5.0;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    double di = static_cast<double>(i) - static_cast<double>(ibest);
    for (int k = 0; k < 35; ++k) {
      double dk = k - kbest;
      double v = peak * std::exp(-0.5 * (di * di + dk * dk));
      if (v > 1e-5) block.density[i][static_cast<std::size_t>(k)] += v;
    }
  }
}

std::string write_eng(const std::vector<double>& freq, const std::vector<EngBlockFixture>& blocks) {
  std::ostringstream out;
  char line[128];
  std::snprintf(line, sizeof line, "%3d%3d", static_cast<int>(freq.size()), 35);
  out << line << '\n';
  for (std::size_t i = 0; i < freq.size(); ++i) {
    out << format("%8.5f", freq[i]);
    if (i % 10 == 9 || i + 1 == freq.size()) out << '\n';
  }
  for (const EngBlockFixture& b : blocks) {
    std::snprintf(line, sizeof line, "%8d  %6.1f  ", b.stamp, b.wind_speed);
    out << line << f0(b.wind_dir, 9) << format("  %8.5f", b.fpeak) << "    0.00\n";
    for (const auto& row : b.density)
      for (int l = 0; l < 5; ++l) {
        for (int c = 0; c < 7; ++c) out << format(" %10.5f", row[static_cast<std::size_t>(l * 7 + c)]);
        out << '\n';
      }
  }
  return out.str();
}

std::string write_row(const RowFixture& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " %3d %2d %2d %2d %2d %6.2f%6.1f%6.1f", 0, r.yy, r.mm, r.dd, r.hh,
                r.hs, r.tp, r.tm);
  return std::string(buf) + f0(r.wave_from, 6) + format("%6.1f", r.wind_speed) +
         f0(r.wind_from, 6);
}

std::string with_columns(std::string line, int first, const std::string& text) {
  line.replace(static_cast<std::size_t>(first - 1), text.size(), text);
  return line;
}

Png::Png(const std::filesystem::path& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "cannot read the PNG " << path << ": "
                  << cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return;
  }
  cairo_surface_flush(s);
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
  cairo_surface_destroy(s);
}

Pixel Png::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {255, 255, 255};
  std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)];
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
          static_cast<int>(p & 255)};
}

int colour_distance(const Pixel& a, const Pixel& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

PolarFrame parse_polar_frame(const std::string& out) {
  PolarFrame f;
  auto at = out.find("polar centre=");
  if (at == std::string::npos) return f;
  f.ok = std::sscanf(out.c_str() + at, "polar centre=%lf,%lf radius=%lf fmax=%lf", &f.cx, &f.cy,
                     &f.radius, &f.fmax) == 4;
  return f;
}

Brightest brightest(const Png& png, const PolarFrame& frame) {
  // The top of the colour map, a strong yellow.
  const Pixel top{253, 231, 37};
  Brightest b;
  double sx = 0, sy = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      double dx = x + 0.5 - frame.cx, dy = y + 0.5 - frame.cy;
      if (std::hypot(dx, dy) > frame.radius) continue;
      if (colour_distance(png.at(x, y), top) > 30) continue;
      ++b.count;
      sx += dx;
      sy += dy;
    }
  if (b.count == 0) return b;
  sx /= b.count;
  sy /= b.count;
  b.from = std::fmod(std::atan2(sx, -sy) * 180 / std::numbers::pi + 360.0, 360.0);
  b.freq = std::hypot(sx, sy) / frame.radius * frame.fmax;
  return b;
}

Pixel polar_pixel(const Png& png, const PolarFrame& frame, double from, double freq) {
  double r = freq / frame.fmax * frame.radius;
  double a = from * std::numbers::pi / 180;
  return png.at(static_cast<int>(std::floor(frame.cx + r * std::sin(a))),
                static_cast<int>(std::floor(frame.cy - r * std::cos(a))));
}

std::vector<PanelFrame> parse_panels(const std::string& out) {
  std::vector<PanelFrame> panels;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    PanelFrame p;
    char name[32] = {};
    if (std::sscanf(line.c_str(), "panel %31s x0=%lf y0=%lf x1=%lf y1=%lf t0=%lf t1=%lf", name,
                    &p.x0, &p.y0, &p.x1, &p.y1, &p.t0, &p.t1) == 7) {
      p.name = name;
      panels.push_back(p);
    }
  }
  return panels;
}

const PanelFrame* find_panel(const std::vector<PanelFrame>& panels, const std::string& name) {
  for (const PanelFrame& p : panels)
    if (p.name == name) return &p;
  return nullptr;
}

double november_1995(int day, int hour) {
  // 1995-11-01 is day 9435 after 1970-01-01.
  return (9435.0 + (day - 1)) * 24.0 + hour;
}

}  // namespace buoyspec::testing::plot
