// The polar picture of one spectral set: frequency as the radius, compass
// direction (where the waves come from) as the angle with north up, density
// as colour. Laid out by polar_layout, drawn by polar_draw, its words placed
// by polar_labels.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "polar_layout.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

// Where the polar frame landed, in output pixels, and what was drawn where.
struct PolarGeometry : PictureRecord {
  double cx = 0, cy = 0, radius = 0, fmax = 0;
};

// The picture is put in place, or handed to `into` (Canvas::finish).
PolarGeometry draw_polar(const PolarSpectrum& set, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path,
                         StagedCommit* into = nullptr);

}  // namespace buoyspec::plot
