// The exports read back by the clients engineers use: xarray (Debian's
// python3) and ncdump for the NetCDF file, an independent reader of the SWAN
// spectral file written from the format's description, Python's csv module;
// against the archive's band energies, the full-plane 2-D file, the *.dat
// rows and NDBC's own files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/archive_lines.hpp"
#include "support/tool_run.hpp"

#ifndef BUOYSPEC_PYTHON
#error "BUOYSPEC_PYTHON must name a python3 with xarray"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

// The programs run inside a scratch folder, so the checker script is named through the source
// folder rather than relative to where it runs.
const std::string kScripts = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/e2e/exports";
// The default station of archive_of and of Expect. The archives written under names that begin
// with 41010 rely on it, so a change here has to be carried into those names and the expected
// messages.
constexpr int kStation = 41010;

// --- The fixture archive ------------------------------------------------

std::vector<int> band_run(int count) {  // 0.05 Hz up by 0.01 Hz, in 0.0001 Hz
  // Integers keep the steps exact: band_run(3) gives 500, 600, 700, that is 0.05, 0.06 and 0.07
  // Hz. freq_json repeats the same 500 + 100 * j, so the two must change together.
  std::vector<int> f;
  for (int j = 0; j < count; ++j) f.push_back(500 + 100 * j);
  return f;
}

// One hour of a test archive. archive_of turns it into archive lines and hours_json into the
// values expected from the exports, so both sides of a comparison come from the same description.
// An hour with zero set still has its spectral lines, holding zeros; an hour with bands = 0 has
// none, and the expectations treat the two differently.
struct FixtureHour {
  int hh = 0;
  int bands = 10;     // 0: the 'B' line alone, no spectral lines
  bool calm = false;  // no wind: speed and direction 0
  bool zero = false;  // every band without energy
};

// The energy of band j of hour hh: 'K' lines hold it x 100000.
int energy_field(const FixtureHour& h, int j) { return h.zero ? 0 : 50000 + 20000 * j + 3000 * h.hh; }

// Builds the text of an archive, hour by hour: an 'A' line, a 'B' line, then 'I' lines of up to
// three bands and 'K' lines of up to five. Ten bands give four 'I' lines (3, 3, 3, 1) and two 'K'
// lines (5, 5). The day and station apply to the whole archive; month and year are fixed at
// February 2019, which hours_json repeats in its times.
std::string archive_of(const std::vector<FixtureHour>& hours, int dd = 6, int station = kStation) {
  std::string text;
  for (const FixtureHour& h : hours) {
    const Stamp t{19, 2, dd, h.hh, 0};
    // An hour without spectral lines still needs a band count for its 'A' line, and takes 10.
    const std::vector<int> freqs = band_run(h.bands > 0 ? h.bands : 10);
    MetLine met;
    // Hours that are not calm keep the wind MetLine has by default; hours_json expects 7.5 and 245
    // for them.
    if (h.calm) met.ws = 0, met.wdir = 0;
    text += a_line(station, t, static_cast<int>(freqs.size())) + "\n";
    text += b_line(station, t, met) + "\n";
    // The 'A' and 'B' lines are already in the text, so the hour exists in the archive but has no
    // spectrum.
    if (h.bands == 0) continue;
    for (std::size_t j = 0; j < freqs.size(); j += 3) {
      std::vector<IBand> group;
      for (std::size_t g = j; g < freqs.size() && g < j + 3; ++g) {
        const int jj = static_cast<int>(g);
        // Both directions turn with band and hour, so bands or hours that got swapped would show.
        // The remainder is taken before the factor 10, which keeps the field below 3600: band 9 of
        // hour 5 has 200 + 135 + 50 = 385, wrapped to 25 and written as 250. The energy divides by
        // 100 without a remainder, as its terms are all multiples of 1000.
        group.push_back({freqs[g], 40 + 5 * jj, 30, 10 * ((200 + 15 * jj + 10 * h.hh) % 360),
                         10 * ((205 + 15 * jj + 10 * h.hh) % 360), energy_field(h, jj) / 100});
      }
      text += i_line(station, t, group) + "\n";
    }
    for (std::size_t j = 0; j < freqs.size(); j += 5) {
      std::vector<KBand> group;
      for (std::size_t g = j; g < freqs.size() && g < j + 5; ++g)
        group.push_back({freqs[g], energy_field(h, static_cast<int>(g))});
      text += k_line(station, t, group) + "\n";
    }
  }
  return text;
}

