// The drawing of a polar picture from its layout: the disc with its rings,
// cells, land shade and rim, the header, the colour bar, the legend and the
// direction marks. Texts at fixed places are put through the labeller, so
// that the label placement (polar_labels.hpp) keeps clear of them.
#pragma once

#include "labeller.hpp"
#include "polar_layout.hpp"
#include "polar_partitions.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

class PolarDrawing {
 public:
  PolarDrawing(const PolarSpectrum& set, const PolarLayout& layout, Labeller& labeller)
      : s_(set), l_(layout), board_(labeller), cr_(labeller.canvas().cr()) {}

  // The disc: its background, the rings and spokes beneath the cells, the
  // cells, the land shade and the rim with its ticks.
  void disc();
  // Title, parameters and notes.
  void header();
  // The colour bar with its titles, its top and the labels of its ticks
  // where they fit, and the note of what is left blank.
  void colour_bar();
  void legend();
  // The file's wave direction as a hollow triangle on the rim, and the
  // arrows of the wind and the mean wave direction outside it.
  void directions();
  // The note in the middle of a disc without cells.
  void empty_note();
  // The outline of each partition (the edges between cells of different
  // partitions) and, at its peak, its number, height, period and peak
  // direction.
  void partitions(const PolarPartitions& p);

 private:
  void grid();
  void cells();
  // A dashed ring at each band without direction.
  void undirected_bands();
  void land_shade();
  void rim();
  // Adds to the path the line along the compass direction `from_compass`
  // from radius r0 to r1.
  void radial(double from_compass, double r0, double r1);
  void inward_arrow(const char* role, double from_compass, double width, const Rgb& colour);
  void legend_arrow(double x, double y, double width, const Rgb& colour);

  const PolarSpectrum& s_;
  const PolarLayout& l_;
  Labeller& board_;
  cairo_t* cr_;
};

// The pixels of the set's cells at `least` of the colour map or above, for
// labels to keep off; covers nothing for a set without a spectrum.
Coverage cells_at_least(const PolarSpectrum& set, const PolarLayout& layout, double least);

}  // namespace buoyspec::plot
