// The tool's own outputs for the bundled sample, drawn: the pictures and the
// values behind them agree with what the tool wrote in its parameter files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "plot_fixtures.hpp"
#include "series.hpp"
#include "spectra.hpp"
#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {
namespace {

namespace bp = buoyspec::plot;
const std::string kPlot = BUOYSPEC_PLOT_EXE;

double angle_gap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

class SampleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new Scratch();
    std::filesystem::copy_file(std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "examples/46042_95.11",
                               dir->path() / "46042_95.11");
    for (const char* answers : {"option1.answers", "option2.answers"}) {
      ToolResult r = run_buoyspec(
          *dir, read_file(std::filesystem::path(BUOYSPEC_SOURCE_DIR) / "examples" / answers));
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static Scratch* dir;
};
Scratch* SampleRun::dir = nullptr;

// The half-plane parameter file holds Hs and the mean direction of each
// block of the *.eng file; read back with the shoreline orientation of the
// run (340), the spectra give the same.
TEST_F(SampleRun, HalfPlaneSpectraAgreeWithTheParameterFile) {
  bp::Series dat = bp::read_series(dir->path() / "46042.dat");
  auto reader = bp::open_half_plane(dir->path() / "46042.eng", bp::GridFrame(340),
                                    bp::WindFrame::Grid);
  bp::PolarSpectrum set;
  std::size_t n = 0;
  for (; reader->next(set); ++n) {
    ASSERT_LT(n, dat.rows.size());
    const bp::SeriesRow& row = dat.rows[n];
    SCOPED_TRACE(set.stamp);
    EXPECT_EQ(set.stamp % 100, row.hour);
    EXPECT_NEAR(set.hs, row.hs, 0.006);
    EXPECT_LT(angle_gap(set.mean_from_compass, row.wave_from_compass), 1.5)
        << set.mean_from_compass;
    EXPECT_NEAR(set.wind_from_compass, row.wind_from_compass, 0.6);
    EXPECT_NEAR(set.wind_speed, row.wind_speed, 0.06);
  }
  EXPECT_EQ(n, dat.rows.size());
}

// Each picture puts its brightest cells near the direction the buoy gave for
// that hour: the *.eng one after turning grid angles back with --shore, the
// 2-D one straight from the bearings.
TEST_F(SampleRun, PicturesPutTheEnergyWhereTheParameterFilesSayItComesFrom) {
  bp::Series dat = bp::read_series(dir->path() / "46042.dat");
  bp::Series out = bp::read_series(dir->path() / "46042_2d.out");
  struct Case {
    std::string file;
    std::vector<std::string> extra;
    const bp::Series* rows;
  };
  for (const Case& c : {Case{"46042.eng", {"--shore", "340"}, &dat},
                        Case{"46042_2d.eng", {}, &out}}) {
    for (std::size_t i : {std::size_t{0}, c.rows->rows.size() / 2, c.rows->rows.size() - 1}) {
      const bp::SeriesRow& row = c.rows->rows[i];
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d", row.year % 100, row.month, row.day,
                    row.hour);
      SCOPED_TRACE(c.file + " " + stamp);
      std::vector<std::string> args{c.file, "-o", "pic.png", "--verbose", "--time", stamp};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      ToolResult r = run_program(kPlot, args, *dir, "");
      ASSERT_EQ(r.status, 0) << r.err;
      PolarFrame frame = parse_polar_frame(r.out);
      ASSERT_TRUE(frame.ok);
      Brightest b = brightest(Png(dir->path() / "pic.png"), frame);
      ASSERT_GT(b.count, 0);
      EXPECT_LT(angle_gap(b.from_compass, row.wave_from_compass), 20)
          << "brightest at " << b.from_compass;
      EXPECT_NEAR(1 / b.freq, row.tp, 2.0);
    }
  }
}

TEST_F(SampleRun, SeriesOfTheToolsOwnFilesDraw) {
  for (const char* f : {"46042.out", "46042.dat", "46042_2d.out"}) {
    ToolResult r = run_program(kPlot, {"--series", f, "-o", "s.png", "--verbose"}, *dir, "");
    ASSERT_EQ(r.status, 0) << f << ": " << r.err;
    EXPECT_EQ(parse_panels(r.out).size(), 4u) << f;
  }
}

}  // namespace
}  // namespace buoyspec::testing::plot