// --- What the checker is told ------------------------------------------

std::string number(double v) {
  // 17 significant digits carry a double through text and back unchanged, so printing adds no
  // error of its own to the comparison.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Nothing is escaped: the text must not hold a quote or a backslash. The file names and times
// passed here have neither.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The files of one run that share a frequency axis. An empty swan or twod is left out of the JSON;
// netcdf is written in any case and has to be set.
struct ExportFiles {
  std::string netcdf, swan, twod;
};

// The hours of one NetCDF file, as JSON.
std::string hours_json(const std::vector<FixtureHour>& hours, int dd = 6) {
  std::string out = "[";
  for (const FixtureHour& h : hours) {
    char time[32];
    std::snprintf(time, sizeof time, "2019-02-%02dT%02d:00:00", dd, h.hh);
    // The opening bracket makes the size 1, so the first hour gets no separator and the later ones
    // do.
    out += out.size() > 1 ? ",\n" : "";
    out += "{\"time\": " + quoted(time);
    if (h.bands == 0) {
      // An hour without spectral lines is expected to be present with no energies, which is not
      // the same as an hour of zeros. It gets no "hs" entry either.
      out += ", \"energies\": null";
    } else {
      double m0 = 0;
      out += ", \"energies\": [";
      for (int j = 0; j < h.bands; ++j) {
        // Undoes the scale of the 'K' lines: band 1 of hour 0 is 70000 there and 0.7 here.
        const double e = energy_field(h, j) / 1e5;
        m0 += e * 0.01;  // every band 0.01 Hz wide
        out += (j ? ", " : "") + number(e);
      }
      // The wave height is four times the root of the summed energy. Hour 0 with ten bands has
      // energies 0.5, 0.7 up to 2.3, which sum to 14; times 0.01 Hz that is 0.14, and 4 *
      // sqrt(0.14) is about 1.497. An hour with zero set gives 0.
      out += "], \"hs\": " + number(4 * std::sqrt(m0));
    }
    // A calm hour, speed and direction both 0 in the archive, is expected as a missing wind and
    // not as a wind of 0 from north.
    out += h.calm ? ", \"wspd\": null, \"wdir\": null" : ", \"wspd\": 7.5, \"wdir\": 245";
    out += "}";
  }
  return out + "]";
}

// The frequencies are computed in float and only then printed as doubles, so they are the rounded
// single-precision values: the first comes out as about 0.0500000007 and not as 0.05.
std::string freq_json(int bands) {
  std::string out = "[";
  for (int j = 0; j < bands; ++j) out += (j ? ", " : "") + number(static_cast<float>(500 + 100 * j) / 1e4f);
  return out + "]";
}

// What check_exports.py should find after a run, handed over as JSON. The defaults suit a run
// given kPosition, with no water depth and no boundary columns, on 6 February at station 41010; a
// test changes just what differs.
struct Expect {
  // One set of files with a single band count. A run whose archive changes its band layout needs
  // one Part for each layout, with the hours that belong there.
  struct Part {
    ExportFiles files;
    std::vector<FixtureHour> hours;
    int bands;
  };
  std::vector<Part> parts;
  // One CSV for the whole run, whatever the number of parts; empty means that no CSV is checked.
  std::string csv;
  bool position = true;  // 28.906 N, 78.485 W
  bool depth = false;    // 100 m
  // Set for a run with --option 2, whose CSV also carries the boundary columns.
  bool boundary = false;
  int dd = 6;
  int station = kStation;

  std::string json() const {
    std::string out = "{\"station\": \"" + std::to_string(station) + "\", \"files\": [";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Part& p = parts[i];
      // The std::string is needed because the choice before it yields a plain character pointer,
      // and two of those cannot be added.
      out += (i ? ",\n" : "") + std::string("{\"netcdf\": ") + quoted(p.files.netcdf);
      if (!p.files.swan.empty()) out += ", \"swan\": " + quoted(p.files.swan);
      if (!p.files.twod.empty()) out += ", \"twod\": " + quoted(p.files.twod);
      out += ", \"freq\": " + freq_json(p.bands) + ", \"hours\": " + hours_json(p.hours, dd) + "}";
    }
    out += "]";
    if (!csv.empty()) out += ", \"csv\": " + quoted(csv);
    // The same numbers as in kPosition, written out a second time; a change to one needs the
    // other.
    out += position ? ", \"position\": [28.906, -78.485]" : ", \"position\": null";
    out += depth ? ", \"depth\": 100" : ", \"depth\": null";
    out += boundary ? ", \"boundary\": true" : "";
    return out + "}";
  }
};

