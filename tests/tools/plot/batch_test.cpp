// --all on a window of time, with its progress and its count; the NetCDF
// export drawn like the 2-D file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "batch.hpp"
#include "netcdf_spectra.hpp"
#include "plot_fixtures.hpp"
#include "plot_process.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
namespace fs = std::filesystem;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

std::set<std::string> pictures_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Six hourly sets either side of the turn of the century.
std::string sets_across_the_century() {
  std::vector<Set2dFixture> sets;
  for (int stamp : {99123121, 99123122, 99123123, 10100, 10101, 10102}) {
    sets.push_back(empty_2d_set(stamp));
    add_2d_peak(sets.back(), 200, 0.1, 5);
  }
  return write_2d(sets);
}

struct WindowCase {
  const char* what;
  std::vector<std::string> window;
  std::set<std::string> pictures;
  std::vector<std::string> count;  // parts of the final line on standard error
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }

class AllWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(AllWindow, DrawsTheSetsOfTheWindowAndCountsThem) {
  const WindowCase& c = GetParam();
  Scratch dir;
  dir.write("spec2d", sets_across_the_century());
  std::vector<std::string> args{"spec2d", "--all", "pics", "--jobs", "2", "--width", "400"};
  args.insert(args.end(), c.window.begin(), c.window.end());
  ToolResult r = run_program(kPlot, args, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pictures_in(dir / "pics"), c.pictures);
  for (const std::string& part : c.count) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AllWindow,
    ::testing::Values(
        WindowCase{"whole file",
                   {},
                   {"99123121.png", "99123122.png", "99123123.png", "00010100.png", "00010101.png",
                    "00010102.png"},
                   {"buoyspec-plot: 6 pictures in pics, 99123121 to 00010102, in "}},
        // 1999 before 2000 although 99 > 00.
        WindowCase{"across the century",
                   {"--from", "99123123", "--to", "00010101"},
                   {"99123123.png", "00010100.png", "00010101.png"},
                   {"3 pictures in pics, 99123123 to 00010101, in ",
                    "; 3 sets outside --from/--to passed over"}},
        WindowCase{"from only", {"--from", "0010101"}, {"00010101.png", "00010102.png"},
                   {"2 pictures in pics", "; 4 sets outside"}},
        WindowCase{"to only", {"--to", "99123121"}, {"99123121.png"},
                   {"1 picture in pics", "; 5 sets outside"}}));

TEST(AllWindow, AWindowWithoutSetsIsAnErrorThatSaysWhereTheSetsLie) {
  Scratch dir;
  dir.write("spec2d", sets_across_the_century());
  ToolResult r = run_program(kPlot, {"spec2d", "--all", "pics", "--from", "00020100"}, dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("spec2d has no set to draw between 00020100 and its end (its sets run from "
                       "99123121 to 00010102)"),
            std::string::npos)
      << r.err;
}

// A run of a few seconds shows, on a terminal, how far it has come and how
// long it has to go, redrawn in place and cleared before the count. Into a
// file it shows no progress, only the count; with -q not even that.
TEST(AllProgress, OnATerminalOnlyAndNeverWithQuiet) {
  const auto freq = model_frequencies(42);
  std::vector<EngBlockFixture> blocks;
  for (int h = 0; h < 80; ++h) {
    blocks.push_back(empty_eng_block(95110100 + (h / 24) * 100 + h % 24, 42));
    add_eng_peak(blocks.back(), freq, -40 + h, 0.1, 5);
  }
  Scratch dir;
  dir.write("long.eng", write_eng(freq, blocks));
  const std::vector<std::string> args{"long.eng", "--shore", "340", "--jobs", "1", "--all"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::string count = "buoyspec-plot: 80 pictures in pics, 95110100 to 95110407, in ";

  const ToolResult tty = run_on_terminal(kPlot, with({"pics"}), dir);
  ASSERT_EQ(tty.status, 0) << tty.err;
  EXPECT_EQ(pictures_in(dir / "pics").size(), 80u);
  EXPECT_EQ(tty.err.rfind("\rlong.eng: ", 0), 0u) << tty.err;
  EXPECT_NE(tty.err.find(" pictures, "), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" pictures/s, "), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" left\x1b[K"), std::string::npos) << tty.err;
  // The line cleared, then the count (the terminal ends it with "\r\n").
  EXPECT_NE(tty.err.find("\r\x1b[K" + count), std::string::npos) << tty.err;

  // Smaller pictures, still more than a second of work.
  const ToolResult file = run_program(kPlot, with({"pics2", "--width", "640"}), dir, "");
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err.rfind("buoyspec-plot: 80 pictures in pics2, 95110100 to 95110407, in ", 0), 0u)
      << file.err;
  EXPECT_EQ(split_lines(file.err).size(), 1u) << file.err;

  const ToolResult quiet = run_on_terminal(kPlot, with({"pics3", "--width", "640", "-q"}), dir);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(pictures_in(dir / "pics3").size(), 80u);
}

