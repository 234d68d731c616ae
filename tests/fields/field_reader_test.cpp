/*
 * Checks how fixed-column text is read back, first one field at a time and then as whole lines.
 * The table tests call parse_int_field and read_real_field directly. The random test then uses
 * parse_int_field as its yardstick for ReadLayout::read_ints, so it proves nothing unless the
 * integer table holds too. The remaining tests compare the field positions a layout works out for
 * a given line with hand-built lists, and check short lines, the error text and a request for too
 * many fields.
 */
#include "fields/field_reader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

// The value is compared only where ok is true, so the 0 in the failing rows is filler.
struct IntCase {
  const char* field;
  bool ok;
  std::int32_t value;
};

// Blanks are skipped wherever they stand, so "4 2  " is 42 and "- 7" is -7, and a field of blanks
// or of no width is 0. A sign must still be followed by a digit: "-" fails although "     " reads.
// A tab does not count as a blank.
TEST(FieldReader, IntegerFields) {
  const IntCase cases[] = {
      {"  42 ", true, 42},  {"4 2  ", true, 42},   {"     ", true, 0},
      {"-7   ", true, -7},  {"", true, 0},         {" +12", true, 12},
      {"- 7", true, -7},    {"99999999", true, 99999999},
      {"2147483647", true, 2147483647},           {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},                   {"99999999999999999999", false, 0},
      {"4x", false, 0},     {"4.2", false, 0},     {"4-", false, 0},
      {"-", false, 0},      {" + ", false, 0},     {"--1", false, 0},
      {"1\t2", false, 0},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.field);
    // No row expects -12345, so a success that left v unset would show.
    std::int32_t v = -12345;
    EXPECT_EQ(parse_int_field(c.field, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  std::int32_t v = 0;
  // The length is given because a view made from the bare pointer would end at the NUL and hold
  // just "4", a valid field.
  EXPECT_FALSE(parse_int_field(std::string_view("4\0", 2), v));
  EXPECT_FALSE(parse_int_field("\xff", v));
}

// A read layout takes every I field as parse_int_field does (four of them
// at a time where it can), wherever the fields lie in the line (its first
// columns, its end, beyond it), whatever stands around them: fields of the
// common form and of every other, failures included.
TEST(FieldReader, LayoutFieldsReadAsParseIntField) {
  std::mt19937 rng(3);
  // Gives 0 to n - 1, so n must be at least 1; callers add 1 to a size that may be zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The NUL is appended as a character, since inside the literal it would end the string.
  const std::string rare = std::string("+-x.\t\xff") + '\0';
  int read_lines = 0;
  for (int trial = 0; trial < 60000; ++trial) {
    // Up to nine fields of one to nine columns, some after skipped columns.
    std::string layout_text = "(";
    std::string line;
    std::vector<std::string> fields;
    const int count = 1 + pick(9);
    for (int n = 0; n < count; ++n) {
      // One field in four comes after one to five skipped columns. These hold digits, not blanks,
      // so a read that strays out of its field changes the number.
      const int skip = pick(4) == 0 ? 1 + pick(5) : 0;
      for (int i = 0; i < skip; ++i) line += static_cast<char>('0' + pick(10));
      const int width = 1 + pick(pick(6) == 0 ? 9 : 6);
      std::string field(static_cast<std::size_t>(width), ' ');
      // From no digits to a full field, set against the right edge: width 5 with 2 digits leaves
      // three blanks in front. No digits gives a blank field, which reads as 0.
      const int digits = pick(width + 1);
      for (int i = width - digits; i < width; ++i)
        field[static_cast<std::size_t>(i)] = static_cast<char>('0' + pick(10));
      // The minus goes just left of the digits and so needs a free column. With no digits it lands
      // in the last column as a lone sign, which must be refused.
      if (digits < width && pick(6) == 0) field[static_cast<std::size_t>(width - digits - 1)] = '-';
      if (pick(40) == 0)
        field[static_cast<std::size_t>(pick(width))] = rare[static_cast<std::size_t>(pick(static_cast<int>(rare.size())))];
      if (pick(40) == 0) field[static_cast<std::size_t>(pick(width))] = ' ';
      line += field;
      fields.push_back(field);
      // A field of 2 after 3 skipped columns and then one of 4 give "(3X,I2,I4)".
      layout_text += (n > 0 ? "," : "") + (skip > 0 ? std::to_string(skip) + "X," : std::string()) +
                     "I" + std::to_string(width);
    }
    layout_text += ")";
    // Sometimes the line stops short: the fields beyond it read as blanks.
    if (pick(5) == 0) line.resize(static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 1)));
    else line += std::string(static_cast<std::size_t>(pick(10)), '7');
    ReadLayout layout(layout_text);
    std::vector<std::int32_t> expected(fields.size());
    bool ok = true;
    for (std::size_t n = 0; n < fields.size(); ++n) {
      const ReadLayout::Field& f = layout.fields()[n];
      // The text is cut from the finished line and not taken from the strings in fields, because
      // the line may have been shortened since. After the first failure the remaining fields are
      // not parsed; their expected values are not needed, as values are compared only when all
      // fields read.
      ok = ok && parse_int_field(field_text(line, f.column, f.width), expected[n]);
    }
    std::vector<std::int32_t> got(fields.size(), -12345);
    bool read = true;
    try {
      layout.read_ints(line, {"f", 1, 1}, fields.size(), got.data());
    } catch (const RunError&) {
      read = false;
    }
    ASSERT_EQ(read, ok) << layout_text << " \"" << line << "\"";
    if (ok) {
      ASSERT_EQ(got, expected) << layout_text << " \"" << line << "\"";
      ++read_lines;
    }
  }
  // Without this the test could pass with nearly every line refused and hardly a value compared.
  EXPECT_GT(read_lines, 30000);  // most lines read
}

