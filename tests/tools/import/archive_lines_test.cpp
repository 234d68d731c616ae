// The archive lines the importer writes, read back with the tool's own field
// decoders: band values in the 'I' and 'K' columns, the 'B' line's
// meteorology, missing markers and wave summary, and values too wide for
// their fields.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

// The density sample's name, shared by the rows of the table of too-wide values as the file each
// of them changes.
const std::string kW = "41010w2019part.txt.gz";

// Row h of each of the five files is the same hour, and the tests index them together with one h.
// Compared with the decoded lines, w is the density, d alpha1, i alpha2, j and k r1 and r2 times
// 100.
struct Samples41010 {
  NdbcFile w, d, i, j, k;
};

Samples41010 read_41010() {
  // The files are matched to the members by position alone, so this order must follow the
  // declaration w, d, i, j, k.
  return {read_ndbc(sample_path("41010w2019part.txt.gz")),
          read_ndbc(sample_path("41010d2019part.txt.gz")),
          read_ndbc(sample_path("41010i2019part.txt.gz")),
          read_ndbc(sample_path("41010j2019part.txt.gz")),
          read_ndbc(sample_path("41010k2019part.txt.gz"))};
}

std::size_t peak_of(const std::vector<double>& e) {
  std::size_t p = 0;
  // The strict comparison keeps the first of equal maxima: {1, 3, 3} gives 1. An empty list gives
  // 0, which is no valid index, so callers pass rows that hold bands.
  for (std::size_t b = 1; b < e.size(); ++b)
    if (e[b] > e[p]) p = b;
  return p;
}

TEST(ImportArchiveLines, BandsReadBackFromTheIAndKColumns) {
  Scratch dir;
  import_41010(dir);
  const Samples41010 s = read_41010();
  // Fatal, because the loop below indexes the source rows with the archive's hour number; both
  // counts must be 99 before it starts.
  ASSERT_EQ(s.w.rows.size(), 99u);
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(hours.size(), 99u);
  for (std::size_t h = 0; h < hours.size(); ++h) {
    const DecodedHour& hour = hours[h];
    const auto& t = s.w.times[h];
    SCOPED_TRACE(::testing::Message() << "hour " << h << " of the file");
    EXPECT_EQ(hour.station, 41010);
    // The lines carry a two-digit year: 2019 % 100 is 19.
    EXPECT_EQ(hour.date.yy, t[0] % 100);
    EXPECT_EQ(hour.date.mm, t[1]);
    EXPECT_EQ(hour.date.dd, t[2]);
    EXPECT_EQ(hour.date.hh, t[3]);
    EXPECT_EQ(hour.date.mn, t[4]);
    EXPECT_TRUE(hour.dates_agree);
    EXPECT_TRUE(hour.has_b);
    EXPECT_EQ(hour.nband, 47);
    EXPECT_EQ(hour.i_count, 47);
    EXPECT_EQ(hour.k_count, 47);
    EXPECT_EQ(hour.i_lines, 16);  // 15 of three bands, one of two
    EXPECT_EQ(hour.k_lines, 10);  // 9 of five bands, one of two
    for (std::size_t b = 0; b < 47; ++b) {
      // The decoded arrays count bands from 1 and the sample's columns from 0, so column 0 is
      // compared with slot 1 and column 46 with slot 47.
      const int slot = static_cast<int>(b) + 1;
      SCOPED_TRACE(::testing::Message() << "band " << s.w.freqs[b]);
      EXPECT_NEAR(hour.i_bands.freq_hz[slot], s.w.freqs[b], 1e-6);
      EXPECT_NEAR(hour.k_bands.freq_hz[slot], s.w.freqs[b], 1e-6);
      // The historical j and k files hold r x 100: not scaled a second time.
      EXPECT_NEAR(hour.i_bands.r1[slot], s.j.rows[h][b] / 100.0, 1e-6);
      EXPECT_NEAR(hour.i_bands.r2[slot], s.k.rows[h][b] / 100.0, 1e-6);
      EXPECT_NEAR(hour.i_bands.alpha1_from_deg[slot], s.d.rows[h][b], 1e-4);
      EXPECT_NEAR(hour.i_bands.alpha2_from_deg[slot], s.i.rows[h][b], 1e-4);
      // The same density stands on both kinds of line at different precision. The 'I' line may be
      // off by 0.0005, the 'K' line by a hundredth of that, so the 'K' check is the sharper one.
      EXPECT_NEAR(hour.i_bands.energy_m2_hz[slot], s.w.rows[h][b], 5e-4);
      EXPECT_NEAR(hour.k_bands.energy_m2_hz[slot], s.w.rows[h][b], 5e-6);
    }
  }
}

