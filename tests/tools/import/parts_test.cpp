// The importer's parts on their own: exact decimal scaling, the tool's hour
// rounding, NDBC file names, the headers that tell a file's kind, the row
// values kept small, the line input, and the wave summary.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include <filesystem>
#include <random>

#include "fields/run_error.hpp"
#include "import_support.hpp"
#include "ingest/clock.hpp"
#include "ingest/decimal.hpp"
#include "ingest/file_name.hpp"
#include "ingest/ndbc_table.hpp"
#include "ingest/station_data.hpp"
#include "ingest/text_input.hpp"
#include "ingest/wave_summary.hpp"

namespace buoyspec::import {
namespace {

// ---------------------------------------------------------------------------
// Decimals: scaling must be exact where binary floating point is not
// (0.29 * 1000 is 289.99999999999997 in double).

struct ScaleCase {
  // `power` is the power of ten to multiply by before rounding to a whole number. An empty
  // `expected` means the result does not fit 64 bits.
  const char* text;
  int power;
  std::optional<std::int64_t> expected;
};

// Halves go away from zero on both sides: 1.05 at power 1 is 10.5 and gives 11, and -1.05 gives
// -11, while 1.04 gives 10. In the last case 123456789012345678 times 100 is about 1.2e19, above
// the 64-bit limit of about 9.2e18, so scaled() must return nothing instead of overflowing.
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

// The last text has 19 digits and is refused although its value would fit 64 bits; the 18-digit
// number in the test above is accepted. "MM" is how realtime files write a missing value, so it
// must not parse as a number.
TEST(ImportDecimal, RefusesWhatIsNotAPlainNumber) {
  for (const char* text :
       {"", "-", ".", "1.2.3", "1e5", "12a", " 1", "MM", "+-1", "1234567890123456789"})
    EXPECT_FALSE(parse_decimal(text).has_value()) << text;
}

// The operands have different numbers of decimals, so comparing digits alone would go wrong: 99899
// is greater than 999, yet 998.99 is less. 999.00 against 999 checks that the comparison is strict
// when the values are equal.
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
  // `time` is the time on the line and `hour` the full hour it counts for. 0:29 stays at hour 0
  // and 0:30 moves to hour 1; the rest carry the added hour over the end of a day, month, leap
  // February and century.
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
    // archive_hour() works on minute counts, so the calendar carry is left to clock_of(). 23:40 on
    // 31 January rounds up to a count that reads back as 00:00 on 1 February.
    EXPECT_EQ(clock_of(archive_hour(minutes_of(c.time))), c.hour);
  }
}

// The first two times lie before 1970 and have negative minute counts; 1969-12-31 23:59 is -1.
// Division that rounds towards zero would put them on the wrong day or hour.
TEST(ImportClock, MinutesRoundTripAcrossCenturies) {
  for (Clock t : {Clock{1950, 1, 1, 0, 0}, Clock{1969, 12, 31, 23, 59}, Clock{2000, 2, 29, 12, 1},
                  Clock{2049, 12, 31, 23, 59}})
    EXPECT_EQ(clock_of(minutes_of(t)), t) << text_of(t);
  // Fixes the zero point and the unit, which a round trip cannot do: two functions sharing the
  // same wrong offset would still undo each other. One day after 1970-01-01 is 24 * 60 = 1440.
  EXPECT_EQ(minutes_of({1970, 1, 2, 0, 0}), 1440);
  // 29 February exists in 2020 but not in 2019, and hour 24 is refused, so midnight has to be
  // written as hour 0 of the next day.
  EXPECT_FALSE(is_valid({2019, 2, 29, 0, 0}));
  EXPECT_TRUE(is_valid({2020, 2, 29, 0, 0}));
  EXPECT_FALSE(is_valid({2019, 13, 1, 0, 0}));
  EXPECT_FALSE(is_valid({2019, 1, 1, 24, 0}));
}

// ---------------------------------------------------------------------------
// File names

TEST(ImportFileName, RecognisesNdbcNames) {
  // These are historical names: station, kind letter, four-digit year, any further text, then .txt
  // with or without .gz. In 46097h201908qc.txt the year is 2019 and "08qc" is passed over.
  // Directories do not count, and neither does upper or lower case.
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
    // The lines below dereference `name`, so a failure must end the test here; EXPECT_TRUE would
    // go on and read an empty optional.
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->station, c.station);
    EXPECT_EQ(name->kind, c.kind);
    EXPECT_EQ(name->year, c.year);
  }
}

