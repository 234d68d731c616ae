// Runs buoyspec-gen and reads its archive lines back field by field, in the
// columns of the archive line tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/archive_lines.hpp"
#include "formats/band_widths.hpp"
#include "options.hpp"
#include "support/readme_options.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator executable"
#endif

namespace {

namespace fs = std::filesystem;

using buoyspec::ALine;
using buoyspec::ArchiveField;
using buoyspec::BandGroup;
using buoyspec::BLine;
using buoyspec::DateColumns;
using buoyspec::Envelope;
using buoyspec::ILine;
using buoyspec::KLine;

// ---------------------------------------------------------------------------
// Running the generator

struct RunResult {
  // Stays -1 when the shell command itself fails, a value that none of the statuses expected below
  // (0, 1 and 2) can match.
  int status = -1;
  std::string out;
  std::string err;
};

// Inside single quotes a POSIX shell takes each character literally except the quote itself, so a
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty string becomes '', which keeps an empty argument on the command line, as the usage error
// cases need.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Binary mode keeps the bytes as written, so outputs can be compared exactly. A file that cannot
// be opened reads as an empty string, with no error reported.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own scratch directory and the means to run the generator in a shell. Every
// run writes to the same three files there (stdout, stderr, rc), so a run's outputs must be read
// before the next one starts, and a test's own files need other names.
class GenArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps two runs of the same test, such as parallel ones, out of each
    // other's directory; the test's name makes a leftover directory easy to place.
    dir_ = fs::temp_directory_path() /
           ("buoyspec_gen_" + std::string(info->name()) + "_" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the generator; the shell records its exit status in a file, so no
  // platform-specific decoding of std::system's result is needed.
  RunResult run(const std::vector<std::string>& args) {
    std::string cmd = shell_quote(BUOYSPEC_GEN_EXE);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr", rc = dir_ / "rc";
    // The semicolon lets echo run whatever the generator returned. If the generator exits with 2,
    // rc holds "2" while the whole command still ends with echo's own status, 0.
    cmd += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string()) +
           "; echo $? >" + shell_quote(rc.string());
    RunResult r;
    // A nonzero result here means that the shell or the final echo failed, not the generator; the
    // caller then gets status -1 and empty texts.
    if (std::system(cmd.c_str()) != 0) return r;
    r.out = read_file(out);
    r.err = read_file(err);
    // std::stoi stops at the newline that echo wrote after the number.
    r.status = std::stoi(read_file(rc));
    return r;
  }

