// The readers behind the pictures: numbers in fixed columns, the kind of a
// file, angles, the integrated values shown in the titles.
#include <gtest/gtest.h>

#include <cmath>

#include "file_kind.hpp"
#include "grid_frame.hpp"
#include "layouts.hpp"
#include "plot_style.hpp"
#include "plot_fixtures.hpp"
#include "series.hpp"
#include "spectra.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;

TEST(Columns, RealFields) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"  12.50", true, 12.5}, {"  292.", true, 292},   {"   .5", true, 0.5},
      {"  -42.", true, -42},   {"0.0300", true, 0.03},  {"      ", false, 0},
      {"******", false, 0},    {"   NaN", false, 0},    {"   Inf", false, 0},
      {"  -Inf", false, 0},    {"Infinity", false, 0},  {"  1.2.3", false, 0},
      {" 12 34", false, 0},    {"  nan", false, 0},
  };
  for (const Case& c : cases) {
    auto v = bp::number_of(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
    if (c.ok && v) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(Columns, FieldsPastTheEndOfALineAreEmpty) {
  // Fields of columns 2-4 and 5-9.
  const bp::Field second{ItemKind::Real, 1, 3}, third{ItemKind::Real, 4, 5};
  EXPECT_EQ(bp::text_of("abcdef", second), "bcd");
  EXPECT_EQ(bp::text_of("abcdef", third), "ef");
  EXPECT_EQ(bp::text_of("abc", third), "");
}

// The orientation is the one typed in the dialogue; the frame turns grid
// angles back through the rotation the tool derives from it.
TEST(Angles, GridToCompass) {
  struct Case {
    double grid_deg, typed_orientation_deg, from_compass;
  };
  const Case cases[] = {{0, 340, 250},  {-85, 340, 335}, {85, 340, 165}, {0, 0, 270},
                        {30, 180, 60},  {-45, 0, 315},   {-42, 340, 292}, {-200, 340, 90},
                        {90, 100, 280}, {0, 90, 0},      {0, -20, 250},  {0, 700, 250}};
  for (const Case& c : cases)
    EXPECT_NEAR(bp::GridFrame(c.typed_orientation_deg).compass_from_grid(c.grid_deg),
                c.from_compass, 1e-9)
        << c.grid_deg << " at " << c.typed_orientation_deg;
}

TEST(FileKinds, RecognisedFromTheFirstLines) {
  Set2dFixture s = empty_2d_set(1010100);  // a 2001 stamp has seven digits
  const auto f30 = model_frequencies(30);
  const RowFixture missing{95, 11, 1, 0, 99, 99, 99, 999, 99, 999};
  const RowFixture november_31{95, 11, 31, 0};
  struct Case {
    const char* what;
    std::string text;
    bp::FileKind kind;
  };
  const Case cases[] = {
      {"2-D", write_2d({s}), bp::FileKind::Full2d},
      {"eng 30", write_eng(f30, {empty_eng_block(95110100, 30)}), bp::FileKind::HalfPlane},
      {"eng 42", write_eng(model_frequencies(42), {}), bp::FileKind::HalfPlane},
      {"row", write_row(RowFixture{}) + "\n", bp::FileKind::WaveRows},
      {"row with missing values", write_row(missing) + "\n", bp::FileKind::WaveRows},
      // The shape of a row: the series reader says what is wrong with the date.
      {"row on a day past the end of its month", write_row(november_31) + "\n",
       bp::FileKind::WaveRows},
      {"table", write_table({95110100}), bp::FileKind::SpectralTable},
      {"table without rows", write_table({}), bp::FileKind::SpectralTable},
      {"archive", "NDBC B46042 9511010000   7.2\n", bp::FileKind::Unknown},
      {"text", "hello\nworld\n", bp::FileKind::Unknown},
      {"grid line with other directions", " 42 36\n 0.04000 0.05000\n", bp::FileKind::Unknown},
  };
  Scratch dir;
  for (const Case& c : cases) {
    dir.write("f", c.text);
    EXPECT_EQ(bp::detect_kind(dir / "f"), c.kind) << c.what;
  }
}

// Hs of a 2-D set: each band's sum of densities times 2.5 degrees in
// radians, times its width; bands in no run of evenly spaced centres reach
// half way to each neighbour.
TEST(FullPlaneReader, WaveHeightUsesTheBandWidths) {
  Set2dFixture s;
  s.freq = {0.05, 0.06, 0.08};  // widths 0.01, 0.015, 0.02
  s.density.assign(3, std::vector<double>(144, 0.0));
  s.density[1].assign(144, 1.0);  // 144 * 0.0436332 = 6.2831808 m²/Hz
  s.density[2][71] = 2.0;         // 0.0872664 m²/Hz at bearing 180: from north
  Scratch dir;
  dir.write("f", write_2d({s}));
  auto reader = bp::open_full_2d(dir / "f");
  bp::PolarSpectrum set;
  ASSERT_TRUE(reader->next(set));
  const double m0 = 6.2831808 * 0.015 + 0.0872664 * 0.02;
  EXPECT_NEAR(set.hs, 4 * std::sqrt(m0), 1e-4);
  EXPECT_NEAR(set.tp, 1 / 0.06, 1e-5);  // the tool's definitions keep it in a float
  EXPECT_NEAR(set.wind_speed, 7.2, 1e-9);
  EXPECT_NEAR(set.wind_from_compass, 292, 1e-9);
  EXPECT_NEAR(set.reported_from_compass, 255, 1e-9);
  // The band of one value all round has no direction, and it holds most of
  // the energy: the set has no mean direction.
  EXPECT_EQ(set.undirected, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(set.no_direction_data);
  EXPECT_TRUE(std::isnan(set.mean_from_compass)) << set.mean_from_compass;
  EXPECT_FALSE(reader->next(set));

  // With most energy in the one cell the mean direction is its own, north:
  // the band without direction adds nothing to it.
  s.density[2][71] = 200.0;
  dir.write("f", write_2d({s}));
  reader = bp::open_full_2d(dir / "f");
  ASSERT_TRUE(reader->next(set));
  EXPECT_EQ(set.undirected, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(set.no_direction_data);
  EXPECT_TRUE(std::fabs(set.mean_from_compass) < 1e-6 ||
              std::fabs(set.mean_from_compass - 360) < 1e-6)
      << set.mean_from_compass;
}

// NDBC's band layouts are runs of evenly spaced centres (0.0325-0.0925 Hz by
// 0.005, 0.10-0.35 by 0.01, 0.365-0.485 by 0.02), each band as wide as its
// run's spacing. Where two runs meet, half the distance between the
// neighbours would be another width: 0.00625 Hz for 0.0925 instead of 0.005.
TEST(FullPlaneReader, WaveHeightUsesTheWidthsOfNdbcBandRuns) {
  Set2dFixture layout;
  for (int i = 0; i <= 12; ++i) layout.freq.push_back(0.0325 + 0.005 * i);
  for (int i = 0; i <= 25; ++i) layout.freq.push_back(0.10 + 0.01 * i);
  for (int i = 0; i <= 6; ++i) layout.freq.push_back(0.365 + 0.02 * i);
  struct Case {
    double freq;   // the one band with energy
    double width;  // Hz
  };
  const Case cases[] = {{0.0325, 0.005}, {0.0925, 0.005}, {0.10, 0.01}, {0.20, 0.01},
                        {0.35, 0.01},    {0.365, 0.02},   {0.485, 0.02}};
  Scratch dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    Set2dFixture s = layout;
    s.density.assign(s.freq.size(), std::vector<double>(144, 0.0));
    std::size_t j = 0;
    while (std::fabs(s.freq[j] - c.freq) > 1e-9) ++j;
    s.density[j].assign(144, 1.0);  // 144 * 0.0436332 = 6.2831808 m²/Hz
    dir.write("f", write_2d({s}));
    auto reader = bp::open_full_2d(dir / "f");
    bp::PolarSpectrum set;
    ASSERT_TRUE(reader->next(set));
    EXPECT_NEAR(set.hs, 4 * std::sqrt(6.2831808 * c.width), 1e-4);
  }
  // One band alone has no width, so no height.
  Set2dFixture one;
  one.freq = {0.1};
  one.density.assign(1, std::vector<double>(144, 1.0));
  dir.write("f", write_2d({one}));
  auto reader = bp::open_full_2d(dir / "f");
  bp::PolarSpectrum set;
  ASSERT_TRUE(reader->next(set));
  EXPECT_TRUE(std::isnan(set.hs)) << set.hs;
  EXPECT_NEAR(set.tp, 10, 1e-5);
}

TEST(FullPlaneReader, MissingWindAndWaveDirection) {
  std::vector<Set2dFixture> sets(2, empty_2d_set(95110100));
  sets[0].wind_speed = 99.0;
  sets[0].wind_from_compass = 999;
  sets[0].wave_from_compass = 999;
  sets[1].wind_from_compass = 1000;  // the archive's missing 999.9, rounded
  Scratch dir;
  dir.write("f", write_2d(sets));
  auto reader = bp::open_full_2d(dir / "f");
  bp::PolarSpectrum set;
  ASSERT_TRUE(reader->next(set));
  EXPECT_TRUE(std::isnan(set.wind_speed));
  EXPECT_TRUE(std::isnan(set.wind_from_compass));
  EXPECT_TRUE(std::isnan(set.reported_from_compass));
  EXPECT_TRUE(std::isnan(set.tp));  // no energy
  EXPECT_EQ(set.hs, 0);
  ASSERT_TRUE(reader->next(set));
  EXPECT_NEAR(set.wind_speed, 7.2, 1e-9);
  EXPECT_TRUE(std::isnan(set.wind_from_compass));
  EXPECT_NEAR(set.reported_from_compass, 255, 1e-9);
}

TEST(HalfPlaneReader, WaveHeightDirectionsAndWind) {
  const auto freq = model_frequencies(30);
  struct Case {
    bp::WindFrame frame;
    double written;    // wind direction in the block header
    double wind_from_compass;  // NaN for none
  };
  const double none = std::nan("");
  const Case cases[] = {{bp::WindFrame::Grid, -42, 292},     {bp::WindFrame::Grid, 90, 160},
                        {bp::WindFrame::Grid, -200, 90},     {bp::WindFrame::Compass, 292, 292},
                        {bp::WindFrame::Compass, -42, none}, {bp::WindFrame::Grid, 1000, none},
                        {bp::WindFrame::Compass, 1000, none}};
  Scratch dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EngBlockFixture b = empty_eng_block(95110100, 30);
    for (auto& row : b.density) row.assign(35, 1.0);
    b.density[7][17] = 3.0;  // 0.11 Hz, grid angle 0
    b.wind_written_deg = c.written;
    dir.write("f", write_eng(freq, {b}));
    auto reader = bp::open_half_plane(dir / "f", bp::GridFrame(340), c.frame);
    bp::PolarSpectrum set;
    ASSERT_TRUE(reader->next(set));
    // (1050 - 1 + 3) values * 0.01 Hz * 5 degrees in radians.
    EXPECT_NEAR(set.hs, 4 * std::sqrt(1052 * 0.0008726645), 1e-6);
    EXPECT_NEAR(set.tp, 1 / 0.11, 1e-6);
    EXPECT_NEAR(set.from_compass.front(), 335, 1e-9);  // grid -85
    EXPECT_NEAR(set.from_compass.back(), 165, 1e-9);   // grid 85
    EXPECT_NEAR(set.mean_from_compass, 250, 1e-6);     // symmetric about grid 0
    if (std::isnan(c.wind_from_compass))
      EXPECT_TRUE(std::isnan(set.wind_from_compass)) << set.wind_from_compass;
    else
      EXPECT_NEAR(set.wind_from_compass, c.wind_from_compass, 1e-9);
  }
}

TEST(HalfPlaneReader, WindFrameInferredFromTheValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> winds;  // speed, direction
    bp::WindFrame frame;
    bool any_wind, ambiguous;
  };
  const Case cases[] = {
      {"a negative angle", {{5, 10}, {5, -42}}, bp::WindFrame::Grid, true, false},
      {"above 90", {{5, 10}, {5, 292}}, bp::WindFrame::Compass, true, false},
      {"missing wind ignored", {{99, 999}, {5, 200}}, bp::WindFrame::Compass, true, false},
      {"missing speed ignored", {{99, -29}, {5, 120}}, bp::WindFrame::Compass, true, false},
      {"all between 0 and 90", {{5, 45}, {5, 0}}, bp::WindFrame::Grid, true, true},
      // Nothing to read, so nothing to doubt: no note.
      {"no wind at all", {{99, 45}, {99, 999}}, bp::WindFrame::Grid, false, false},
  };
  const auto freq = model_frequencies(30);
  Scratch dir;
  for (const Case& c : cases) {
    std::vector<EngBlockFixture> blocks;
    for (auto [speed, direction] : c.winds) {
      blocks.push_back(empty_eng_block(95110100 + static_cast<int>(blocks.size()), 30));
      blocks.back().wind_speed = speed;
      blocks.back().wind_written_deg = direction;
    }
    dir.write("f", write_eng(freq, blocks));
    const bp::WindEvidence e = bp::infer_wind_frame(dir / "f");
    EXPECT_EQ(e.frame, c.frame) << c.what;
    EXPECT_EQ(e.any_wind, c.any_wind) << c.what;
    EXPECT_EQ(e.ambiguous, c.ambiguous) << c.what;
  }
}

TEST(SeriesReader, MissingMarkersBecomeGapsAndYearsTurnAt50) {
  const double inf = HUGE_VAL, nan = std::nan("");
  // Written: "   0 49 12 31 23  99.00  99.0  99.0  999.  99.0  999."
  //          "   0 50  1  1  0 ******  12.5   NaN   Inf  -Inf   10."
  //          "   0 95 11  1  1   2.00   8.3   6.5  -10.   7.0 1000."
  const RowFixture markers{49, 12, 31, 23, 99, 99, 99, 999, 99, 999};
  const RowFixture unwritable{50, 1, 1, 0, 1000, 12.5, nan, inf, -inf, 10};
  const RowFixture out_of_range{95, 11, 1, 1, 2.0, 8.3, 6.5, -10, 7.0, 1000};
  std::string text = write_row(RowFixture{}) + "\n" + write_row(markers) + "\n" +
                     write_row(unwritable) + "\n" + write_row(out_of_range) + "\n";
  Scratch dir;
  dir.write("f", text);
  bp::Series s = bp::read_series(dir / "f");
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.missing, 6 + 4 + 2);
  EXPECT_EQ(s.rows[1].year, 2049);
  EXPECT_EQ(s.rows[2].year, 1950);
  EXPECT_DOUBLE_EQ(s.rows[0].hours, november_1995(1, 0));
  for (double v : {s.rows[1].hs, s.rows[1].tp, s.rows[1].tm, s.rows[1].wave_from_compass,
                   s.rows[1].wind_speed, s.rows[1].wind_from_compass, s.rows[2].hs, s.rows[2].tm,
                   s.rows[2].wave_from_compass, s.rows[2].wind_speed})
    EXPECT_TRUE(std::isnan(v));
  EXPECT_DOUBLE_EQ(s.rows[2].tp, 12.5);
  EXPECT_TRUE(std::isnan(s.rows[3].wave_from_compass));  // directions outside 0..360
  EXPECT_TRUE(std::isnan(s.rows[3].wind_from_compass));
  EXPECT_DOUBLE_EQ(s.rows[2].wind_from_compass, 10);
}

TEST(SeriesReader, CalendarRoundTrip) {
  for (auto [y, m, d, h] : {std::tuple{1995, 11, 1, 0}, {2000, 2, 29, 23}, {2049, 12, 31, 23},
                            {1950, 1, 1, 0}, {1996, 3, 1, 12}}) {
    const buoyspec::CivilHour c = bp::hour_at(bp::hours_since_1970({y, m, d}, h));
    EXPECT_EQ(std::tuple(c.year, c.month, c.day, c.hour), std::tuple(y, m, d, h));
  }
  EXPECT_DOUBLE_EQ(bp::hours_since_1970({1996, 3, 1}, 0) - bp::hours_since_1970({1996, 2, 28}, 0),
                   48);
}

}  // namespace
}  // namespace buoyspec::testing::plot
