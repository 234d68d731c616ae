// Boxes and strokes on a picture, and the record of what is already drawn
// where, so that labels can be put where they cover nothing.
#pragma once

#include <vector>

namespace buoyspec::plot {

// An axis-parallel rectangle in output pixels, y downwards.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  // Interiors meet (boxes that only touch do not overlap).
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool inside(const Box& outer) const {
    return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1;
  }
  Box grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  // The box of width w and height h centred on (x, y).
  static Box centred(double x, double y, double w, double h) {
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
  }
};

// A straight line of some width (an arrow's shaft and head), in pixels.
struct Stroke {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double half_width = 0;
};

// Whether the stroke covers part of the box's interior.
bool overlaps(const Box& box, const Stroke& stroke);

// What has been put on the picture so far.
class Occupancy {
 public:
  void take(const Box& b) { boxes_.push_back(b); }
  void take(const Stroke& s) { strokes_.push_back(s); }
  bool free(const Box& b) const;

 private:
  std::vector<Box> boxes_;
  std::vector<Stroke> strokes_;
};

}  // namespace buoyspec::plot