TEST(ImportFileName, RefusesOtherNames) {
  // Each path misses one part of the pattern: .txt at the end, a known letter, a four-digit year
  // or a five-character station. "dir.txt/41010w" has its .txt in the directory, so the check must
  // look at the last path component alone.
  for (const char* path : {"41010w2019.csv", "41010x2019.txt", "41010w19.txt", "4101w2019.txt",
                           "41010w2019.gz", "41010_19.02", "dir.txt/41010w", "4101-w2019.txt"})
    EXPECT_FALSE(recognise_name(path).has_value()) << path;
}

// What the names of all three forms say.
TEST(ImportFileName, FactsOfHistoricalRealtimeAndNetCdfNames) {
  // Every fact is optional on its own, because a name may tell one thing and not another: 42098.nc
  // gives station and layout but no kind, and today.data_spec gives kind and layout but no
  // station.
  struct Case {
    const char* path;
    std::optional<std::string> station;
    std::optional<Kind> kind;
    std::optional<Layout> layout;
    bool summary;
  } const cases[] = {
      {"41010w2019part.txt.gz", "41010", Kind::Density, Layout::Historical, false},
      {"/data/41010.data_spec", "41010", Kind::Density, Layout::Realtime, false},
      {"41010.swdir", "41010", Kind::Alpha1, Layout::Realtime, false},
      {"41010.swdir2.gz", "41010", Kind::Alpha2, Layout::Realtime, false},
      {"41010.SWR1", "41010", Kind::R1, Layout::Realtime, false},
      {"41010.swr2", "41010", Kind::R2, Layout::Realtime, false},
      {"41010.txt", "41010", Kind::Met, Layout::Realtime, false},
      {"41010.spec", "41010", std::nullopt, std::nullopt, true},
      {"42098w9999.nc", "42098", Kind::Density, Layout::NetCdf, false},
      {"42098.nc", "42098", std::nullopt, Layout::NetCdf, false},
      // Any name ends in .txt: only a station's is the realtime met file.
      {"spectra.txt", std::nullopt, std::nullopt, std::nullopt, false},
      {"today.data_spec", std::nullopt, Kind::Density, Layout::Realtime, false},
      {"download.dat", std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Unlike recognise_name(), this returns a result for any path. A name that says nothing gives
    // empty facts, as download.dat shows.
    const NameFacts f = facts_of_name(c.path);
    EXPECT_EQ(f.station, c.station);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.layout, c.layout);
    EXPECT_EQ(f.summary, c.summary);
  }
}

// ---------------------------------------------------------------------------
// Headers

TEST(ImportTable, HeadersTellLayoutAndKind) {
  // For a line that is no header, only `header` is compared and the remaining columns are
  // placeholders. An empty kind on a real header means the columns do not tell it: spectral files
  // of the historical form list frequencies alone, so the kind has to come from elsewhere, such as
  // the file name.
  struct Case {
    const char* line;
    bool header;
    Layout layout;
    std::optional<Kind> kind;
    bool summary;
    bool separation;
  } const cases[] = {
      {"#YY  MM DD hh mm  .0200  .0325", true, Layout::Historical, std::nullopt, false, false},
      {"YYYY MM DD hh   .030   .040", true, Layout::Historical, std::nullopt, false, false},
      {"YY MM DD hh .030", true, Layout::Historical, std::nullopt, false, false},
      {"#YY  MM DD hh mm WDIR WSPD GST  WVHT", true, Layout::Historical, Kind::Met, false, false},
      {"YYYY MM DD hh WD   WSPD GST", true, Layout::Historical, Kind::Met, false, false},
      {"#YY  MM DD hh mm Sep_Freq  < spec_1 (freq_1) spec_2 (freq_2) ... >", true,
       Layout::Realtime, Kind::Density, false, true},
      {"#YY  MM DD hh mm alpha1_1 (freq_1) alpha1_2 (freq_2) ... >", true, Layout::Realtime,
       Kind::Alpha1, false, false},
      {"#YY  MM DD hh mm alpha2_1 (freq_1) ...", true, Layout::Realtime, Kind::Alpha2, false,
       false},
      {"#YY  MM DD hh mm r1_1 (freq_1) ...", true, Layout::Realtime, Kind::R1, false, false},
      {"#YY  MM DD hh mm r2_1 (freq_1) ...", true, Layout::Realtime, Kind::R2, false, false},
      {"#YY  MM DD hh mm WVHT  SwH  SwP  WWH  WWP SwD WWD  STEEPNESS  APD MWD", true,
       Layout::Historical, std::nullopt, true, false},
      // A separation column belongs to the density alone.
      {"#YY  MM DD hh mm Sep_Freq alpha1_1 (freq_1)", false, Layout::Historical, std::nullopt,
       false, false},
      {"2019 02 06 00 40 0.00 0.10", false, Layout::Historical, std::nullopt, false, false},
      {"<html>", false, Layout::Historical, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TableLayout> t = read_header(c.line);
    ASSERT_EQ(t.has_value(), c.header);
    // A line that is not a header has no layout to compare. The assertion above has already
    // checked that this was expected.
    if (!t) continue;
    EXPECT_EQ(t->layout, c.layout);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->summary, c.summary);
    EXPECT_EQ(t->separation_column, c.separation);
  }
}