TEST(AllProgress, DurationsReadAsAPersonSaysThem) {
  EXPECT_EQ(bp::duration_text(0.4), "0 s");
  EXPECT_EQ(bp::duration_text(59.4), "59 s");
  EXPECT_EQ(bp::duration_text(65), "1 min 05 s");
  EXPECT_EQ(bp::duration_text(3600 * 2 + 7 * 60 + 20), "2 h 07 min");
}

// ---- the NetCDF export ---------------------------------------------------------

struct NetcdfPeakCase {
  double from_compass, freq;
  bool classic;
};
void PrintTo(const NetcdfPeakCase& c, std::ostream* os) {
  *os << "from " << c.from_compass << " at " << c.freq << (c.classic ? " (classic)" : "");
}

class NetcdfPeak : public ::testing::TestWithParam<NetcdfPeakCase> {};

// The export's directions are where the waves come from: drawn where they
// are, with no turn.
TEST_P(NetcdfPeak, DrawnWhereTheWavesComeFrom) {
  const NetcdfPeakCase c = GetParam();
  Scratch dir;
  NcFixture f = netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 18), {{c.from_compass, c.freq}});
  f.classic = c.classic;
  write_netcdf(dir / "x.nc", f);
  ToolResult r = run_program(kPlot, {"x.nc", "-o", "out.png", "--verbose"}, dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const PolarFrame frame = parse_polar_frame(r.out);
  ASSERT_TRUE(frame.ok);
  EXPECT_NE(r.out.find("stamp=19020818"), std::string::npos);
  const Brightest b = brightest(Png(dir / "out.png"), frame);
  ASSERT_GT(b.count, 4);
  EXPECT_LT(angle_gap(b.from_compass, c.from_compass), 2.0) << "drawn at " << b.from_compass;
  EXPECT_NEAR(b.freq, c.freq, 0.006);
}

INSTANTIATE_TEST_SUITE_P(Directions, NetcdfPeak,
                         ::testing::Values(NetcdfPeakCase{0, 0.10, false}, NetcdfPeakCase{75, 0.2, false},
                                           NetcdfPeakCase{255, 0.08, true},
                                           NetcdfPeakCase{330, 0.15, false}));

// The export's densities stay in the file's unit, per degree (or per
// radian where the file says so); Hs is 4 sqrt(sum of density x direction
// step x band width) in either, and the 1-D density is each frequency's
// densities times the step.
struct NetcdfUnitCase {
  const char* units;
  bp::DensityUnit unit;
  double step;  // one direction's 2.5 degrees in the unit
};
void PrintTo(const NetcdfUnitCase& c, std::ostream* os) { *os << c.units; }

class NetcdfReader : public ::testing::TestWithParam<NetcdfUnitCase> {};

TEST_P(NetcdfReader, DensityInTheFilesUnitAndWaveHeight) {
  const NetcdfUnitCase& c = GetParam();
  Scratch dir;
  NcFixture f;
  f.efth_units = c.units;
  f.freq = {0.05, 0.06, 0.08};  // widths half way to the neighbours: 0.01, 0.015, 0.02
  for (int k = 0; k < 144; ++k) f.dir.push_back(2.5 * k);
  f.times = {seconds_since_1970(2019, 2, 8, 18)};
  std::vector<float> slab(3 * 144, 0.0f);
  for (int k = 0; k < 144; ++k) slab[144 + k] = 0.5f;  // 0.06 Hz, all round
  slab[2 * 144 + 72] = 2.0f;                            // 0.08 Hz from 180
  f.efth = {slab};
  f.wspd = {7.5};
  f.wdir = {300};
  f.parameters = false;  // worked out of efth
  write_netcdf(dir / "x.nc", f);
  auto reader = bp::open_netcdf(dir / "x.nc");
  bp::PolarSpectrum s;
  ASSERT_TRUE(reader->next(s));
  EXPECT_EQ(s.stamp, 19020818);
  EXPECT_EQ(s.unit, c.unit);
  EXPECT_DOUBLE_EQ(s.at(1, 0), 0.5);
  EXPECT_NEAR(s.direction_step, c.step, 1e-12);
  const std::vector<double> e = bp::frequency_spectrum(s);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_DOUBLE_EQ(e[0], 0);
  EXPECT_NEAR(e[1], 0.5 * 144 * c.step, 1e-9);
  EXPECT_NEAR(e[2], 2.0 * c.step, 1e-9);
  const double m0 = e[1] * 0.015 + e[2] * 0.02;
  EXPECT_NEAR(s.hs, 4 * std::sqrt(m0), 1e-5);
  EXPECT_NEAR(s.tp, 1 / 0.06, 1e-5);  // the file holds the frequencies as floats
  EXPECT_DOUBLE_EQ(s.wind_speed, 7.5);
  EXPECT_DOUBLE_EQ(s.wind_from_compass, 300);
  EXPECT_FALSE(reader->next(s));
}

