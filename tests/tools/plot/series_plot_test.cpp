// What the series plot draws: lines through the valid values, gaps where a
// value is missing or a row is absent, no spike from a missing marker.
#include <gtest/gtest.h>

#include <cmath>

#include "plot_fixtures.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

const std::string kPlot = BUOYSPEC_PLOT_EXE;

// The colours of the curves.
const Pixel kHs{31, 102, 191};
const Pixel kTp{217, 84, 13};
const Pixel kTm{107, 71, 173};
const Pixel kWindSpeed{26, 140, 115};
const Pixel kWaveDir{214, 38, 41};
const Pixel kWindDir{51, 51, 51};

// 24 hourly rows on 1995-11-02 with smoothly changing values.
std::vector<RowFixture> day_of_rows() {
  std::vector<RowFixture> rows;
  for (int h = 0; h < 24; ++h) {
    RowFixture r;
    r.dd = 2;
    r.hh = h;
    r.hs = 1.0 + 2.0 * h / 23.0;
    r.tp = 7 + 0.2 * h;
    r.tm = 5 + 0.1 * h;
    r.wave_from_compass = 200 + 2 * h;
    r.wind_speed = 4 + 0.3 * h;
    r.wind_from_compass = 100 + 3 * h;
    rows.push_back(r);
  }
  return rows;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// Pixels of `colour` in the column x (and its neighbours) inside the panel.
int curve_pixels(const Png& png, const PanelFrame& p, double x, const Pixel& colour) {
  int n = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int y = static_cast<int>(p.y0) + 2; y < static_cast<int>(p.y1) - 1; ++y)
      if (colour_distance(png.at(static_cast<int>(std::lround(x)) + dx, y), colour) < 60) ++n;
  return n;
}

struct GapCase {
  const char* what;
  RowValue value;     // the field replaced in row 12
  const char* text;   // what is written there
  const char* panel;
  Pixel colour;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.what; }

class SeriesGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(SeriesGap, MissingValueLeavesAGapAndTheNeighboursAreDrawn) {
  const GapCase c = GetParam();
  std::vector<std::string> lines;
  for (const RowFixture& r : day_of_rows()) lines.push_back(write_row(r));
  lines[12] = with_value(lines[12], c.value, c.text);
  Scratch dir;
  dir.write("rows", join(lines));
  ToolResult r = run_program(kPlot, {"--series", "rows", "-o", "s.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, c.panel);
  ASSERT_NE(p, nullptr) << r.out;
  Png png(dir / "s.png");
  EXPECT_EQ(curve_pixels(png, *p, p->x_of(november_1995(2, 12)), c.colour), 0)
      << c.what << " drawn at 12 h";
  for (int h : {6, 10, 14, 18})
    EXPECT_GT(curve_pixels(png, *p, p->x_of(november_1995(2, h)), c.colour), 0)
        << c.what << " missing at " << h << " h";
}

INSTANTIATE_TEST_SUITE_P(
    Markers, SeriesGap,
    ::testing::Values(GapCase{"height 99.00", RowValue::Height, " 99.00", "hs", kHs},
                      GapCase{"height asterisks", RowValue::Height, "******", "hs", kHs},
                      GapCase{"height NaN", RowValue::Height, "   NaN", "hs", kHs},
                      GapCase{"peak period 99.0", RowValue::PeakPeriod, "  99.0", "period", kTp},
                      GapCase{"mean period Inf", RowValue::MeanPeriod, "   Inf", "period", kTm},
                      GapCase{"wind speed 99.0", RowValue::WindSpeed, "  99.0", "wind", kWindSpeed},
                      GapCase{"wind speed -Inf", RowValue::WindSpeed, "  -Inf", "wind", kWindSpeed},
                      GapCase{"wave direction 999", RowValue::WaveFrom, "  999.", "direction",
                              kWaveDir},
                      GapCase{"wind direction 999", RowValue::WindFrom, "  999.", "direction",
                              kWindDir},
                      // The archive's 9999 (tenths) comes through rounded.
                      GapCase{"wind direction 1000", RowValue::WindFrom, " 1000.", "direction",
                              kWindDir}),
    [](const ::testing::TestParamInfo<GapCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(SeriesGapInTime, AnAbsentRowBreaksTheLineAndALoneValueIsADot) {
  std::vector<std::string> lines;
  auto rows = day_of_rows();
  for (std::size_t h = 0; h < rows.size(); ++h) {
    if (h == 8) continue;  // no row for 8 h
    std::string line = write_row(rows[h]);
    if (h == 15 || h == 17) line = with_value(line, RowValue::Height, " 99.00");  // 16 h stands alone
    lines.push_back(line);
  }
  Scratch dir;
  dir.write("rows", join(lines));
  ToolResult r = run_program(kPlot, {"--series", "rows", "-o", "s.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PanelFrame* p = nullptr;
  auto panels = parse_panels(r.out);
  ASSERT_NE(p = find_panel(panels, "hs"), nullptr);
  Png png(dir / "s.png");
  EXPECT_EQ(curve_pixels(png, *p, p->x_of(november_1995(2, 8)), kHs), 0);
  EXPECT_EQ(curve_pixels(png, *p, p->x_of(november_1995(2, 15)), kHs), 0);
  EXPECT_GT(curve_pixels(png, *p, p->x_of(november_1995(2, 16)), kHs), 0);
  EXPECT_EQ(curve_pixels(png, *p, p->x_of(november_1995(2, 17)), kHs), 0);
}

// A missing marker must not stretch the axis: the heights 1..3 m fill a good
// part of the panel's height (a 0..100 m axis would squeeze them into 2%).
TEST(SeriesScale, MissingMarkerDoesNotBecomeASpike) {
  std::vector<std::string> lines;
  for (const RowFixture& row : day_of_rows()) lines.push_back(write_row(row));
  lines[5] = with_value(lines[5], RowValue::Height, " 99.00");
  Scratch dir;
  dir.write("rows", join(lines));
  ToolResult r = run_program(kPlot, {"--series", "rows", "-o", "s.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, "hs");
  ASSERT_NE(p, nullptr);
  Png png(dir / "s.png");
  int top = png.height(), bottom = 0;
  for (int x = static_cast<int>(p->x0) + 2; x < static_cast<int>(p->x1) - 1; ++x)
    for (int y = static_cast<int>(p->y0) + 2; y < static_cast<int>(p->y1) - 1; ++y)
      if (colour_distance(png.at(x, y), kHs) < 60) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(bottom, top);
  EXPECT_GT(bottom - top, 0.4 * (p->y1 - p->y0));
}

}  // namespace
}  // namespace buoyspec::testing::plot
