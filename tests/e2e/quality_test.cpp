// What the exports and the pictures say of hours whose directions were not
// all measured, whose estimate fell back, that came from realtime files or
// after a gap: the flags, the fill values, the CSV cells, the SWAN comment,
// the warnings and the pictures' texts, read back as users read them
// (xarray and Python's csv module; the plotter's --verbose record).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

const std::string kScripts = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/e2e/exports";
constexpr int kStation = 41010;

// A band as the archive holds it: energy x 100000, r1 and r2 x 100,
// alpha1 and alpha2 in degrees.
struct Band {
  int energy = 50000;
  int r1 = 60, r2 = 30;
  int alpha1 = 250, alpha2 = 250;
};
constexpr int kBands = 8;  // 0.05 Hz up by 0.01 Hz, each 0.01 Hz wide

// Bands of a hour: a peak at band 4 (0.08 Hz), the others weaker, every
// band from `from` degrees unless the case says otherwise.
std::vector<Band> swell(int from = 250) {
  const int energy[kBands] = {20000, 60000, 150000, 300000, 180000, 90000, 40000, 15000};
  std::vector<Band> bands;
  for (int e : energy) bands.push_back({e, 60, 30, from, from});
  return bands;
}

struct Hour {
  int hh = 0;
  std::vector<Band> bands = swell();
};

std::string archive_of(const std::vector<Hour>& hours) {
  std::string text;
  for (const Hour& h : hours) {
    const Stamp t{19, 2, 6, h.hh, 0};
    text += a_line(kStation, t, kBands) + "\n" + b_line(kStation, t) + "\n";
    for (int j = 0; j < kBands; j += 3) {
      std::vector<IBand> group;
      for (int g = j; g < kBands && g < j + 3; ++g) {
        const Band& b = h.bands[static_cast<std::size_t>(g)];
        group.push_back({500 + 100 * g, b.r1, b.r2, 10 * b.alpha1, 10 * b.alpha2,
                         (b.energy + 50) / 100});
      }
      text += i_line(kStation, t, group) + "\n";
    }
    for (int j = 0; j < kBands; j += 5) {
      std::vector<KBand> group;
      for (int g = j; g < kBands && g < j + 5; ++g)
        group.push_back({500 + 100 * g, h.bands[static_cast<std::size_t>(g)].energy});
      text += k_line(kStation, t, group) + "\n";
    }
  }
  return text;
}

// What the reader prints of one hour, split into its fields.
struct HourLine {
  std::string hs, dm, dp, dspr, quality, bands, csv, swan;
};

std::vector<HourLine> hour_lines(const std::string& out, std::string& file_line) {
  std::vector<HourLine> hours;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("FILE ", 0) == 0) {
      file_line = line;
      continue;
    }
    if (line.rfind("HOUR ", 0) != 0) continue;
    auto field = [&](const std::string& key, const std::string& next) {
      const std::size_t at = line.find(" " + key + "=") + key.size() + 2;
      const std::size_t end = next.empty() ? line.size() : line.find(" " + next + "=", at);
      return line.substr(at, end - at);
    };
    hours.push_back({field("hs", "dm"), field("dm", "dp"), field("dp", "dspr"),
                     field("dspr", "quality"), field("quality", "bands"), field("bands", "csv"),
                     field("csv", "swan"), field("swan", "")});
  }
  return hours;
}

// The parameters line of a picture's --verbose record, and its marks.
struct Picture {
  std::string parameters;
  bool wave_arrow = false;
  int undirected_marks = 0;
};

Picture picture_of(const std::string& verbose) {
  Picture p;
  for (const std::string& line : split_lines(verbose)) {
    if (line.rfind("text parameters ", 0) == 0) p.parameters = line.substr(line.find('"'));
    if (line.rfind("mark wave ", 0) == 0) p.wave_arrow = true;
    if (line.rfind("mark undirected ", 0) == 0) ++p.undirected_marks;
  }
  return p;
}

