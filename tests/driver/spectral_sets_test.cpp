// How the 'I' and 'K' lines of an archive become spectral sets, seen in the
// full-plane 2-D spectral file (option 1) and on the console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/spectral_files.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

constexpr int kStation = 46042;

struct SetsRun {
  ToolResult result;
  std::vector<Set2d> sets;
  std::string console;  // after the dialogue
};

SetsRun run_sets(const std::string& archive, int option = 1) {
  Scratch dir;
  dir.write("arch", archive);
  SetsRun run;
  run.result = run_buoyspec(dir, "arch\n0\n99999999\n0\n" + std::to_string(option) +
                                     (option == 0 ? "\nrun.out\n" : "\nrun.eng\n"));
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  if (option == 1) run.sets = parse_2d(dir.read("run.eng"));
  std::size_t at = run.result.out.rfind("                       \n");
  run.console = run.result.out.substr(at + 24);
  return run;
}

std::string summary(int idi, int kstamp) { return summary_text(kStation, idi, kstamp); }

IBand iband(int freq, int energy, int r1 = 60, int alpha = 2700) {
  IBand b;
  b.freq = freq;
  b.energy = energy;
  b.r1 = r1;
  b.r2 = 40;
  b.alpha1 = alpha;
  b.alpha2 = alpha;
  return b;
}

double energy_of(const Band2d& band) {
  double sum = 0;
  for (double v : band.values) sum += v;
  return sum * 0.0436332;
}

TEST(SpectralSets, KLinesCompleteEachHour) {
  std::string archive;
  for (int hh = 0; hh < 3; ++hh) {
    Stamp t{95, 11, 1, hh, 0};
    archive += join_lines({a_line(kStation, t, 5), b_line(kStation, t),
                           i_line(kStation, t, {iband(500, 111), iband(1000, 222), iband(1500, 333)}),
                           i_line(kStation, t, {iband(2000, 444), iband(2500, 555)}),
                           k_line(kStation, t, {{501, 100000}, {1001, 200000}, {1501, 300000},
                                                {2001, 400000}, {2501, 500000}})});
  }
  SetsRun run = run_sets(archive);
  ASSERT_EQ(run.sets.size(), 3u);
  EXPECT_EQ(run.sets[2].stamp, 95110102);
  for (const Set2d& set : run.sets) {
    ASSERT_EQ(set.nbands, 5);
    for (int j = 0; j < 5; ++j) {
      // Frequency and energy come from the 'K' line.
      EXPECT_DOUBLE_EQ(set.bands[static_cast<std::size_t>(j)].freq, 0.0501 + 0.05 * j);
      EXPECT_NEAR(energy_of(set.bands[static_cast<std::size_t>(j)]), 1.0 + j, 5e-4 * (1 + j));
    }
  }
  EXPECT_EQ(run.console, summary(95110102, 95110102));
}

TEST(SpectralSets, BandsWithoutDirectionalDataRepeatTheLastIBand) {
  Stamp t{95, 11, 1, 0, 0};
  std::string archive = join_lines(
      {a_line(kStation, t, 5), b_line(kStation, t),
       i_line(kStation, t, {iband(500, 1, 90, 900), iband(1000, 1, 50, 1800), iband(1500, 1, 70, 2700)}),
       k_line(kStation, t, {{500, 100000}, {1000, 100000}, {1500, 100000}, {2000, 100000}, {2500, 100000}})});
  SetsRun run = run_sets(archive);
  ASSERT_EQ(run.sets.size(), 1u);
  const auto& bands = run.sets[0].bands;
  ASSERT_EQ(bands.size(), 5u);
  EXPECT_EQ(bands[3].values, bands[2].values);
  EXPECT_EQ(bands[4].values, bands[2].values);
  EXPECT_NE(bands[1].values, bands[2].values);
}

TEST(SpectralSets, IOnlyFileCompletesAtTheNextALineThenAtTheFirstBandCount) {
  std::string archive;
  auto hour_of = [&](int hh, const std::vector<int>& per_line) {
    Stamp t{95, 11, 1, hh, 0};
    std::vector<std::string> lines = {a_line(kStation, t, 0), b_line(kStation, t)};
    int freq = 500;
    for (int n : per_line) {
      std::vector<IBand> bands;
      for (int g = 0; g < n; ++g, freq += 500) bands.push_back(iband(freq, 1000));
      lines.push_back(i_line(kStation, t, bands));
    }
    archive += join_lines(lines);
  };
  hour_of(0, {3, 1});     // completed by the next 'A' line: four bands from now on
  hour_of(1, {2, 2, 1});  // completed when the count reaches 4; the fifth band is not used
  hour_of(2, {3, 3});     // steps over 4: no spectrum
  hour_of(3, {3});        // fewer bands: no spectrum
  hour_of(4, {3, 1});
  SetsRun run = run_sets(archive);
  ASSERT_EQ(run.sets.size(), 3u);
  EXPECT_EQ(run.sets[0].stamp, 95110100);
  EXPECT_EQ(run.sets[1].stamp, 95110101);
  EXPECT_EQ(run.sets[2].stamp, 95110104);
  for (const Set2d& set : run.sets) EXPECT_EQ(set.nbands, 4);
  EXPECT_EQ(run.console, summary(95110104, 95110104));
}