TEST(ImportArchiveLines, LinesStayWithinTheToolsColumns) {
  Scratch dir;
  import_41010(dir);
  for (const std::string& line : lines_of(dir.read("41010_19.02"))) {
    EXPECT_LE(line.size(), 120u) << line;
    EXPECT_EQ(line.substr(0, 9), "NDBC     ") << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
}

TEST(ImportArchiveLines, WithoutMetFileTheBLineCarriesMarkersAndTheComputedSummary) {
  Scratch dir;
  copy_samples(dir, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4.1"};
  // The begin and end iterators come from two calls, which is valid only as long as spectral_41010
  // returns a reference to one list and not a fresh copy.
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult r = run_import(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Samples41010 s = read_41010();
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(hours.size(), 99u);
  for (std::size_t h = 0; h < hours.size(); ++h) {
    SCOPED_TRACE(::testing::Message() << "hour " << h << " of the file");
    const MetFields& m = hours[h].met;
    // The anemometer height is held in tenths of a metre, so 4.1 m reads back as 41.
    EXPECT_EQ(m.ihum, 41);
    EXPECT_EQ(m.tair, 9999);
    EXPECT_EQ(m.tdew, 9999);
    EXPECT_EQ(m.pres, 99999);
    // The markers are fill values in each field's own unit: speed in hundredths makes 99.00 m/s
    // 9900, direction in tenths makes 999.0 degrees 9990.
    EXPECT_EQ(m.ws, 9900);
    EXPECT_EQ(m.wdir, 9990);
    EXPECT_EQ(m.tsea, 9999);
    const std::vector<double>& e = s.w.rows[h];
    const double m0 = m0_of(s.w.freqs, e);
    const double m2 = m2_of(s.w.freqs, e);
    // The dominant period and the wave direction both come from this band, so they must use the
    // same index.
    const std::size_t peak = peak_of(e);
    // Rounded to the nearest tenth.
    EXPECT_NEAR(m.hsig, 40.0 * std::sqrt(m0), 0.5 + 1e-9);
    // Significant height is 4 sqrt(m0) and mean period sqrt(m0 / m2); the factors 40 and 10 put
    // both in tenths. The tiny addition to 0.5 leaves room for floating-point error at a tie.
    EXPECT_NEAR(m.tavg, 10.0 * std::sqrt(m0 / m2), 0.5 + 1e-9);
    EXPECT_NEAR(m.tdom, 10.0 / s.w.freqs[peak], 0.5 + 1e-9);
    const int alpha1 = static_cast<int>(s.d.rows[h][peak]);
    // A direction of 0 is written as 360, so that north is not 0 in this field.
    EXPECT_EQ(m.wvdir, alpha1 == 0 ? 360 : alpha1);
  }
}

// A standard met file for the first three hours of the 41010 samples
// (spectra at hh:40, met rows at hh:50 of the same tool hour).
const char* kMet41010 =
    "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n"
    "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec deg    hPa  degC  degC  degC  nmi    ft\n"
    "2019 02 06 00 50 231  7.6  9.3  1.85  9.09  6.80  30 1017.3  15.7 23.45  10.2 99.0 99.00\n"
    "2019 02 06 01 50 999 99.0 99.0 99.00 99.00 99.00 999 9999.0 999.0 999.0 999.0 99.0 99.00\n"
    "2019 02 06 02 50  MM   MM   MM  2.10    MM    MM   0     MM  -3.5 -1.05 -12.5   MM    MM\n";

TEST(ImportArchiveLines, MetFileValuesAndMissingCodes) {
  Scratch dir;
  // The met file has to be in the directory before the import that names it runs.
  dir.write("41010h2019.txt", kMet41010);
  import_41010(dir, {"41010h2019.txt"});
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
  ASSERT_EQ(hours.size(), 99u);
  const Samples41010 s = read_41010();
  // The wave summary of hour h computed from the density and alpha1 files.
  struct Summary {
    int hsig, tavg, tdom, wvdir;
  };
  // Unlike the tolerance test above, this rounds to whole tenths itself, so the results can be
  // compared for equality.
  auto summary = [&](std::size_t h) {
    const std::vector<double>& e = s.w.rows[h];
    const double m0 = m0_of(s.w.freqs, e), m2 = m2_of(s.w.freqs, e);
    const std::size_t peak = peak_of(e);
    return Summary{static_cast<int>(std::lround(40.0 * std::sqrt(m0))),
                   static_cast<int>(std::lround(10.0 * std::sqrt(m0 / m2))),
                   static_cast<int>(std::lround(10.0 / s.w.freqs[peak])),
                   static_cast<int>(s.d.rows[h][peak])};
  };
  // Hour 0 needs no computed summary because its met row supplies each wave value.
  const Summary s1 = summary(1), s2 = summary(2);
  struct Expected {
    // The rows below fill these by position, so a reordered member would silently change what each
    // number is compared with.
    int tair, tdew, pres, ws, wdir, hsig, tavg, wvdir, tsea, tdom;
  };
  // Temperatures of air and dew point, pressure, wave height and periods are in tenths, as is wind
  // direction; wind speed and sea temperature are in hundredths. So 15.7 becomes 157, 7.6 m/s 760,
  // 23.45 degrees 2345, and a 9.09 s period 90.9, rounded to 91.
  const Expected expected[] = {
      // Every value from the met row; 1.85 m rounds to 1.9 m.
      {157, 102, 10173, 760, 2310, 19, 68, 30, 2345, 91},
      // 9-filled codes: the missing markers; the waves come from the density.
      {9999, 9999, 99999, 9900, 9990, s1.hsig, s1.tavg, s1.wvdir, 9999, s1.tdom},
      // "MM": missing; the met row's wave height beside the computed periods;
      // a wave direction of 0 is north (360); negative temperatures.
      {-35, -125, 99999, 9900, 9990, 21, s2.tavg, 360, -105, s2.tdom},
  };
  for (int h = 0; h < 3; ++h) {
    SCOPED_TRACE(h);
    const MetFields& m = hours[static_cast<std::size_t>(h)].met;
    const Expected& e = expected[h];
    EXPECT_EQ(m.tair, e.tair);
    EXPECT_EQ(m.tdew, e.tdew);
    EXPECT_EQ(m.pres, e.pres);
    EXPECT_EQ(m.ws, e.ws);
    EXPECT_EQ(m.wdir, e.wdir);
    EXPECT_EQ(m.hsig, e.hsig);
    EXPECT_EQ(m.tavg, e.tavg);
    EXPECT_EQ(m.wvdir, e.wvdir);
    EXPECT_EQ(m.tsea, e.tsea);
    EXPECT_EQ(m.tdom, e.tdom);
  }
}

TEST(ImportArchiveLines, TheToolReadsTheMetMarkersAsMissing) {
  Scratch dir;
  dir.write("41010h2019.txt", kMet41010);
  import_41010(dir, {"41010h2019.txt"});
  ToolResult r = run_tool(dir, "41010_19.02\n0\n19020603\n0\n0\nx.out\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(dir.read("x.out"));
  // Fatal, since rows 0 to 2 are read by index below.
  ASSERT_EQ(rows.size(), 3u);
  // Hour 1: a real wind, reduced from 4 m to 10 m (so stronger than 7.6).
  EXPECT_EQ(rows[0].substr(0, 23), "   0 19  2  6  1   1.90");
  // The output is cut by fixed columns: wind speed in the six from 41, wind direction in the six
  // from 47.
  const double u10 = std::stod(rows[0].substr(41, 6));
  EXPECT_GT(u10, 7.6);
  // The height correction may raise 7.6 m/s by a quarter at most (9.5 / 7.6 = 1.25); the test does
  // not depend on one exact profile formula.
  EXPECT_LT(u10, 9.5);
  EXPECT_EQ(rows[0].substr(47, 6), "  231.");
  // Hours 2 and 3: no wind, shown with the tool's own missing values.
  for (int h = 1; h < 3; ++h) {
    // Twelve columns take in speed and direction together, so a row with one missing and the other
    // present fails.
    EXPECT_EQ(rows[static_cast<std::size_t>(h)].substr(41, 12), "  99.0  999.")
        << rows[static_cast<std::size_t>(h)];
  }
  // The third met row has no wind but does have a height of 2.10 m, which must survive beside the
  // missing values.
  EXPECT_EQ(rows[2].substr(17, 6), "  2.10");
  EXPECT_EQ(rows[2].substr(35, 6), "  360.");
}

struct WideCase {
  const char* name;
  std::string file;  // the sample to change
  // Both count from 0: column 15 is the band at 0.1100 Hz, slot 16 of the decoded arrays.
  std::size_t row, column;
  // Kept as text because the importer's error quotes the value as the file spells it, "1000.00"
  // with both decimals.
  const char* value;
  bool fits;
  const char* message;
};

TEST(ImportArchiveLines, ValuesTooWideForTheirFieldsAreErrors) {
  // The limit lies between 999.99, which fills six columns, and 1000.00, which needs seven. It
  // goes by the value and not by the length typed: 1234.5 is six characters long and is rejected
  // all the same. Row 98 and column 46 are the last hour and band, so the check must reach the end
  // of the file.
  const WideCase cases[] = {
      {"largest density", kW, 0, 15, "999.99", true, ""},
      {"fill value", kW, 0, 15, "999.00", true, ""},
      {"density too large", kW, 0, 15, "1000.00", false,
       "41010w2019part.txt.gz: 2019-02-06 00:40: band 0.1100 Hz: energy density 1000.00 m^2/Hz "
       "does not fit the 'I' line's field (6 columns)"},
      {"density too large, later hour", kW, 98, 46, "1234.5", false,
       "41010w2019part.txt.gz: 2019-02-10 10:40: band 0.4850 Hz: energy density 1234.5"},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, or an archive left by a case that fits would break the
    // later check that none exists.
    Scratch dir;
    copy_samples(dir, spectral_41010());
    // This overwrites one of the samples just copied, so it must come after the copy.
    write_gz((dir / c.file).string(),
             with_value(read_text(sample_path(c.file)), c.row, c.column, c.value));
    std::vector<std::string> args = {"--anemometer-height", "4"};
    args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
    ToolResult r = run_import(dir, args);
    if (c.fits) {
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_19.02"));
      ASSERT_EQ(hours.size(), 99u);
      // Wrapped in a string so that the characters are compared and not the pointers.
      if (std::string(c.value) == "999.00") {
        // NDBC's fill value: the hour has no density, so no bands.
        EXPECT_EQ(hours[0].nband, 0);
        EXPECT_NE(r.err.find("1 row(s) with missing values"), std::string::npos) << r.err;
      } else {
        EXPECT_NEAR(hours[0].k_bands.energy_m2_hz[16], 999.99, 1e-3);
        EXPECT_NEAR(hours[0].i_bands.energy_m2_hz[16], 999.99, 1e-3);
      }
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // An error in even the last hour must leave no archive, not one that holds the hours before
      // it.
      EXPECT_FALSE(dir.exists("41010_19.02"));
    }
  }
}

TEST(ImportArchiveLines, MetValueTooWideIsAnError) {
  Scratch dir;
  // In tenths -100.5 is -1005, five characters where the missing marker 9999 takes four. The other
  // values are those of the valid first row of the shared met file, so the air temperature alone
  // can cause the error.
  dir.write("41010h2019.txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP\n"
            "2019 02 06 00 50 231  7.6  9.3  1.85  9.09  6.80  30 1017.3 -100.5 23.45  10.2\n");
  copy_samples(dir, spectral_41010());
  std::vector<std::string> args = {"--anemometer-height", "4", "41010h2019.txt"};
  args.insert(args.end(), spectral_41010().begin(), spectral_41010().end());
  ToolResult r = run_import(dir, args);
  EXPECT_EQ(r.status, 1);
  // The message gives the met row's own time, 00:50, and not the 00:40 of the spectrum it belongs
  // to.
  EXPECT_NE(r.err.find("41010h2019.txt: 2019-02-06 00:50: air temperature -100.5 degC does not "
                       "fit the archive's air temperature field"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(dir.exists("41010_19.02"));
}

}  // namespace
}  // namespace buoyspec::import_test