// ---------------------------------------------------------------------------
// Row values, narrow where they fit and as they are where they do not.

TEST(ImportCells, EveryValueComesBackWhateverItsSize) {
  // The rows sit on both sides of the limits of the narrow form. 2147483647 and -2147483647 are
  // the largest and smallest values it can hold, because -2147483648 is taken as its mark for
  // "missing". If that value were stored narrow, it would come back as absent.
  const std::vector<std::vector<const char*>> rows = {
      {"0.218", "999.00", "0.5", "1017.3", "-1.5", "0"},
      {"2147483647", "-2147483647", ".0000000001"},
      {"2147483648", "0.29"},                  // beyond 32 bits: kept as it is
      {"-2147483648", "1"},                    // the narrow form's missing marker
      {"123456789012345678", "0.000000000000000001"},
  };
  for (const auto& texts : rows) {
    std::vector<Cell> cells;
    for (const char* t : texts) {
      std::optional<Decimal> d = parse_decimal(t);
      ASSERT_TRUE(d.has_value()) << t;
      cells.push_back({d->digits, d->scale, true});
    }
    // Every row also ends with a gap, so missing values are tested beside both small and large
    // numbers.
    cells.push_back({});  // a missing value
    const Cells kept(cells);
    ASSERT_EQ(kept.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(kept[i].present, cells[i].present) << i;
      // Digits and scale are compared separately and not as one value, so the storage may not
      // shorten 50 with scale 2 to 5 with scale 1. For the gap they must match those of a default
      // Cell.
      EXPECT_EQ(kept[i].digits, cells[i].digits) << i;
      EXPECT_EQ(kept[i].scale, cells[i].scale) << i;
    }
  }
  // Equal by value, however written.
  EXPECT_TRUE(Cells({{5, 1, true}, {}}) == Cells({{50, 2, true}, {}}));
  // A missing value differs from a present zero, and the next line checks that a row differs from
  // the same row with a gap added. Without these rules, rows that disagree could pass for
  // duplicates.
  EXPECT_FALSE(Cells({{5, 1, true}, {}}) == Cells({{5, 1, true}, {0, 0, true}}));
  EXPECT_FALSE(Cells({{5, 1, true}}) == Cells({{5, 1, true}, {}}));
}

// ---------------------------------------------------------------------------
// Line input

std::vector<std::string> lines_read(const std::string& path) {
  TextInput in(path);
  std::vector<std::string> lines;
  // The view owns no characters, so each line is copied into a string before next() is called
  // again.
  std::string_view line;
  while (in.next(line)) lines.emplace_back(line);
  return lines;
}

// Returns one complete gzip member held in memory. Results can be joined with + to make a file of
// several members, and an empty text still yields a member with header and trailer.
std::string deflated(const std::string& text) {
  z_stream z{};
  // In zlib, 15 is the largest window and adding 16 asks for a gzip wrapper instead of the zlib
  // one.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound() needs the initialised stream and gives room enough for the worst case. That is
  // why the single deflate() call with Z_FINISH below can be expected to reach Z_STREAM_END.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case; zero bytes left at its end would become stray data
  // between members.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Text of poorly compressible lines, so that members and lines straddle the
// reader's 64 KiB blocks.
TEST(ImportTextInput, GzipMembersAcrossBlocksGiveThePlainLines) {
  // The seed is fixed, so each run builds the same text and a failure can be repeated.
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(random()) + " " + std::to_string(random() % 1000) +
            (i % 3 == 0 ? "\r\n" : "\n");
  }
  // The unfinished line makes 20001 lines out of 20000 and checks that the reader hands over what
  // remains at the end of the file.
  text += "last line without its end";
  buoyspec::testing::Scratch dir;
  dir.write("plain.txt", text);
  // The cuts fall at thirds of the byte count, with no regard for line ends, so a line may begin
  // in one member and end in the next.
  const std::size_t a = text.size() / 3, b = 2 * text.size() / 3;
  dir.write("members.gz",
            deflated(text.substr(0, a)) + deflated(text.substr(a, b - a)) + deflated(text.substr(b)));
  const std::vector<std::string> plain = lines_read((dir / "plain.txt").string());
  ASSERT_EQ(plain.size(), 20001u);
  EXPECT_EQ(plain.back(), "last line without its end");
  EXPECT_EQ(plain.front().find('\r'), std::string::npos);
  EXPECT_EQ(lines_read((dir / "members.gz").string()), plain);
  // An empty member between them is a member like any other.
  dir.write("empty-member.gz", deflated(text.substr(0, a)) + deflated("") + deflated(text.substr(a)));
  EXPECT_EQ(lines_read((dir / "empty-member.gz").string()), plain);
}

