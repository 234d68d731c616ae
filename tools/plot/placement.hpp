// Boxes and strokes on a picture, the record of what is already drawn
// where, and where the data lie, so that labels can be put where they cover
// nothing.
#pragma once

#include <cstdint>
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

// The pixels of a rectangle of the picture that hold data labels keep off,
// from a mask of it (a byte a pixel, non-zero where covered), summed so that
// any box is looked up at once. The default covers nothing.
class Coverage {
 public:
  Coverage() = default;
  // The mask's rows are `stride` bytes apart; its pixel (0, 0) lies at
  // (left, top) of the picture.
  Coverage(double left, double top, long columns, long rows, const unsigned char* mask,
           long stride);
  // Whether the box covers no covered pixel (a pixel it touches counts).
  bool clear(const Box& b) const;

 private:
  double left_ = 0, top_ = 0;
  long columns_ = 0, rows_ = 0;
  // counts_[(y + 1) * (columns + 1) + x + 1]: the covered pixels in the rows
  // up to y and the columns up to x.
  std::vector<std::int32_t> counts_;
};

}  // namespace buoyspec::plot