// The checker's verdict: "" when every check held.
std::string check_with_clients(const Scratch& dir, const Expect& e) {
  // The expectations are written beside the exports, so the bare file names in them resolve from
  // the folder the checker runs in. A second call in the same folder overwrites them.
  dir.write("expect.json", e.json());
  // In "fixture" mode the script takes everything it compares against from the JSON file.
  const ToolResult r =
      run_program(BUOYSPEC_PYTHON, {kScripts + "/check_exports.py", "fixture", "expect.json"}, dir, "");
  if (r.status == 0) return "";
  // The checker's own output is returned, so that comparing the result with "" prints its
  // complaints in the test's failure message.
  return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// Runs the tool in the scratch folder with nothing on standard input, so relative names in the
// arguments and in its messages are those of that folder.
ToolResult run_tool(const Scratch& dir, const std::vector<std::string>& args) {
  return run_program(BUOYSPEC_EXE, args, dir, "");
}

// Hidden files left in the folder (the staged temporaries).
std::vector<std::string> hidden_files(const Scratch& dir) {
  // The directory iterator skips the "." and ".." entries, so a name found here with a leading dot
  // is a real file or folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  return names;
}

// West is negative. The values are the ones Expect::json gives when position is set.
const std::vector<std::string> kPosition = {"--lat", "28.906", "--lon", "-78.485"};

// Takes the first list by value and appends to that copy, so a shared list such as kPosition stays
// as it is. The second list comes last on the command line, after the archive's name.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Hour 1 has no wind, hour 2 no energy, hour 3 no spectral lines.
const std::vector<FixtureHour> kHours = {
    {0, 10}, {1, 10, true}, {2, 10, false, true}, {3, 0}, {4, 10}, {5, 10}};

TEST(ExportRuns, EveryFormatReadBackByItsClient) {
  // The second folder holds the same archive for a run without exports, to be compared with the
  // first.
  Scratch dir, plain;
  dir.write("41010_19.02", archive_of(kHours));
  plain.write("41010_19.02", archive_of(kHours));
  const ToolResult r = run_tool(
      dir, with({"--option", "1", "-o", "run.2d", "--netcdf", "run.nc", "--swan", "run.sp2",
                 "--csv", "run.csv", "41010_19.02"},
                kPosition));
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard error lists the files written, the option's first.
  const std::vector<std::pair<std::string, std::string>> written = written_list(r.err);
  // The flag count is 1 because only hour 1 is calm. Hour 3 has no spectral lines but still counts
  // among the 6 hours exported.
  EXPECT_EQ(without_written(r.err),
            "buoyspec: warning: the quality flags of the 6 hours exported: 1 wind_unknown\n");
  // Stops the test on a wrong count, since the loop below indexes five entries.
  ASSERT_EQ(written.size(), 5u) << r.err;
  const char* names[] = {"run.out", "run.2d", "run.nc", "run.sp2", "run.csv"};
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].first, names[i]);
    EXPECT_TRUE(size_text_fits(written[i].second, std::filesystem::file_size(dir / names[i])))
        << written[i].second;
  }
  // A run that succeeds must have renamed or removed its temporaries.
  EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});

  // The option's files are those of a run without exports.
  const ToolResult p = run_tool(plain, {"--option", "1", "-o", "run.2d", "41010_19.02"});
  ASSERT_EQ(p.status, 0) << p.err;
  // The two commands differ in the export flags and in the position, and neither may change what
  // the option itself writes, down to the byte, or what goes to standard output.
  EXPECT_EQ(dir.read("run.out"), plain.read("run.out"));
  EXPECT_EQ(dir.read("run.2d"), plain.read("run.2d"));
  EXPECT_EQ(r.out, p.out);

  Expect e;
  // The one part that names a 2-D file, so here the checker can also hold the exports against the
  // option's own spectra.
  e.parts.push_back({{"run.nc", "run.sp2", "run.2d"}, kHours, 10});
  e.csv = "run.csv";
  EXPECT_EQ(check_with_clients(dir, e), "");

  // ncdump -h prints the header alone. The time axis shows 6 because the hour without spectral
  // lines keeps its place, and the command line is recorded in the order given, with the position
  // last. The 13 flag masks and the 13 flag meanings pair up by order, so wind_unknown, the
  // twelfth, is 2048.
  const ToolResult h = run_program(BUOYSPEC_NCDUMP, {"-h", "run.nc"}, dir, "");
  ASSERT_EQ(h.status, 0) << h.err;
  for (const char* text : {
           "time = UNLIMITED ; // (6 currently)", "freq = 10 ;", "dir = 144 ;",
           "float efth(time, freq, dir) ;", "efth:units = \"m2 s degree-1\" ;",
           "efth:standard_name = \"sea_surface_wave_directional_variance_spectral_density\" ;",
           "efth:_FillValue = 9.96921e+36f ;", "freq:standard_name = \"sea_surface_wave_frequency\" ;",
           "dir:standard_name = \"sea_surface_wave_from_direction\" ;",
           "time:units = \"seconds since 1970-01-01 00:00:00\" ;", "time:calendar = \"standard\" ;",
           "lat:units = \"degrees_north\" ;", "lon:units = \"degrees_east\" ;",
           "wspd:standard_name = \"wind_speed\" ;", "wdir:standard_name = \"wind_from_direction\" ;",
           "dpt:standard_name = \"sea_floor_depth_below_sea_surface\" ;",
           "hs:standard_name = \"sea_surface_wave_significant_height\" ;",
           ":Conventions = \"CF-1.8\" ;", ":station = \"41010\" ;", ":archive_file = \"41010_19.02\" ;",
           ":estimator = \"closed-form\" ;", ":anemometer_height_m = 10.f ;",
           "int quality(time) ;", "quality:standard_name = \"quality_flag\" ;",
           "quality:flag_masks = 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096 ;",
           "quality:flag_meanings = \"no_direction ratio_out_of_range multipliers_scaled "
           "fallback_ratio_out_of_range fallback_not_realisable fallback_not_reached "
           "fallback_density_not_finite source_historical source_realtime_rounded source_netcdf "
           "gap_before wind_unknown wind_from_adjusted_height\" ;",
           "short band_quality(time, freq) ;", "band_quality:flag_masks = 1s, 2s, 4s, 8s, 16s, 32s, 64s ;",
           "band_quality:_FillValue = -32767s ;",
           ":command_line = \"buoyspec --option 1 -o run.2d --netcdf run.nc --swan run.sp2 --csv "
           "run.csv 41010_19.02 --lat 28.906 --lon -78.485\" ;"})
    EXPECT_NE(h.out.find(text), std::string::npos) << text << "\n" << h.out;
}

