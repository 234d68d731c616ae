// How rows become the tool's hours: matching the five spectral files by date
// and time, hours that lack one of them, rows out of order or repeated,
// standard met rows every 10 minutes, two spectral times in one hour, and
// the split into one file per station and month.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

std::vector<std::string> args_for(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"--anemometer-height", "4"};
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

// Replaces one 41010 sample in `dir` by `text` (gzip-compressed).
void replace_sample(const Scratch& dir, const std::string& name, const std::string& text) {
  write_gz((dir / name).string(), text);
}

// An hour that lacks one of the four directional rows keeps its bands,
// written without direction; one that lacks its energy density has no
// spectral lines. Either way the density, where there, gives the wave
// summary.
TEST(ImportHours, AnHourLackingOneSpectralFileLosesItsDirectionsOrItsBands) {
  struct Case {
    const char* file;  // loses row 34, 2019-02-07 11:40
    const char* report;
    int nband, i_lines, k_lines;
  } cases[] = {
      {"41010k2019part.txt.gz",
       "41010_19.02: 99 hours, 47 bands, 99 hours without meteorology, 0 hours without spectral "
       "lines, 47 bands without direction in 1 hours\n"
       "41010.station: the sources of 1 archive file, no position\n",
       47, 16, 10},
      {"41010w2019part.txt.gz",
       "41010_19.02: 99 hours, 47 bands, 99 hours without meteorology, 1 hours without spectral "
       "lines\n"
       "41010.station: the sources of 1 archive file, no position\n",
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scratch dir;
    copy_samples(dir, spectral_41010());
    replace_sample(dir, c.file, without_row(read_text(sample_path(c.file)), 34));
    ToolResult r = run_import(dir, args_for(spectral_41010()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.report);
    const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
    ASSERT_EQ(hours.size(), 99u);
    for (std::size_t h = 0; h < hours.size(); ++h) {
      const bool gap = h == 34;
      EXPECT_EQ(hours[h].nband, gap ? c.nband : 47) << h;
      EXPECT_EQ(hours[h].i_lines, gap ? c.i_lines : 16) << h;
      EXPECT_EQ(hours[h].k_lines, gap ? c.k_lines : 10) << h;
      EXPECT_TRUE(hours[h].has_b) << h;
    }
    EXPECT_EQ(hours[34].date.dd, 7);
    EXPECT_EQ(hours[34].date.hh, 11);
    for (int b = 1; b <= hours[34].i_count; ++b) {
      EXPECT_EQ(hours[34].i_bands.r1[b], 0.0f) << b;
      EXPECT_EQ(hours[34].i_bands.r2[b], 0.0f) << b;
    }
  }
  // The density is there where the 'k' row is not, so the hour keeps its
  // wave summary.
  Scratch dir;
  copy_samples(dir, spectral_41010());
  const std::string k = "41010k2019part.txt.gz";
  replace_sample(dir, k, without_row(read_text(sample_path(k)), 34));
  ASSERT_EQ(run_import(dir, args_for(spectral_41010())).status, 0);
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  const NdbcFile w = read_ndbc(sample_path("41010w2019part.txt.gz"));
  EXPECT_NEAR(hours[34].met.hsig, 40.0 * std::sqrt(m0_of(w.freqs, w.rows[34])), 0.5 + 1e-9);
}

TEST(ImportHours, RowsOutOfOrderAreSortedAndRepeatedRowsMerged) {
  Scratch reference;
  import_41010(reference);
  const std::string expected = reference.read("41010_19.02");

  Scratch dir;
  copy_samples(dir, spectral_41010());
  const std::string w = "41010w2019part.txt.gz", d = "41010d2019part.txt.gz";
  const std::string w_text = read_text(sample_path(w));
  std::vector<std::size_t> reversed(data_rows(w_text));
  for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = reversed.size() - 1 - i;
  replace_sample(dir, w, reordered(w_text, reversed));
  // The 'd' file holds its third row twice, once more at the end.
  const std::string d_text = read_text(sample_path(d));
  std::vector<std::size_t> repeated(data_rows(d_text));
  for (std::size_t i = 0; i < repeated.size(); ++i) repeated[i] = i;
  repeated.push_back(2);
  replace_sample(dir, d, reordered(d_text, repeated));

  ToolResult r = run_import(dir, args_for(spectral_41010()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("41010w2019part.txt.gz: rows out of time order, sorted"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 repeated 'd' (alpha1) row(s) with the same values left out"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("41010_19.02"), expected);
}

TEST(ImportHours, RepeatedRowsWithOtherValuesAreAnError) {
  Scratch dir;
  copy_samples(dir, spectral_41010());
  const std::string d = "41010d2019part.txt.gz";
  std::string text = read_text(sample_path(d));
  // A second row for 2019-02-06 02:40 whose first band differs.
  ASSERT_EQ(text.back(), '\n');
  text += lines_of(with_value(text, 2, 0, "7"))[3] + "\n";
  replace_sample(dir, d, text);
  ToolResult r = run_import(dir, args_for(spectral_41010()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("41010d2019part.txt.gz: line 101: a second 'd' (alpha1) row for "
                       "2019-02-06 02:40 with other values than 41010d2019part.txt.gz line 4"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(dir.exists("41010_19.02"));
}

TEST(ImportHours, TenMinuteMetRowsWithoutSpectra) {
  Scratch dir;
  const std::string h = "46097h201908qc.txt";
  copy_samples(dir, {h});
  ToolResult r = run_import(dir, args_for({h}));
  ASSERT_EQ(r.status, 0) << r.err;
  // 288 rows of 1-2 August: the tool's hours 00 of the 1st to 00 of the 3rd.
  EXPECT_EQ(r.out,
            "46097_19.08: 49 hours, 0 bands, 0 hours without meteorology, 49 hours without "
            "spectral lines\n"
            "46097.station: the sources of 1 archive file, no position\n");
  const std::vector<DecodedHour> hours = decode_archive(dir.read("46097_19.08"));
  ASSERT_EQ(hours.size(), 49u);
  // Each hour is written at the row nearest its full hour ...
  EXPECT_EQ(hours[0].date.hh, 0);
  EXPECT_EQ(hours[0].date.mn, 0);
  EXPECT_EQ(hours[1].date.hh, 1);
  EXPECT_EQ(hours[1].date.mn, 0);
  EXPECT_EQ(hours[48].date.dd, 2);
  EXPECT_EQ(hours[48].date.hh, 23);
  EXPECT_EQ(hours[48].date.mn, 50);
  // ... with that row's values; the waves come from the 01:10 row, the
  // nearest of the hour that has them:
  // 2019 08 01 01 00 225  1.2 99.0 99.00 99.00 99.00 999 1017.0  16.4  13.4 999.0
  // 2019 08 01 01 10 183  1.2 99.0  0.95  7.70 99.00 291 1017.0  16.2  13.4 999.0
  const MetFields& m = hours[1].met;
  EXPECT_EQ(m.wdir, 2250);
  EXPECT_EQ(m.ws, 120);
  EXPECT_EQ(m.pres, 10170);
  EXPECT_EQ(m.tair, 164);
  EXPECT_EQ(m.tsea, 1340);
  EXPECT_EQ(m.tdew, 9999);
  EXPECT_EQ(m.hsig, 10);  // 0.95 m
  EXPECT_EQ(m.tdom, 77);
  EXPECT_EQ(m.wvdir, 291);
  EXPECT_EQ(m.tavg, 990);  // no average period in any row: 99.0 beside the others

  ToolResult tool = run_tool(dir, "46097_19.08\n0\n99999999\n0\n0\nx.out\n");
  ASSERT_EQ(tool.status, 0) << tool.err;
  const std::vector<std::string> rows = lines_of(dir.read("x.out"));
  ASSERT_EQ(rows.size(), 49u);
  EXPECT_EQ(rows[1].substr(0, 41), "   0 19  8  1  1   1.00   7.7  99.0  291.");
}

// A met file for 41010 with 10-minute rows around the first spectral time
// (2019-02-06 00:40) and a row in an hour without spectra.
TEST(ImportHours, TenMinuteMetRowsNearestTheSpectralTime) {
  Scratch dir;
  dir.write("41010h2019.txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP\n"
            "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec deg    hPa  degC  degC  degC\n"
            "2019 02 06 00 30 100  5.0 99.0 99.00 99.00 99.00 999 1010.0  20.0  22.0  15.0\n"
            "2019 02 06 00 40 999 99.0 99.0 99.00 99.00 99.00 999 1011.0  21.0 999.0  16.0\n"
            "2019 02 06 00 50 120  7.0 99.0  2.50 99.00 99.00 999 1012.0  22.0  24.0  17.0\n"
            "2019 02 06 01 20 130  8.0 99.0  3.00 99.00 99.00 999 1013.0  23.0  25.0  18.0\n"
            // The spectral files have no row at 06:40: the tool's hour 07.
            "2019 02 06 06 50 140  9.0 99.0  1.20 99.00 99.00 999 1014.0  24.0  26.0  19.0\n");
  import_41010(dir, {"41010h2019.txt"});
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(hours.size(), 100u);
  // Hour 01 at the spectral time 00:40: the 00:40 row for what it has, the
  // earlier of the equally near 00:30 and 00:50 rows for the wind and the
  // sea temperature, the 00:50 row for the wave height.
  const MetFields& first = hours[0].met;
  EXPECT_EQ(hours[0].date.mn, 40);
  EXPECT_EQ(first.pres, 10110);
  EXPECT_EQ(first.tair, 210);
  EXPECT_EQ(first.ws, 500);
  EXPECT_EQ(first.wdir, 1000);
  EXPECT_EQ(first.tsea, 2200);
  EXPECT_EQ(first.hsig, 25);
  // Hour 07 exists from the met row alone, at its time, without bands.
  const auto six = std::find_if(hours.begin(), hours.end(), [](const DecodedHour& h) {
    return h.date.dd == 6 && h.date.hh == 6;
  });
  ASSERT_NE(six, hours.end());
  EXPECT_EQ(six->date.mn, 50);
  EXPECT_EQ(six->nband, 0);
  EXPECT_EQ(six->met.ws, 900);
  EXPECT_EQ(six->met.hsig, 12);
  EXPECT_EQ(six - hours.begin(), 6);  // in time order, after 05:40
}

TEST(ImportHours, TwoSpectralTimesInOneHourKeepTheOneNearestTheFullHour) {
  Scratch dir;
  copy_samples(dir, spectral_41010());
  // Every file gets a copy of its first row (00:40) at 01:10, the density
  // with another value in band 0.1100 Hz so that the kept row can be told
  // apart.
  for (const std::string& name : spectral_41010()) {
    std::string text = read_text(sample_path(name));
    if (name[5] == 'w') text = with_value(text, 0, 15, "9.99");
    std::string row = lines_of(text)[1];
    const std::string first = row.substr(0, 16);
    ASSERT_EQ(first, "2019 02 06 00 40");
    row.replace(0, 16, "2019 02 06 01 10");
    replace_sample(dir, name, read_text(sample_path(name)) + row + "\n");
  }
  ToolResult r = run_import(dir, args_for(spectral_41010()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("1 spectral time(s) left out"), std::string::npos) << r.err;
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(hours.size(), 99u);
  EXPECT_EQ(hours[0].date.hh, 1);
  EXPECT_EQ(hours[0].date.mn, 10);
  EXPECT_NEAR(hours[0].k_bands.energy_m2_hz[16], 9.99, 1e-6);
  EXPECT_EQ(hours[1].date.hh, 1);
  EXPECT_EQ(hours[1].date.mn, 40);
}

// Five spectral files of three bands for the given times, as `dir/41010?YEAR.txt`.
std::vector<std::string> three_band_files(const Scratch& dir, int year,
                                          const std::vector<std::string>& times) {
  const char* values[5] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", "50 60 70", "30 40 50"};
  std::vector<std::string> names;
  const char letters[] = "wdijk";
  for (int k = 0; k < 5; ++k) {
    std::string text = "#YY  MM DD hh mm .0800 .0900 .1000\n";
    for (const std::string& t : times) text += t + " " + values[k] + "\n";
    const std::string name = std::string("41010") + letters[k] + std::to_string(year) + ".txt";
    dir.write(name, text);
    names.push_back(name);
  }
  return names;
}

TEST(ImportHours, OneFilePerMonthOfTheToolsHoursInTimeOrder) {
  Scratch dir;
  std::vector<std::string> files =
      three_band_files(dir, 2019, {"2019 02 01 00 40", "2019 01 31 23 40", "2019 01 31 22 40"});
  std::vector<std::string> older = three_band_files(dir, 2018, {"2018 12 31 23 40"});
  files.insert(files.end(), older.begin(), older.end());
  ToolResult r = run_import(dir, args_for(files));
  ASSERT_EQ(r.status, 0) << r.err;
  // 23:40 on the last day of a month is the first hour of the next month.
  EXPECT_EQ(r.out,
            "41010_19.01: 2 hours, 3 bands, 2 hours without meteorology, 0 hours without spectral "
            "lines\n"
            "41010_19.02: 2 hours, 3 bands, 2 hours without meteorology, 0 hours without spectral "
            "lines\n"
            "41010.station: the sources of 2 archive files, no position\n");
  const std::vector<DecodedHour> jan = decode_archive(dir.read("41010_19.01"));
  ASSERT_EQ(jan.size(), 2u);
  EXPECT_EQ(rounded_stamp(jan[0].date), 19010100);
  EXPECT_EQ(jan[0].date.yy, 18);
  EXPECT_EQ(rounded_stamp(jan[1].date), 19013123);
  const std::vector<DecodedHour> feb = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(feb.size(), 2u);
  EXPECT_EQ(rounded_stamp(feb[0].date), 19020100);
  EXPECT_EQ(rounded_stamp(feb[1].date), 19020101);

  ToolResult tool = run_tool(dir, "41010_19.02\n0\n99999999\n0\n0\nx.out\n");
  ASSERT_EQ(tool.status, 0) << tool.err;
  const std::vector<std::string> rows = lines_of(dir.read("x.out"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 17), "   0 19  2  1  0 ");
  EXPECT_EQ(rows[1].substr(0, 17), "   0 19  2  1  1 ");
}

}  // namespace
}  // namespace buoyspec::import_test
