// Output option 2 end to end on small fixture archives: the four files, their
// blocks and rows per set, the wind flag, sets without bands, and the depth
// and orientation answers.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

constexpr int kStation = 46042;

struct Option2Run {
  ToolResult result;
  std::vector<std::string> eng, txt, dat, out;
};

Option2Run run_option2(const std::string& archive, const std::string& grid_answers) {
  Scratch dir;
  dir.write("arch", archive);
  Option2Run run;
  run.result = run_buoyspec(dir, "arch\n0\n99999999\n0\n2\nrun.eng\n" + grid_answers);
  for (auto [name, lines] : {std::pair{"run.eng", &run.eng}, std::pair{"run.txt", &run.txt},
                             std::pair{"run.dat", &run.dat}, std::pair{"run.out", &run.out}})
    if (dir.exists(name)) *lines = split_lines(dir.read(name));
  return run;
}

IBand iband(int freq, int energy) {
  IBand b;
  b.freq = freq;
  b.energy = energy;
  b.r1 = 80;
  b.r2 = 60;
  b.alpha1 = 900;  // from the east
  b.alpha2 = 900;
  return b;
}

// One hour of five bands 0.05 .. 0.25 Hz, waves from the east.
std::string five_band_hour(const Stamp& t, const MetLine& m = {}) {
  return join_lines({a_line(kStation, t, 5), b_line(kStation, t, m),
                     i_line(kStation, t, {iband(500, 100), iband(1000, 2000), iband(1500, 900)}),
                     i_line(kStation, t, {iband(2000, 300), iband(2500, 100)}),
                     k_line(kStation, t, {{500, 10000}, {1000, 200000}, {1500, 90000},
                                          {2000, 30000}, {2500, 10000}})});
}