TEST(ExportRuns, OptionsZeroAndTwoComputeTheDistributions) {
  Scratch dir;
  dir.write("41010_19.02", archive_of(kHours));
  // This run is given no position while the next two are, hence the differing headers. The three
  // runs share a folder and keep apart by the stem of their -o name.
  const ToolResult one = run_tool(dir, {"--option", "1", "-o", "one.2d", "--swan", "one.sp2", "41010_19.02"});
  ASSERT_EQ(one.status, 0) << one.err;
  // With --export the file names follow from the -o name: zero.out gives zero.sp2 and zero.nc.
  const ToolResult zero = run_tool(
      dir, with({"--option", "0", "-o", "zero.out", "--export", "swan,netcdf", "41010_19.02"}, kPosition));
  ASSERT_EQ(zero.status, 0) << zero.err;
  const ToolResult two = run_tool(
      dir, with({"--option", "2", "-o", "two.eng", "--shore", "340", "--buoy-depth", "100",
                 "--grid-depth", "20", "--wind", "--frequencies", "3", "--export", "netcdf,swan,csv",
                 "41010_19.02"},
                kPosition));
  ASSERT_EQ(two.status, 0) << two.err;
  // The same spectra whatever the option (the header differs by the position).
  auto body = [&](const std::string& name) {
    // Cuts the text at the AFREQ keyword, which drops the location lines and leaves the
    // frequencies and the spectra to be compared.
    const std::string text = dir.read(name);
    return text.substr(text.find("AFREQ"));
  };
  EXPECT_EQ(body("zero.sp2"), body("one.sp2"));
  EXPECT_EQ(body("two.sp2"), body("one.sp2"));

  Expect e;
  // The run writes no 2-D file, so that name stays empty and its check is skipped.
  e.parts.push_back({{"two.nc", "two.sp2", ""}, kHours, 10});
  e.csv = "two.csv";
  e.depth = true;
  e.boundary = true;
  EXPECT_EQ(check_with_clients(dir, e), "");

  // The CSV's boundary columns are the *.dat rows' values (printed there to
  // 2, 1 and 0 decimals), empty for the hour without a set.
  const std::vector<std::string> dat = split_lines(dir.read("two.dat"));
  // The *.dat file has a row for each of the five hours with a set and no heading. The CSV has a
  // heading and all six hours, hence 5 against 7 lines.
  const std::vector<std::string> csv = split_lines(dir.read("two.csv"));
  ASSERT_EQ(dat.size(), 5u);
  ASSERT_EQ(csv.size(), 7u);
  // The row of the *.dat file that is due. It advances only for hours with a set, which keeps the
  // two files in step across hour 3.
  std::size_t d = 0;
  for (std::size_t i = 1; i < csv.size(); ++i) {
    SCOPED_TRACE(csv[i]);
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t comma; (comma = csv[i].find(',', start)) != std::string::npos; start = comma + 1)
      cells.push_back(csv[i].substr(start, comma - start));
    // The text after the last comma is a cell too. Without this line a row would have 18 cells,
    // and an empty last column would go unnoticed.
    cells.push_back(csv[i].substr(start));
    ASSERT_EQ(cells.size(), 19u);
    if (i == 4) {  // hour 3: no set
      for (std::size_t c = 13; c < 19; ++c) EXPECT_EQ(cells[c], "");
      continue;
    }
    double v[11];
    SCOPED_TRACE(dat[d]);
    ASSERT_EQ(std::sscanf(dat[d++].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1],
                          &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]),
              11);
    // Half a unit of the last printed decimal is the most that rounding can move a value: 0.005
    // for two decimals, 0.05 for one, 0.5 for none. The order is that of the columns, CSV cell 13
    // + c against *.dat value 5 + c, and the 1e-9 added below absorbs floating-point error at the
    // limit.
    const double half[] = {0.005, 0.05, 0.05, 0.5, 0.05, 0.5};
    for (int c = 0; c < 6; ++c) {
      // A missing wind (99, 999) and a period the calm hour does not have
      // (NaN in the *.dat row) are empty.
      const bool missing = (c == 4 && v[9] == 99.0) || (c == 5 && v[10] == 999.0) ||
                           std::isnan(v[5 + c]);
      if (missing) {
        EXPECT_EQ(cells[static_cast<std::size_t>(13 + c)], "") << c;
      } else {
        // Checked first because std::stod throws on an empty cell.
        ASSERT_NE(cells[static_cast<std::size_t>(13 + c)], "") << c;
        EXPECT_NEAR(std::stod(cells[static_cast<std::size_t>(13 + c)]), v[5 + c], half[c] + 1e-9) << c;
      }
    }
  }
}

