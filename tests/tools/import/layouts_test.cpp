// NDBC's file layouts: the current one (41010), the older one without "#"
// and minutes (44004), the oldest with two-digit years (46042), gzip and
// plain text, r1/r2 as fractions, and the band count checks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

// The height is the one import_41010 uses; tests that compare archives byte for byte need both
// runs to have the same arguments.
std::vector<std::string> args_for(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"--anemometer-height", "4"};
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

// Four date columns and a density file alone: the import must succeed, with minute 0, and count
// what is absent instead of failing.
TEST(ImportLayouts, OlderLayoutWithoutMinuteColumn) {
  Scratch dir;
  copy_samples(dir, {"44004w2000.txt"});
  ToolResult r = run_import(dir, args_for({"44004w2000.txt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // 114 is 38 bands in each of 3 hours, all without direction because no direction file was given.
  EXPECT_EQ(r.out,
            "44004_00.01: 3 hours, 38 bands, 3 hours without meteorology, 0 hours without "
            "spectral lines, 114 bands without direction in 3 hours\n"
            "44004.station: the sources of 1 archive file, no position\n");
  const NdbcFile w = read_ndbc(sample_path("44004w2000.txt"));
  ASSERT_EQ(w.freqs.size(), 38u);
  const std::vector<DecodedHour> hours = decode_archive(dir.read("44004_00.01"));
  ASSERT_EQ(hours.size(), 3u);
  for (std::size_t h = 0; h < 3; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(hours[h].station, 44004);
    EXPECT_EQ(hours[h].date.yy, 0);
    EXPECT_EQ(hours[h].date.mm, 1);
    EXPECT_EQ(hours[h].date.dd, 1);
    EXPECT_EQ(hours[h].date.hh, static_cast<int>(h));
    EXPECT_EQ(hours[h].date.mn, 0);
    // Only the density file: the bands without direction (r1 = r2 = 0),
    // every density as the file gives it, and the wave summary.
    ASSERT_EQ(hours[h].nband, 38);
    EXPECT_EQ(hours[h].i_lines, 13);
    EXPECT_EQ(hours[h].k_lines, 8);
    // Decoded bands sit in slots 1 to 38, the sample's values in 0 to 37, hence b - 1.
    for (int b = 1; b <= 38; ++b) {
      EXPECT_EQ(hours[h].i_bands.r1[b], 0.0f) << b;
      EXPECT_EQ(hours[h].i_bands.r2[b], 0.0f) << b;
      EXPECT_NEAR(hours[h].k_bands.energy_m2_hz[b], w.rows[h][static_cast<std::size_t>(b - 1)],
                  1e-6)
          << b;
    }
    const double m0 = m0_of(w.freqs, w.rows[h]);
    // Four times the root of m0 is the wave height in metres, and the archive holds whole tenths:
    // m0 = 0.25 gives 2 m, written as 20. Rounding to a whole number may move it by up to 0.5.
    EXPECT_NEAR(hours[h].met.hsig, 40.0 * std::sqrt(m0), 0.5 + 1e-9);
    EXPECT_EQ(hours[h].met.wvdir, 0);  // no alpha1 file: no direction
  }
}

TEST(ImportLayouts, OldestLayoutWithTwoDigitYearsAndMissingRows) {
  Scratch dir;
  const std::string name = "46042w1996jan.txt.gz";
  copy_samples(dir, {name});
  ToolResult r = run_import(dir, args_for({name}));
  ASSERT_EQ(r.status, 0) << r.err;
  // 240 hours less 8 without waves leave 232, and 232 x 38 bands are the 8816 without direction.
  EXPECT_EQ(r.out,
            "46042_96.01: 240 hours, 38 bands, 240 hours without meteorology, 8 hours without "
            "spectral lines, 8816 bands without direction in 232 hours\n"
            "46042.station: the sources of 1 archive file, no position\n");
  // Missing values are reported but are no error: the status above is 0 and the hours stay in the
  // archive.
  EXPECT_NE(r.err.find("46042w1996jan.txt.gz: 8 row(s) with missing values"), std::string::npos)
      << r.err;
  const NdbcFile w = read_ndbc(sample_path(name));
  const std::vector<DecodedHour> hours = decode_archive(dir.read("46042_96.01"));
  ASSERT_EQ(hours.size(), 240u);
  int without_waves = 0;
  for (std::size_t h = 0; h < hours.size(); ++h) {
    EXPECT_EQ(hours[h].date.yy, 96);
    // An hour without waves keeps its place in the archive, so hours[h] and w.rows[h] are the same
    // hour. The first band is enough to tell, since a missing row is missing throughout.
    const bool missing = w.rows[h][0] >= 999.0;
    if (missing) {
      // No wave data: zeros, which the tool takes as "no wave data".
      ++without_waves;
      EXPECT_EQ(hours[h].met.hsig + hours[h].met.tavg + hours[h].met.tdom, 0) << h;
      EXPECT_EQ(hours[h].nband, 0) << h;
    } else {
      EXPECT_EQ(hours[h].nband, 38) << h;
      EXPECT_NEAR(hours[h].met.hsig, 40.0 * std::sqrt(m0_of(w.freqs, w.rows[h])), 0.5 + 1e-9) << h;
    }
  }
  // Makes sure both branches above were taken, and as often as the importer reported.
  EXPECT_EQ(without_waves, 8);

  // The tool writes a row for each hour with waves; the others have no wind
  // direction either, so they give no row.
  ToolResult tool = run_tool(dir, "46042_96.01\n0\n99999999\n0\n0\nx.out\n");
  ASSERT_EQ(tool.status, 0) << tool.err;
  // One line for each of the 240 - 8 hours with waves.
  EXPECT_EQ(lines_of(dir.read("x.out")).size(), 232u);
}

TEST(ImportLayouts, GzipAndPlainTextGiveTheSameArchive) {
  // Both runs write an archive of the same name, so each needs its own directory.
  Scratch zipped, plain;
  import_41010(zipped);
  std::vector<std::string> names;
  for (const std::string& gz : spectral_41010()) {
    // Cuts ".gz" and keeps the rest, so the names still tell the station and the kind of data.
    const std::string txt = gz.substr(0, gz.size() - 3);
    plain.write(txt, read_text(sample_path(gz)));
    names.push_back(txt);
  }
  ToolResult r = run_import(plain, args_for(names));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(plain.read("41010_19.02"), zipped.read("41010_19.02"));
}

// r1 and r2 written as fractions 0..1, as some years' files hold them.
std::string as_fractions(const std::string& text) {
  NdbcFile f = parse_ndbc(text);
  // Only the header line is carried over; the rows are written anew from the parsed numbers.
  std::string out = lines_of(text)[0] + "\n";
  char buf[32];
  for (std::size_t r = 0; r < f.rows.size(); ++r) {
    std::snprintf(buf, sizeof buf, "%04d %02d %02d %02d %02d", f.times[r][0], f.times[r][1],
                  f.times[r][2], f.times[r][3], f.times[r][4]);
    out += buf;
    for (double v : f.rows[r]) {
      // Two decimals keep whole hundredths exactly: 59 becomes 0.59. Finer values would be
      // rounded, and the archives could then differ.
      std::snprintf(buf, sizeof buf, " %5.2f", v / 100.0);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

TEST(ImportLayouts, RatiosAsFractionsAreScaledOnce) {
  Scratch hundredths, fractions;
  import_41010(hundredths);
  copy_samples(fractions, spectral_41010());
  // Rewrites the r1 and r2 files over the copies just made, so it has to follow copy_samples. The
  // other three files stay as they are.
  for (const char* name : {"41010j2019part.txt.gz", "41010k2019part.txt.gz"})
    write_gz((fractions / name).string(), as_fractions(read_text(sample_path(name))));
  ToolResult r = run_import(fractions, args_for(spectral_41010()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("41010j2019part.txt.gz: values read as fractions"), std::string::npos)
      << r.err;
  // Equal bytes show that the factor was applied exactly once: left unscaled, 0.59 would have been
  // stored as 1.
  EXPECT_EQ(fractions.read("41010_19.02"), hundredths.read("41010_19.02"));
}

// Which scale a file of r1 values is read in, decided from all its values.
TEST(ImportLayouts, RatioScaleIsDecidedFromTheWholeFile) {
  struct Case {
    const char* name;
    const char* rows[2];   // the r1 values of two hours
    // Whole numbers, so in a file read as hundredths 0.50, 0.80 and 0.75 each round to 1.
    int hundredths[2][3];  // as the 'I' lines then hold them
  } const cases[] = {
      {"fractions", {"0.59 0.80 0.75", "0.60 0.10 1.00"}, {{59, 80, 75}, {60, 10, 100}}},
      {"hundredths", {"59 80 75", "60 10 100"}, {{59, 80, 75}, {60, 10, 100}}},
      // One value above 1 makes the whole file hundredths, fractions or not.
      {"hundredths with points", {"0.50 0.80 0.75", "60.0 10.0 1.00"}, {{1, 1, 1}, {60, 10, 1}}},
      // Integers 0 and 1 only are hundredths too: fractions carry points.
      {"calm hundredths", {"0 1 1", "1 0 0"}, {{0, 1, 1}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    // Values for w, d, i and k, the same in every case; only the j file, written last, takes the
    // case's rows. The k file is in hundredths even when j holds fractions, so the scale has to be
    // chosen file by file.
    const char* other[4] = {"0.50 2.00 1.00", "250 260 270", "250 260 270", "30 40 50"};
    const char* letters = "wdik";
    std::vector<std::string> names;
    for (int k = 0; k < 5; ++k) {
      const char letter = k < 4 ? letters[k] : 'j';
      std::string text = "#YY  MM DD hh mm .0800 .0900 .1000\n";
      // Two hours, 00:00 and 01:00. In the third case the first hour alone looks like fractions,
      // and only the second shows that the file is not.
      for (int row = 0; row < 2; ++row)
        text += std::string("2019 02 06 0") + std::to_string(row) + " 00 " +
                (k < 4 ? other[k] : c.rows[row]) + "\n";
      names.push_back(std::string("41010") + letter + "2019.txt");
      dir.write(names.back(), text);
    }
    ToolResult r = run_import(dir, args_for(names));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
    ASSERT_EQ(hours.size(), 2u);
    for (int h = 0; h < 2; ++h)
      for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(hours[static_cast<std::size_t>(h)].i_bands.r1[b + 1],
                    c.hundredths[h][b] / 100.0, 1e-6)
            << "hour " << h << " band " << b;
  }
}

struct CountCase {
  const char* name;
  const char* file;
  // Takes the unpacked text of `file` and returns the altered one; the other four samples are
  // imported as they are.
  std::string (*change)(const std::string&);
  const char* message;
};

std::string drop_value_of_one_row(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  lines[3] = lines[3].substr(0, lines[3].find_last_not_of(' ') + 1);
  lines[3] = lines[3].substr(0, lines[3].find_last_of(' '));
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The last band cut from the header and every row.
std::string drop_last_band(const std::string& text) {
  std::string out;
  for (std::string l : lines_of(text)) {
    // Header and rows are shortened alike, so the file agrees with itself and only the comparison
    // with the density file can notice.
    l = l.substr(0, l.find_last_not_of(' ') + 1);
    out += l.substr(0, l.find_last_of(' ')) + "\n";
  }
  return out;
}

std::string shift_first_band(const std::string& text) {
  std::string out = text;
  // The header comes first, so the first match is its band .0200. The new word is as long, and the
  // count stays 47: only the frequencies differ.
  out.replace(out.find(".0200"), 5, ".0250");
  return out;
}

TEST(ImportLayouts, BandCountsAreCheckedOnEveryRowAndAcrossTheFiles) {
  const CountCase cases[] = {
      {"a row with a value fewer", "41010d2019part.txt.gz", drop_value_of_one_row,
       "41010d2019part.txt.gz: line 4: 46 values after the date, but the header names 47 columns"},
      {"a file with a band fewer", "41010k2019part.txt.gz", drop_last_band,
       "41010k2019part.txt.gz: 2019-02-06 00:40: 46 bands, but 41010w2019part.txt.gz has 47 at "
       "the same time"},
      {"other band frequencies", "41010i2019part.txt.gz", shift_first_band,
       "41010i2019part.txt.gz: 2019-02-06 00:40: 47 bands, but 41010w2019part.txt.gz has 47 with "
       "other frequencies at the same time"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    copy_samples(dir, spectral_41010());
    write_gz((dir / c.file).string(), c.change(read_text(sample_path(c.file))));
    ToolResult r = run_import(dir, args_for(spectral_41010()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The error must stop the import before an archive appears under its final name.
    EXPECT_FALSE(dir.exists("41010_19.02"));
  }
}

struct BadValueCase {
  const char* name;
  const char* file;
  std::size_t column;
  const char* value;
  const char* message;
};

TEST(ImportLayouts, ImpossibleValuesAreErrors) {
  // Columns count from 0 after the date: 0 is .0200, 1 to 13 are .0325 to .0925 and 14 is .1000,
  // which puts .0425 at 3 and .1600 at 20.
  const BadValueCase cases[] = {
      {"direction over 360", "41010d2019part.txt.gz", 3, "400",
       "41010d2019part.txt.gz: line 2: 2019-02-06 00:40: band .0425 Hz: alpha1 400 is not a "
       "direction of 0 to 360"},
      {"negative density", "41010w2019part.txt.gz", 20, "-0.10",
       "41010w2019part.txt.gz: line 2: 2019-02-06 00:40: band .1600 Hz: energy density -0.10 is "
       "not a value of 0 or more"},
      {"not a number", "41010j2019part.txt.gz", 0, "5x",
       "41010j2019part.txt.gz: line 2: column .0200: \"5x\" is not a number"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    copy_samples(dir, spectral_41010());
    write_gz((dir / c.file).string(),
             with_value(read_text(sample_path(c.file)), 0, c.column, c.value));
    ToolResult r = run_import(dir, args_for(spectral_41010()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(ImportLayouts, MissingHeaderIsAnError) {
  Scratch dir;
  // With no header to go by, the name alone marks this as historical text, so it reaches the
  // reader that has to refuse it.
  dir.write("41010w2019.txt", "2019 02 06 00 40 0.00 0.10\n");
  ToolResult r = run_import(dir, args_for({"41010w2019.txt"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("41010w2019.txt: line 1: no header line"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace buoyspec::import_test
