// What the polar plot draws: the energy where the waves come from, at its
// frequency, the land side of the coast shaded, the set asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "plot_fixtures.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

const std::string kPlot = BUOYSPEC_PLOT_EXE;

double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

bool neutral(const Pixel& p) {
  return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 8;
}

struct Drawn {
  ToolResult run;
  PolarFrame frame;
};

Drawn plot(const Scratch& dir, const std::string& input, std::vector<std::string> extra) {
  std::vector<std::string> args{input, "-o", "out.png", "--verbose"};
  args.insert(args.end(), extra.begin(), extra.end());
  Drawn d{run_program(kPlot, args, dir, ""), {}};
  d.frame = parse_polar_frame(d.run.out);
  return d;
}

// ---- full-plane 2-D file -------------------------------------------------

struct PeakCase {
  double from_compass;  // where the waves come from
  double freq;          // Hz
};
void PrintTo(const PeakCase& c, std::ostream* os) {
  *os << "from " << c.from_compass << " at " << c.freq << " Hz";
}

class FullPlanePeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(FullPlanePeak, BrightestPixelsLieWhereTheWavesComeFromAtTheirFrequency) {
  const PeakCase c = GetParam();
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, c.from_compass, c.freq, 20.0);
  dir.write("spec2d", write_2d({set}));
  Drawn d = plot(dir, "spec2d", {});
  ASSERT_EQ(d.run.status, 0) << d.run.err;
  ASSERT_TRUE(d.frame.ok) << d.run.out;
  Png png(dir / "out.png");
  Brightest b = brightest(png, d.frame);
  ASSERT_GT(b.count, 4);
  EXPECT_LT(angle_gap(b.from_compass, c.from_compass), 2.0) << "drawn at " << b.from_compass;
  EXPECT_NEAR(b.freq, c.freq, 0.006);
  // Nothing bright on the opposite side (the direction of travel).
  Pixel opposite = polar_pixel(png, d.frame, c.from_compass + 180, c.freq);
  EXPECT_GT(colour_distance(opposite, map_pixel(1.0)), 200);
}

INSTANTIATE_TEST_SUITE_P(Bearings, FullPlanePeak,
                         ::testing::Values(PeakCase{0, 0.10}, PeakCase{60, 0.20},
                                           PeakCase{135, 0.08}, PeakCase{250, 0.15},
                                           PeakCase{312.5, 0.30}, PeakCase{357.5, 0.12}));

// ---- half-plane file: grid angles back to compass -------------------------

struct EngCase {
  double typed_orientation_deg;  // shoreline orientation typed in the dialogue
  double grid_deg;      // grid angle of the peak (travel, from the grid's x-axis)
  double from_compass;  // where it must be drawn: orientation - 90 - grid angle
};
void PrintTo(const EngCase& c, std::ostream* os) {
  *os << "shore " << c.typed_orientation_deg << ", grid " << c.grid_deg << " -> from "
      << c.from_compass;
}

class HalfPlanePeak : public ::testing::TestWithParam<EngCase> {};

TEST_P(HalfPlanePeak, GridAngleIsDrawnAtTheCompassDirectionTheWavesComeFrom) {
  const EngCase c = GetParam();
  Scratch dir;
  const auto freq = model_frequencies(42);
  EngBlockFixture block = empty_eng_block(95110100, 42);
  add_eng_peak(block, freq, c.grid_deg, 0.11, 15.0);
  dir.write("half", write_eng(freq, {block}));
  Drawn d = plot(dir, "half", {"--shore", std::to_string(c.typed_orientation_deg)});
  ASSERT_EQ(d.run.status, 0) << d.run.err;
  ASSERT_TRUE(d.frame.ok);
  Png png(dir / "out.png");
  Brightest b = brightest(png, d.frame);
  ASSERT_GT(b.count, 4);
  EXPECT_LT(angle_gap(b.from_compass, c.from_compass), 3.0) << "drawn at " << b.from_compass;
  EXPECT_NEAR(b.freq, 0.11, 0.006);
}

INSTANTIATE_TEST_SUITE_P(Shorelines, HalfPlanePeak,
                         ::testing::Values(EngCase{340, 0, 250}, EngCase{340, 40, 210},
                                           EngCase{340, -80, 330}, EngCase{180, 30, 60},
                                           EngCase{0, -45, 315}, EngCase{90, 85, 275}));