TEST(ExportRuns, ABandLayoutChangeStartsNewFiles) {
  // 10 bands, then 12, an hour without spectral lines, 10 again, 12 again.
  const std::vector<FixtureHour> hours = {{0, 10}, {1, 10}, {2, 12}, {3, 0}, {4, 10}, {5, 12}};
  Scratch dir;
  dir.write("41010_19.02", archive_of(hours));
  const ToolResult r = run_tool(
      dir, with({"--option", "0", "-o", "run.out", "--export", "netcdf,swan,csv", "41010_19.02"},
                kPosition));
  ASSERT_EQ(r.status, 0) << r.err;
  // Three changes are 10 to 12 at hour 2, 12 to 10 at hour 4 and 10 to 12 at hour 5. Only the
  // first gets a message of its own; the total comes in a second line.
  EXPECT_EQ(without_written(r.err),
            "buoyspec: warning: the band layout changes at 19020602 from 10 to 12 bands: the hours "
            "of the new layout go to run-2.nc and run-2.sp2, so that every file has one frequency "
            "axis\n"
            "buoyspec: warning: the band layout changed 3 times in all; the hours of each layout "
            "go to that layout's files\n");
  // The CSV has no shared frequency axis to keep, so it stays one file. No third NetCDF file
  // appears because the return to 10 bands goes back to run.nc.
  EXPECT_FALSE(dir.exists("run-2.csv"));
  EXPECT_FALSE(dir.exists("run-3.nc"));
  Expect e;
  // Hour 4 follows hours 0 and 1 in the first file, though hours of the other layout lie between
  // them.
  e.parts.push_back({{"run.nc", "run.sp2", ""}, {hours[0], hours[1], hours[4]}, 10});
  // The hour without a set goes with the latest layout.
  e.parts.push_back({{"run-2.nc", "run-2.sp2", ""}, {hours[2], hours[3], hours[5]}, 12});
  // The single CSV is checked against the hours of both parts.
  e.csv = "run.csv";
  EXPECT_EQ(check_with_clients(dir, e), "");
}

