/*
 * Checks the program's console text in both directions: the lines and help entries it writes, and
 * the answers it reads. Output is compared whole, blanks included, because the column layout is
 * part of the result. Number tokens are tried alone first, then through an AnswerSource, where
 * each read takes up one answer and moves past the rest of its line. The reads in a test therefore
 * depend on their order.
 */
#include "fields/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fields/run_error.hpp"
#include "support/sink_capture.hpp"

namespace buoyspec {
namespace {

TEST(ListDirected, TextsUnchangedIntegersInTwelveColumns) {
  testing::SinkCapture capture;
  list_line(capture.sink(), {"station id number = ", 46042});
  list_line(capture.sink(), {" "});
  list_line(capture.sink(), {"no MEM soluation at", 95110100});
  // Each line starts with one blank and each integer is set to the right in 12 columns: 0 gets 11
  // blanks before it, and the eight digits of 95110100 get 4.
  list_line(capture.sink(), {"id0, idi (conflict) = ", 0, 95110100});
  EXPECT_EQ(capture.text(),
            " station id number =        46042\n"
            "  \n"
            " no MEM soluation at    95110100\n"
            " id0, idi (conflict) =            0    95110100\n");
}

TEST(HelpEntry, WordsWrappedUnderTheLead) {
  const struct {
    const char* lead;
    const char* text;
    // The width includes the lead: 7 columns of lead and the 9 of "aaaa bbbb" make 16, while at 15
    // the second word moves down. Later lines are indented by the lead's length.
    std::size_t width;
    const char* want;
  } cases[] = {
      {"  -x N   ", "fits on one line", 80, "  -x N   fits on one line\n"},
      // A line of exactly the width keeps its last word.
      {"  -x   ", "aaaa bbbb cccc", 16, "  -x   aaaa bbbb\n       cccc\n"},
      {"  -x   ", "aaaa bbbb cccc", 15, "  -x   aaaa\n       bbbb\n       cccc\n"},
      // A word longer than a line stands alone on it.
      {"  -x ", "a longerthanaline b", 10, "  -x a\n     longerthanaline\n     b\n"},
      {"  -x ", "", 10, "  -x \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(help_entry(c.lead, c.text, c.width), c.want) << c.text;
}

struct TokenCase {
  const char* token;
  bool ok;
  // Looked at only when ok is true. A double holds every 32-bit integer exactly, so both token
  // tests can share this type.
  double value;
};

TEST(FreeForm, IntegerTokens) {
  // The last token is one more than the largest 32-bit integer, 2147483647, and must be refused
  // rather than wrapped.
  const TokenCase cases[] = {
      {"180", true, 180},        {"+5", true, 5},          {"-3", true, -3},
      {"0", true, 0},            {"99999999", true, 99999999},
      {"12.5", false, 0},        {"abc", false, 0},        {"", false, 0},
      {"-", false, 0},           {"1e3", false, 0},        {"12abc", false, 0},
      {"99999999999999999999", false, 0},                  {"2147483648", false, 0},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.token);
    std::int32_t v = 0;
    EXPECT_EQ(parse_int_token(c.token, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, static_cast<std::int32_t>(c.value));
    }
  }
}

TEST(FreeForm, RealTokens) {
  // 1e30 fits a float, but 1e50 is beyond its largest value of about 3.4e38 and is refused instead
  // of becoming infinity.
  const TokenCase cases[] = {
      {"180", true, 180},      {"180.", true, 180},     {"1.8E2", true, 180},
      {"1.8e+2", true, 180},   {".5", true, 0.5},       {"-.5", true, -0.5},
      {"+2.5", true, 2.5},     {"1e30", true, 1e30f},   {"12345678901234567890", true, 1.2345679e19f},
      {"abc", false, 0},       {"1e50", false, 0},      {"1.2.3", false, 0},
      {"E5", false, 0},        {".", false, 0},         {"1e", false, 0},
      {"inf", false, 0},       {"nan", false, 0},       {"0x10", false, 0},
      {"1,5", false, 0},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.token);
    float v = 0;
    EXPECT_EQ(parse_real_token(c.token, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, static_cast<float>(c.value));
    }
  }
}

TEST(FreeForm, RealsAreReadStraightIntoSinglePrecision) {
  // Just above the midpoint 1 + 2^-24 between two floats: rounded to double
  // first it would become the midpoint itself and then round down to 1.
  float v = 0;
  ASSERT_TRUE(parse_real_token("1.000000059604644775390625000001", v));
  EXPECT_EQ(v, 1.00000012f);
}

TEST(FreeForm, AnswersFromLines) {
  AnswerSource in;
  in.attach_text("46042_95.11 and more text beyond thirty columns\n\n   \n  12, 13\n-4 x\r\n1.8E2\n");
  Name30 name = read_name_answer(in, "name");
  EXPECT_EQ(name.view(), "46042_95.11 and more text beyo");
  // The comma ends the number, and ", 13" is dropped with its line: the next read gives -4, not
  // 13.
  EXPECT_EQ(read_int_answer(in, "a"), 12);  // empty lines are skipped
  EXPECT_EQ(read_int_answer(in, "b"), -4);
  EXPECT_EQ(read_real_answer(in, "c"), 180.0f);
  EXPECT_THROW(read_int_answer(in, "d"), RunError);  // end of input
}

TEST(FreeForm, ShortNameIsPadded) {
  AnswerSource in;
  in.attach_text("run.out\r\n");
  Name30 name = read_name_answer(in, "name");
  // Seven characters and 23 blanks make the 30; the carriage return is not part of the name, and
  // path() drops the padding again.
  EXPECT_EQ(name.view(), "run.out                       ");
  EXPECT_EQ(name.path(), "run.out");
}

TEST(FreeForm, BadAnswerMessagesNameTheAnswer) {
  AnswerSource in;
  in.attach_text("12.5\n");
  try {
    read_int_answer(in, "time interval (intv)");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "answer for the time interval (intv): \"12.5\" is not an integer");
  }
  try {
    // The refused "12.5" was used up by the failed read, so this one finds no input left.
    read_real_answer(in, "buoy depth (hbuoy)");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_STREQ(e.what(), "end of input before the answer for the buoy depth (hbuoy)");
  }
}

}  // namespace
}  // namespace buoyspec