struct RealCase {
  const char* field;
  RealField kind;
  double value = 0;  // for a Number
};

// Stricter than the integer fields: a blank inside a number makes it Invalid, and a blank field is
// reported as Blank, not as zero. Overflow needs stars alone, so "**1" is Invalid. A number
// without a point is taken as it stands, "   270" being 270.
TEST(FieldReader, RealFields) {
  const RealCase cases[] = {
      {"  12.5", RealField::Number, 12.5},
      {"-12.50", RealField::Number, -12.5},
      {"   .5", RealField::Number, 0.5},
      {"  -.5", RealField::Number, -0.5},
      {"  12.", RealField::Number, 12.0},
      {"   270", RealField::Number, 270.0},
      {"+3.25", RealField::Number, 3.25},
      {"1.8E2", RealField::Number, 180.0},
      {"1.8e-2", RealField::Number, 0.018},
      {"-2.E+1", RealField::Number, -20.0},
      {"      ", RealField::Blank},
      {"", RealField::Blank},
      {"******", RealField::Overflow},
      {"*", RealField::Overflow},
      {"   NaN", RealField::Special},
      {"   Inf", RealField::Special},
      {"-Infinity", RealField::Special},
      {"    -Inf", RealField::Special},
      {"+Infinity", RealField::Special},
      {"nan", RealField::Invalid},  // the writer's spelling only
      {"12a", RealField::Invalid},
      {"1.2.3", RealField::Invalid},
      {"1 2", RealField::Invalid},
      {".", RealField::Invalid},
      {"-", RealField::Invalid},
      {"- 5", RealField::Invalid},
      {"E5", RealField::Invalid},
      {"1E", RealField::Invalid},
      {"1E+", RealField::Invalid},
      {"1E5.0", RealField::Invalid},
      {"**1", RealField::Invalid},
      {"1e999", RealField::Invalid},  // no finite double
      {"0x1p3", RealField::Invalid},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.field);
    // The starting value must survive for all kinds but Number, which the last check below relies
    // on.
    double v = -12345;
    EXPECT_EQ(read_real_field(c.field, v), c.kind);
    if (c.kind == RealField::Number) {
      EXPECT_DOUBLE_EQ(v, c.value);
    } else {
      EXPECT_EQ(v, -12345) << "value set for a field that holds no number";
    }
  }
}

// `n` fields of one kind side by side from column `first` (0-based).
std::vector<ReadLayout::Field> run_of(ItemKind kind, int first, int width, int decimals, int n) {
  std::vector<ReadLayout::Field> fields;
  // Columns follow on without gaps: first 6 and width 9 give 6, 15, 24 and so on, the ninth field
  // starting at 78.
  for (int i = 0; i < n; ++i) fields.push_back({kind, first + i * width, width, decimals});
  return fields;
}