TEST(ExportRuns, NdbcHoursThroughTheImporter) {
  Scratch dir;
  std::vector<std::string> args = {"--anemometer-height", "4", "-o", "."};
  // Five files of the same station and year, copied under their own names into the folder where
  // the importer runs; the checker later reads the 'w' file again as its reference.
  for (const char* letter : {"d", "i", "j", "k", "w"}) {
    const std::string name = std::string("41010") + letter + "2019part.txt.gz";
    std::filesystem::copy_file(std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/" + name,
                               dir / name);
    args.push_back(name);
  }
  // Latitude and longitude are one argument, joined by a comma. It goes in front, so the file
  // names stay at the end of the list.
  args.insert(args.begin(), {"--position", "28.878,-78.485"});
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, args, dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  ASSERT_TRUE(dir.exists("41010_19.02"));
  // The position and the hours' sources come from the station file the
  // importer wrote beside the archive.
  const ToolResult r = run_tool(
      dir, {"--option", "0", "-o", "run.out", "--export", "netcdf,swan,csv", "41010_19.02"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_written(r.err),
            "buoyspec: warning: the quality flags of the 99 hours exported: 99 source_historical, "
            "2 gap_before, 99 wind_unknown\n");
  // In "ndbc" mode the reference is NDBC's own file and the position given to the importer; no
  // expect.json is written for this run.
  const ToolResult c = run_program(
      BUOYSPEC_PYTHON,
      {kScripts + "/check_exports.py", "ndbc", "run.nc", "run.sp2", "run.csv",
       "41010w2019part.txt.gz", "28.878", "-78.485"},
      dir, "");
  EXPECT_EQ(c.status, 0) << c.out << c.err;
}

TEST(ExportRuns, AFailedRunLeavesTheEarlierFilesAlone) {
  Scratch dir;
  // Three good hours, then a 'K' line of more bands than it holds.
  std::string archive = archive_of({{0, 10}, {1, 10}, {2, 10}});
  archive += a_line(kStation, {19, 2, 6, 3, 0}, 10) + "\n" + b_line(kStation, {19, 2, 6, 3, 0}) + "\n";
  // The last argument sets the band count written on the line, 9, while the line carries one band.
  archive += k_line(kStation, {19, 2, 6, 3, 0}, {{500, 100}}, 9) + "\n";
  dir.write("41010_19.02", archive);
  // Stands for the output of an earlier run. It is not a NetCDF file, so any rewriting would show
  // in the comparison below.
  dir.write("run.nc", "an earlier result\n");
  const ToolResult r = run_tool(
      dir, with({"--option", "0", "-o", "run.out", "--export", "netcdf,swan,csv", "41010_19.02"},
                kPosition));
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_NE(without_warnings(r.err).find("band count 9"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("run.nc"), "an earlier result\n");
  EXPECT_FALSE(dir.exists("run.sp2"));
  EXPECT_FALSE(dir.exists("run.csv"));
  EXPECT_FALSE(dir.exists("run.out"));
  // The temporaries must be gone after a failure too, not just after a success.
  EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});
}

