// The tool run on archives imported from NDBC's 41010 samples, with output
// options 0, 1 and 2: its results checked against the NDBC files directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "import_support.hpp"
#include "support/spectral_files.hpp"

namespace buoyspec::import_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct Samples {
  NdbcFile w, d, j;
};

Samples samples() {
  return {read_ndbc(sample_path("41010w2019part.txt.gz")),
          read_ndbc(sample_path("41010d2019part.txt.gz")),
          read_ndbc(sample_path("41010j2019part.txt.gz"))};
}

// The tool's stamp of a row time: minutes 30-59 count as the next hour.
int stamp_of_row(const std::array<int, 5>& t) {
  return rounded_stamp({two_digit_year(t[0]), t[1], t[2], t[3], t[4]});
}

double field(const std::string& row, std::size_t first_column, std::size_t width) {
  return std::stod(row.substr(first_column - 1, width));
}

int row_stamp(const std::string& row) {
  return static_cast<int>(field(row, 6, 2)) * 1000000 + static_cast<int>(field(row, 9, 2)) * 10000 +
         static_cast<int>(field(row, 12, 2)) * 100 + static_cast<int>(field(row, 15, 2));
}

// Difference of two compass directions, -180..180.
double angle_between(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

struct Moments {
  double m0;
  double mean_alpha1;  // energy-weighted mean of alpha1, compass degrees
  double r_first;      // length of the sum of E df r1 (cos, sin) alpha1
  double r_direction;  // its direction, compass degrees
};

Moments moments(const Samples& s, std::size_t h) {
  Moments m{};
  double c = 0, sn = 0, rc = 0, rs = 0;
  for (std::size_t b = 0; b < s.w.freqs.size(); ++b) {
    const double e = s.w.rows[h][b] * ndbc_width(s.w.freqs, b);
    const double a = s.d.rows[h][b] * kDeg;
    const double r1 = s.j.rows[h][b] / 100.0;
    m.m0 += e;
    c += e * std::cos(a);
    sn += e * std::sin(a);
    rc += e * r1 * std::cos(a);
    rs += e * r1 * std::sin(a);
  }
  m.mean_alpha1 = std::fmod(std::atan2(sn, c) / kDeg + 360.0, 360.0);
  m.r_first = std::hypot(rc, rs);
  m.r_direction = std::atan2(rs, rc) / kDeg;
  return m;
}

TEST(ImportToolRuns, Option0RowsCarryTheDensityFilesWaveSummary) {
  Scratch dir;
  import_41010(dir);
  ToolResult r = run_tool(dir, "41010_19.02\n0\n99999999\n0\n0\nx.out\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Samples s = samples();
  const std::vector<std::string> rows = lines_of(dir.read("x.out"));
  ASSERT_EQ(rows.size(), s.w.rows.size());
  for (std::size_t h = 0; h < rows.size(); ++h) {
    const std::string& row = rows[h];
    SCOPED_TRACE(row);
    const std::vector<double>& e = s.w.rows[h];
    const std::size_t peak =
        static_cast<std::size_t>(std::max_element(e.begin(), e.end()) - e.begin());
    const double m0 = m0_of(s.w.freqs, e), m2 = m2_of(s.w.freqs, e);
    EXPECT_EQ(row_stamp(row), stamp_of_row(s.w.times[h]));
    // The archive holds tenths: 0.05 is the rounding.
    EXPECT_NEAR(field(row, 18, 6), 4 * std::sqrt(m0), 0.05 + 1e-9);
    EXPECT_NEAR(field(row, 24, 6), 1 / s.w.freqs[peak], 0.05 + 1e-9);
    EXPECT_NEAR(field(row, 30, 6), std::sqrt(m0 / m2), 0.05 + 1e-9);
    EXPECT_EQ(field(row, 36, 6), s.d.rows[h][peak]);
    EXPECT_EQ(row.substr(41, 12), "  99.0  999.");  // no met file: no wind
  }
}

TEST(ImportToolRuns, Option1BandEnergiesAreTheDensityFiles) {
  Scratch dir;
  import_41010(dir);
  ToolResult r = run_tool(dir, "41010_19.02\n0\n99999999\n0\n1\nspec2d.eng\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Samples s = samples();
  const std::vector<buoyspec::testing::Set2d> sets =
      buoyspec::testing::parse_2d(dir.read("spec2d.eng"));
  ASSERT_EQ(sets.size(), s.w.rows.size());
  // 144 directions of 2.5 degrees: the densities of a band sum to its
  // energy density over 0.0436332 rad; each is printed to 0.0001.
  const double dtheta = 2.5 * kDeg;
  for (std::size_t h = 0; h < sets.size(); ++h) {
    SCOPED_TRACE(sets[h].header);
    EXPECT_EQ(sets[h].stamp, stamp_of_row(s.w.times[h]));
    ASSERT_EQ(sets[h].nbands, 47);
    for (std::size_t b = 0; b < 47; ++b) {
      const buoyspec::testing::Band2d& band = sets[h].bands[b];
      EXPECT_NEAR(band.freq, s.w.freqs[b], 1e-4);
      double sum = 0;
      for (double v : band.values) sum += v;
      EXPECT_NEAR(sum * dtheta, s.w.rows[h][b], 144 * 0.00005 * dtheta + 1e-3 * s.w.rows[h][b])
          << "band " << s.w.freqs[b];
    }
  }
}

// Option 2, one run per hour with the half plane facing that hour's waves:
// shoreline orientation = mean wave direction + 90 degrees, buoy and
// boundary depth both 50 m (depth factor 1), 42 model frequencies.
//
// Wave height. The half plane keeps only the energy travelling towards the
// coast, so 4 sqrt(m0) of the density file bounds it from above; the model
// frequencies (0.04-0.45 Hz every 0.01 Hz, linear between bands) resample
// the bands, which moves 4 sqrt(m0) by less than 1 %, and the row prints to
// 0.01 m. From below: a directional distribution with first moment r1 along
// alpha1 holds at least r1 cos(alpha1 - facing) of its energy in the half
// plane, so the half plane keeps at least R cos(delta) of m0, where R is the
// length of the sum of E df r1 (cos, sin) alpha1 and delta the angle between
// its direction and the facing direction. The same 1 % and 0.01 m apply.
//
// Direction. The *.dat mean direction is that of the estimated distribution
// cut to the half plane; the density file's energy-weighted alpha1 leaves
// out the cut and the weighting of each band by its concentration r1. With
// the half plane centred on the waves the two stay within 15 degrees hour
// by hour (a front with waves from two sides turns the estimate furthest)
// and within 5 degrees on average.
TEST(ImportToolRuns, Option2HalfPlaneFacingTheWavesAgreesWithTheNdbcFiles) {
  Scratch dir;
  import_41010(dir);
  const Samples s = samples();
  double worst_low = 1e9, worst_high = -1e9, worst_dir = 0, sum_dir = 0;
  double sum_ratio = 0;
  for (std::size_t h = 0; h < s.w.rows.size(); ++h) {
    const Moments m = moments(s, h);
    const int orientation = static_cast<int>(std::lround(m.mean_alpha1 + 90.0)) % 360;
    const int stamp = stamp_of_row(s.w.times[h]);
    char answers[200];
    std::snprintf(answers, sizeof answers,
                  "41010_19.02\n%08d\n%08d\n0\n2\nh.eng\n%d\n50\n50\n1\n3\n", stamp, stamp,
                  orientation);
    ToolResult r = run_tool(dir, answers);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> dat = lines_of(dir.read("h.dat"));
    ASSERT_EQ(dat.size(), 1u) << "stamp " << stamp;
    SCOPED_TRACE(dat[0]);
    EXPECT_EQ(row_stamp(dat[0]), stamp);

    const double hs_w = 4 * std::sqrt(m.m0);
    const double hs = field(dat[0], 18, 6);
    const double delta = (m.r_direction - (orientation - 90)) * kDeg;
    const double lower = 4 * std::sqrt(m.r_first * std::cos(delta)) * 0.99 - 0.005;
    const double upper = hs_w * 1.01 + 0.005;
    EXPECT_GE(hs, lower);
    EXPECT_LE(hs, upper);
    worst_low = std::min(worst_low, hs / hs_w);
    worst_high = std::max(worst_high, hs / hs_w);
    sum_ratio += hs / hs_w;

    const double dir_diff = angle_between(field(dat[0], 36, 6), m.mean_alpha1);
    EXPECT_LE(std::fabs(dir_diff), 15.0) << "alpha1 mean " << m.mean_alpha1;
    worst_dir = std::max(worst_dir, std::fabs(dir_diff));
    sum_dir += std::fabs(dir_diff);
  }
  const double n = static_cast<double>(s.w.rows.size());
  EXPECT_LE(sum_dir / n, 5.0);
  std::printf(
      "Hs(half plane) / 4 sqrt(m0): %.3f to %.3f, mean %.3f; direction: mean |diff| "
      "%.1f deg, largest %.1f deg\n",
      worst_low, worst_high, sum_ratio / n, sum_dir / n, worst_dir);
}

// The hour 2019-02-07 11:40 (stamp 19020712) lacks its energy density: the
// tool gives it no spectral set, and every other hour comes out exactly as
// without the gap.
TEST(ImportToolRuns, HourWithoutSpectralLinesEndToEnd) {
  Scratch full, gap;
  import_41010(full);
  copy_samples(gap, spectral_41010());
  const std::string w = "41010w2019part.txt.gz";
  write_gz((gap / w).string(), without_row(read_text(sample_path(w)), 34));
  std::vector<std::string> args = {"--anemometer-height", "4"};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult imported = run_import(gap, args);
  ASSERT_EQ(imported.status, 0) << imported.err;
  const int missing = 19020712;

  for (const Scratch* dir : {&full, &gap}) {
    ASSERT_EQ(run_tool(*dir, "41010_19.02\n0\n99999999\n0\n0\nx.out\n").status, 0);
    ASSERT_EQ(run_tool(*dir, "41010_19.02\n0\n99999999\n0\n1\nx2d.eng\n").status, 0);
    ASSERT_EQ(run_tool(*dir, "41010_19.02\n0\n99999999\n0\n2\nx.eng\n50\n50\n50\n1\n3\n").status,
              0);
  }
  // Option 0: the hour's 'B' line has neither wave values nor a wind now,
  // which the tool writes no row for; every other row is the same.
  std::vector<std::string> out_all = lines_of(full.read("x.out"));
  ASSERT_EQ(out_all.size(), 99u);
  out_all.erase(std::remove_if(out_all.begin(), out_all.end(),
                               [&](const std::string& row) { return row_stamp(row) == missing; }),
                out_all.end());
  EXPECT_EQ(lines_of(gap.read("x.out")), out_all);

  // Option 1: one set fewer, the others unchanged.
  std::vector<buoyspec::testing::Set2d> all = buoyspec::testing::parse_2d(full.read("x2d.eng"));
  std::vector<buoyspec::testing::Set2d> some = buoyspec::testing::parse_2d(gap.read("x2d.eng"));
  ASSERT_EQ(all.size(), 99u);
  ASSERT_EQ(some.size(), 98u);
  std::size_t i = 0;
  for (const auto& set : all) {
    if (set.stamp == missing) continue;
    ASSERT_LT(i, some.size());
    EXPECT_EQ(some[i].stamp, set.stamp);
    EXPECT_EQ(some[i].header, set.header);
    ASSERT_EQ(some[i].bands.size(), set.bands.size());
    for (std::size_t b = 0; b < set.bands.size(); ++b)
      EXPECT_EQ(some[i].bands[b].values, set.bands[b].values) << set.stamp;
    ++i;
  }

  // Option 2: one *.dat row and one *.txt row fewer, the others unchanged.
  std::vector<std::string> dat_all = lines_of(full.read("x.dat"));
  std::vector<std::string> dat_some = lines_of(gap.read("x.dat"));
  ASSERT_EQ(dat_all.size(), 99u);
  dat_all.erase(std::remove_if(dat_all.begin(), dat_all.end(),
                               [&](const std::string& row) { return row_stamp(row) == missing; }),
                dat_all.end());
  EXPECT_EQ(dat_some, dat_all);
  EXPECT_EQ(lines_of(gap.read("x.txt")).size(), 2u + 98);
}

}  // namespace
}  // namespace buoyspec::import_test
