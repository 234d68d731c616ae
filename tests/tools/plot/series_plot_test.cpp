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

namespace buoyspec::testing::plot {
namespace {

// The colours of the files drawn together, in order.
const Pixel kFirstFile{31, 102, 191};
const Pixel kSecondFile{217, 84, 13};

// Pixels of `colour` in the column x (and its neighbours) within a few
// pixels of the height y.
int pixels_near(const Png& png, double x, double y, const Pixel& colour) {
  int n = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -4; dy <= 4; ++dy)
      if (colour_distance(png.at(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy),
                          colour) < 60)
        ++n;
  return n;
}

// A file at the buoy and one at the boundary, on days that overlap: one
// time axis for both, each curve in its file's colour at its own height,
// each file named in the key.
TEST(SeriesFiles, SeveralFilesShareOneTimeAxis) {
  std::vector<std::string> at_buoy, at_boundary;
  for (const RowFixture& r : day_of_rows()) {
    RowFixture b = r;
    b.hs = 1.0;
    at_buoy.push_back(write_row(b));
    RowFixture o = r;
    o.dd = 3;  // the next day: the axis must reach it
    o.hs = 3.0;
    at_boundary.push_back(write_row(o));
  }
  Scratch dir;
  dir.write("buoy.out", join(at_buoy));
  dir.write("grid.dat", join(at_boundary));
  ToolResult r = run_program(kPlot, {"--series", "buoy.out", "grid.dat", "-o", "s.png", "--verbose"},
                             dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, "hs");
  ASSERT_NE(p, nullptr) << r.out;
  EXPECT_LE(p->t0, november_1995(2, 0));
  EXPECT_GE(p->t1, november_1995(3, 23));
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> files;
  for (const DrawnText* t : d.with_role("file")) files.push_back(t->text);
  EXPECT_EQ(files, (std::vector<std::string>{"buoy.out", "grid.dat"}));
  const Png png(dir / "s.png");
  // The panel's values run from 0 at the bottom to its top: read it back
  // from the geometry line.
  double v1 = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("panel hs"), "panel hs %*s %*s %*s %*s %*s %*s v0=%*s v1=%lf", &v1), 1);
  auto y_of = [&](double v) { return p->y1 - v / v1 * (p->y1 - p->y0); };
  for (int h : {4, 12, 20}) {
    SCOPED_TRACE(h);
    EXPECT_GT(pixels_near(png, p->x_of(november_1995(2, h)), y_of(1.0), kFirstFile), 0);
    EXPECT_EQ(pixels_near(png, p->x_of(november_1995(2, h)), y_of(3.0), kSecondFile), 0);
    EXPECT_GT(pixels_near(png, p->x_of(november_1995(3, h)), y_of(3.0), kSecondFile), 0);
    EXPECT_EQ(pixels_near(png, p->x_of(november_1995(3, h)), y_of(1.0), kFirstFile), 0);
  }
}

// --from and --to keep the rows of the window, both ends drawn.
TEST(SeriesFiles, AWindowOfTime) {
  std::vector<std::string> lines;
  for (const RowFixture& r : day_of_rows()) lines.push_back(write_row(r));
  Scratch dir;
  dir.write("rows", join(lines));
  ToolResult r = run_program(
      kPlot, {"--series", "rows", "-o", "s.png", "--verbose", "--from", "95110206", "--to", "95110212"},
      dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, "hs");
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->t0, november_1995(2, 6) - 0.5);
  EXPECT_DOUBLE_EQ(p->t1, november_1995(2, 12) + 0.5);
  const Drawing d = parse_drawing(r.out);
  ASSERT_FALSE(d.with_role("note").empty());
  EXPECT_EQ(d.with_role("note").front()->text.rfind("7 rows, every 1 h", 0), 0u);
  ToolResult none = run_program(kPlot, {"--series", "rows", "-o", "t.png", "--from", "95110300"}, dir, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no rows between 95110300 and the end in rows"), std::string::npos) << none.err;
  EXPECT_FALSE(dir.exists("t.png"));
}

struct NoDataCase {
  const char* what;
  std::vector<std::pair<RowValue, const char*>> blanks;  // fields written missing in every row
  const char* panel;
  bool left_out;     // the panel is left out (else a note above it says what it lacks)
  const char* text;  // the line on standard error, or the note above the panel
  std::size_t panels;  // the panels drawn
};
void PrintTo(const NoDataCase& c, std::ostream* os) { *os << c.what; }

class SeriesNoData : public ::testing::TestWithParam<NoDataCase> {};