TEST(ExportRuns, NamesThatCannotBeExports) {
  // Export flags that have to be refused, with the whole of standard error expected for each. A
  // line of warning besides the error would fail the comparison.
  struct Case {
    std::vector<std::string> flags;
    std::string error;
  } cases[] = {
      {{"--netcdf", "/dev/null"},
       "buoyspec: cannot create export file /dev/null (netcdf): a NetCDF file must be a regular "
       "file\n"},
      // The files by what they hold and the flag that named them.
      {{"--csv", "run.out"}, "buoyspec: the parameter file (-o) and the CSV export (--csv) both are run.out\n"},
      {{"--swan", "41010_19.02"},
       "buoyspec: the SWAN export (--swan) is the input file 41010_19.02; refusing to overwrite "
       "it\n"},
      {{"--netcdf", "sub"}, "buoyspec: cannot create export file sub (netcdf): Is a directory\n"},
  };
  for (const Case& c : cases) {
    // The second flag is the file name, which tells the cases apart in a failure message.
    SCOPED_TRACE(c.flags[1]);
    Scratch dir;
    const std::string archive = archive_of({{0, 10}});
    dir.write("41010_19.02", archive);
    // The target of the "--netcdf sub" case; it is there in the other cases as well and does no
    // harm.
    std::filesystem::create_directory(dir / "sub");
    const ToolResult r =
        run_tool(dir, with(with({"--option", "0", "-o", "run.out", "41010_19.02"}, c.flags), kPosition));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
    // The refusal has to leave no parameter file behind, and the archive, which one of the cases
    // names as its export, must be unchanged.
    EXPECT_FALSE(dir.exists("run.out"));
    EXPECT_EQ(dir.read("41010_19.02"), archive);
    EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});
  }
}

TEST(ExportRuns, WhereThePositionComesFrom) {
  struct Case {
    const char* name;
    std::string station_file;  // "" : none
    std::vector<std::string> flags;
    std::string location;      // the SWAN file's location lines
    // The full text of standard error apart from the list of files written; "" means that no
    // warning is allowed.
    std::string warning;
  } cases[] = {
      {"none", "", {}, "LOCATIONS                               locations in x-y-space\n"
                       "     1                                  number of locations\n"
                       "      0.0000      0.0000\n",
       "buoyspec: warning: the SWAN file run.sp2 has no position and gives LOCATIONS 0 0: give "
       "--lat and --lon, or put a station file STATION.station beside the archive\n"},
      {"the station file", "station 41010\nlatitude 28.878\nlongitude -78.485\n", {},
       "LONLAT                                  locations in spherical coordinates\n"
       "     1                                  number of locations\n"
       "    -78.4850     28.8780\n",
       ""},
      {"the flags before the station file", "station 41010\nlatitude 28.878\nlongitude -78.485\n",
       {"--lat", "-33.5", "--lon", "350.25"},
       "LONLAT                                  locations in spherical coordinates\n"
       "     1                                  number of locations\n"
       "    350.2500    -33.5000\n",
       ""},
      {"another station's file", "station 41009\nlatitude 28.5\nlongitude -80.2\n", {},
       "LOCATIONS", 
       "buoyspec: warning: the station file data/41010.station is of station 41009, not 41010: "
       "the exports carry no position\n"
       "buoyspec: warning: the SWAN file run.sp2 has no position and gives LOCATIONS 0 0: give "
       "--lat and --lon, or put a station file STATION.station beside the archive\n"},
      {"a file that does not read", "station 41010\nlatitude north\n", {}, "LOCATIONS",
       "buoyspec: warning: the station file data/41010.station does not read (line 2: the "
       "latitude is not -90 to 90): the exports carry no position\n"
       "buoyspec: warning: the SWAN file run.sp2 has no position and gives LOCATIONS 0 0: give "
       "--lat and --lon, or put a station file STATION.station beside the archive\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    // The archive lies in a subfolder while the tool runs above it, so the station file is found
    // only if it is looked for beside the archive and not in the current folder.
    std::filesystem::create_directory(dir / "data");
    dir.write("data/41010_19.02", archive_of({{0, 10}, {1, 10}}));
    if (!c.station_file.empty()) dir.write("data/41010.station", c.station_file);
    // The flags of a case are the only source of a position besides the station file, so kPosition
    // must not be added. A longitude of 350.25 is expected back as given, not turned into -9.75.
    const ToolResult r = run_tool(
        dir, with({"--option", "0", "-o", "run.out", "--swan", "run.sp2", "data/41010_19.02"}, c.flags));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_written(r.err), c.warning);
    const std::string swan = dir.read("run.sp2");
    // The newline in front ties the match to the start of a line. Cases that give just LOCATIONS
    // check the keyword alone; the first case checks the zeros under it too.
    EXPECT_NE(swan.find("\n" + c.location), std::string::npos) << swan.substr(0, 800);
  }
}

