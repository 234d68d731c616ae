// The model boundary files read back as the models read them: WAVEWATCH
// III's spectral NetCDF through netCDF4 (Debian's python3), SWAN's TPAR
// file, XBeach's spectral files, lists and JONSWAP table by readers
// written from the formats' descriptions (tests/e2e/exports/check_models.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

#ifndef BUOYSPEC_PYTHON
#error "BUOYSPEC_PYTHON must name a python3 with xarray"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

// Runs the tool with its model exports switched on and checks what the written files say. Archives
// come either from the importer, fed with sample station files, or from archive_of, which formats
// a few hours whose energy and direction are known in closed form. NetCDF and spectral files go
// through the Python checker, whose printed numbers are parsed here, while the TPAR file and the
// XBeach lists are read as text. The fixture's wave heights are compared with fixture_hs, so
// energy_field is the one source for both the input and the expected values.
const std::string kChecker = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/e2e/exports/check_models.py";
constexpr int kStation = 41010;
// Given on the command line with the fixture archives; the sample test hands a position to the
// importer instead.
const std::vector<std::string> kPosition = {"--lat", "28.906", "--lon", "-78.485"};

// The first list is taken by value, so the caller's stays unchanged. The second goes at the end,
// which puts flags after the archive name in many of the runs below.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Standard input is empty, so the arguments alone must settle what the run does. The exit status
// is left to the caller to check.
ToolResult run_tool(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_EXE, args, dir, "");
}

// The first argument selects what the script does (sample, ww3 or swan); file names are relative
// to the scratch directory.
ToolResult checker(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_PYTHON, with({kChecker}, args), dir, "");
}

// --- The real sample through the importer ---------------------------------

void import_sample(const Scratch& dir) {
  // With the scratch directory as output folder, the imported archive lies beside the later
  // outputs, under the name 41010_19.02 that the runs use.
  std::vector<std::string> args = {"--position", "28.878,-78.485", "-o", "."};
  for (const char* letter : {"d", "i", "j", "k", "w"}) {
    const std::string name = std::string("41010") + letter + "2019part.txt.gz";
    std::filesystem::copy_file(std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/" + name,
                               dir / name);
    args.push_back(name);
  }
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, args, dir, "");
  // ASSERT_EQ returns from the enclosing function without a value, so this helper has to be void.
  ASSERT_EQ(imported.status, 0) << imported.err;
}