TEST(SpectralSets, SingleIOnlyHourGivesNoSpectrum) {
  Stamp t{95, 11, 1, 0, 0};
  SetsRun run = run_sets(join_lines({a_line(kStation, t, 0), b_line(kStation, t),
                                     i_line(kStation, t, {iband(500, 1000)})}));
  EXPECT_TRUE(run.sets.empty());
  EXPECT_EQ(run.console, summary(95110100, 99130000));
}

TEST(SpectralSets, KLinesBeforeTheILinesAreOverwrittenByThem) {
  Stamp t0{95, 11, 1, 0, 0}, t1{95, 11, 1, 1, 0}, t2{95, 11, 1, 2, 0};
  std::vector<KBand> k1 = {{500, 900000}, {1000, 900000}};
  std::string archive = join_lines({
      a_line(kStation, t0, 2), b_line(kStation, t0),
      i_line(kStation, t0, {iband(500, 100), iband(1000, 100)}), k_line(kStation, t0, {{500, 10000}, {1000, 10000}}),
      // Hour 1: its 'K' lines come first and are compared with hour 0's stamp.
      a_line(kStation, t1, 2), b_line(kStation, t1), k_line(kStation, t1, k1),
      i_line(kStation, t1, {iband(500, 2000), iband(1000, 3000)}),
      // Hour 2's 'A' line completes hour 1 from its 'I' bands.
      a_line(kStation, t2, 2),
  });
  SetsRun run = run_sets(archive);
  ASSERT_EQ(run.sets.size(), 2u);
  EXPECT_EQ(run.sets[1].stamp, 95110101);
  ASSERT_EQ(run.sets[1].nbands, 2);
  EXPECT_NEAR(energy_of(run.sets[1].bands[0]), 2.0, 1e-3);
  EXPECT_NEAR(energy_of(run.sets[1].bands[1]), 3.0, 1e-3);
}

TEST(SpectralSets, KLineOfAnotherStampCountsAndTheSetNeverCompletes) {
  Stamp t{95, 11, 1, 0, 0};
  Stamp later{95, 11, 1, 0, 30};  // rounds to the next hour
  std::vector<KBand> five = {{500, 1}, {1000, 1}, {1500, 1}, {2000, 1}, {2500, 1}};
  SetsRun run = run_sets(join_lines({a_line(kStation, t, 5), b_line(kStation, t),
                                     i_line(kStation, t, {iband(500, 1), iband(1000, 1), iband(1500, 1)}),
                                     i_line(kStation, t, {iband(2000, 1), iband(2500, 1)}),
                                     k_line(kStation, later, five), k_line(kStation, t, five)}));
  EXPECT_TRUE(run.sets.empty());
  EXPECT_EQ(run.console, summary(95110100, 95110100));
}

TEST(SpectralSets, ZeroBandLines) {
  Stamp t0{95, 11, 1, 0, 0}, t1{95, 11, 1, 1, 0};
  // A 'K' line with no bands after a completion from 'I' lines completes the
  // same set once more.
  SetsRun again = run_sets(join_lines({
      a_line(kStation, t0, 0), b_line(kStation, t0), i_line(kStation, t0, {iband(500, 1000)}),
      a_line(kStation, t1, 0), b_line(kStation, t1), i_line(kStation, t1, {iband(500, 1000)}),
      k_line(kStation, t1, {}),
  }));
  ASSERT_EQ(again.sets.size(), 3u);
  EXPECT_EQ(again.sets[1].stamp, 95110101);
  EXPECT_EQ(again.sets[2].header, again.sets[1].header);
  EXPECT_EQ(again.sets[2].bands[0].values, again.sets[1].bands[0].values);

  // An 'I' line with no bands still marks 'I' data as pending: the next 'A'
  // line completes a set of no bands, which writes nothing.
  SetsRun empty = run_sets(join_lines({a_line(kStation, t0, 0), b_line(kStation, t0),
                                       i_line(kStation, t0, {}), a_line(kStation, t1, 0)}));
  EXPECT_TRUE(empty.sets.empty());
  EXPECT_EQ(empty.console, summary(95110100, 95110100));
}

TEST(SpectralSets, NoticeOncePerStampWhateverTheOption) {
  std::string archive;
  for (int hh = 0; hh < 2; ++hh) {
    Stamp t{95, 11, 1, hh, 0};
    // Ratios of 9.99 in three bands: the multipliers exceed their bound.
    archive += join_lines({a_line(kStation, t, 3), b_line(kStation, t),
                           i_line(kStation, t, {iband(500, 1000, 999), iband(1000, 1000, 999),
                                                iband(1500, 1000, 999)}),
                           k_line(kStation, t, {{500, 100000}, {1000, 100000}, {1500, 100000}})});
  }
  const std::string notices = " no MEM soluation at    95110100\n no MEM soluation at    95110101\n";
  for (int option : {0, 1, 3}) {
    SCOPED_TRACE(option);
    SetsRun run = run_sets(archive, option);
    EXPECT_EQ(run.console, notices + summary(95110101, 95110101));
  }
  SetsRun one = run_sets(archive, 1);
  ASSERT_EQ(one.sets.size(), 2u);
  EXPECT_NEAR(energy_of(one.sets[0].bands[0]), 1.0, 1e-3);  // the band keeps its energy
}

}  // namespace
}  // namespace buoyspec
