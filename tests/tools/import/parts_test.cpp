// The importer's parts on their own: exact decimal scaling, the tool's hour
// rounding, NDBC file names and the wave summary.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "clock.hpp"
#include "decimal.hpp"
#include "file_name.hpp"
#include "wave_summary.hpp"

namespace buoyspec::import {
namespace {

// ---------------------------------------------------------------------------
// Decimals: scaling must be exact where binary floating point is not
// (0.29 * 1000 is 289.99999999999997 in double).

struct ScaleCase {
  const char* text;
  int power;
  std::optional<std::int64_t> expected;
};

TEST(ImportDecimal, ScalesExactlyAndRoundsHalvesAwayFromZero) {
  const ScaleCase cases[] = {
      {"0.29", 3, 290},      {"0.29", 5, 29000},
      {".0200", 4, 200},     {"1017.3", 1, 10173},
      {"-1.5", 1, -15},      {"0.85", 2, 85},
      {"1.07", 1, 11},       {"1.05", 1, 11},
      {"-1.05", 1, -11},     {"1.04", 1, 10},
      {"85", 0, 85},         {"5.", 1, 50},
      {"0.0004", 3, 0},      {"0.0005", 3, 1},
      {"999.99", 3, 999990}, {"123456789012345678", 2, std::nullopt},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Decimal> d = parse_decimal(c.text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->scaled(c.power), c.expected);
  }
}

TEST(ImportDecimal, RefusesWhatIsNotAPlainNumber) {
  for (const char* text :
       {"", "-", ".", "1.2.3", "1e5", "12a", " 1", "MM", "+-1", "1234567890123456789"})
    EXPECT_FALSE(parse_decimal(text).has_value()) << text;
}

TEST(ImportDecimal, ComparesValuesNotSpellings) {
  EXPECT_TRUE(*parse_decimal("0.50") == *parse_decimal(".5"));
  EXPECT_FALSE(*parse_decimal("0.51") == *parse_decimal("0.5"));
  EXPECT_TRUE(*parse_decimal("998.99") < decimal_of(999));
  EXPECT_FALSE(*parse_decimal("999.00") < decimal_of(999));
  EXPECT_TRUE(*parse_decimal("-0.1") < decimal_of(0));
}

// ---------------------------------------------------------------------------
// The hour the tool counts a line under: minutes 30-59 add an hour.

TEST(ImportClock, ArchiveHourRoundsLikeTheTool) {
  struct Case {
    Clock time;
    Clock hour;
  } const cases[] = {
      {{2019, 2, 6, 0, 29}, {2019, 2, 6, 0, 0}},    {{2019, 2, 6, 0, 30}, {2019, 2, 6, 1, 0}},
      {{2019, 2, 6, 0, 40}, {2019, 2, 6, 1, 0}},    {{2019, 1, 31, 23, 40}, {2019, 2, 1, 0, 0}},
      {{2019, 2, 28, 23, 50}, {2019, 3, 1, 0, 0}},  {{2020, 2, 28, 23, 50}, {2020, 2, 29, 0, 0}},
      {{1999, 12, 31, 23, 30}, {2000, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.time));
    EXPECT_EQ(clock_of(archive_hour(minutes_of(c.time))), c.hour);
  }
}

TEST(ImportClock, MinutesRoundTripAcrossCenturies) {
  for (Clock t : {Clock{1950, 1, 1, 0, 0}, Clock{1969, 12, 31, 23, 59}, Clock{2000, 2, 29, 12, 1},
                  Clock{2049, 12, 31, 23, 59}})
    EXPECT_EQ(clock_of(minutes_of(t)), t) << text_of(t);
  EXPECT_EQ(minutes_of({1970, 1, 2, 0, 0}), 1440);
  EXPECT_FALSE(is_valid({2019, 2, 29, 0, 0}));
  EXPECT_TRUE(is_valid({2020, 2, 29, 0, 0}));
  EXPECT_FALSE(is_valid({2019, 13, 1, 0, 0}));
  EXPECT_FALSE(is_valid({2019, 1, 1, 24, 0}));
}

// ---------------------------------------------------------------------------
// File names

TEST(ImportFileName, RecognisesNdbcNames) {
  struct Case {
    const char* path;
    const char* station;
    Kind kind;
    int year;
  } const cases[] = {
      {"41010w2019part.txt.gz", "41010", Kind::Density, 2019},
      {"/data/ndbc/46097h201908qc.txt", "46097", Kind::Met, 2019},
      {"44004w2000.txt", "44004", Kind::Density, 2000},
      {"41010d2019.txt.gz", "41010", Kind::Alpha1, 2019},
      {"41010i2019.txt", "41010", Kind::Alpha2, 2019},
      {"41010j2019.txt", "41010", Kind::R1, 2019},
      {"41010K2019.TXT.GZ", "41010", Kind::R2, 2019},
      {"sgof1h2005.txt", "sgof1", Kind::Met, 2005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<NdbcName> name = recognise_name(c.path);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->station, c.station);
    EXPECT_EQ(name->kind, c.kind);
    EXPECT_EQ(name->year, c.year);
  }
}

TEST(ImportFileName, RefusesOtherNames) {
  for (const char* path : {"41010w2019.csv", "41010x2019.txt", "41010w19.txt", "4101w2019.txt",
                           "41010w2019.gz", "41010_19.02", "dir.txt/41010w", "4101-w2019.txt"})
    EXPECT_FALSE(recognise_name(path).has_value()) << path;
}

// ---------------------------------------------------------------------------
// The wave summary (its band widths are those of formats/band_widths.hpp)

TEST(ImportWaveSummary, MomentsPeakAndDirectionBand) {
  // Four bands of 0.01 Hz: m0 = 0.01 * (1 + 4 + 2 + 1) = 0.08 m^2.
  const std::vector<int> f = {800, 900, 1000, 1100};
  const std::vector<double> e = {1.0, 4.0, 2.0, 1.0};
  std::optional<WaveSummary> s = summarise(f, e);
  ASSERT_TRUE(s.has_value());
  const double m0 = 0.08;
  const double m2 = 0.01 * (0.0064 * 1 + 0.0081 * 4 + 0.01 * 2 + 0.0121 * 1);
  EXPECT_NEAR(s->hs, 4 * std::sqrt(m0), 1e-12);
  EXPECT_NEAR(s->tavg, std::sqrt(m0 / m2), 1e-12);
  EXPECT_NEAR(s->tdom, 1 / 0.09, 1e-12);
  EXPECT_EQ(s->peak, 1u);
}

TEST(ImportWaveSummary, FirstOfEqualMaximaAndNoEnergy) {
  std::optional<WaveSummary> s = summarise({800, 900, 1000}, {3.0, 1.0, 3.0});
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->peak, 0u);
  EXPECT_FALSE(summarise({800, 900, 1000}, {0.0, 0.0, 0.0}).has_value());
}

}  // namespace
}  // namespace buoyspec::import