// Archives of two stations: a run each.
TEST(ExportRuns, ABatchExportsEachArchive) {
  Scratch dir;
  std::filesystem::create_directory(dir / "in");
  // The archives differ in day, station, hours and in which hour is calm or without spectra, so
  // results that got mixed between the two jobs would not pass the checker.
  const std::vector<FixtureHour> feb6 = {{0, 10}, {1, 10, true}, {2, 10}};
  const std::vector<FixtureHour> feb7 = {{5, 10}, {6, 0}, {7, 10}};
  dir.write("in/41010_19.02", archive_of(feb6, 6));
  dir.write("in/41011_19.02b", archive_of(feb7, 7, 41011));
  // The folder "res" is not made beforehand: the tool has to create it. The one position on the
  // command line applies to both archives.
  const ToolResult r = run_tool(
      dir, with({"-q", "-j", "2", "--option", "0", "--output-dir", "res", "--export", "netcdf,swan,csv",
                 "in/41010_19.02", "in/41011_19.02b"},
                kPosition));
  ASSERT_EQ(r.status, 0) << r.err;
  // Jobs on several threads: standard error holds the tool's lines only
  // (HDF5 prints its own failures on threads not told otherwise).
  std::size_t start = 0;
  // Walks through standard error line by line; the prefix is 10 characters long with its space. A
  // last line without a newline ends the loop as well, and empty output skips it.
  while (start < r.err.size()) {
    EXPECT_EQ(r.err.compare(start, 10, "buoyspec: "), 0) << r.err.substr(start, 200);
    start = r.err.find('\n', start);
    start = start == std::string::npos ? r.err.size() : start + 1;
  }
  // The names are built as std::string so that the suffixes can be added to them below. Both
  // tuples must have the same type to form one list.
  for (const auto& [name, hours, dd, station] :
       {std::tuple{std::string("res/41010_19.02"), feb6, 6, 41010},
        std::tuple{std::string("res/41011_19.02b"), feb7, 7, 41011}}) {
    Expect e;
    // In a batch the suffix is added to the archive's full name, so 41011_19.02b gives
    // 41011_19.02b.nc and keeps its ending.
    e.parts.push_back({{name + ".nc", name + ".sp2", ""}, hours, 10});
    e.csv = name + ".csv";
    e.dd = dd;
    e.station = station;
    EXPECT_EQ(check_with_clients(dir, e), "") << name;
  }
}

}  // namespace
}  // namespace buoyspec

namespace buoyspec {
namespace {

// The exports say which estimate made their spectra.
TEST(ExportRuns, TheEstimatorIsRecorded) {
  // The two estimates that have to be asked for; the default, closed-form, is looked for in the
  // header checks of the first test.
  for (const char* estimator : {"exact", "lygre-krogstad"}) {
    SCOPED_TRACE(estimator);
    Scratch dir;
    dir.write("41010_19.02", archive_of(kHours));
    const ToolResult r =
        run_tool(dir, with({"--option", "0", "-o", "run.out", "--netcdf", "run.nc", "--swan",
                            "run.sp2", "--estimator", estimator, "41010_19.02"},
                           kPosition));
    ASSERT_EQ(r.status, 0) << r.err;
    // The NetCDF file is read through ncdump and the SWAN file as plain text, where the estimate
    // stands on a comment line that begins with $.
    const ToolResult h = run_program(BUOYSPEC_NCDUMP, {"-h", "run.nc"}, dir, "");
    EXPECT_NE(h.out.find(":estimator = \"" + std::string(estimator) + "\" ;"), std::string::npos)
        << h.out;
    EXPECT_NE(dir.read("run.sp2").find("$   Directional estimate: " + std::string(estimator)),
              std::string::npos);
  }
}

}  // namespace
}  // namespace buoyspec
