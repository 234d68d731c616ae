// The shared looks of the pictures: how values, axes and hours are printed
// and how ticks are chosen; and the bookkeeping that keeps labels off what
// is drawn and off the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour_map.hpp"
#include "placement.hpp"
#include "plot_style.hpp"
#include "series.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;

TEST(PlotStyle, PrintsValuesAsThePicturesShowThem) {
  struct Case {
    std::string printed, expected;
  };
  const Case cases[] = {
      {bp::degrees_text(255), "255\u00b0"},
      {bp::degrees_text(359.4), "359\u00b0"},
      {bp::degrees_text(359.6), "0\u00b0"},  // rounds to a full turn: north
      {bp::height_text(2.5), "2.50 m"},
      {bp::period_text(8.33), "8.3 s"},
      {bp::speed_text(12.06), "12.1 m/s"},
      {bp::scale_label(0), "0"},
      {bp::scale_label(0.123), "0.12"},
      {bp::scale_label(3.25), "3.25"},
      {bp::scale_label(12.6), "13"},
      {bp::scale_label(1000), "1e+03"},
      {bp::scale_label(0.0005), "5e-04"},
      {bp::axis_label(0.1 + 0.2), "0.3"},
      {bp::axis_label(2.2500004), "2.25"},
      {bp::axis_label(12), "12"},
      {bp::frequency_label(0.1, true), "0.1 Hz 10 s"},
      {bp::frequency_label(0.05, false), "0.05 Hz 20 s"},
      {bp::frequency_label(0.15, false), "0.15 Hz 6.7 s"},
      {bp::frequency_label(2.0, true), "2.0 Hz 0.50 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(PlotStyle, PrintsHoursOnTheArchivesCalendar) {
  EXPECT_EQ(bp::stamp_hour_text(5020813), "2005-02-08 13 h");
  EXPECT_EQ(bp::stamp_hour_text(99123123), "1999-12-31 23 h");
  EXPECT_EQ(bp::stamp_hour_text(50010100), "1950-01-01 00 h");
  // A count of hours a hair below a whole hour is that hour; any part of an
  // hour after it is still that hour.
  const double h = bp::hours_since_1970({2019, 2, 8}, 13);
  for (double t : {h, h - 1e-7, h + 0.5, h + 0.999})
    EXPECT_EQ(bp::hour_text(bp::hour_at(t)), "2019-02-08 13 h") << t - h;
  EXPECT_EQ(bp::hour_text(bp::hour_at(-1)), "1969-12-31 23 h");
}

TEST(PlotStyle, ChoosesRoundSteps) {
  struct Case {
    double range;
    int wanted;
    double step;
  };
  for (const Case& c : {Case{1.0, 5, 0.2}, {360, 4, 100}, {0.7, 4, 0.2}, {12, 5, 2.5}, {0.03, 3, 0.01}})
    EXPECT_DOUBLE_EQ(bp::nice_step(c.range, c.wanted), c.step) << c.range << " in " << c.wanted;
  struct Top {
    double value, ceiling;
  };
  for (const Top& c : {Top{0, 1}, {-2, 1}, {1.0, 1.0}, {1.01, 1.2}, {2.3, 2.5}, {7, 8}, {8.5, 10}, {0.034, 0.035}})
    EXPECT_DOUBLE_EQ(bp::nice_ceiling(c.value), c.ceiling) << c.value;
}

TEST(PlotStyle, LabelsTheColourScale) {
  bp::ColourScale linear;
  linear.top = 1.0;
  const std::vector<double> at = bp::scale_ticks(linear);
  ASSERT_EQ(at.size(), 6u);
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.2 * static_cast<double>(i), 1e-12);
  // The log scale: the decades from its bottom (three below the top) up to
  // the top.
  bp::ColourScale log;
  log.log = true;
  log.top = 2.0;
  log.decades = 3;
  const std::vector<double> decades = bp::scale_ticks(log);
  ASSERT_EQ(decades.size(), 3u);
  EXPECT_DOUBLE_EQ(decades[0], 0.01);
  EXPECT_DOUBLE_EQ(decades[1], 0.1);
  EXPECT_DOUBLE_EQ(decades[2], 1.0);
}

TEST(PlotStyle, TicksTimeAxesInHoursOrMonths) {
  // A day: every two hours, the date under midnight.
  const double day = bp::hours_since_1970({2019, 2, 8}, 0);
  const bp::TimeTicks hours = bp::time_ticks(day - 0.5, day + 23.5, 12);
  ASSERT_EQ(hours.at.size(), 12u);
  EXPECT_DOUBLE_EQ(hours.at[0], day);
  EXPECT_EQ(hours.top[0], "00 h");
  EXPECT_EQ(hours.bottom[0], "Feb 8");
  EXPECT_EQ(hours.top[11], "22 h");
  EXPECT_EQ(hours.bottom[11], "");
  // Four months across a new year: the first of each month, the year under
  // the first tick and under January.
  const bp::TimeTicks months = bp::time_ticks(bp::hours_since_1970({2019, 11, 15}, 0),
                                              bp::hours_since_1970({2020, 3, 15}, 0), 6);
  ASSERT_EQ(months.at.size(), 4u);
  EXPECT_DOUBLE_EQ(months.at[0], bp::hours_since_1970({2019, 12, 1}, 0));
  EXPECT_EQ(months.top, (std::vector<std::string>{"Dec", "Jan", "Feb", "Mar"}));
  EXPECT_EQ(months.bottom, (std::vector<std::string>{"2019", "2020", "", ""}));
}

TEST(Placement, StrokesCoverTheBoxesTheyCrossOrPassWithinTheirWidth) {
  const bp::Box box{10, 10, 20, 20};
  struct Case {
    bp::Stroke stroke;
    bool covers;
    const char* what;
  };
  const Case cases[] = {
      {{0, 15, 30, 15, 1}, true, "crosses it"},
      {{12, 12, 14, 14, 0.5}, true, "lies inside it"},
      {{0, 21, 30, 21, 1.5}, true, "passes within its half width"},
      {{0, 22, 30, 22, 1.5}, false, "passes beyond its half width"},
      {{25, 0, 25, 30, 4}, false, "runs beside it"},
      {{22, 25, 30, 30, 3}, false, "ends short of its corner"},
  };
  for (const Case& c : cases) EXPECT_EQ(bp::overlaps(box, c.stroke), c.covers) << c.what;

  bp::Occupancy taken;
  taken.take(box);
  taken.take(bp::Stroke{0, 40, 30, 40, 2});
  EXPECT_FALSE(taken.free({15, 15, 25, 25}));
  EXPECT_TRUE(taken.free({20, 10, 30, 20}));  // only touches the box
  EXPECT_FALSE(taken.free({5, 39, 8, 41}));   // on the stroke
  EXPECT_TRUE(taken.free({5, 43, 8, 45}));
}

TEST(Placement, CoverageFindsTheCoveredPixelsABoxTouches) {
  // A mask of 10 by 8 pixels at (100, 200) of the picture, rows 12 bytes
  // apart, with the pixel (3, 4) covered.
  constexpr long kColumns = 10, kRows = 8, kStride = 12;
  std::vector<unsigned char> mask(kStride * kRows, 0);
  mask[4 * kStride + 3] = 255;
  const bp::Coverage cover(100, 200, kColumns, kRows, mask.data(), kStride);
  struct Case {
    bp::Box box;
    bool clear;
    const char* what;
  };
  const Case cases[] = {
      {{103.2, 204.1, 103.8, 204.9}, false, "inside the pixel"},
      {{90, 190, 120, 220}, false, "around the whole mask"},
      {{101, 201, 103.0, 204.0}, false, "ends at the pixel's corner"},
      {{101, 201, 102.9, 204.5}, true, "ends short of its left edge"},
      {{104, 200, 109, 208}, true, "right of it"},
      {{100, 205, 110, 208}, true, "below it"},
      {{40, 40, 60, 60}, true, "outside the mask"},
  };
  for (const Case& c : cases) EXPECT_EQ(cover.clear(c.box), c.clear) << c.what;
  // Without a mask nothing is covered.
  EXPECT_TRUE(bp::Coverage().clear({0, 0, 1e4, 1e4}));
}

}  // namespace
}  // namespace buoyspec::testing::plot
