// The colour of the densities: zero is the disc's background, the map
// darkens evenly toward the top, and weak cells stay light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>

#include "colour_map.hpp"
#include "plot_fixtures.hpp"
#include "spectra.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

double delta_e(const bp::Lab& a, const bp::Lab& b) { return std::hypot(a.l - b.l, a.a - b.a, a.b - b.b); }

bp::Lab lab_of(const Pixel& p) { return bp::lab_of({p.r / 255.0, p.g / 255.0, p.b / 255.0}); }

TEST(ColourMap, StartsAtTheBackgroundAndDarkensEvenly) {
  const bp::Rgb zero = bp::colour_at(0), background = bp::map_background();
  EXPECT_EQ(zero.r, background.r);
  EXPECT_EQ(zero.g, background.g);
  EXPECT_EQ(zero.b, background.b);
  // Light to dark: the background is light, the top dark.
  EXPECT_GT(bp::lab_of(background).l, 95);
  EXPECT_LT(bp::lab_of(bp::colour_at(1)).l, 25);
  constexpr int kSteps = 40;
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const bp::Lab a = bp::lab_of(bp::colour_at(static_cast<double>(i) / kSteps));
    const bp::Lab b = bp::lab_of(bp::colour_at(static_cast<double>(i + 1) / kSteps));
    EXPECT_LT(b.l, a.l) << "lightness does not fall at step " << i;
    steps.push_back(delta_e(a, b));
  }
  // Every step of the map the same distance in CIELAB, within 15%.
  double mean = 0;
  for (double d : steps) mean += d / kSteps;
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_NEAR(steps[i], mean, 0.15 * mean) << "step " << i;
  // The gradient of the colour bar is the same map.
  for (const bp::ColourStop& s : bp::colour_stops())
    EXPECT_LT(delta_e(bp::lab_of(s.colour), bp::lab_of(bp::colour_at(s.at))), 0.5) << s.at;
}

// A set with one peak, a cell at 0.5% of it and one at 1.5%: the empty
// disc and the cell below the blank fraction are the background itself,
// the 1.5% one barely off it.
TEST(ColourMap, ZeroDensityIsTheBackground) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 250, 0.1, 20.0);
  // Value m is the bearing 2.5 m the waves travel to: 36 (90) comes from 270.
  set.density[20][36 - 1] = 0.1;  // 0.23 Hz, 0.5% of the peak
  set.density[25][72 - 1] = 0.3;  // 0.28 Hz from 0 (bearing 180), 1.5%
  dir.write("spec2d", write_2d({set}));
  const ToolResult r = run_program(kPlot, {"spec2d", "-o", "out.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PolarFrame frame = parse_polar_frame(r.out);
  const Png png(dir / "out.png");
  const Pixel background = map_pixel(0);
  EXPECT_EQ(colour_distance(background, {246, 246, 246}), 0);
  // Between rings and off the spokes.
  for (auto [from, f] : {std::pair{100.0, 0.225}, {170.0, 0.325}, {80.0, 0.125}, {300.0, 0.375}})
    EXPECT_EQ(colour_distance(polar_pixel(png, frame, from, f), background), 0)
        << "from " << from << " at " << f << " Hz";
  // Off the spokes, inside the cells (2.5 degrees wide).
  EXPECT_EQ(colour_distance(polar_pixel(png, frame, 270.8, 0.23), background), 0);
  const Pixel faint = polar_pixel(png, frame, 0.8, 0.28);
  EXPECT_GT(colour_distance(faint, background), 0);
  EXPECT_LT(delta_e(lab_of(faint), lab_of(background)), 8);
}

// The 41010 set of 2019-02-08 18 h: its cells of 1-5% of the peak (the
// arcs to the south-east and south-west) are drawn light, close to the
// background, and far lighter than the peak.
TEST(ColourMap, WeakCellsOf41010AreLighterThanThePeak) {
  Scratch dir;
  std::filesystem::copy_file(buoy_41010() / "41010.2d", dir / "41010.2d");
  const ToolResult r =
      run_program(kPlot, {"41010.2d", "-o", "out.png", "--verbose", "--time", "19020818"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PolarFrame frame = parse_polar_frame(r.out);
  const Drawing drawing = parse_drawing(r.out);
  const Png png(dir / "out.png");
  auto under_text = [&](double from, double f) {
    const double radius = f / frame.fmax * frame.radius, a = from * std::numbers::pi / 180;
    const double x = frame.cx + radius * std::sin(a), y = frame.cy - radius * std::cos(a);
    return std::any_of(drawing.texts.begin(), drawing.texts.end(), [&](const DrawnText& t) {
      return x > t.x0 - 1 && x < t.x1 + 1 && y > t.y0 - 1 && y < t.y1 + 1;
    });
  };
  auto reader = bp::open_full_2d(dir / "41010.2d");
  bp::PolarSpectrum s;
  while (reader->next(s) && s.stamp != 19020818) {
  }
  ASSERT_EQ(s.stamp, 19020818);
  const double peak = s.peak_density();
  const double background_l = lab_of(map_pixel(0)).l;
  double peak_l = 100;
  int weak = 0, south_east = 0, south_west = 0;
  for (std::size_t i = 0; i < s.freq.size(); ++i)
    for (std::size_t k = 0; k < s.from_compass.size(); ++k) {
      const double v = s.at(i, k) / peak;
      const Pixel p = polar_pixel(png, frame, s.from_compass[k], s.freq[i]);
      if (v == 1) peak_l = lab_of(p).l;
      // Cells wide enough to hold the pixel sampled at their centre.
      if (v < 0.01 || v > 0.05 || s.freq[i] < 0.1 || s.freq[i] > frame.fmax ||
          under_text(s.from_compass[k], s.freq[i]))
        continue;
      ++weak;
      const double from = s.from_compass[k];
      south_east += from > 100 && from < 170;
      south_west += from > 190 && from < 260;
      EXPECT_GT(lab_of(p).l, background_l - 8)
          << "weak cell " << v << " at " << from << ", " << s.freq[i] << " Hz";
    }
  EXPECT_GT(weak, 50);
  EXPECT_GT(south_east, 5);
  EXPECT_GT(south_west, 5);
  EXPECT_LT(peak_l, background_l - 60);
}

}  // namespace
}  // namespace buoyspec::testing::plot
