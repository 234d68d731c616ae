/*
 * Places the compass names, degrees, LAND note and ring frequencies by trying candidate points and
 * testing each text's box against what the labeller already holds; the LAND note and the ring
 * labels also keep clear of the data cells. Positions come from the layout's polar coordinates,
 * and the labeller is the state the public methods share. A text already put down blocks later
 * ones, so the order of the calls decides which label gets a contested place. A label that finds
 * no place is left out.
 */
#include "polar_labels.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/angles.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The angle between two directions, 0..180 degrees.
double angle_gap(double a, double b) {
  // Folds the difference into the shorter way round: 350 and 10 differ by 340, which gives 20.
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// A label centred on its point, as the disc's labels are.
Label centred(const char* role, const std::string& text, double x, double y, double px,
              bool bold, const Rgb& colour, bool halo) {
  return {.role = role, .text = text, .x = x, .y = y, .px = px, .bold = bold, .colour = colour,
          .align = Align::Centre, .middle = true, .halo = halo};
}

}  // namespace

void PolarLabels::compass_labels() {
  static const char* const kNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  const Box picture = board_.picture();
  for (int i = 0; i < 8; ++i) {
    const bool major = i % 2 == 0;
    const double px = major ? l_.compass_px : l_.compass_minor_px;
    const double base = l_.r + l_.tick_long + l_.label_gap + 0.6 * px;
    bool placed = false;
    // All nine turns are tried at one distance before moving out by half a text size, so a label
    // slides up to 20 degrees along the rim first.
    for (double out : {0.0, 0.5 * px, 1.0 * px}) {
      for (double turn : {0.0, -5.0, 5.0, -10.0, 10.0, -15.0, 15.0, -20.0, 20.0}) {
        double x, y;
        l_.point(45.0 * i + turn, base + out, x, y);
        placed = board_.put_if_clear(centred("compass", kNames[i], x, y, px, major, palette::kInk, true),
                                     0, &picture);
        if (placed) break;
      }
      if (placed) break;
    }
  }
  for (int a = 30; a < 360; a += 30) {
    // The quarter points belong to N, E, S and W; each other multiple of 30 gets a single try.
    if (a % 90 == 0) continue;
    double x, y;
    l_.point(a, l_.r + l_.tick_long + l_.label_gap + 0.6 * l_.degree_px, x, y);
    board_.put_if_clear(
        centred("degrees", std::to_string(a), x, y, l_.degree_px, false, palette::kRings, false), 1,
        &picture);
  }
}

// Whether every point of the box lies in the disc, on the land side.
bool PolarLabels::on_land(const Box& b) const {
  // A grid of 5 by 3 points, corners included, stands for the box.
  for (double u : {0.0, 0.25, 0.5, 0.75, 1.0})
    for (double v : {0.0, 0.5, 1.0}) {
      const double x = b.x0 + u * b.width(), y = b.y0 + v * b.height();
      const double dx = x - l_.cx, dy = y - l_.cy;
      if (std::hypot(dx, dy) > l_.r - 2) return false;
      // With y downwards, atan2(dx, -dy) is the clockwise angle from north: a point due east has
      // dx > 0 and dy = 0, which gives 90. The limit of 88 instead of 90 keeps the text off the
      // coast line.
      if (angle_gap(wrap_degrees(std::atan2(dx, -dy) / kDeg), l_.land_from_compass) > 88) return false;
    }
  return true;
}

// Expects a layout with a land side: l_.land is not tested here, and land_from_compass stays 0
// without one.
void PolarLabels::land_label() {
  const double big = std::max(11.0, text_px(17, l_.k)), small = text_px(11, l_.k);
  for (double radius : {0.62, 0.45, 0.78, 0.3})
    for (double turn : {0.0, -25.0, 25.0, -50.0, 50.0}) {
      double x, y;
      l_.point(l_.land_from_compass + turn, radius * l_.r, x, y);
      const Label land = centred("land", "LAND", x, y, big, true, palette::kLand, false);
      const Label why = centred("land", "no waves come from here", x, y + 0.5 * big + 0.9 * small,
                                small, false, palette::kLand, false);
      const Box top = board_.measure(land), below = board_.measure(why);
      // The two lines are tested as one box and put together, so that neither appears alone.
      const Box both{std::min(top.x0, below.x0), top.y0, std::max(top.x1, below.x1), below.y1};
      if (!on_land(both) || !board_.free(both.grown(2)) || !cells_.clear(both)) continue;
      board_.put(land);
      board_.put(why);
      return;
    }
}

