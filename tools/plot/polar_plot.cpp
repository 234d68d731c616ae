#include "polar_plot.hpp"

#include <cmath>

#include "labeller.hpp"
#include "polar_draw.hpp"
#include "polar_labels.hpp"

namespace buoyspec::plot {

PolarGeometry draw_polar(const PolarSpectrum& set, const std::string& source,
                         const PolarStyle& style, ImageFormat format, const std::string& path,
                         StagedCommit* into) {
  const PolarLayout layout = lay_out_polar(set, source, style);
  Canvas canvas(format, path, static_cast<int>(std::lround(layout.w)),
                static_cast<int>(std::lround(layout.h)));
  Labeller labeller(canvas);
  const Coverage cells = cells_at_least(set, layout, kLabelClearPosition);
  PolarDrawing drawing(set, layout, labeller);
  PolarLabels labels(layout, labeller, cells);

  // The fixed parts first, in the order they overlay one another; then the
  // labels that go where they hide nothing drawn before them.
  drawing.disc();
  drawing.header();
  drawing.colour_bar();
  drawing.legend();
  drawing.directions();
  labels.compass_labels();
  if (layout.land) labels.land_label();
  if (!layout.has_cells()) drawing.empty_note();
  labels.ring_labels();

  canvas.finish(into);
  PolarGeometry g;
  static_cast<PictureRecord&>(g) = record_of(canvas);
  g.cx = layout.cx;
  g.cy = layout.cy;
  g.radius = layout.r;
  g.fmax = layout.fmax;
  return g;
}

}  // namespace buoyspec::plot