// The export's hour: its densities in the file's unit; Hs, Tp, the mean and the peak direction the file's own, a
// fill value included, and its bands without direction those band_quality
// flags. A file without those variables gets them worked out from efth by
// the tool's definitions: 4 sqrt(sum of density x 2.5 degrees x band width)
// with NDBC's widths, the bands whose densities are one value all round
// without direction.
TEST(NetcdfOwnParameters, HsTpAndDirectionsAsTheFileGivesThem) {
  NcFixture f;
  f.freq = {0.05, 0.06, 0.08};  // NDBC's widths: 0.01, 0.015, 0.02
  for (int k = 0; k < 144; ++k) f.dir.push_back(2.5 * k);
  f.times = {seconds_since_1970(2019, 2, 8, 18)};
  std::vector<float> slab(3 * 144, 0.0f);
  for (int k = 0; k < 144; ++k) slab[144 + k] = 0.5f;  // 0.06 Hz, all round
  slab[2 * 144 + 72] = 2.0f;                            // 0.08 Hz from 180
  f.efth = {slab};
  f.wspd = {7.5};
  f.wdir = {300};
  const double nan = std::nan("");
  const double m0 = 0.5 * 360 * 0.015 + 2.0 * 2.5 * 0.02;  // m2, the density per degree
  struct Case {
    const char* name;
    bool parameters;
    std::vector<double> hs, tp, dm, dp;
    std::vector<std::vector<int>> band_quality;
    double want_hs, want_tp, want_mean, want_marker;
    std::vector<bool> undirected;
    bool no_direction_data;
  } cases[] = {
      // The file's flags say every band has its direction, though one is
      // one value all round.
      {"the file's values", true, {1.25}, {9.5}, {123}, {200}, {{0, 0, 0}}, 1.25, 9.5, 123, 200,
       {}, false},
      {"its fill values", true, {nan}, {nan}, {nan}, {nan}, {{0, 0, 0}}, nan, nan, nan, nan, {},
       false},
      {"its bands without direction", true, {1.25}, {9.5}, {nan}, {nan}, {{0, 1, 0}}, 1.25, 9.5,
       nan, nan, {false, true, false}, true},
      {"a file without them", false, {}, {}, {}, {}, {}, 4 * std::sqrt(m0), 1 / 0.06, nan, nan,
       {false, true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    f.parameters = c.parameters;
    f.hs = c.hs;
    f.tp = c.tp;
    f.dm = c.dm;
    f.dp = c.dp;
    f.band_quality = c.band_quality;
    write_netcdf(dir / "x.nc", f);
    auto reader = buoyspec::plot::open_netcdf(dir / "x.nc");
    buoyspec::plot::PolarSpectrum s;
    ASSERT_TRUE(reader->next(s));
    EXPECT_EQ(s.stamp, 19020818);
    EXPECT_NEAR(s.at(1, 0), 0.5, 1e-6);  // per degree, as in the file
    for (const auto& [got, want] : {std::pair{s.hs, c.want_hs}, std::pair{s.tp, c.want_tp},
                                    std::pair{s.mean_from_compass, c.want_mean},
                                    std::pair{s.reported_from_compass, c.want_marker}}) {
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
      else
        EXPECT_NEAR(got, want, 1e-5);  // the file holds floats
    }
    EXPECT_EQ(s.undirected, c.undirected);
    EXPECT_EQ(s.no_direction_data, c.no_direction_data);
    EXPECT_DOUBLE_EQ(s.wind_speed, 7.5);
    EXPECT_DOUBLE_EQ(s.wind_from_compass, 300);
    EXPECT_FALSE(reader->next(s));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, NetcdfReader,
    ::testing::Values(NetcdfUnitCase{"m2 s degree-1", bp::DensityUnit::PerDegree, 2.5},
                      NetcdfUnitCase{"m2 s rad-1", bp::DensityUnit::PerRadian,
                                     2.5 * std::numbers::pi / 180}),
    [](const ::testing::TestParamInfo<NetcdfUnitCase>& info) {
      return info.param.unit == bp::DensityUnit::PerDegree ? std::string("PerDegree")
                                                           : std::string("PerRadian");
    });

// An hour without a spectrum (fill values) is passed over by --all and
// refused by --time; the wind and the file's mean direction come through.
TEST(NetcdfAll, HoursWithoutASpectrumArePassedOver) {
  Scratch dir;
  NcFixture f = netcdf_with_peaks(seconds_since_1970(2019, 2, 8, 22),
                                  {{10, 0.1}, {20, 0.1}, {30, 0.1}, {40, 0.1}});
  f.efth[1].clear();
  write_netcdf(dir / "x.nc", f);
  ToolResult all = run_program(kPlot, {"x.nc", "--all", "pics", "--jobs", "2", "--width", "400"}, dir, "");
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(pictures_in(dir / "pics"),
            (std::set<std::string>{"19020822.png", "19020900.png", "19020901.png"}));
  EXPECT_NE(all.err.find("3 pictures in pics, 19020822 to 19020901, in "), std::string::npos) << all.err;
  EXPECT_NE(all.err.find("; 1 hour without a spectrum passed over"), std::string::npos) << all.err;
  ToolResult one = run_program(kPlot, {"x.nc", "-o", "out.png", "--time", "19020823"}, dir, "");
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("x.nc holds no spectrum for 19020823 (its densities are fill values)"),
            std::string::npos)
      << one.err;
  EXPECT_FALSE(dir.exists("out.png"));
}

}  // namespace
}  // namespace buoyspec::testing::plot