// The half of the circle waves would come off the land (compass directions
// shore .. shore + 180) is shaded; the sea half is not.
TEST(PolarCoast, LandSideIsShadedAndSeaSideIsNot) {
  for (double typed_orientation_deg : {340.0, 180.0, 45.0, 100.0}) {
    SCOPED_TRACE(typed_orientation_deg);
    Scratch dir;
    const auto freq = model_frequencies(42);
    EngBlockFixture block = empty_eng_block(95110100, 42);
    add_eng_peak(block, freq, 60, 0.08, 5.0);  // away from the probes below
    dir.write("half", write_eng(freq, {block}));
    Drawn d = plot(dir, "half", {"--shore", std::to_string(typed_orientation_deg)});
    ASSERT_EQ(d.run.status, 0) << d.run.err;
    Png png(dir / "out.png");
    // Between rings, off the spokes.
    for (double f : {0.225, 0.375}) {
      Pixel land = polar_pixel(png, d.frame, typed_orientation_deg + 70, f);
      Pixel sea = polar_pixel(png, d.frame, typed_orientation_deg - 110, f);
      EXPECT_GT(land.r - land.b, 12) << "land probe " << land.r << "," << land.g << "," << land.b;
      EXPECT_TRUE(neutral(sea)) << "sea probe " << sea.r << "," << sea.g << "," << sea.b;
    }
  }
}

TEST(PolarCoast, FullPlaneFileShadesTheLandOnlyWhenAShorelineIsGiven) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 250, 0.1, 10);
  dir.write("spec2d", write_2d({set}));
  Drawn plain = plot(dir, "spec2d", {});
  ASSERT_EQ(plain.run.status, 0);
  EXPECT_TRUE(neutral(polar_pixel(Png(dir / "out.png"), plain.frame, 70, 0.225)));
  Drawn shaded = plot(dir, "spec2d", {"--shore", "340"});
  ASSERT_EQ(shaded.run.status, 0);
  Pixel land = polar_pixel(Png(dir / "out.png"), shaded.frame, 70, 0.225);
  EXPECT_GT(land.r - land.b, 12);
}

// ---- which set, which scale ---------------------------------------------------

TEST(PolarTime, DrawsTheFirstSetUnlessAnotherIsAskedFor) {
  Scratch dir;
  std::vector<Set2dFixture> sets;
  const double from_compass[] = {30, 150, 275};
  const int stamps[] = {1010100, 1010101, 1010102};  // 2001: seven digits
  for (int i = 0; i < 3; ++i) {
    sets.push_back(empty_2d_set(stamps[i]));
    add_2d_peak(sets.back(), from_compass[i], 0.1, 10);
  }
  dir.write("spec2d", write_2d(sets));
  struct Case {
    std::vector<std::string> args;
    double from_compass;
  };
  for (const Case& c : {Case{{}, 30}, Case{{"--time", "01010101"}, 150},
                        Case{{"--time", "1010102"}, 275}}) {
    Drawn d = plot(dir, "spec2d", c.args);
    ASSERT_EQ(d.run.status, 0) << d.run.err;
    Brightest b = brightest(Png(dir / "out.png"), d.frame);
    ASSERT_GT(b.count, 0);
    EXPECT_LT(angle_gap(b.from_compass, c.from_compass), 2.0)
        << "expected " << c.from_compass << ", drawn at " << b.from_compass;
  }
}

// A weak second peak (1/200 of the main one) is blank on the linear scale
// and coloured on the logarithmic one.
TEST(PolarScale, LogScaleShowsWhatTheLinearOneLeavesBlank) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 250, 0.1, 20.0);
  set.density[20][36 - 1] = 0.1;  // 0.23 Hz, bearing 90: from 270
  dir.write("spec2d", write_2d({set}));
  Drawn lin = plot(dir, "spec2d", {});
  ASSERT_EQ(lin.run.status, 0);
  Pixel weak_linear = polar_pixel(Png(dir / "out.png"), lin.frame, 270, 0.23);
  Drawn log = plot(dir, "spec2d", {"--log"});
  ASSERT_EQ(log.run.status, 0);
  Pixel weak_log = polar_pixel(Png(dir / "out.png"), log.frame, 270, 0.23);
  EXPECT_TRUE(neutral(weak_linear));
  EXPECT_FALSE(neutral(weak_log));
  // log10(0.1 / 0.02) / 3 of the way up the map: far lighter than its top.
  const Pixel top = map_pixel(1.0);
  EXPECT_GT(weak_log.r + weak_log.g + weak_log.b, top.r + top.g + top.b + 200);
}

// With --fmax the radius is stretched: the same peak lies further out.
TEST(PolarScale, FmaxZoomsTheRadius) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 200, 0.1, 20.0);
  dir.write("spec2d", write_2d({set}));
  Drawn d = plot(dir, "spec2d", {"--fmax", "0.2"});
  ASSERT_EQ(d.run.status, 0) << d.run.err;
  EXPECT_DOUBLE_EQ(d.frame.fmax, 0.2);
  Brightest b = brightest(Png(dir / "out.png"), d.frame);
  EXPECT_NEAR(b.freq, 0.10, 0.004);
  EXPECT_LT(angle_gap(b.from_compass, 200), 2.0);
}

