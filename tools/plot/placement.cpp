/*
 * Answers whether a label's box would hit something already drawn or a pixel that holds data.
 * Occupancy compares the box with the boxes and strokes taken so far, so anything drawn later has
 * to be taken before the next question. Coverage sums a byte mask once, after which a box of any
 * size costs four look-ups.
 */
#include "placement.hpp"

#include <algorithm>
#include <cmath>

namespace buoyspec::plot {

namespace {

double point_segment_distance(double px, double py, const Stroke& s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  // The foot of the perpendicular, as a fraction of the stroke. Clamping it measures to an end
  // when the foot lies beyond; a stroke of no length keeps 0 and is measured as a point.
  double t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

bool inside(const Box& b, double x, double y) { return x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1; }

// Whether the segments (a, b) and (c, d) cross.
bool segments_cross(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                    double dy) {
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double d1 = side(cx, cy, dx, dy, ax, ay), d2 = side(cx, cy, dx, dy, bx, by);
  const double d3 = side(ax, ay, bx, by, cx, cy), d4 = side(ax, ay, bx, by, dx, dy);
  // A zero counts with the negative side, so segments on one common line do not cross.
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

}  // namespace

bool overlaps(const Box& box, const Stroke& s) {
  if (box.width() <= 0 || box.height() <= 0) return false;
  if (inside(box, s.x0, s.y0) || inside(box, s.x1, s.y1)) return true;
  const double corners[4][2] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
  for (int i = 0; i < 4; ++i) {
    const double* a = corners[i];
    const double* b = corners[(i + 1) % 4];
    if (segments_cross(a[0], a[1], b[0], b[1], s.x0, s.y0, s.x1, s.y1)) return true;
  }
  // Neither end inside and no edge crossed: the nearest point of the box to
  // the line is a corner or lies on an edge opposite an end.
  double nearest = 1e300;
  for (const auto& c : corners) nearest = std::min(nearest, point_segment_distance(c[0], c[1], s));
  const double ends[2][2] = {{s.x0, s.y0}, {s.x1, s.y1}};
  for (const auto& e : ends) {
    const double cx = std::clamp(e[0], box.x0, box.x1), cy = std::clamp(e[1], box.y0, box.y1);
    nearest = std::min(nearest, std::hypot(e[0] - cx, e[1] - cy));
  }
  // Strict, so a stroke whose edge only touches the box does not cover it.
  return nearest < s.half_width;
}

bool Occupancy::free(const Box& b) const {
  for (const Box& o : boxes_)
    if (o.overlaps(b)) return false;
  for (const Stroke& s : strokes_)
    if (overlaps(b, s)) return false;
  return true;
}

Coverage::Coverage(double left, double top, long columns, long rows, const unsigned char* mask,
                   long stride)
    : left_(left), top_(top), columns_(columns), rows_(rows) {
  // The extra row and column stay zero, so clear() can subtract at the left and top edges without
  // a special case.
  const auto width = static_cast<std::size_t>(columns + 1);
  counts_.assign(width * static_cast<std::size_t>(rows + 1), 0);
  for (long y = 0; y < rows; ++y) {
    std::int32_t row = 0;
    for (long x = 0; x < columns; ++x) {
      row += mask[y * stride + x] != 0 ? 1 : 0;
      counts_[static_cast<std::size_t>(y + 1) * width + static_cast<std::size_t>(x + 1)] =
          counts_[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x + 1)] + row;
    }
  }
}

bool Coverage::clear(const Box& b) const {
  if (counts_.empty()) return true;
  auto index = [](double v, double origin, long most) {
    return std::clamp(static_cast<long>(std::floor(v - origin)), 0L, most);
  };
  // The + 1 makes the far end exclusive yet keeps the pixel touched: with left_ 0, a box from 2.3
  // to 4.6 gives 2 and 5, columns 2 to 4. Parts outside the mask clamp away and count as clear.
  const long x0 = index(b.x0, left_, columns_), x1 = index(b.x1 + 1, left_, columns_);
  const long y0 = index(b.y0, top_, rows_), y1 = index(b.y1 + 1, top_, rows_);
  auto sum = [&](long x, long y) { return counts_[static_cast<std::size_t>(y * (columns_ + 1) + x)]; };
  return sum(x1, y1) - sum(x0, y1) - sum(x1, y0) + sum(x0, y0) == 0;
}

}  // namespace buoyspec::plot
