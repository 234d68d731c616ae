#include "fields/field_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

struct IntCase {
  const char* field;
  bool ok;
  std::int32_t value;
};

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
    std::int32_t v = -12345;
    EXPECT_EQ(parse_int_field(c.field, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  std::int32_t v = 0;
  EXPECT_FALSE(parse_int_field(std::string_view("4\0", 2), v));
  EXPECT_FALSE(parse_int_field("\xff", v));
}

TEST(FieldReader, EnvelopePadsShortLines) {
  ReadLayout envelope("(9X,A1,I5,1X,A104)");
  std::string line = "NDBC     K46042 " + std::string(60, 'x');
  ASSERT_EQ(line.size(), 76u);
  std::int32_t station = 0;
  std::string_view texts[2];
  envelope.read(line, {"f", 1, 1}, 3, &station, texts);
  EXPECT_EQ(texts[0], "K");
  EXPECT_EQ(station, 46042);
  // The tail is the line's last 60 characters; the 44 missing ones read as
  // blanks wherever a later layout looks at them.
  EXPECT_EQ(texts[1], std::string(60, 'x'));
}

TEST(FieldReader, FieldBeyondTheLineReadsZero) {
  ReadLayout layout("(5I2,35X,I3)");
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
    layout.read_ints("9511O10000", {"46042_95.11", 7, 17}, 6, v);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "46042_95.11: line 7: columns 21-22: \"O1\" is not an integer");
  }
}

TEST(FieldReader, MoreFieldsThanOneLineHoldsIsAnError) {
  ReadLayout layout("(3(I4,4X,4I4,I6))");
  std::int32_t v[24];
  EXPECT_NO_THROW(layout.read_ints("", {"f", 1, 28}, 18, v));
  EXPECT_THROW(layout.read_ints("", {"f", 1, 28}, 24, v), RunError);
}

}  // namespace
}  // namespace buoyspec