TEST(ModelExports, TheRealSampleReadBackAsTheModelsReadIt) {
  Scratch dir;
  import_sample(dir);
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    const char* period;
  } cases[] = {
      {"defaults", {}, "peak"},
      {"mean period, a finer axis", {"--tpar-period", "mean", "--ww3-factor", "1.05"}, "mean"},
      {"an axis of many frequencies", {"--ww3-frequencies", "130", "--ww3-factor", "1.03"}, "peak"},
  };
  // The cases share one directory, so each run gets its own number and no case reads the files of
  // another. The first, run1, has the default choices and is needed again at the end of the test.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string run = "run" + std::to_string(++n);
    const ToolResult r = run_tool(
        dir, with({"--option", "0", "-o", run + ".out", "--netcdf", run + ".nc", "--ww3", run + ".ww3.nc",
                   "--tpar", run + ".tpar", "--xbeach", run + "-xb", "41010_19.02"},
                  c.flags));
    ASSERT_EQ(r.status, 0) << r.err;
    // No hour of the sample is left out.
    EXPECT_EQ(without_written(r.err),
              "buoyspec: warning: the quality flags of the 99 hours exported: 99 source_historical, "
              "2 gap_before, 99 wind_unknown\n");
    // The folder's size is that of the files in it.
    EXPECT_NE(r.err.find("buoyspec: wrote " + run + "-xb (3."), std::string::npos) << r.err;
    // The checker is told which period the case asked for, since the TPAR file holds the peak or
    // the mean one depending on the flags.
    const ToolResult k = checker(dir, {"sample", run + ".nc", run + ".ww3.nc", run + ".tpar", run + "-xb", c.period});
    EXPECT_EQ(k.status, 0) << k.out << k.err;
  }
  // --export names them after the *.out file; the option's own files are
  // those of a run without exports.
  const ToolResult r = run_tool(dir, {"--option", "1", "-o", "e.2d", "--export", "ww3,tpar,xbeach", "41010_19.02"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same archive and option without any export, as the reference for the option's own files
  // and for the console.
  const ToolResult plain = run_tool(dir, {"--option", "1", "-o", "plain.2d", "41010_19.02"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(dir.read("e.2d"), dir.read("plain.2d"));
  EXPECT_EQ(dir.read("e.out"), dir.read("plain.out"));
  EXPECT_EQ(r.out, plain.out);
  EXPECT_TRUE(dir.exists("e.ww3.nc"));
  EXPECT_TRUE(dir.exists("e.tpar"));
  EXPECT_TRUE(dir.exists("e.xbeach/filelist.txt"));
  // run1 is the run with default choices, so naming tpar in --export must give the same file as
  // --tpar, and option 1 the same as option 0. run2 would not serve, as it was written with the
  // mean period.
  EXPECT_EQ(dir.read("e.tpar"), dir.read("run1.tpar"));
}

// --- Hours a model cannot take ----------------------------------------------

enum class Kind { Measured, NoLines, NoEnergy, NoDirection };

// Ten bands 0.05..0.14 Hz (0.01 Hz wide), the waves from 45 degrees.
int energy_field(int hh, int j) { return 50000 + 20000 * j + 3000 * hh; }

// Builds one hour for each entry, the entry's index being the hour of 6 February 2019, so at most
// 24 entries make valid stamps. The kind decides which lines an hour gets and which of their
// fields are zero.
std::string archive_of(const std::vector<Kind>& hours) {
  std::string text;
  for (std::size_t hh = 0; hh < hours.size(); ++hh) {
    const Stamp t{19, 2, 6, static_cast<int>(hh), 0};
    const Kind kind = hours[hh];
    // Every hour gets these two lines, even one without a spectrum, so a NoLines hour is present
    // in the archive but has no bands.
    text += a_line(kStation, t, 10) + "\n" + b_line(kStation, t) + "\n";
    if (kind == Kind::NoLines) continue;
    // Ten bands in groups of three give four lines, of 3, 3, 3 and 1 bands.
    for (int j = 0; j < 10; j += 3) {
      std::vector<IBand> group;
      for (int g = j; g < 10 && g < j + 3; ++g) {
        // Only the fields 60 and 40 go to zero without direction; the energy stays, so such an
        // hour is left out for its direction and not for its height.
        const bool directed = kind != Kind::NoDirection;
        // This line type carries a hundredth of the number in the other one: band 0 at hour 0 is
        // 500 here and 50000 there. Both must describe the same energy.
        const int e = kind == Kind::NoEnergy ? 0 : energy_field(static_cast<int>(hh), g) / 100;
        // Frequencies are in units of 0.0001 Hz, so band 0 is 500 (0.05 Hz) and band 9 is 1400
        // (0.14 Hz). Angles are in tenths of a degree, 450 being 45 degrees.
        group.push_back({500 + 100 * g, directed ? 60 : 0, directed ? 40 : 0, 450, 450, e});
      }
      text += i_line(kStation, t, group) + "\n";
    }
    // The same ten bands again, now as two lines of five.
    for (int j = 0; j < 10; j += 5) {
      std::vector<KBand> group;
      for (int g = j; g < 10 && g < j + 5; ++g)
        group.push_back({500 + 100 * g, kind == Kind::NoEnergy ? 0 : energy_field(static_cast<int>(hh), g)});
      text += k_line(kStation, t, group) + "\n";
    }
  }
  return text;
}

// Four times the root of the summed energy. Hour 0 sums to 14 over the bands, so m0 is 14 * 0.01 =
// 0.14 and Hs 1.497; hour 4 gives 0.152 and 1.559. The two differ by 4 %, so a tolerance of 0.5 %
// also catches hours that were swapped.
double fixture_hs(int hh) {
  double m0 = 0;
  for (int j = 0; j < 10; ++j) m0 += energy_field(hh, j) / 1e5 * 0.01;
  return 4 * std::sqrt(m0);
}

struct HourLine {
  std::string time;
  double hs = 0, dm = 0;
};

std::vector<HourLine> ww3_hours(const Scratch& dir, const std::string& file) {
  const ToolResult r = checker(dir, {"ww3", file});
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a failure the list may be short, so callers assert its times before they index it.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<HourLine> hours;
  std::istringstream in(r.out);
  // Reused for each line: a full read replaces all three members. Reading stops at the first
  // incomplete or unreadable triple, which shows up as missing times.
  HourLine h;
  while (in >> h.time >> h.hs >> h.dm) hours.push_back(h);
  return hours;
}

std::vector<std::string> times_of(const std::vector<HourLine>& hours) {
  std::vector<std::string> t;
  for (const HourLine& h : hours) t.push_back(h.time);
  return t;
}

// The index is the hour: 01 has no lines, 02 no energy and 03 no direction. Measured hours stand
// at both ends, so the left-out ones form a gap that has an entry before and after it.
const std::vector<Kind> kHours = {Kind::Measured, Kind::NoLines, Kind::NoEnergy, Kind::NoDirection,
                                  Kind::Measured};

TEST(ModelExports, HoursAModelCannotTakeAreLeftOutAndNamed) {
  Scratch dir;
  dir.write("41010_19.02", archive_of(kHours));
  const ToolResult r = run_tool(
      dir, with({"--option", "0", "-o", "run.out", "--ww3", "run.ww3.nc", "--tpar", "run.tpar",
                 "--xbeach", "xb", "41010_19.02"},
                kPosition));
  // Leaving hours out is a warning, not a failure.
  ASSERT_EQ(r.status, 0) << r.err;
  // The parenthesis stays open on purpose: the ww3 message goes on with the hint about
  // --keep-undirected, while the tpar message closes it at once.
  const std::string undirected =
      "without directional data (the bands without direction hold most of the energy";
  // Each text runs up to the line end after its hour, so a warning that named a further hour would
  // not match. The order of the warnings is not checked.
  for (const std::string& w : std::vector<std::string>{
           "export file run.ww3.nc (ww3): 1 hour left out, without a spectrum: 2019-02-06T01\n",
           "export file run.ww3.nc (ww3): 1 hour left out, " + undirected +
               "; --keep-undirected writes them spread evenly): 2019-02-06T03\n",
           "export file run.tpar (tpar): 1 hour left out, without a spectrum: 2019-02-06T01\n",
           "export file run.tpar (tpar): 1 hour left out, with a missing or zero Hs: 2019-02-06T02\n",
           "export file run.tpar (tpar): 1 hour left out, " + undirected +
               "): no mean direction: 2019-02-06T03\n",
           "export file xb/filelist.txt (xbeach) (its spectral files): 1 hour left out, without "
           "energy: 2019-02-06T02\n",
           "export file xb/jonstable.txt (xbeach): 1 hour left out, with a missing or zero Hm0: "
           "2019-02-06T02\n",
       })
    EXPECT_NE(r.err.find("buoyspec: warning: " + w), std::string::npos) << w << "\n" << r.err;

  // WAVEWATCH III: the hours with a spectrum and a direction; an hour
  // without energy is a spectrum of zeros, not a fill value. Per radian
  // (a density per degree would give Hs 0.13 times too low) and with the
  // directions where the waves travel, decreasing (mirrored, 45 would read
  // 315 or 135).
  const std::vector<HourLine> ww3 = ww3_hours(dir, "run.ww3.nc");
  // Asserted, since the indexes below rely on three entries: 0 is hour 00, 1 is hour 02 and 2 is
  // hour 04.
  ASSERT_EQ(times_of(ww3), (std::vector<std::string>{"2019-02-06T00", "2019-02-06T02", "2019-02-06T04"}));
  for (std::size_t i : {0u, 2u}) {
    const int hh = i == 0 ? 0 : 4;
    EXPECT_NEAR(ww3[i].hs / fixture_hs(hh), 1, 0.005) << hh;
    EXPECT_NEAR(ww3[i].dm, 45, 1) << hh;
  }
  // Only the height is checked here, as an hour without energy has no mean direction to compare.
  EXPECT_EQ(ww3[1].hs, 0);

  // TPAR: no line with a missing, zero or non-finite value.
  const std::vector<std::string> tpar = split_lines(dir.read("run.tpar"));
  ASSERT_EQ(tpar.size(), 3u);
  EXPECT_EQ(tpar[0], "TPAR");
  for (std::size_t i = 1; i < tpar.size(); ++i) {
    SCOPED_TRACE(tpar[i]);
    char date[32];
    double v[4];
    // All five fields must convert, or the checks below would use unset values. The width 31
    // leaves room for the terminating zero in date.
    ASSERT_EQ(std::sscanf(tpar[i].c_str(), "%31s %lf %lf %lf %lf", date, &v[0], &v[1], &v[2], &v[3]), 5);
    EXPECT_EQ(std::string(date), i == 1 ? "20190206.0000" : "20190206.0400");
    for (double x : v) EXPECT_TRUE(std::isfinite(x) && x > 0);
    EXPECT_NEAR(v[0] / fixture_hs(i == 1 ? 0 : 4), 1, 0.005);
    EXPECT_NEAR(v[2], 45, 1);
  }

  // XBeach: the hours with energy and a direction; the entry before those
  // left out lasts until the next, per degree (per radian would give Hs
  // 7.6 times too high), directions increasing.
  EXPECT_EQ(dir.read("xb/filelist.txt"), "FILELIST\n   14400    1 2019020600.sp2\n    3600    1 2019020604.sp2\n");
  // The list alone does not prove this: a spectral file could be written and merely not be listed.
  EXPECT_FALSE(dir.exists("xb/2019020602.sp2"));
  EXPECT_FALSE(dir.exists("xb/2019020603.sp2"));
  // Both hours have a single digit, so the zero that ends the prefix completes the two-digit hour
  // in the file name.
  for (int hh : {0, 4}) {
    const std::string file = "xb/201902060" + std::to_string(hh) + ".sp2";
    SCOPED_TRACE(file);
    const ToolResult s = checker(dir, {"swan", file});
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    double hs = 0, dm = 0;
    ASSERT_EQ(std::sscanf(s.out.c_str(), "%lf %lf", &hs, &dm), 2);
    EXPECT_NEAR(hs / fixture_hs(hh), 1, 0.005);
    EXPECT_NEAR(dm, 45, 1);
  }
  const std::vector<std::string> table = split_lines(dir.read("xb/jonstable.txt"));
  ASSERT_EQ(table.size(), 2u);
  // The table must give the first sea state the same duration as the file list, or the two forms
  // of the boundary would drift apart in time.
  EXPECT_NE(table[0].find(" 14400    1"), std::string::npos) << table[0];
  // The stop time is the sum of the durations: 14400 s from 00 to 04, across the left-out hours,
  // plus 3600 s for the last entry make 18000.
  EXPECT_NE(dir.read("xb/boundary-params.txt").find("tstop    = 18000\n"), std::string::npos);
}

// With the flag, hour 03 returns to the WAVEWATCH III file and the spectral files, while hour 01,
// which has no spectrum to spread, stays out.
TEST(ModelExports, KeepUndirectedWritesTheSpectralFilesOnly) {
  Scratch dir;
  dir.write("41010_19.02", archive_of(kHours));
  const ToolResult r = run_tool(
      dir, with({"--option", "0", "-o", "run.out", "--ww3", "run.ww3.nc", "--tpar", "run.tpar",
                 "--xbeach", "xb", "--keep-undirected", "41010_19.02"},
                kPosition));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("run.ww3.nc (ww3): 1 hour left out, without directional"), std::string::npos) << r.err;
  const std::vector<HourLine> ww3 = ww3_hours(dir, "run.ww3.nc");
  ASSERT_EQ(times_of(ww3), (std::vector<std::string>{"2019-02-06T00", "2019-02-06T02", "2019-02-06T03",
                                                      "2019-02-06T04"}));
  // Entry 2 is now hour 03. Spreading evenly must keep the energy, so its height is still 1.544;
  // its direction is not checked because an even spread has none.
  EXPECT_NEAR(ww3[2].hs / fixture_hs(3), 1, 0.005);
  EXPECT_TRUE(dir.exists("xb/2019020603.sp2"));
  EXPECT_NE(dir.read("xb/2019020603.sp2").find("10 of 10 bands without direction, spread evenly"),
            std::string::npos);
  // The parametric files need a direction.
  EXPECT_EQ(split_lines(dir.read("run.tpar")).size(), 3u);
  // Two rows here, and two after the header in the TPAR file, are the counts of a run without the
  // flag.
  EXPECT_EQ(split_lines(dir.read("xb/jonstable.txt")).size(), 2u);
}

TEST(ModelExports, AnAxisThatStopsShortIsSaid) {
  Scratch dir;
  dir.write("41010_19.02", archive_of({Kind::Measured}));
  // The axis starts at the lower edge of the first band, 0.045 Hz, and four bands with the factor
  // 1.1 end at 0.045 * 1.1^4 = 0.06588 Hz. That is 0.02088 of the 0.1 Hz span, the 20.9 % of the
  // message.
  const ToolResult r = run_tool(dir, with({"--option", "0", "-o", "run.out", "--ww3", "run.ww3.nc",
                                           "--ww3-frequencies", "4", "41010_19.02"},
                                          kPosition));
  ASSERT_EQ(r.status, 0) << r.err;
  // The bands span 0.045 to 0.145 Hz; four bands at 1.1 reach 0.0659 Hz.
  EXPECT_EQ(without_written(r.err),
            "buoyspec: warning: export file run.ww3.nc (ww3): the geometric axis (4 frequencies, "
            "0.04500 to 0.06588 Hz) covers 20.9 % of the frequency span of the 10-band layout: the "
            "energy beyond it is left out\n");
  const std::vector<HourLine> ww3 = ww3_hours(dir, "run.ww3.nc");
  ASSERT_EQ(ww3.size(), 1u);
  // What is left: the energy of 0.045 to 0.0659 Hz, the first two bands and
  // most of the third.
  const double m0 = (0.5 * 0.01 + 0.7 * 0.01 + 0.9 * (0.06588 - 0.065));
  // m0 is 0.005 + 0.007 + 0.00079 = 0.01279, so Hs is about 0.452, against 1.497 for the whole
  // spectrum.
  EXPECT_NEAR(ww3[0].hs, 4 * std::sqrt(m0), 2e-3);
}

TEST(ModelExports, ChoicesWithoutTheirExportAreRefused) {
  // The first three cases give a choice without an export that uses it, even where another export
  // is present; the last three give a value outside the accepted ones.
  struct Case {
    std::vector<std::string> flags;
    std::string error;
  } cases[] = {
      {{"--ww3-factor", "1.05"}, "--ww3-factor is for the model exports: add --ww3 (or name them in --export)"},
      {{"--tpar-period", "mean", "--ww3", "w.nc"},
       "--tpar-period is for the model exports: add --tpar (or name them in --export)"},
      {{"--keep-undirected", "--tpar", "t.tpar"},
       "--keep-undirected is for the model exports: add --ww3 or --xbeach (or name them in --export)"},
      {{"--ww3", "w.nc", "--ww3-factor", "1"}, "--ww3-factor 1: accepted: 1.01 to 2"},
      {{"--ww3", "w.nc", "--ww3-frequencies", "1"}, "--ww3-frequencies 1: accepted: 2 to 500"},
      {{"--tpar", "t.tpar", "--tpar-period", "median"}, "--tpar-period median: accepted: peak or mean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags[0]);
    Scratch dir;
    dir.write("41010_19.02", archive_of({Kind::Measured}));
    const ToolResult r = run_tool(dir, with({"--option", "0", "-o", "run.out", "41010_19.02"}, c.flags));
    // A refused command line exits with 2, apart from the 0 of a run that only warns.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("buoyspec: " + c.error + "\n"), std::string::npos) << r.err;
  }
  // Named in --export, the choices apply.
  Scratch dir;
  dir.write("41010_19.02", archive_of({Kind::Measured}));
  // The export is named only in --export here, with no --tpar, and --tpar-period must still be
  // accepted.
  const ToolResult r = run_tool(dir, with({"--option", "0", "-o", "run.out", "--export", "tpar",
                                           "--tpar-period", "mean", "41010_19.02"},
                                          kPosition));
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace buoyspec