std::vector<ReadLayout::Field> joined(std::vector<ReadLayout::Field> a,
                                      const std::vector<ReadLayout::Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FieldReader, LineFieldsFollowSlashesAndReversion) {
  const char* band = "(F6.4,9F9.4,/,1(6X,9F9.4))";
  const auto band_first =
      joined(run_of(ItemKind::Real, 0, 6, 4, 1), run_of(ItemKind::Real, 6, 9, 4, 9));
  const auto band_more = run_of(ItemKind::Real, 6, 9, 4, 9);
  const char* three = "(2I3,/,I5,/,2(1X,I2))";
  // In 2(1X,I2) the first blank is column 0 and the first field columns 1 and 2; the second blank
  // is column 3, so the second field starts at 4.
  const std::vector<ReadLayout::Field> pairs = {{ItemKind::Int, 1, 2, 0},
                                                {ItemKind::Int, 4, 2, 0}};
  const char* flat = "(I3,F6.2)";
  const std::vector<ReadLayout::Field> flat_line = {{ItemKind::Int, 0, 3, 0},
                                                    {ItemKind::Real, 3, 6, 2}};
  const struct {
    const char* layout;
    std::size_t line;
    std::vector<ReadLayout::Field> fields;
  } cases[] = {
      // The 2-D band: a frequency and nine values, then lines of nine after
      // six blank columns, as many as the band needs.
      {band, 0, band_first},
      {band, 1, band_more},
      {band, 15, band_more},
      {band, 16, band_more},
      // Each slash starts a line; reversion repeats the last outer group.
      {three, 0, run_of(ItemKind::Int, 0, 3, 0, 2)},
      {three, 1, run_of(ItemKind::Int, 0, 5, 0, 1)},
      {three, 2, pairs},
      {three, 3, pairs},
      // Without a group, reversion goes back to the beginning.
      {flat, 0, flat_line},
      {flat, 4, flat_line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.layout << " line " << c.line);
    const ReadLayout layout(c.layout);
    const std::vector<ReadLayout::Field>& got = layout.line_fields(c.line);
    // Stops the test on a different count, as the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(got.size(), c.fields.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].kind, c.fields[i].kind);
      EXPECT_EQ(got[i].column, c.fields[i].column);
      EXPECT_EQ(got[i].width, c.fields[i].width);
      EXPECT_EQ(got[i].decimals, c.fields[i].decimals);
    }
  }
  // Counts the lines written out in the layout, without those that reversion adds; line_fields
  // still answers for lines past this count, such as 16 of the band.
  EXPECT_EQ(ReadLayout(band).line_count(), 2u);
  EXPECT_EQ(ReadLayout(three).line_count(), 3u);
  EXPECT_EQ(ReadLayout(flat).line_count(), 1u);
}

TEST(FieldReader, EnvelopePadsShortLines) {
  ReadLayout envelope("(9X,A1,I5,1X,A104)");
  std::string line = "NDBC     K46042 " + std::string(60, 'x');
  ASSERT_EQ(line.size(), 76u);
  std::int32_t station = 0;
  std::string_view texts[2];
  // Three fields are asked for, but they go to two places by kind: I5 to the integers, A1 and A104
  // to the texts, each in layout order.
  envelope.read(line, {"f", 1, 1}, 3, &station, texts);
  EXPECT_EQ(texts[0], "K");
  EXPECT_EQ(station, 46042);
  // The tail is the line's last 60 characters; the 44 missing ones read as
  // blanks wherever a later layout looks at them.
  EXPECT_EQ(texts[1], std::string(60, 'x'));
}

TEST(FieldReader, FieldBeyondTheLineReadsZero) {
  ReadLayout layout("(5I2,35X,I3)");
  // Starts at 1 so that the zeros below must have been written by the read.
  std::int32_t v[6] = {1, 1, 1, 1, 1, 1};
  layout.read_ints("9511", {"f", 1, 17}, 6, v);
  EXPECT_EQ(v[0], 95);
  EXPECT_EQ(v[1], 11);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[5], 0);
}

TEST(FieldReader, ErrorNamesFileLineAndColumns) {
  ReadLayout layout("(5I2,35X,I3)");
  std::int32_t v[6];
  try {
    // The 17 is the column where the text starts in its line. The third field begins four
    // characters in, so the error names 17 + 4 = 21 to 22. Its first character is the letter O.
    layout.read_ints("9511O10000", {"46042_95.11", 7, 17}, 6, v);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "46042_95.11: line 7: columns 21-22: \"O1\" is not an integer");
  }
}

TEST(FieldReader, MoreFieldsThanOneLineHoldsIsAnError) {
  // Each group holds I4, four I4 and I6, six fields, so three groups put 18 on the line. An empty
  // line still yields 18 zeros, but 24 would need a second line.
  ReadLayout layout("(3(I4,4X,4I4,I6))");
  std::int32_t v[24];
  EXPECT_NO_THROW(layout.read_ints("", {"f", 1, 28}, 18, v));
  EXPECT_THROW(layout.read_ints("", {"f", 1, 28}, 24, v), RunError);
}

}  // namespace
}  // namespace buoyspec