  // Runs with the given options and expects success.
  std::string generate(const std::vector<std::string>& args) {
    // Standard error has to be empty too, so a warning on a successful run is a failure. The
    // checks are non-fatal: the output is returned even when they fail, and the caller's own
    // checks still run.
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------
// Reading the lines back

std::vector<std::string> split_lines(const std::string& text) {
  // The lines come back without their newlines. Empty text gives no lines, an empty line in the
  // middle is kept, and the final newline does not add an empty line at the end, because pos has
  // then reached the text's size.
  std::vector<std::string> lines;
  if (!text.empty()) {
    EXPECT_EQ(text.back(), '\n') << "the last line is not terminated";
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    // An unterminated last line, already reported above, is still returned, and pos then moves
    // past the end, which stops the loop.
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// The columns first..first+width-1 (1-based) of a line padded with blanks.
std::string cols(const std::string& line, int first, int width) {
  // Lines may be shorter than the full width, and substr throws when its start lies beyond the
  // end, hence the padding. The maximum keeps a line that is too long from being cut here. Column
  // 1 is offset 0.
  std::string padded = line;
  padded.resize(std::max(padded.size(), std::size_t{buoyspec::kArchiveLineColumns}), ' ');
  return padded.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width));
}
std::string cols(const std::string& line, const ArchiveField& field) {
  return cols(line, field.column, field.width);
}

// The date fields yymmddhhmn, and the blank column between the station and
// the tail.
std::string date_text(const std::string& line) {
  // Takes the columns from yy through mn as one piece, which gives ten characters such as
  // "9511010000" for 1 November 1995, 00:00.
  const int first = DateColumns::yy.column;
  return cols(line, first, DateColumns::mn.last_column() - first + 1);
}
// The assertion below ties this column to the layout tables: the tail has to start right after the
// one blank, or the test does not compile.
constexpr int kBlankColumn = Envelope::station.last_column() + 1;
static_assert(kBlankColumn + 1 == buoyspec::kTailColumn);

char type_of(const std::string& line) {
  // A line too short to have a type column gives '?', which matches no known type, so group_hours
  // reports it and type_letters differs from the expected sequence.
  const auto at = static_cast<std::size_t>(Envelope::type.column - 1);
  return line.size() > at ? line[at] : '?';
}

// A right-aligned integer field; nullopt (and a test failure) if the columns
// hold anything else.
std::optional<long> int_field(const std::string& line, int first, int width) {
  // Reads blanks, an optional minus and digits, in that order, up to the end of the field. " -12"
  // gives i = 1, digits = 2 and j = 4, so the value is -12; "12 " fails because j stops before the
  // last blank.
  const std::string s = cols(line, first, width);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t j = i;
  if (j < s.size() && s[j] == '-') ++j;
  const std::size_t digits = j;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  // The first condition catches a blank field or a lone minus, the second anything after the
  // digits.
  if (j == digits || j != s.size()) {
    ADD_FAILURE() << "columns " << first << "-" << first + width - 1 << " hold '" << s
                  << "', not a right-aligned integer, in line\n" << line;
    return std::nullopt;
  }
  return std::stol(s.substr(i));
}

long field_int(const std::string& line, const ArchiveField& field) {
  // int_field has already recorded the failure; this number only lets the caller go on, and its
  // own comparison will normally fail as well.
  return int_field(line, field.column, field.width).value_or(-99999999);
}

// Field `field` of band group `slot` (0-based); -1 when it holds no integer.
long band_int(const std::string& line, const BandGroup& group, int slot,
              const ArchiveField& field) {
  return int_field(line, group.column_of(slot, field), field.width).value_or(-1);
}

// The line's last column when it holds `count` band groups.
long last_band_column(const BandGroup& group, long count) {
  // If the first group started in column 21 and groups were 10 wide, two groups would end in
  // column 20 + 10 * 2 = 40.
  return group.first_column - 1 + group.width * count;
}

// The lines of one hour, as group_hours sorts them: one 'A' and one 'B' line, and the 'I' and 'K'
// lines in the order of the output, which is also the order of their bands.
struct Hour {
  std::string a, b;
  std::vector<std::string> i, k;
};

std::string type_letters(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += type_of(l);
  return s;
}

// Groups lines into hours: an 'A' line starts an hour. The order inside an
// hour is checked by comparing type_letters with the expected sequence.
std::vector<Hour> group_hours(const std::vector<std::string>& lines) {
  std::vector<Hour> hours;
  for (const auto& l : lines) {
    const char type = type_of(l);
    if (type == 'A') {
      hours.emplace_back();
      hours.back().a = l;
      continue;
    }
    // Without this check hours.back() would be called on an empty vector, which is undefined
    // behaviour.
    if (hours.empty()) {
      ADD_FAILURE() << "line before the first 'A' line: " << l;
      continue;
    }
    // A second 'B' line would replace the first and a missing one leaves b empty, neither reported
    // here; the comparison of type_letters is what covers the number of lines.
    if (type == 'B') hours.back().b = l;
    else if (type == 'I') hours.back().i.push_back(l);
    else if (type == 'K') hours.back().k.push_back(l);
    else ADD_FAILURE() << "unknown line type: " << l;
  }
  return hours;
}

// The integers as they stand on the line: freq in 1/10000 Hz, the alphas in tenths of a degree, r1
// and r2 from 0 to 100, and energy in thousandths, 100 times coarser than in KBand.
struct IBand {
  long freq, r1, r2, alpha1, alpha2, energy;
};

// Here freq is in 1/10000 Hz and energy in units of 1/100000.
struct KBand {
  long freq, energy;
};

// Joins the band groups of the hour's 'I' lines into one list, so that an index is the band's
// number in the whole spectrum: with three groups to a line, index 3 is the first group of the
// second line.
std::vector<IBand> i_bands(const Hour& h) {
  std::vector<IBand> bands;
  const BandGroup& group = ILine::bands;
  for (const auto& l : h.i) {
    const long count = field_int(l, ILine::band_count);
    EXPECT_GE(count, 1) << l;
    EXPECT_LE(count, group.per_line) << l;
    // The length itself is limited, so trailing blanks after the last group fail as well.
    EXPECT_LE(static_cast<long>(l.size()), last_band_column(group, count))
        << "data beyond the last group: " << l;
    // The second bound matters when a wrong count has just failed the check above: it keeps the
    // loop within the groups a line can hold.
    for (int g = 0; g < count && g < group.per_line; ++g) {
      bands.push_back({band_int(l, group, g, ILine::freq), band_int(l, group, g, ILine::r1),
                       band_int(l, group, g, ILine::r2), band_int(l, group, g, ILine::alpha1),
                       band_int(l, group, g, ILine::alpha2), band_int(l, group, g, ILine::energy)});
    }
  }
  return bands;
}

// Works as i_bands does, with the groups of the 'K' lines. Both lists follow the order of the
// bands, which lets callers use one index for an hour's two lists.
std::vector<KBand> k_bands(const Hour& h) {
  std::vector<KBand> bands;
  const BandGroup& group = KLine::bands;
  for (const auto& l : h.k) {
    const long count = field_int(l, KLine::band_count);
    EXPECT_GE(count, 1) << l;
    EXPECT_LE(count, group.per_line) << l;
    EXPECT_LE(static_cast<long>(l.size()), last_band_column(group, count))
        << "data beyond the last group: " << l;
    for (int g = 0; g < count && g < group.per_line; ++g)
      bands.push_back({band_int(l, group, g, KLine::freq), band_int(l, group, g, KLine::energy)});
  }
  return bands;
}

// The band centres of the two presets, x10000.
std::vector<long> preset38() {
  // From 300 to 4000 in steps of 100 makes 3700 / 100 + 1 = 38 centres, 0.03 to 0.40 Hz. Whole
  // numbers allow exact comparison with the fields read back.
  std::vector<long> f;
  for (long e4 = 300; e4 <= 4000; e4 += 100) f.push_back(e4);
  return f;
}

// The spacing is uneven: 125 after the first centre, then 50, 100 in the middle and 200 at the
// end, with single steps of 75 and 150 between. Sums over this spectrum therefore need a width for
// each band.
const std::vector<long> kPreset47 = {
    200,  325,  375,  425,  475,  525,  575,  625,  675,  725,  775,  825,
    875,  925,  1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900,
    2000, 2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100,
    3200, 3300, 3400, 3500, 3650, 3850, 4050, 4250, 4450, 4650, 4850};

// The generator's band widths (between midpoints of neighbouring centres).
std::vector<double> band_widths(const std::vector<long>& freq_e4) {
  std::vector<double> freq;
  for (long e4 : freq_e4) freq.push_back(static_cast<double>(e4) / 1e4);
  return buoyspec::band_widths_midpoint(freq);
}

// The divisions round up, at three bands to an 'I' line and five to a 'K' line. 38 bands need (38
// + 2) / 3 = 13 'I' and (38 + 4) / 5 = 8 'K' lines, so an hour has 23 lines with its 'A' and 'B'.
std::string expected_types(std::size_t hours, std::size_t bands, bool with_i, bool with_k) {
  std::string one = "AB";
  if (with_i) one += std::string((bands + 2) / 3, 'I');
  if (with_k) one += std::string((bands + 4) / 5, 'K');
  std::string all;
  for (std::size_t h = 0; h < hours; ++h) all += one;
  return all;
}

std::vector<std::string> with_type_removed(const std::vector<std::string>& lines, char type) {
  std::vector<std::string> kept;
  for (const auto& l : lines) {
    if (type_of(l) != type) kept.push_back(l);
  }
  return kept;
}

// ---------------------------------------------------------------------------
// Determinism

TEST_F(GenArchive, OutputIsAFunctionOfTheOptions) {
  const std::vector<std::string> args = {"--hours", "200", "--bands", "47", "--seed", "7"};
  const std::string first = generate(args);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(generate(args), first) << "same options, different bytes";

  // -o writes the same bytes as standard output.
  const fs::path file = dir_ / "archive";
  std::vector<std::string> to_file = args;
  to_file.insert(to_file.end(), {"-o", file.string()});
  // With -o nothing may go to standard output, which is what generate returns.
  EXPECT_EQ(generate(to_file), "");
  EXPECT_EQ(read_file(file), first);

  // Another seed: another file of the same shape.
  const std::string other = generate({"--hours", "200", "--bands", "47", "--seed", "8"});
  EXPECT_NE(other, first);
  // The values differ between seeds, so only the sequence of line types is compared.
  EXPECT_EQ(type_letters(split_lines(other)), type_letters(split_lines(first)));
}

TEST_F(GenArchive, ShorterRunIsAPrefixOfALongerOne) {
  // An hour's values must not depend on how many hours were asked for; anything scaled or drawn by
  // the total number of hours would break this.
  const std::string shorter = generate({"--hours", "48", "--seed", "3"});
  const std::string longer = generate({"--hours", "120", "--seed", "3"});
  // Makes sure that the longer run really is longer; two equal outputs would pass the prefix check
  // too.
  ASSERT_GT(longer.size(), shorter.size());
  EXPECT_EQ(longer.substr(0, shorter.size()), shorter);
}

// ---------------------------------------------------------------------------
// Line structure and columns, for the presets and explicit band lists

struct LayoutCase {
  // One set of options with the band centres it should give, in 1/10000 Hz. The two flags default
  // to true, so a case names them only when it leaves out a line type.
  const char* name;
  std::vector<std::string> args;
  std::vector<long> freqs;
  bool with_i = true;
  bool with_k = true;
};

// Four decimals show a centre in 1/10000 Hz exactly: 875 becomes "0.0875".
std::string freq_list(const std::vector<long>& e4) {
  std::string s;
  for (long f : e4) {
    if (!s.empty()) s += ",";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4f", f / 1e4);
    s += buf;
  }
  return s;
}

// 99 centres from 0.01 to 0.99 Hz, the longest list the tests expect to be accepted:
// BadCommandLinesAreUsageErrors adds one more, 0.995, and expects a refusal.
std::vector<long> every_hundredth() {
  std::vector<long> f;
  for (long e4 = 100; e4 <= 9900; e4 += 100) f.push_back(e4);
  return f;
}

TEST_F(GenArchive, EachHourHasItsLinesWithTheBandsInTheirColumns) {
  // The short lists sit at the line limits: three bands fill one 'I' line, four need a second, and
  // five fill one 'K' line. In the last case --bands follows --freqs and has to win.
  const std::vector<LayoutCase> cases = {
      {"default layout", {}, preset38()},
      {"38 bands", {"--bands", "38"}, preset38()},
      {"47 bands", {"--bands", "47"}, kPreset47},
      {"one band", {"--freqs", "0.1"}, {1000}},
      {"three bands", {"--freqs", "0.05,0.1,0.2"}, {500, 1000, 2000}},
      {"four bands", {"--freqs", "0.05,0.0875,0.15,0.3"}, {500, 875, 1500, 3000}},
      {"five bands", {"--freqs", "0.04,0.06,0.08,0.1,0.12"}, {400, 600, 800, 1000, 1200}},
      {"99 bands", {"--freqs", freq_list(every_hundredth())}, every_hundredth()},
      {"47 bands, no K", {"--bands", "47", "--no-k"}, kPreset47, true, false},
      {"38 bands, no I", {"--no-i"}, preset38(), false, true},
      {"no I, no K", {"--no-i", "--no-k"}, preset38(), false, false},
      {"last layout option wins", {"--freqs", "0.1,0.2", "--bands", "47"}, kPreset47},
  };
  const std::size_t hours = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--hours", std::to_string(hours)});
    const auto lines = split_lines(generate(args));
    // Fatal, because the checks below rely on each hour having its expected lines.
    ASSERT_EQ(type_letters(lines), expected_types(hours, c.freqs.size(), c.with_i, c.with_k));

    for (const auto& l : lines) {
      EXPECT_LE(l.size(), static_cast<std::size_t>(buoyspec::kArchiveLineColumns)) << l;
      EXPECT_EQ(cols(l, Envelope::station), "46042") << l;
      EXPECT_EQ(cols(l, kBlankColumn, 1), " ") << l;
      // Any other character fails, which would catch a number printed as "nan" or "inf".
      EXPECT_EQ(l.find_first_not_of(" -0123456789ABIKNDC"), std::string::npos) << l;
    }
    for (const Hour& h : group_hours(lines)) {
      // The 'A' line's count covers the whole spectrum, while the counts on 'I' and 'K' lines
      // cover only the groups on that line.
      EXPECT_EQ(field_int(h.a, ALine::band_count), static_cast<long>(c.freqs.size())) << h.a;
      if (c.with_i) {
        // Comparing the joined list with the whole request finds a band lost, repeated or out of
        // order where one line ends and the next begins.
        std::vector<long> f;
        for (const auto& b : i_bands(h)) f.push_back(b.freq);
        EXPECT_EQ(f, c.freqs);
      }
      if (c.with_k) {
        std::vector<long> f;
        for (const auto& b : k_bands(h)) f.push_back(b.freq);
        EXPECT_EQ(f, c.freqs);
      }
    }
  }
}

TEST_F(GenArchive, StationMinuteAndAnemometerGoWhereTheyBelong) {
  const auto lines = split_lines(
      generate({"--hours", "5", "--station", "7", "--minute", "30", "--anemometer", "123"}));
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    // The station is right-aligned in five columns, and the sixth character is the blank before
    // the tail.
    EXPECT_EQ(cols(l, Envelope::station.column, Envelope::station.width + 1), "    7 ") << l;
    EXPECT_EQ(cols(l, DateColumns::mn), "30") << l;
  }
  for (const Hour& h : group_hours(lines))
    EXPECT_EQ(field_int(h.b, BLine::anemometer_height), 123) << h.b;