// The box of a ring's label, centred where the ring crosses the direction
// `a` (the ring runs through the label's halo).
Box PolarLabels::ring_label_box(double f, double a, const std::string& text) const {
  double x, y;
  l_.point(a, l_.radius_of(f), x, y);
  // Ring labels share size and weight, so the text alone is the key: its box is measured once at
  // the origin and then shifted to each point tried.
  auto known = ring_sizes_.find(text);
  if (known == ring_sizes_.end())
    known = ring_sizes_
                .emplace(text, board_.measure(centred("ring", text, 0, 0, l_.ring_px, false,
                                                      palette::kInk, true)))
                .first;
  const Box& b = known->second;
  return {b.x0 + x, b.y0 + y, b.x1 + x, b.y1 + y};
}

bool PolarLabels::ring_label_fits(double f, double a, const std::string& text) const {
  const Box b = ring_label_box(f, a, text);
  // Clear of every other label and mark, and of the data.
  return board_.free(b) && cells_.clear(b);
}

void PolarLabels::ring_labels() {
  const std::vector<double>& rings = l_.rings;
  if (rings.empty()) return;
  const double step = rings.front();
  const bool tenths = step >= 0.1 - 1e-9;
  const double spacing = l_.radius_of(step);
  const double label_h =
      board_.measure(centred("ring", "0", 0, 0, l_.ring_px, false, palette::kInk, false)).height() + 3;
  // Labels every stride-th ring where rings are tighter than 1.3 label heights: a height of 13 at
  // a spacing of 10 gives 1.69, so every second ring, starting with the second.
  const auto stride = static_cast<std::size_t>(std::max(1.0, std::ceil(1.3 * label_h / spacing)));
  std::vector<double> labelled;
  for (std::size_t i = stride - 1; i < rings.size(); i += stride) labelled.push_back(rings[i]);

  std::vector<double> order{22.5, 337.5, 202.5, 157.5, 67.5, 292.5, 112.5, 247.5};
  for (int a = 0; a < 360; a += 5)
    if (std::find(order.begin(), order.end(), a) == order.end()) order.push_back(a);

  auto put = [&](double f, double a) {
    double x, y;
    l_.point(a, l_.radius_of(f), x, y);
    board_.put(centred("ring", frequency_label(f, tenths), x, y, l_.ring_px, false, palette::kInk, true));
  };
  // The spoke that takes the most labels, the first of the order among
  // equals.
  double best_angle = order.front();
  std::size_t best = 0;
  for (double a : order) {
    std::size_t fits = 0;
    // Boxes are taken during the trial so that labels on the same spoke also count against each
    // other; the restore undoes them before the next spoke.
    const Occupancy before = board_.taken();
    for (double f : labelled) {
      const std::string text = frequency_label(f, tenths);
      if (!ring_label_fits(f, a, text)) continue;
      board_.take(ring_label_box(f, a, text));
      ++fits;
    }
    board_.restore(before);
    // Strictly greater, so the earlier spoke wins a tie. If nothing fits anywhere, best_angle
    // stays at the first and all rings go through the search below.
    if (fits > best) {
      best = fits;
      best_angle = a;
    }
    if (fits == labelled.size()) break;
  }
  std::vector<double> left;
  for (double f : labelled) {
    if (ring_label_fits(f, best_angle, frequency_label(f, tenths)))
      put(f, best_angle);
    else
      left.push_back(f);
  }
  for (double f : left)
    for (double a : order)
      if (ring_label_fits(f, a, frequency_label(f, tenths))) {
        put(f, a);
        break;
      }
}

}  // namespace buoyspec::plot