TEST(Option2, FilesPerSet) {
  MetLine windy;
  windy.ws = 1230;  // 12.3 m/s at a 10-m anemometer
  std::string archive = five_band_hour({95, 11, 1, 0, 0}) + five_band_hour({95, 11, 1, 1, 0}, windy) +
                        five_band_hour({95, 11, 1, 2, 0});
  // Orientation 180 (sea to the east), buoy 20 m, boundary 10 m, wind data,
  // 30 frequencies.
  Option2Run run = run_option2(archive, "180\n20\n10\n1\n1\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.eng.size(), 4u + 3 * 151);
  EXPECT_EQ(run.eng[0], " 30 35");
  EXPECT_EQ(run.eng[4].substr(0, 8), "95110100");
  EXPECT_EQ(run.eng[155].substr(0, 16), "95110101    12.3");
  EXPECT_EQ(run.eng[155].substr(18, 9), "    -155.");  // from 245 degrees, in the grid frame
  ASSERT_EQ(run.txt.size(), 2u + 3);
  ASSERT_EQ(run.dat.size(), 3u);
  EXPECT_EQ(run.txt[3].substr(36, 12), "    95110101");
  EXPECT_EQ(run.txt[3].substr(144, 12), "     12.3000");
  EXPECT_EQ(run.txt[3].substr(216, 12), "     10.0000");
  // Waves from the east travel straight onshore for this coast.
  double angle = std::stod(run.txt[2].substr(48, 12));
  EXPECT_NEAR(angle, 0.0, 2.0);
  EXPECT_EQ(run.dat[1].substr(0, 17), "   0 95 11  1  1 ");
  EXPECT_NEAR(std::stod(run.dat[1].substr(35, 6)), 90.0, 2.0);  // from the east, compass
  EXPECT_EQ(run.dat[1].substr(41), "  12.3  245.");
  // The peak lies at the 0.10 Hz band: 10 s.
  EXPECT_EQ(run.eng[4].substr(29, 8), " 0.10000");
  EXPECT_EQ(run.dat[0].substr(23, 6), "  10.0");
}

TEST(Option2, WithoutWindData) {
  Option2Run run = run_option2(five_band_hour({95, 11, 1, 0, 0}), "180\n20\n10\n0\n1\n");
  ASSERT_EQ(run.txt.size(), 3u);
  EXPECT_EQ(run.txt[2].substr(144, 12), "      0.0000");
  EXPECT_EQ(run.eng[4].substr(18, 9), "     245.");  // compass, as read
  EXPECT_EQ(run.dat[0].substr(41), "   7.5  245.");  // the *.dat row carries the wind anyway
}

TEST(Option2, FirstSetWithoutBandsWritesZerosUntilASetWithBandsArrives) {
  Stamp t0{95, 11, 1, 0, 0};
  std::string archive = join_lines({a_line(kStation, t0, 0), b_line(kStation, t0),
                                    i_line(kStation, t0, {}), k_line(kStation, t0, {})}) +
                        five_band_hour({95, 11, 1, 1, 0});
  Option2Run run = run_option2(archive, "180\n20\n10\n1\n1\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.eng.size(), 4u + 2 * 151);
  EXPECT_EQ(run.eng[4], "95110100     7.5      -155.   0.00000    0.00");
  for (std::size_t i = 5; i < 155; ++i)
    EXPECT_EQ(run.eng[i], "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  // No peak yet: an infinite period, the shape parameter at its limit 4,
  // and no mean period.
  EXPECT_EQ(run.txt[2].substr(60, 36), "      0.0000    Infinity      4.0000");
  EXPECT_EQ(run.dat[0], "   0 95 11  1  0   0.00   Inf   NaN   90.   7.5  245.");
  // The next set has bands and is mapped from its own frequencies.
  EXPECT_EQ(run.eng[155].substr(29, 8), " 0.10000");
  EXPECT_NE(run.eng[156 + 5 * 5], run.eng[5 + 5 * 5]);
}

TEST(Option2, NoCompletedSetLeavesTheHeadersOnly) {
  Stamp t{95, 11, 1, 0, 0};
  Option2Run run = run_option2(join_lines({a_line(kStation, t, 5), b_line(kStation, t)}),
                               "180\n20\n10\n1\n3\n");
  ASSERT_EQ(run.result.status, 0);
  EXPECT_EQ(run.eng.size(), 6u);
  EXPECT_EQ(run.eng[5], " 0.44000 0.45000");
  ASSERT_EQ(run.txt.size(), 2u);
  EXPECT_EQ(run.txt[0], "SPECTRAL TABLE");
  EXPECT_EQ(run.txt[1].size(), 228u);
  EXPECT_TRUE(run.dat.empty());
  EXPECT_EQ(run.out.size(), 1u);
}

TEST(Option2, OrientationsOutsideOneTurn) {
  // 400 is used as typed (the same coast as 40); 1e30 is first reduced to
  // its remainder of 360; both leave the run to finish normally.
  std::string archive = five_band_hour({95, 11, 1, 0, 0});
  Option2Run a = run_option2(archive, "400\n20\n10\n1\n1\n");
  Option2Run b = run_option2(archive, "40\n20\n10\n1\n1\n");
  EXPECT_EQ(a.result.status, 0);
  EXPECT_EQ(a.eng, b.eng);
  EXPECT_EQ(a.dat, b.dat);
  double remainder = std::fmod(1e30f, 360.0f);
  Option2Run c = run_option2(archive, "1e30\n20\n10\n1\n1\n");
  Option2Run d = run_option2(archive, std::to_string(remainder) + "\n20\n10\n1\n1\n");
  EXPECT_EQ(c.result.status, 0);
  EXPECT_EQ(c.eng, d.eng);
}

// The shallowest buoy before the deepest grid, at the bound itself: an hour
// of the archive's largest densities (999.999 m^2/Hz in every 'I' band,
// 999.99999 in every 'K' band), each band nearly all in one direction and
// the bands' directions all round the compass, through every estimator and
// coasts facing several ways. Every value written stays finite: some are
// too wide for their fields and show as stars, none is Infinity or NaN.
TEST(Option2, TheShallowestDepthKeepsEveryValueFinite) {
  std::vector<int> freqs;
  for (int f = 300; f <= 4800; f += 100) freqs.push_back(f);
  std::vector<std::string> lines;
  for (int h = 0; h < 3; ++h) {
    const Stamp t{95, 11, 1, h, 0};
    lines.push_back(a_line(kStation, t, static_cast<int>(freqs.size())));
    lines.push_back(b_line(kStation, t));
    std::vector<IBand> ib;
    std::vector<KBand> kb;
    for (std::size_t j = 0; j < freqs.size(); ++j) {
      IBand b;
      b.freq = freqs[j];
      b.r1 = 99;
      b.r2 = 99;
      b.alpha1 = b.alpha2 = static_cast<int>((j * 83 + static_cast<std::size_t>(h) * 29) % 360) * 10;
      b.energy = 999999;
      ib.push_back(b);
      kb.push_back({freqs[j], 99999999});
      if (ib.size() == 3 || j + 1 == freqs.size()) {
        lines.push_back(i_line(kStation, t, ib));
        ib.clear();
      }
      if (kb.size() == 5 || j + 1 == freqs.size()) {
        lines.push_back(k_line(kStation, t, kb));
        kb.clear();
      }
    }
  }
  Scratch dir;
  dir.write("arch", join_lines(lines));
  for (const char* estimator : {"closed-form", "exact", "lygre-krogstad"})
    for (const char* shore : {"0", "45", "180", "-100"}) {
      SCOPED_TRACE(std::string(estimator) + ", shore " + shore);
      const ToolResult r = run_program(
          BUOYSPEC_EXE,
          {"arch", "-o", "run.eng", "--option", "2", "--shore", shore, "--buoy-depth", "0.001",
           "--grid-depth", "11000", "--wind", "--frequencies", "3", "--estimator", estimator,
           "--csv", "run.csv"},
          dir, "");
      ASSERT_EQ(r.status, 0) << r.err;
      for (const char* name : {"run.eng", "run.txt", "run.dat", "run.csv"}) {
        std::string text = dir.read(name);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(text.find("inf"), std::string::npos) << name;
        EXPECT_EQ(text.find("nan"), std::string::npos) << name;
      }
      EXPECT_NE(dir.read("run.eng").find("****"), std::string::npos) << "not at the edge";
    }
}

// Depths below the shallowest the tool takes (0.001 m), compared as typed:
// a value whose float is 0.001 but whose digits lie below it is refused.
TEST(Option2, DepthsBelowTheShallowestAreRefused) {
  std::string archive = five_band_hour({95, 11, 1, 0, 0});
  const char* buoy = "buoyspec: answer for the buoy depth (hbuoy): a depth must be at least 0.001 m\n";
  const char* grid =
      "buoyspec: answer for the grid boundary depth (hgrid): a depth must be at least 0.001 m\n";
  struct Case {
    const char* answers;
    const char* message;
  } cases[] = {
      {"180\n0\n", buoy},
      {"180\n-5\n", buoy},
      {"180\n1e-45\n", buoy},
      {"180\n0.00099999999999999999\n", buoy},
      {"180\n20\n0\n", grid},
      {"180\n20\n-5\n", grid},
      {"180\n20\n9.9999999e-4\n", grid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Option2Run run = run_option2(archive, c.answers);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, c.message);
    EXPECT_EQ(run.result.out.find("station id number"), std::string::npos);
    // Nothing further was asked.
    EXPECT_EQ(run.result.out.find("Type 1 to include wind data"), std::string::npos);
  }
}

}  // namespace
}  // namespace buoyspec