  // The defaults: 5 m anemometer, minute 0.
  for (const Hour& h : group_hours(split_lines(generate({"--hours", "3"})))) {
    // The field and the option both count tenths of a metre: 50 is 5 m, and the 123 given above is
    // 12.3 m.
    EXPECT_EQ(field_int(h.b, BLine::anemometer_height), 50) << h.b;
    EXPECT_EQ(cols(h.b, DateColumns::mn), "00") << h.b;
  }
}

// ---------------------------------------------------------------------------
// Dates

struct DateCase {
  // A null start leaves --start out, to test the default. The hour indexes in expect start at 0
  // and must be below hours, as they are used without a check.
  const char* name;
  const char* start;
  int hours;
  std::vector<std::pair<int, const char*>> expect;  // hour index, yymmddhh
};

TEST_F(GenArchive, HoursRollOverDaysMonthsAndYears) {
  // A year has 8760 hours and a leap year 8784, so the last index is one less. The final case
  // starts at the last hour accepted: BadCommandLinesAreUsageErrors expects two hours from there
  // to be refused.
  const std::vector<DateCase> cases = {
      {"default start", nullptr, 25, {{0, "95110100"}, {23, "95110123"}, {24, "95110200"}}},
      {"30-day month", "95113022", 3, {{0, "95113022"}, {1, "95113023"}, {2, "95120100"}}},
      {"31-day month", "95103123", 2, {{1, "95110100"}}},
      {"February", "95022823", 2, {{1, "95030100"}}},
      {"leap February", "96022823", 26, {{1, "96022900"}, {24, "96022923"}, {25, "96030100"}}},
      {"2000 is a leap year", "00022823", 2, {{1, "00022900"}}},
      {"turn of the century", "99123122", 3, {{1, "99123123"}, {2, "00010100"}}},
      {"turn of a year", "04123123", 2, {{1, "05010100"}}},
      {"a whole year", "95010100", 8760, {{8759, "95123123"}}},
      {"a whole leap year", "96010100", 8784, {{8783, "96123123"}}},
      {"the last hour", "49123123", 1, {{0, "49123123"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dates are read from the 'A' lines, so leaving out the spectra keeps the year-long runs
    // small.
    std::vector<std::string> args = {"--hours", std::to_string(c.hours), "--no-i", "--no-k"};
    if (c.start != nullptr) args.insert(args.end(), {"--start", c.start});
    const auto hours = group_hours(split_lines(generate(args)));
    ASSERT_EQ(hours.size(), static_cast<std::size_t>(c.hours));
    for (const auto& [index, stamp] : c.expect) {
      EXPECT_EQ(date_text(hours[static_cast<std::size_t>(index)].a), std::string(stamp) + "00")
          << "hour " << index;
    }
  }
}

TEST_F(GenArchive, AllLinesOfAnHourCarryItsDate) {
  // The run crosses the turn of the century after 12 hours: index 12 is 00010100 and index 29 is
  // 00010117.
  const auto hours = group_hours(split_lines(generate({"--hours", "30", "--start", "99123112"})));
  ASSERT_EQ(hours.size(), 30u);
  for (std::size_t n = 0; n < hours.size(); ++n) {
    const Hour& h = hours[n];
    const std::string date = date_text(h.a);
    if (n > 0) {
      // Tests for a difference and not for an increase, because the text falls from 99 to 00 at
      // the turn of the century.
      EXPECT_NE(date, date_text(hours[n - 1].a));
    }
    EXPECT_EQ(date_text(h.b), date);
    for (const auto& l : h.i) EXPECT_EQ(date_text(l), date);
    for (const auto& l : h.k) EXPECT_EQ(date_text(l), date);
  }
}

// ---------------------------------------------------------------------------
// The 'B' line's wave summary is that of the hour's spectrum

TEST_F(GenArchive, WaveSummaryMatchesTheSpectrum) {
  const std::vector<LayoutCase> cases = {
      {"38 bands", {"--bands", "38"}, preset38()},
      {"47 bands", {"--bands", "47"}, kPreset47},
      {"uneven list", {"--freqs", "0.04,0.05,0.07,0.1,0.11,0.13,0.2,0.3"},
       {400, 500, 700, 1000, 1100, 1300, 2000, 3000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--hours", "400", "--seed", "11"});
    const auto widths = band_widths(c.freqs);
    for (const Hour& h : group_hours(split_lines(generate(args)))) {
      const auto k = k_bands(h);
      const auto i = i_bands(h);
      ASSERT_EQ(k.size(), widths.size());
      ASSERT_EQ(i.size(), widths.size());
      // m0 and m2 are the zeroth and second moments of the spectrum, each band's energy density
      // times its width. Wave height is 4 * sqrt(m0) metres and the field holds tenths, hence the
      // factor 40 below: m0 = 0.25 gives 2 m, written as 20. The mean period is sqrt(m0 / m2),
      // also in tenths.
      double m0 = 0.0, m2 = 0.0;
      std::size_t dominant = 0;
      for (std::size_t b = 0; b < k.size(); ++b) {
        const double e = k[b].energy / 1e5, f = k[b].freq / 1e4;
        m0 += e * widths[b];
        m2 += f * f * e * widths[b];
        // The strict comparison keeps the lowest frequency when two bands share the highest
        // energy.
        if (k[b].energy > k[dominant].energy) dominant = b;
        // The 'I' energy is the 'K' energy at the coarser resolution.
        EXPECT_LE(std::abs(100 * i[b].energy - k[b].energy), 50) << "band " << b;
      }
      // Stops before m0 / m2 would be taken of an empty spectrum.
      ASSERT_GT(m0, 0.0);
      // This allows for rounding the field itself and a little floating-point error, but not for
      // the rounding of the 'K' energies that the sums start from.
      const double tol = 0.5 + 1e-6;  // half a unit of the field
      EXPECT_NEAR(field_int(h.b, BLine::wave_height), 40.0 * std::sqrt(m0), tol) << "Hs\n" << h.b;
      EXPECT_NEAR(field_int(h.b, BLine::average_period), 10.0 * std::sqrt(m0 / m2), tol)
          << "mean period\n" << h.b;
      EXPECT_NEAR(field_int(h.b, BLine::dominant_period), 10.0 / (k[dominant].freq / 1e4), tol)
          << "dominant period\n" << h.b;
      // Rounds tenths of a degree to whole degrees, with north written as 360 and not 0: 1234
      // gives 123, 3597 gives 360, and 3 gives 0 and then 360.
      long dir = (i[dominant].alpha1 + 5) / 10;
      if (dir == 0) dir = 360;
      EXPECT_EQ(field_int(h.b, BLine::wave_dir), dir) << "direction\n" << h.b;
    }
  }
}

// ---------------------------------------------------------------------------
// A realistic sea and weather

TEST_F(GenArchive, YearOfDataIsPlausibleAndSlowlyChanging) {
  // A missing rate of 0 is needed here, because a marker such as 9999 would fail the range checks.
  const auto hours = group_hours(
      split_lines(generate({"--hours", "8760", "--start", "95010100", "--missing-rate", "0"})));
  ASSERT_EQ(hours.size(), 8760u);
  // The starting extremes lie outside the accepted range of 5 to 60, so the first hour replaces
  // both; -1 means that there is no previous hour to compare with.
  long hs_min = 1000, hs_max = 0, previous_hs = -1;
  for (const Hour& h : hours) {
    const std::string& b = h.b;
    const long hs = field_int(b, BLine::wave_height);
    EXPECT_GE(hs, 5) << b;
    EXPECT_LE(hs, 60) << b;
    if (previous_hs >= 0) {
      EXPECT_LE(std::abs(hs - previous_hs), 5) << "Hs jumps\n" << b;
    }
    previous_hs = hs;
    hs_min = std::min(hs_min, hs);
    hs_max = std::max(hs_max, hs);

    const long air = field_int(b, BLine::air_temp), dew = field_int(b, BLine::dew_point);
    const long pressure = field_int(b, BLine::pressure), wind = field_int(b, BLine::wind_speed);
    const long wind_dir = field_int(b, BLine::wind_dir), sst = field_int(b, BLine::sea_temp);
    EXPECT_LT(dew, air) << b;
    EXPECT_GE(air, -100) << b;
    EXPECT_LE(air, 350) << b;
    // Air temperature is in tenths and sea temperature in hundredths of a degree, so air is scaled
    // first: 152 and 1500 are 20 hundredths apart. The limit is 3 degrees plus one unit of the air
    // field.
    EXPECT_LE(std::abs(air * 10 - sst), 310) << "air and sea more than 3 degrees apart\n" << b;
    EXPECT_GE(pressure, 9900) << b;
    EXPECT_LE(pressure, 10300) << b;
    EXPECT_GE(wind, 200) << b;
    EXPECT_LE(wind, 2000) << b;
    EXPECT_GE(wind_dir, 0) << b;
    EXPECT_LT(wind_dir, 3600) << b;
    EXPECT_GE(field_int(b, BLine::wave_dir), 1) << b;
    EXPECT_LE(field_int(b, BLine::wave_dir), 360) << b;
    EXPECT_GE(field_int(b, BLine::dominant_period), 40) << b;
    EXPECT_LE(field_int(b, BLine::dominant_period), 200) << b;

    const auto bands = i_bands(h);
    ASSERT_EQ(bands.size(), 38u);
    for (const IBand& band : bands) {
      EXPECT_GT(band.r1, band.r2) << h.i.front();
      EXPECT_GE(band.r2, 0);
      EXPECT_LE(band.r1, 100);
      EXPECT_GE(band.alpha1, 0);
      EXPECT_LT(band.alpha1, 3600);
      EXPECT_GE(band.alpha2, 0);
      EXPECT_LT(band.alpha2, 3600);
      // Directions wrap at 3600, so the shorter way round counts: 3590 and 50 differ by 3540, but
      // 3600 - 3540 = 60, or 6 degrees. The limit is 15 degrees.
      const long apart = std::abs(band.alpha1 - band.alpha2) % 3600;
      EXPECT_LE(std::min(apart, 3600 - apart), 150) << "alpha2 far from alpha1";
    }
    // The spreading is narrowest at the peak: r1 is larger there than in
    // the highest band (0.40 Hz, at least twice the peak frequency).
    const auto k = k_bands(h);
    // Gives the index of the strongest band, which also finds that band in the 'I' list.
    const auto peak = std::max_element(k.begin(), k.end(), [](const KBand& x, const KBand& y) {
                        return x.energy < y.energy;
                      }) - k.begin();
    EXPECT_GT(bands[static_cast<std::size_t>(peak)].r1, bands.back().r1);
  }
  // The sea state does change over a year: calm spells and storms.
  EXPECT_LE(hs_min, 10);
  EXPECT_GE(hs_max, 40);
}

// ---------------------------------------------------------------------------
// Missing values

struct MetField {
  const char* name;
  ArchiveField field;
  long marker;
};

// Pressure needs the longer marker: 9999 is an ordinary pressure, inside the 9900 to 10300 that
// the year-long test accepts.
const std::vector<MetField> kMetFields = {
    {"air temperature", BLine::air_temp, 9999}, {"dew point", BLine::dew_point, 9999},
    {"pressure", BLine::pressure, 99999},       {"wind direction", BLine::wind_dir, 9999},
    {"sea temperature", BLine::sea_temp, 9999},
};

TEST_F(GenArchive, MissingRateReplacesOneValueByItsMarker) {
  // Both runs use the default seed, so the missing rate is their only difference; at rate 1 each
  // hour has to lose a value.
  const auto none = split_lines(generate({"--hours", "500", "--missing-rate", "0"}));
  const auto all = split_lines(generate({"--hours", "500", "--missing-rate", "1"}));
  ASSERT_EQ(none.size(), all.size());
  std::vector<int> seen(kMetFields.size(), 0);
  for (std::size_t n = 0; n < none.size(); ++n) {
    if (type_of(none[n]) != 'B') {
      EXPECT_EQ(all[n], none[n]) << "only 'B' lines may change";
      continue;
    }
    std::string masked_none = none[n], masked_all = all[n];
    // Padding to the full width keeps the replace calls below inside the string, whatever the
    // line's length.
    masked_none.resize(buoyspec::kArchiveLineColumns, ' ');
    masked_all.resize(buoyspec::kArchiveLineColumns, ' ');
    int missing = 0;
    for (std::size_t f = 0; f < kMetFields.size(); ++f) {
      const MetField& m = kMetFields[f];
      // No real value may equal its marker, or a reader could not tell the two apart.
      EXPECT_NE(field_int(none[n], m.field), m.marker) << m.name << "\n" << none[n];
      if (field_int(all[n], m.field) == m.marker) {
        ++missing;
        ++seen[f];
      }
      const auto at = static_cast<std::size_t>(m.field.column - 1);
      const auto width = static_cast<std::size_t>(m.field.width);
      // All the listed fields are overwritten in both lines, so the final comparison covers the
      // columns outside them.
      masked_none.replace(at, width, width, '#');
      masked_all.replace(at, width, width, '#');
    }
    EXPECT_EQ(missing, 1) << all[n];
    EXPECT_EQ(masked_all, masked_none) << "a value other than the missing one changed";
  }
  for (std::size_t f = 0; f < kMetFields.size(); ++f) {
    // Over 500 hours each field has to be chosen at least once, which shows that the choice
    // varies.
    EXPECT_GT(seen[f], 0) << kMetFields[f].name << " is never the missing one";
  }
}

TEST_F(GenArchive, DefaultMissingRateMarksAFewHours) {
  const auto hours = group_hours(split_lines(generate({"--hours", "2000", "--no-i", "--no-k"})));
  // With independent draws at 2 %, the standard deviation would be about sqrt(2000 * 0.02 * 0.98)
  // = 6.3, so the limits below lie roughly four or more deviations from 40. The seed is fixed by
  // default, so the count does not change from run to run.
  int marked = 0;
  for (const Hour& h : hours) {
    for (const MetField& m : kMetFields) {
      if (field_int(h.b, m.field) == m.marker) ++marked;
    }
  }
  // 2 % of 2000 hours is 40.
  EXPECT_GE(marked, 15);
  EXPECT_LE(marked, 70);
}

// ---------------------------------------------------------------------------
// Leaving out line types changes nothing else

TEST_F(GenArchive, NoKAndNoIDropOnlyThoseLines) {
  const std::vector<std::string> base = {"--hours", "50", "--bands", "47", "--seed", "5"};
  const auto full = split_lines(generate(base));
  struct Case {
    const char* option;
    char dropped;
  };
  for (const Case c : {Case{"--no-k", 'K'}, Case{"--no-i", 'I'}}) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> args = base;
    args.push_back(c.option);
    const auto lines = split_lines(generate(args));
    EXPECT_EQ(type_letters(lines).find(c.dropped), std::string::npos);
    // The remaining lines must match the full run byte for byte, so leaving out a line type may
    // not shift the random values used for the others.
    EXPECT_EQ(lines, with_type_removed(full, c.dropped));
  }
}

// ---------------------------------------------------------------------------
// The command line

TEST(ReadmeOptions, Generator) {
  // A plain TEST, since this calls into the generator's code directly and needs neither a scratch
  // directory nor a run.
  buoyspec::testing::expect_readme_options(buoyspec::gen::program(), "tools/gen/README.md");
}

TEST_F(GenArchive, BadCommandLinesAreUsageErrors) {
  // Many cases sit just past a limit or break a single rule: month 13, 29 February in a common
  // year, hour 24, a date one digit short or long, centres that do not strictly increase, and a
  // value given to a flag.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"extra"},
      {"--hours"},
      {"--hours", "-1"},
      {"--hours", "12x"},
      {"--hours", ""},
      {"--station", "0"},
      {"--station", "123456"},
      {"--start", "95133100"},
      {"--start", "95023000"},
      {"--start", "95022900"},
      {"--start", "9511010"},
      {"--start", "951101000"},
      {"--start", "95110124"},
      {"--start", "49123123", "--hours", "2"},
      {"--bands", "40"},
      {"--freqs", ""},
      {"--freqs", "0.1,0.05"},
      {"--freqs", "0.1,0.1"},
      {"--freqs", "0.1,,0.2"},
      {"--freqs", "0,0.1"},
      {"--freqs", "1.5"},
      {"--freqs", "nan"},
      {"--freqs", freq_list(every_hundredth()) + ",0.995"},
      {"--seed", "x"},
      {"--seed", "-1"},
      {"--minute", "60"},
      {"--anemometer", "1000"},
      {"--missing-rate", "1.5"},
      {"--missing-rate", "-0.1"},
      {"--no-k=1"},
  };
  for (const auto& args : cases) {
    std::string joined;
    // The brackets make an empty argument visible in the trace, as [].
    for (const auto& a : args) joined += " [" + a + "]";
    SCOPED_TRACE(joined);
    const RunResult r = run(args);
    // Status 2 marks a usage error, apart from the 1 expected for an output file that cannot be
    // opened. Standard output must be empty, so the options have to be refused before any line is
    // written.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(GenArchive, HelpAndEdgeValuesSucceed) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: buoyspec-gen"), std::string::npos);
  EXPECT_NE(help.out.find("--missing-rate"), std::string::npos);

  // Zero hours is a valid request with empty output, unlike the -1 refused above.
  EXPECT_EQ(generate({"--hours", "0"}), "");
  EXPECT_EQ(generate({"--hours=4", "--seed=2"}), generate({"--hours", "4", "--seed", "2"}));
  // The largest values accepted together: a five-digit station, minute 59 and the seed 2^64 - 1.
  EXPECT_EQ(type_letters(split_lines(generate({"--station", "99999", "--minute", "59", "--hours", "1",
                                               "--seed", "18446744073709551615"}))),
            expected_types(1, 38, true, true));

  // The parent directory does not exist, so the output file cannot be created although the command
  // line is well formed.
  const RunResult unwritable = run({"-o", (dir_ / "no_such_dir" / "x").string()});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err, "");
}

}  // namespace
