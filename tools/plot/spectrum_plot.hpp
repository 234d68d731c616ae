// The 1-D spectrum picture: the energy density against frequency of one
// hour, or of several hours or files overlaid, each curve in its colour.
// Laid out by spectrum_layout, drawn here.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "spectrum_layout.hpp"

namespace buoyspec::plot {

// Where the frame landed, in output pixels, and what was drawn where.
struct SpectrumGeometry : PictureRecord {
  ChartFrame frame;
  double fmax = 0, bottom = 0, top = 0;
  bool log = false;
};

SpectrumGeometry draw_spectrum(const std::vector<SpectrumCurve>& curves, const ChartStyle& style,
                               ImageFormat format, const std::string& path);

}  // namespace buoyspec::plot