// The CSV's dm cell, the NetCDF dm and the picture's mean direction are one
// value: "mean direction 251°" in the title, "251.23" in the CSV.
void expect_one_mean_direction(const HourLine& h, const Picture& p) {
  ASSERT_NE(h.dm, "-");
  const double dm = std::stod(h.dm);
  const std::string csv_dm = h.csv.substr(0, h.csv.find('|'));
  EXPECT_NEAR(std::stod(csv_dm), dm, 0.005 + 1e-9);
  char title[64];
  std::snprintf(title, sizeof title, "mean direction %.0f\\xc2\\xb0", dm);
  EXPECT_NE(p.parameters.find(title), std::string::npos) << p.parameters << " for dm " << dm;
}

TEST(ExportQuality, WhatEachHourSaysOfItself) {
  struct Case {
    const char* name;
    std::vector<Hour> hours;
    std::vector<std::string> flags;  // the run's options beyond the exports
    std::string station_file;        // "" : none
    // Of the last hour: its flags, its flagged bands, which directions are
    // fill values ("dm dp dspr" of them), the SWAN comment.
    std::string quality, bands;
    bool dm, dp;  // defined
    std::string swan;
    std::string warnings;  // all of standard error
    // The pictures of the last hour, NetCDF and 2-D.
    bool arrow;
    int marks;
    std::string file_line;
  };
  std::vector<Band> undirected = swell();
  for (Band& b : undirected) b.r1 = b.r2 = 0;
  std::vector<Band> peak_undirected = swell();
  peak_undirected[3].r1 = peak_undirected[3].r2 = 0;
  std::vector<Band> weak_undirected = swell();
  weak_undirected[0].r1 = weak_undirected[0].r2 = 0;
  weak_undirected[7].r1 = weak_undirected[7].r2 = 0;
  std::vector<Band> unreachable = swell();
  unreachable[2].r1 = 95;   // r2 far below what r1 needs: no distribution
  unreachable[2].r2 = 20;
  unreachable[5].r1 = 120;  // a ratio above 1
  const std::string realtime =
      "station 41010\narchive 41010_19.02\ninput realtime 41010.data_spec\n"
      "hours realtime 2019-02-06T00 2019-02-06T05\n";
  const std::string undirected_warning =
      "buoyspec: warning: bands with energy but no direction (r1 = r2 = 0), spread evenly and "
      "flagged no_direction, in 1 hour of the exports";
  const std::string no_wind_file = "FILE history=- source_files=- anemometer=[10.0]";
  const Case cases[] = {
      {"no direction anywhere", {{1, undirected}}, {}, "", "no_direction",
       "1:no_direction;2:no_direction;3:no_direction;4:no_direction;5:no_direction;6:no_direction;"
       "7:no_direction;8:no_direction",
       false, false, "date and time; 8 of 8 bands without direction, spread evenly",
       undirected_warning +
           "; in 1 of them they hold most of the energy: no mean direction and spread; in 1 the "
           "peak band is one: no peak direction\n"
           "buoyspec: warning: the quality flags of the 1 hour exported: 1 no_direction\n",
       false, 8, no_wind_file},
      {"no direction only in the peak band", {{1, peak_undirected}}, {}, "", "no_direction",
       "4:no_direction", true, false,
       "date and time; 1 of 8 bands without direction, spread evenly",
       undirected_warning +
           "; in 1 the peak band is one: no peak direction\n"
           "buoyspec: warning: the quality flags of the 1 hour exported: 1 no_direction\n",
       true, 1, no_wind_file},
      {"no direction in weak bands only", {{1, weak_undirected}}, {}, "", "no_direction",
       "1:no_direction;8:no_direction", true, true,
       "date and time; 2 of 8 bands without direction, spread evenly",
       undirected_warning + "\nbuoyspec: warning: the quality flags of the 1 hour exported: 1 "
                            "no_direction\n",
       true, 2, no_wind_file},
      {"estimator fallbacks", {{1, unreachable}}, {"--estimator", "exact"}, "",
       "ratio_out_of_range,fallback_ratio_out_of_range,fallback_not_realisable",
       "3:fallback_not_realisable;6:ratio_out_of_range,fallback_ratio_out_of_range", true, true,
       "date and time",
       "buoyspec: warning: the quality flags of the 1 hour exported: 1 ratio_out_of_range, 1 "
       "fallback_ratio_out_of_range, 1 fallback_not_realisable\n"
       "buoyspec: warning: the exact estimate fell back to the closed form for 2 bands (1 ratio "
       "outside 0..1, 1 moments not realisable), first for 19020601\n",
       true, 0, no_wind_file},
      {"from realtime files", {{1, swell()}}, {}, realtime, "source_realtime_rounded", "-", true,
       true, "date and time",
       "buoyspec: warning: the quality flags of the 1 hour exported: 1 source_realtime_rounded\n",
       true, 0,
       "FILE history=1 hour came from NDBC's realtime files, which round each hour's densities "
       "to 1/100 of its peak and its directions to 4 degrees: against NDBC's own summary their "
       "Hs and Tm02 come out low, by about 0.02 m and 0.13 s source_files=41010.data_spec "
       "(realtime) anemometer=[10.0]"},
      {"after a gap", {{1, swell()}, {4, swell(300)}}, {}, "", "gap_before", "-", true, true,
       "date and time",
       "buoyspec: warning: the quality flags of the 2 hours exported: 1 gap_before\n", true, 0,
       no_wind_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    dir.write("41010_19.02", archive_of(c.hours));
    if (!c.station_file.empty()) dir.write("41010.station", c.station_file);
    std::vector<std::string> args = {"--option", "1",        "-o",    "run.2d", "--netcdf",
                                     "run.nc",   "--csv",    "run.csv", "--swan", "run.sp2",
                                     "--lat",    "28.906",   "--lon",   "-78.485"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back("41010_19.02");
    const ToolResult r = run_program(BUOYSPEC_EXE, args, dir, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(without_written(r.err), c.warnings);

    const ToolResult read = run_program(
        BUOYSPEC_PYTHON, {kScripts + "/read_hours.py", "run.nc", "run.csv", "run.sp2"}, dir, "");
    ASSERT_EQ(read.status, 0) << read.out << read.err;
    std::string file_line;
    const std::vector<HourLine> hours = hour_lines(read.out, file_line);
    ASSERT_EQ(hours.size(), c.hours.size()) << read.out;
    const HourLine& h = hours.back();
    EXPECT_EQ(h.quality, c.quality);
    EXPECT_EQ(h.bands, c.bands);
    EXPECT_EQ(h.dm == "-", !c.dm) << h.dm;
    EXPECT_EQ(h.dspr == "-", !c.dm) << h.dspr;
    EXPECT_EQ(h.dp == "-", !c.dp) << h.dp;
    EXPECT_NE(h.hs, "-");
    // The CSV: the same fill values as empty cells, the flags as words.
    const std::string quality_words = c.quality == "-" ? "" : c.quality;
    std::string words = quality_words;
    for (char& ch : words)
      if (ch == ',') ch = ' ';
    const std::vector<std::string> cells = [&] {
      std::vector<std::string> v;
      std::size_t start = 0;
      for (std::size_t bar; (bar = h.csv.find('|', start)) != std::string::npos; start = bar + 1)
        v.push_back(h.csv.substr(start, bar - start));
      v.push_back(h.csv.substr(start));
      return v;
    }();
    ASSERT_EQ(cells.size(), 5u) << h.csv;
    EXPECT_EQ(cells[0].empty(), !c.dm) << h.csv;
    EXPECT_EQ(cells[1].empty(), !c.dp) << h.csv;
    EXPECT_EQ(cells[2].empty(), !c.dm) << h.csv;
    EXPECT_EQ(cells[4], words);
    EXPECT_EQ(h.swan, c.swan);
    EXPECT_EQ(file_line, c.file_line);

    // The pictures of the hour: the NetCDF export's and the 2-D file's.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "190206%02d", c.hours.back().hh);
    for (const char* file : {"run.nc", "run.2d"}) {
      SCOPED_TRACE(file);
      const ToolResult plot = run_program(BUOYSPEC_PLOT_EXE,
                                          {file, "--time", stamp, "-o", "hour.png", "-v"}, dir, "");
      ASSERT_EQ(plot.status, 0) << plot.err;
      const Picture p = picture_of(plot.out);
      EXPECT_EQ(p.wave_arrow, c.arrow);
      EXPECT_EQ(p.undirected_marks, c.marks);
      EXPECT_EQ(p.parameters.find("no direction data") != std::string::npos, !c.dm)
          << p.parameters;
      if (c.dm) expect_one_mean_direction(h, p);
    }
  }
}

// Copies a sample of tests/tools/import/data into `dir`.
void copy_sample(const Scratch& dir, const std::string& name) {
  std::filesystem::copy_file(std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/" + name,
                             dir / name);
}

std::vector<std::string> export_run(const std::string& archive) {
  return {"--option", "1", "-o", "run.2d", "--export", "netcdf,swan,csv", archive};
}

// NDBC's NetCDF sample of 42098: its first eleven hours (2015-06-09 11 to
// 21 h) have energy in every band and no directional value at all. Through
// the importer and every export they have no direction anywhere, and their
// pictures no arrow; the hours after have theirs.
TEST(ExportQuality, TheNetcdfSampleWithoutDirections) {
  Scratch dir;
  copy_sample(dir, "42098w9999.nc");
  const ToolResult imported = run_program(BUOYSPEC_IMPORT_EXE, {"42098w9999.nc"}, dir, "");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const ToolResult r = run_program(BUOYSPEC_EXE, export_run("42098_15.06"), dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_written(r.err),
            "buoyspec: warning: bands with energy but no direction (r1 = r2 = 0), spread evenly "
            "and flagged no_direction, in 11 hours of the exports; in 11 of them they hold most of "
            "the energy: no mean direction and spread; in 11 the peak band is one: no peak "
            "direction\n"
            "buoyspec: warning: the quality flags of the 100 hours exported: 11 no_direction, 100 "
            "source_netcdf, 100 wind_unknown\n");

  const ToolResult read = run_program(
      BUOYSPEC_PYTHON, {kScripts + "/read_hours.py", "run.nc", "run.csv", "run.sp2"}, dir, "");
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  std::string file_line;
  const std::vector<HourLine> hours = hour_lines(read.out, file_line);
  ASSERT_EQ(hours.size(), 100u);
  // No wind, so no anemometer height; the source file and its kind.
  EXPECT_EQ(file_line, "FILE history=- source_files=42098w9999.nc (netcdf) anemometer=-");
  for (std::size_t t = 0; t < hours.size(); ++t) {
    SCOPED_TRACE(t);
    const HourLine& h = hours[t];
    EXPECT_NE(h.hs, "-");
    if (t < 11) {
      EXPECT_EQ(h.quality, "no_direction,source_netcdf,wind_unknown");
      EXPECT_EQ(h.dm, "-");
      EXPECT_EQ(h.dp, "-");
      EXPECT_EQ(h.dspr, "-");
      // dm, dp and dspr empty; the flags as a number and as words.
      EXPECT_EQ(h.csv, "|||2561|no_direction source_netcdf wind_unknown");
      EXPECT_NE(h.swan.find(" bands without direction, spread evenly"), std::string::npos) << h.swan;
    } else {
      EXPECT_EQ(h.quality, "source_netcdf,wind_unknown");
      EXPECT_NE(h.dm, "-");
      EXPECT_EQ(h.swan, "date and time");
    }
  }

  // The first and the last of those hours drawn from the NetCDF export and
  // from the 2-D file: no direction data, no arrow, the bands marked.
  for (const char* stamp : {"15060911", "15060921"})
    for (const char* file : {"run.nc", "run.2d"}) {
      SCOPED_TRACE(std::string(file) + " " + stamp);
      const ToolResult plot = run_program(BUOYSPEC_PLOT_EXE,
                                          {file, "--time", stamp, "-o", "hour.png", "-v"}, dir, "");
      ASSERT_EQ(plot.status, 0) << plot.err;
      const Picture p = picture_of(plot.out);
      EXPECT_NE(p.parameters.find("no direction data"), std::string::npos) << p.parameters;
      EXPECT_FALSE(p.wave_arrow);
      EXPECT_GT(p.undirected_marks, 40);
    }
}

// The hour the exports and the pictures used to tell apart: the NetCDF
// export's hs and dm, the CSV's, the NetCDF picture's title (which worked
// them out its own way: Hs 1.90 m and 25 degrees beside the file's 1.91 m
// and 27.2) and the 2-D file's. 41010 at 2019-02-06 01 h and 2019-02-08
// 18 h, from NDBC's historical files; now one value everywhere.
TEST(ExportQuality, OneValueOfHsAndMeanDirectionEverywhere) {
  Scratch dir;
  std::vector<std::string> args = {"-o", "."};
  for (const char* letter : {"w", "d", "i", "j", "k"}) {
    const std::string name = std::string("41010") + letter + "2019part.txt.gz";
    copy_sample(dir, name);
    args.push_back(name);
  }
  ASSERT_EQ(run_program(BUOYSPEC_IMPORT_EXE, args, dir, "").status, 0);
  const ToolResult r = run_program(BUOYSPEC_EXE, export_run("41010_19.02"), dir, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolResult read =
      run_program(BUOYSPEC_PYTHON, {kScripts + "/read_hours.py", "run.nc", "run.csv"}, dir, "");
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  std::string file_line;
  const std::vector<HourLine> hours = hour_lines(read.out, file_line);
  ASSERT_EQ(hours.size(), 99u);
  const std::vector<std::string> csv = split_lines(dir.read("run.csv"));
  struct Case {
    const char* stamp;
    const char* time;  // as the CSV writes it
  } cases[] = {{"19020601", "2019-02-06T01:00:00Z"}, {"19020818", "2019-02-08T18:00:00Z"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    // The CSV row of the hour (hs with 4 decimals, dm with 2), and the same
    // hour of the NetCDF file, in the same order.
    std::size_t at = 1;
    while (at < csv.size() && csv[at].rfind(c.time, 0) != 0) ++at;
    ASSERT_LT(at, csv.size());
    const HourLine& h = hours[at - 1];
    const double hs = std::stod(h.hs), dm = std::stod(h.dm);
    std::vector<std::string> cells;
    std::size_t start = 0;
    const std::string& row = csv[at];
    for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
      cells.push_back(row.substr(start, comma - start));
    ASSERT_GT(cells.size(), 6u) << row;
    EXPECT_NEAR(std::stod(cells[2]), hs, 0.5e-4 + 1e-9);
    EXPECT_NEAR(std::stod(cells[6]), dm, 0.5e-2 + 1e-9);
    char title[96];
    std::snprintf(title, sizeof title, "\"Hs %.2f m    Tp ", hs);
    const std::string hs_text = title;
    std::snprintf(title, sizeof title, "mean direction %.0f\\xc2\\xb0", dm);
    const std::string dm_text = title;
    for (const char* file : {"run.nc", "run.2d"}) {
      SCOPED_TRACE(file);
      const ToolResult plot = run_program(
          BUOYSPEC_PLOT_EXE, {file, "--time", c.stamp, "-o", "hour.png", "-v"}, dir, "");
      ASSERT_EQ(plot.status, 0) << plot.err;
      const Picture p = picture_of(plot.out);
      EXPECT_EQ(p.parameters.rfind(hs_text, 0), 0u) << p.parameters;
      EXPECT_NE(p.parameters.find(dm_text), std::string::npos) << p.parameters;
      EXPECT_TRUE(p.wave_arrow);
    }
  }
}

}  // namespace
}  // namespace buoyspec