// The rows read a block ahead on a thread of their own: the rows of reading
// them in line, in their order, and the same failure after the same rows,
// whether the file or the caller fails; files of many blocks, plain and
// compressed.
TEST(ImportTableRows, ReadAheadGivesTheRowsReadInLine) {
  // Three bands, matching the three values that table() writes in each row. The line serves both
  // as the file's header and as the source of the layout handed to the readers.
  const std::string header = "#YY  MM DD hh mm  .0200  .0325  .0375";
  auto table = [&](int rows, int bad_row) {
    std::string text = header + "\n#yr  mo dy hr mn  m2/Hz\n";
    for (int r = 0; r < rows; ++r) {
      char line[96];
      // Months are cut to 28 days, so every date is valid and the times rise by one hour per row.
      // Row 2100 falls at 2100 / 672 = 3, month 4; 87 % 28 = 3, day 4; and hour 12. 3000 rows
      // reach into month 5.
      const int day = 1 + r / 24 % 28, hour = r % 24, month = 1 + r / (24 * 28);
      if (r == bad_row)
        std::snprintf(line, sizeof line, "2019 %02d %02d %02d 00  0.0x  1.0  2.0\n", month, day, hour);
      else
        std::snprintf(line, sizeof line, "2019 %02d %02d %02d 00  %d.%02d  MM  0.%d\n", month, day,
                      hour, r % 7, r % 100, r % 10);
      text += line;
    }
    return text;
  };
  // `bad_row` and `sink_fails_at` count rows from 0, and -1 means that failure does not happen.
  // The first makes the file fail, the second the code that receives the rows.
  struct Case {
    const char* name;
    int rows, bad_row, sink_fails_at;
    bool gzip;
  };
  const Case cases[] = {
      {"many blocks", 3000, -1, -1, false},
      {"many blocks, compressed", 3000, -1, -1, true},
      {"a bad row deep in the file", 3000, 2100, -1, true},
      {"the caller fails", 3000, -1, 700, false},
      {"one row", 1, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buoyspec::testing::Scratch dir;
    const std::string text = table(c.rows, c.bad_row);
    const std::string path = (dir / "41010w2019.txt").string();
    // The name stays .txt even for compressed bytes, so the reader has to notice gzip by the
    // contents.
    dir.write("41010w2019.txt", c.gzip ? deflated(text) : text);
    const std::optional<TableLayout> layout = read_header(header);
    ASSERT_TRUE(layout.has_value());
    // Reads the file once, in line or ahead, and returns the error text, or an empty string on
    // success. Rows delivered before a failure stay in `seen`, so both can be compared between the
    // two ways of reading.
    auto read = [&](bool ahead, std::vector<std::string>& seen) -> std::string {
      TextInput in(path);
      std::string_view first;
      in.next(first);  // the header, as the readers take it before the rows
      auto sink = [&](const TableRow& row) {
        // `seen` holds the rows taken so far, so with 700 the throw comes on the 701st row and 700
        // remain. The cast to int lets -1 mean never; as an unsigned number it would be a huge
        // count.
        if (static_cast<int>(seen.size()) == c.sink_fails_at) throw RunError("the caller stops");
        // Line number, time and all cells go into one string, so a lost, doubled or reordered row
        // shows up as a difference.
        std::string shown = std::to_string(row.line) + " " + text_of(row.time);
        for (const std::optional<Decimal>& cell : row.cells) shown += " " + (cell ? text_of(*cell) : "MM");
        seen.push_back(shown);
      };
      try {
        if (ahead)
          read_rows_ahead(in, path, *layout, sink);
        else
          read_rows(in, path, *layout, sink);
      } catch (const RunError& e) {
        // An exception that leaves a thread's function ends the program. A failure met on the
        // reading thread must therefore be carried to the calling thread to be caught here, with
        // its text unchanged.
        return e.what();
      }
      return "";
    };
    std::vector<std::string> in_line, ahead;
    const std::string in_line_error = read(false, in_line);
    const std::string ahead_error = read(true, ahead);
    EXPECT_EQ(ahead, in_line);
    EXPECT_EQ(ahead_error, in_line_error);
    // The rows expected before the stop: 700 if the caller fails, 2100 if row 2100 is bad,
    // otherwise all. Checking this count matters because the two ways of reading could agree and
    // both be wrong.
    const std::size_t expected =
        c.sink_fails_at >= 0 ? static_cast<std::size_t>(c.sink_fails_at)
        : c.bad_row >= 0     ? static_cast<std::size_t>(c.bad_row)
                             : static_cast<std::size_t>(c.rows);
    EXPECT_EQ(in_line.size(), expected);
    EXPECT_EQ(in_line_error.empty(), c.bad_row < 0 && c.sink_fails_at < 0) << in_line_error;
  }
}

TEST(ImportTextInput, LinesUpToTheLimitAndNoFurther) {
  buoyspec::testing::Scratch dir;
  // A line of exactly the limit must pass. It is written with "\r\n", so the line end does not
  // count towards the length.
  const std::string longest(TextInput::kMaxLine, 'x');
  dir.write("limit.txt", "a\n" + longest + "\r\nb\n");
  const std::vector<std::string> lines = lines_read((dir / "limit.txt").string());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], longest);
  // One character too many, once with a newline after it and once at the end of the file, since
  // the limit has to hold even if no line end ever comes.
  for (const std::string& text : {"a\n" + longest + "x\nb\n", "a\n" + longest + "x"}) {
    dir.write("over.txt", text);
    try {
      lines_read((dir / "over.txt").string());
      // Reached only if lines_read() did not throw; without it the test would pass when the limit
      // is not enforced.
      ADD_FAILURE() << "a line over the limit was read";
    } catch (const RunError& e) {
      EXPECT_NE(std::string(e.what()).find("over.txt: line 2: longer than 65536 characters"),
                std::string::npos)
          << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// The wave summary (its band widths are those of formats/band_widths.hpp)

TEST(ImportWaveSummary, MomentsPeakAndDirectionBand) {
  // Four bands of 0.01 Hz: m0 = 0.01 * (1 + 4 + 2 + 1) = 0.08 m^2.
  const std::vector<int> f = {800, 900, 1000, 1100};
  // The frequencies above are in units of 0.0001 Hz, so 800 is 0.08 Hz. The largest density, 4.0,
  // belongs to 900, which makes index 1 the peak and 1 / 0.09, about 11.1 s, the dominant period.
  const std::vector<double> e = {1.0, 4.0, 2.0, 1.0};
  std::optional<WaveSummary> s = summarise(f, e);
  ASSERT_TRUE(s.has_value());
  const double m0 = 0.08;
  // The second moment weights each band by its frequency squared, 0.08 * 0.08 = 0.0064 for the
  // first. The sum is 0.000709, so the mean period is sqrt(0.08 / 0.000709), about 10.6 s, and the
  // wave height 4 * sqrt(0.08) is about 1.13 m.
  const double m2 = 0.01 * (0.0064 * 1 + 0.0081 * 4 + 0.01 * 2 + 0.0121 * 1);
  EXPECT_NEAR(s->hs, 4 * std::sqrt(m0), 1e-12);
  EXPECT_NEAR(s->tavg, std::sqrt(m0 / m2), 1e-12);
  EXPECT_NEAR(s->tdom, 1 / 0.09, 1e-12);
  EXPECT_EQ(s->peak, 1u);
}

// Bands 0 and 2 share the maximum of 3.0 and the lower index must win, so the peak does not depend
// on how ties are met. With no energy both moments are zero and the mean period would be 0 / 0, so
// there is no summary at all.
TEST(ImportWaveSummary, FirstOfEqualMaximaAndNoEnergy) {
  std::optional<WaveSummary> s = summarise({800, 900, 1000}, {3.0, 1.0, 3.0});
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->peak, 0u);
  EXPECT_FALSE(summarise({800, 900, 1000}, {0.0, 0.0, 0.0}).has_value());
}

}  // namespace
}  // namespace buoyspec::import
