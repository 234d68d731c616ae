// The grid frame of a half-plane file, as the tool set it up: from the
// shoreline orientation typed in its dialogue (the compass bearing of the
// grid's y-axis) it derives the grid rotation, and turns grid angles (where
// waves or wind travel, counter-clockwise from the x-axis, which points from
// the sea to the land) into compass ones (where they come from). Both steps
// are the tool's own (formats/angles.hpp), in its single precision.
#pragma once

#include "formats/angles.hpp"

namespace buoyspec::plot {

class GridFrame {
 public:
  explicit GridFrame(double typed_orientation_deg)
      : typed_orientation_deg_(typed_orientation_deg),
        rotation_deg_(grid_rotation_deg(static_cast<float>(typed_orientation_deg))) {}

  // The orientation as typed, for titles.
  double typed_orientation_deg() const { return typed_orientation_deg_; }
  float rotation_deg() const { return rotation_deg_; }

  // Compass direction in [0, 360) of the grid angle `grid_deg`.
  double compass_from_grid(double grid_deg) const {
    return grid_to_compass(static_cast<float>(grid_deg), rotation_deg_);
  }

 private:
  double typed_orientation_deg_;
  float rotation_deg_;
};

}  // namespace buoyspec::plot