TEST(PolarOutput, WritesSvgAndPdfByTheOutputName) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 200, 0.1, 20.0);
  dir.write("spec2d", write_2d({set}));
  struct Case {
    const char* name;
    const char* starts;
  };
  for (const Case& c : {Case{"a.svg", "<?xml"}, Case{"b.PDF", "%PDF-"}}) {
    ToolResult r = run_program(kPlot, {"spec2d", "-o", c.name}, dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = dir.read(c.name);
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.name;
    EXPECT_GT(text.size(), 5000u);
  }
}

// ---- every set --------------------------------------------------------------

TEST(PolarAll, OnePicturePerSetNamedByItsStamp) {
  Scratch dir;
  std::vector<Set2dFixture> sets;
  struct Case {
    int stamp;
    double from_compass;
    const char* file;
  };
  const Case cases[] = {{95123123, 100, "95123123.png"},
                        {1010100, 200, "01010100.png"},
                        {1010100, 300, "01010100_2.png"}};  // a stamp seen again
  for (const Case& c : cases) {
    sets.push_back(empty_2d_set(c.stamp));
    add_2d_peak(sets.back(), c.from_compass, 0.12, 10);
  }
  dir.write("spec2d", write_2d(sets));
  ToolResult r = run_program(kPlot, {"spec2d", "--all", "pics", "--jobs", "2"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "pics")) files += e.is_regular_file();
  EXPECT_EQ(files, 3);
  // The same frame as a single picture of the default size.
  Drawn single = plot(dir, "spec2d", {});
  ASSERT_TRUE(single.frame.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(std::filesystem::exists(dir / "pics" / c.file));
    Brightest b = brightest(Png(dir / "pics" / c.file), single.frame);
    ASSERT_GT(b.count, 0);
    EXPECT_LT(angle_gap(b.from_compass, c.from_compass), 2.0);
  }
}

}  // namespace
}  // namespace buoyspec::testing::plot

namespace buoyspec::testing::plot {
namespace {

// The texts of one role in --verbose's lines: "text ROLE ... "TEXT"".
std::vector<std::string> texts_of(const std::string& out, const std::string& role) {
  std::vector<std::string> found;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("text " + role + " ", 0) != 0) continue;
    const std::size_t open = line.find('"');
    found.push_back(line.substr(open + 1, line.size() - open - 2));
  }
  return found;
}

// --partitions outlines and labels the watershed partitions of the set: two
// systems, the larger first, each at its direction; a half plane has none,
// and a picture without the flag no partition at all.
TEST(PolarPartitions, EachSystemLabelledWithItsHeightPeriodAndDirection) {
  Scratch dir;
  Set2dFixture set = empty_2d_set(95110100);
  add_2d_peak(set, 60, 0.20, 20.0);
  add_2d_peak(set, 250, 0.10, 10.0);
  dir.write("spec2d", write_2d({set}));
  const ToolResult r =
      run_program(BUOYSPEC_PLOT_EXE, {"spec2d", "-o", "out.png", "--verbose", "--partitions", "6"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> labels = texts_of(r.out, "partition");
  ASSERT_EQ(labels.size(), 2u) << r.out;
  EXPECT_EQ(labels[0].rfind("1: ", 0), 0u);
  EXPECT_NE(labels[0].find(", 5.0 s, 60\\xc2\\xb0"), std::string::npos) << labels[0];
  EXPECT_NE(labels[1].find(", 10.0 s, 250\\xc2\\xb0"), std::string::npos) << labels[1];
  const ToolResult one =
      run_program(BUOYSPEC_PLOT_EXE, {"spec2d", "-o", "one.png", "--verbose", "--partitions", "1"}, dir, "");
  EXPECT_EQ(texts_of(one.out, "partition").size(), 1u);
  const ToolResult plain = run_program(BUOYSPEC_PLOT_EXE, {"spec2d", "-o", "plain.png", "--verbose"}, dir, "");
  EXPECT_TRUE(texts_of(plain.out, "partition").empty());

  const auto freq = model_frequencies(42);
  EngBlockFixture block = empty_eng_block(95110100, 42);
  add_eng_peak(block, freq, 10, 0.11, 15.0);
  dir.write("half", write_eng(freq, {block}));
  const ToolResult half = run_program(
      BUOYSPEC_PLOT_EXE, {"half", "-o", "half.png", "--verbose", "--shore", "340", "--partitions", "3"}, dir, "");
  ASSERT_EQ(half.status, 0) << half.err;
  EXPECT_TRUE(texts_of(half.out, "partition").empty());
}

}  // namespace
}  // namespace buoyspec::testing::plot
