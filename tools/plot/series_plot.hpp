// The time-series picture of wave-parameter files: wave height, periods,
// wind speed and the directions against time, missing values as gaps,
// several files on one time axis.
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

// One series: a file, or the files of one station and kind joined.
struct SeriesFile {
  std::string name;  // as the picture shows it
  Series series;     // may have no rows (none in the time window)
  std::size_t files = 1;
};

struct SeriesDrawing : PictureRecord {
  std::vector<PanelGeometry> panels;
  // The panels left out for having no value in any series, each with why:
  // "no wind in 41010.out".
  std::vector<std::string> left_out;
};

// At least one file must have a row. A panel without any value is left
// out; throws RunError when every panel would be.
SeriesDrawing draw_series(const std::vector<SeriesFile>& files, int width, ImageFormat format,
                          const std::string& path);

}  // namespace buoyspec::plot