// An archive without wind: the wind panel is left out, with one line on
// standard error that says why, and the panels below move up; the
// direction panel names the wind direction it lacks above it, where the
// eye looks.
TEST_P(SeriesNoData, APanelWithoutDataIsLeftOutOrSaysWhatItLacks) {
  const NoDataCase& c = GetParam();
  std::vector<std::string> full, lines;
  for (const RowFixture& row : day_of_rows()) {
    std::string line = write_row(row);
    full.push_back(line);
    for (auto [value, text] : c.blanks) line = with_value(line, value, text);
    lines.push_back(line);
  }
  Scratch dir;
  dir.write("41010.out", join(lines));
  dir.write("full.out", join(full));
  ToolResult r = run_program(kPlot, {"--series", "41010.out", "-o", "s.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  ToolResult whole = run_program(kPlot, {"--series", "full.out", "-o", "f.png", "--verbose"}, dir, "");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto panels = parse_panels(r.out);
  const Drawing d = parse_drawing(r.out), all = parse_drawing(whole.out);
  EXPECT_TRUE(d.with_role("nodata").empty()) << r.out;
  EXPECT_EQ(panels.size(), c.panels) << r.out;
  if (c.left_out) {
    EXPECT_EQ(find_panel(panels, c.panel), nullptr) << r.out;
    const std::vector<std::string> err = split_lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_EQ(err[0], "buoyspec-plot: note: " + std::string(c.text) + "; its panel is left out");
    EXPECT_EQ(err[1].rfind("buoyspec-plot: wrote s.png (", 0), 0u) << err[1];
    // The picture loses the panel's height; the panels left stand one
    // beneath the other as before.
    EXPECT_LT(d.height, all.height - 100);
    for (std::size_t i = 1; i < panels.size(); ++i)
      EXPECT_NEAR(panels[i].y0 - panels[i - 1].y1, panels[1].y0 - panels[0].y1, 1e-6);
    return;
  }
  const PanelFrame* p = find_panel(panels, c.panel);
  ASSERT_NE(p, nullptr);
  const auto notes = d.with_role("missing");
  ASSERT_EQ(notes.size(), 1u) << r.out;
  const DrawnText& t = *notes.front();
  EXPECT_EQ(t.text, c.text);
  // In the row above the panel, and drawn there.
  EXPECT_TRUE(t.y1 <= p->y0 && t.y0 > p->y0 - 40);
  const Png png(dir / "s.png");
  int ink = 0;
  for (int y = static_cast<int>(t.y0); y < t.y1; ++y)
    for (int x = static_cast<int>(t.x0); x < t.x1; ++x) ink += png.at(x, y).r < 150;
  EXPECT_GT(ink, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, SeriesNoData,
    ::testing::Values(
        NoDataCase{"no wind speed", {{RowValue::WindSpeed, "  99.0"}}, "wind", true,
                   "no wind in 41010.out", 3},
        // The wind panel is left out too.
        NoDataCase{"no wind", {{RowValue::WindSpeed, "  99.0"}, {RowValue::WindFrom, "  999."}},
                   "direction", false, "no wind direction", 3},
        NoDataCase{"no wind direction", {{RowValue::WindFrom, "  999."}}, "direction", false,
                   "no wind direction", 4},
        NoDataCase{"no height", {{RowValue::Height, " 99.00"}}, "hs", true,
                   "no wave height in 41010.out", 3},
        NoDataCase{"no directions at all",
                   {{RowValue::WaveFrom, "  999."}, {RowValue::WindFrom, "  999."}}, "direction",
                   true, "no direction in 41010.out", 3}),
    [](const ::testing::TestParamInfo<NoDataCase>& info) { return case_name(info.param.what); });

// Rows with every value missing leave nothing to draw: refused, and no
// picture is written.
TEST(SeriesNoData, NothingToDrawIsRefused) {
  std::vector<std::string> lines;
  for (const RowFixture& row : day_of_rows()) {
    std::string line = write_row(row);
    for (RowValue v : {RowValue::Height, RowValue::PeakPeriod, RowValue::MeanPeriod,
                       RowValue::WindSpeed})
      line = with_value(line, v, "  99.0");
    for (RowValue v : {RowValue::WaveFrom, RowValue::WindFrom}) line = with_value(line, v, "  999.");
    lines.push_back(line);
  }
  Scratch dir;
  dir.write("41010.out", join(lines));
  ToolResult r = run_program(kPlot, {"--series", "41010.out", "-o", "s.png"}, dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "buoyspec-plot: nothing to draw: every height, period, wind speed and direction is "
            "missing in 41010.out\n");
  EXPECT_FALSE(dir.exists("s.png"));
}

// Directions in degrees with the compass point beside each.
TEST(SeriesAxes, DirectionInDegreesWithCompassPoints) {
  std::vector<std::string> lines;
  for (const RowFixture& row : day_of_rows()) lines.push_back(write_row(row));
  Scratch dir;
  dir.write("rows", join(lines));
  ToolResult r = run_program(kPlot, {"--series", "rows", "-o", "s.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto panels = parse_panels(r.out);
  const PanelFrame* p = find_panel(panels, "direction");
  ASSERT_NE(p, nullptr);
  const Drawing d = parse_drawing(r.out);
  std::vector<std::string> labels;
  for (const DrawnText* t : d.with_role("value"))
    if (t->y0 >= p->y0 - 10 && t->y1 <= p->y1 + 10) labels.push_back(t->text);
  // --verbose shows the degree sign's bytes escaped.
  EXPECT_EQ(labels, (std::vector<std::string>{"0\\xc2\\xb0 N", "90\\xc2\\xb0 E", "180\\xc2\\xb0 S",
                                              "270\\xc2\\xb0 W", "360\\xc2\\xb0 N"}));
}

// At the narrowest width and at a wide one, with two files: every text
// readable, inside the picture, over no other.
TEST(SeriesText, ReadableAndApartAtEveryWidth) {
  std::vector<std::string> a, b;
  for (const RowFixture& row : day_of_rows()) {
    a.push_back(write_row(row));
    b.push_back(with_value(write_row(row), RowValue::WindSpeed, "  99.0"));
  }
  Scratch dir;
  dir.write("41010_19.02.out", join(a));
  dir.write("41010_19.02.dat", join(b));
  for (const char* width : {"400", "500", "1600"}) {
    SCOPED_TRACE(width);
    ToolResult r = run_program(kPlot,
                               {"--series", "41010_19.02.out", "41010_19.02.dat", "-o", "s.png",
                                "--verbose", "--width", width},
                               dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const Drawing d = parse_drawing(r.out);
    ASSERT_EQ(d.width, std::stoi(width));
    ASSERT_GT(d.texts.size(), 20u);
    expect_texts_apart(d);
    EXPECT_TRUE(d.has_text("no wind speed in 41010_19.02.dat")) << r.out;
  }
}

}  // namespace
}  // namespace buoyspec::testing::plot
