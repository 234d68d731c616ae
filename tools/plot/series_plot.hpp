// The time-series picture of a wave-parameter file: wave height, periods,
// wind speed and the directions against time, missing values as gaps.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "series.hpp"

namespace buoyspec::plot {

// One panel's plotting rectangle in output pixels, with the time (hours
// since 1970) at its left and right edges and the values at its bottom and
// top.
struct PanelGeometry {
  std::string name;  // "hs", "period", "wind", "direction"
  double x0, y0, x1, y1;
  double t0, t1;
  double v0, v1;
};

std::vector<PanelGeometry> draw_series(const Series& series, const std::string& source,
                                       int width, ImageFormat format, const std::string& path);

}  // namespace buoyspec::plot
