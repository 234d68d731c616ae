// Where the words of a polar picture go: each label is tried in a few places
// and goes to the first that hides no data, no arrow and no other label.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "labeller.hpp"
#include "polar_layout.hpp"

namespace buoyspec::plot {

// Labels keep off cells at this position of the colour map or above: on
// the linear scale, 5% of the top.
inline constexpr double kLabelClearPosition = 0.05;

class PolarLabels {
 public:
  // `cells`: the pixels of the cells at kLabelClearPosition or above.
  PolarLabels(const PolarLayout& layout, Labeller& labeller, const Coverage& cells)
      : l_(layout), board_(labeller), cells_(cells) {}

  // The compass points beyond the rim, moved along it as little as needed to
  // stay clear of the arrows; the degrees at the other 30-degree ticks where
  // there is room.
  void compass_labels();
  // "LAND" where the land side holds no data and no other label; left out
  // (the legend still names the shading) where there is no such place.
  void land_label();
  // The ring labels along one spoke clear of the data and of the other
  // labels, the first of a fixed order (so that the pictures of a batch keep
  // them in one place where they can). Where no spoke is clear for all of
  // them, they go along the spoke clear for most, and each of the others to
  // the first clear place along its ring; a ring with none keeps no label.
  void ring_labels();

 private:
  bool on_land(const Box& b) const;
  Box ring_label_box(double f, double a, const std::string& text) const;
  bool ring_label_fits(double f, double a, const std::string& text) const;

  const PolarLayout& l_;
  Labeller& board_;
  const Coverage& cells_;
  // The box of each ring label's text at the origin, measured once.
  mutable std::map<std::string, Box> ring_sizes_;
};

}  // namespace buoyspec::plot
