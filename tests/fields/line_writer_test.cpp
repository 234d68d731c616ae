/*
 * Checks the text that LineWriter produces from a layout and a list of values. The helpers write
 * and write_reals each build a writer, send one call's output to a SinkCapture and return the
 * text, newlines included, for comparison with lines spelled out by hand. The last test has no
 * such expected text: it makes random layouts and requires write_reals to agree with write, so it
 * leans on the tables that pin down write itself.
 */
#include "fields/line_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "fields/field_format.hpp"
#include "support/sink_capture.hpp"

namespace buoyspec {
namespace {

std::string write(const char* layout, std::initializer_list<FieldValue> values) {
  testing::SinkCapture capture;
  LineWriter(layout).write(capture.sink(), values);
  return capture.text();
}

std::string write_reals(const char* layout, const std::vector<float>& values) {
  testing::SinkCapture capture;
  LineWriter(layout).write_reals(capture.sink(), values);
  return capture.text();
}

struct FieldCase {
  const char* layout;
  FieldValue value;
  const char* expected;  // the line without its newline
};

TEST(LineWriter, OneFieldCases) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A value that does not fit fills its whole field with stars: -100 needs four columns, so I3
  // gives "***". In F fields the zero before the point is given up first, and stars come only when
  // that is not enough. Infinity is spelled out where it fits, sign included, so -inf is
  // "-Infinity" in nine columns but "-Inf" in eight. Text is set to the left and cut or padded on
  // the right.
  const FieldCase cases[] = {
      {"(I3)", 999, "999"},
      {"(I3)", 1000, "***"},
      {"(I3)", -99, "-99"},
      {"(I3)", -100, "***"},
      {"(I3)", 0, "  0"},
      {"(I8)", 95110100, "95110100"},
      {"(I12)", 95110100, "    95110100"},
      {"(I8)", 1010100, " 1010100"},
      // Iw.m: at least m digits, zeros after the sign.
      {"(I2.2)", 7, "07"},
      {"(I2.2)", 0, "00"},
      {"(I2.2)", 99, "99"},
      {"(I2.2)", 123, "**"},
      {"(I2.2)", -1, "**"},  // "-01" needs three columns
      {"(I3.2)", -1, "-01"},
      {"(I5.3)", -42, " -042"},
      {"(I4.2)", 12345, "****"},
      {"(I3.1)", -5, " -5"},
      {"(F6.2)", 123.456f, "123.46"},
      {"(F6.2)", 1234.5f, "******"},
      {"(F6.0)", 0.4f, "    0."},
      {"(F6.0)", 359.6f, "  360."},
      {"(F6.0)", 12.0f, "   12."},
      {"(F6.0)", 999.0f, "  999."},
      {"(F5.2)", 0.125f, " 0.12"},   // halfway: the even digit
      {"(F5.2)", 0.375f, " 0.38"},
      {"(F4.0)", 2.5f, "  2."},
      {"(F4.0)", 3.5f, "  4."},
      {"(F6.4)", 0.1234f, "0.1234"},
      {"(F6.4)", 1.5f, "1.5000"},
      {"(F6.4)", 0.5f, "0.5000"},
      {"(F6.4)", -0.5f, "-.5000"},   // no room for the 0
      {"(F5.4)", 0.5f, ".5000"},
      {"(F5.4)", -1.5f, "*****"},
      {"(F6.1)", -0.3f, "  -0.3"},
      {"(F9.4)", 999.0f, " 999.0000"},
      {"(F10.5)", 0.15915497f, "   0.15915"},
      // A negative value that rounds to zero keeps its sign.
      {"(F6.0)", -0.4f, "   -0."},
      {"(F6.2)", -0.001f, " -0.00"},
      // Values that are not finite numbers.
      {"(F6.2)", nan, "   NaN"},
      {"(F2.0)", nan, "**"},
      {"(F8.2)", inf, "Infinity"},
      {"(F7.2)", inf, "    Inf"},
      {"(F9.4)", -inf, "-Infinity"},
      {"(F8.1)", -inf, "    -Inf"},
      {"(F3.1)", -inf, "***"},
      // Text.
      {"(A5)", "ab", "ab   "},
      {"(A5)", "abcdefg", "abcde"},
      {"(A)", "ab  ", "ab  "},
      {"(5X,A30)", "run.out", "     run.out                       "},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(write(c.layout, {c.value}), std::string(c.expected) + "\n");
  }
}

TEST(LineWriter, FieldWidthNeverChanges) {
  // Whatever the value, an F field is exactly its width.
  const float values[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e30f, -1e30f, 99.995f, -99.995f,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
  for (int width = 1; width <= 12; ++width)
    for (int decimals = 0; decimals < width; ++decimals)
      for (float v : values) {
        char out[16];
        format_real(out, width, decimals, v);
        for (int i = 0; i < width; ++i) ASSERT_NE(out[i], '\0');
        std::string text(out, static_cast<std::size_t>(width));
        // Stars are all or nothing: a field with one star must consist of them.
        if (text.find('*') != std::string::npos) {
          EXPECT_EQ(text, std::string(static_cast<std::size_t>(width), '*'));
        }
      }
}

TEST(LineWriter, RowEndsAfterItsLastValue) {
  // The layout has 15 fields and gets 11 values, so the row stops after the first field of 3F6.0.
  // That is 17 columns up to the last I2 and its blank, six fields of 6, and the newline: 54.
  const char* layout = "(1X,I3,1X,4(I2,1X),F6.2,2F6.1,F6.0,F6.1,3F6.0,2F8.2)";
  std::string row = write(layout, {0, 95, 11, 1, 13, 1.5f, 8.3f, 6.1f, 270.0f, 7.5f, 245.0f});
  EXPECT_EQ(row, "   0 95 11  1 13   1.50   8.3   6.1  270.   7.5  245.\n");
  EXPECT_EQ(row.size(), 54u);
}

TEST(LineWriter, SkippedColumnsAtTheEndAddNothing) {
  EXPECT_EQ(write("(I3,5X)", {1}), "  1\n");
  // Skipped columns become blanks only once something is written after them. Here I2 has no value,
  // so the five columns are dropped. A literal needs no value and is still written, as the 'x'
  // below shows.
  EXPECT_EQ(write("(I3,5X,I2)", {1}), "  1\n");
  EXPECT_EQ(write("(I3,5X,I2)", {1, 2}), "  1      2\n");
  EXPECT_EQ(write("(I3,'x',I2)", {1}), "  1x\n");
}

TEST(LineWriter, LiteralOnlyLayoutWritesOneLine) {
  EXPECT_EQ(write("('SPECTRAL TABLE')", {}), "SPECTRAL TABLE\n");
}

TEST(LineWriter, BandLinesRevertToTheLastGroup) {
  // The first line takes 1 + 9 values and each later one 9, so 145 values make 1 + 135 / 9 = 16
  // lines. All are 6 + 9 * 9 = 87 columns wide, the last one being full too.
  std::vector<float> values(145);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) / 100.0f;
  std::string text = write_reals("(F6.4,9F9.4,/,1(6X,9F9.4))", values);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  ASSERT_EQ(lines.size(), 16u);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 87u);
  EXPECT_EQ(lines[0].substr(0, 15), "0.0000   0.0100");
  EXPECT_EQ(lines[1].substr(0, 15), "         0.1000");
  // Column 78 is where the ninth field starts, 6 + 8 * 9, and it holds value 144.
  EXPECT_EQ(lines[15].substr(78), "   1.4400");
}

TEST(LineWriter, TenToALineWithAShortLastLine) {
  std::vector<float> freqs(42);
  float f = 0.04f;
  for (float& v : freqs) {
    v = f;
    f += 0.01f;
  }
  // 42 values at ten a line give four full lines and one of two.
  std::string text = write_reals("(1(10F8.5))", freqs);
  EXPECT_EQ(text.substr(0, 16), " 0.04000 0.05000");
  // Searching from size - 2 passes over the final newline and finds the one that ends the line
  // before.
  std::size_t last = text.rfind('\n', text.size() - 2);
  EXPECT_EQ(text.substr(last + 1), " 0.44000 0.45000\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST(LineWriter, SevenValuesAPrefixedLine) {
  std::vector<float> values(35, 1.0f);
  std::string text = write_reals("(1(7(1X,F10.5)))", values);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(text.substr(0, 22), "    1.00000    1.00000");
  // Each value takes 1 + 10 columns, so seven fill 77 and the first newline is at index 77.
  EXPECT_EQ(text.find('\n'), 77u);
}

TEST(LineWriter, WrongKindOfValueIsAProgrammingError) {
  EXPECT_THROW(write("(I3)", {1.0f}), std::logic_error);
  EXPECT_THROW(write("(F6.2)", {1}), std::logic_error);
  EXPECT_THROW(write("(A3)", {1}), std::logic_error);
}

}  // namespace
}  // namespace buoyspec

namespace buoyspec {
namespace {

// Random layouts of reals, skips, line ends and groups: writing an array of
// reals must give exactly what the general walk gives for the same values.
TEST(LineWriter, ArraysOfRealsWriteAsTheGeneralWalk) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::uniform_real_distribution<float> value(-150.0f, 150.0f);
  for (int trial = 0; trial < 6000; ++trial) {
    // Build a layout text: items at the outer level, maybe groups of items.
    std::function<std::string(int)> items = [&](int depth) {
      // A std::function, because the lambda calls itself for the contents of a group.
      std::string text;
      int n = 1 + pick(4);
      for (int i = 0; i < n; ++i) {
        if (!text.empty()) text += ",";
        // Kinds 0 and 1 are real fields, 2 a skip, 3 a slash, 4 and 5 a group. From depth 2 on
        // only the first four can be drawn, which ends the recursion with groups at most two deep.
        int kind = pick(depth < 2 ? 6 : 4);
        if (kind <= 1) {
          // The width is 2 to 7 more than the decimals, so d = 3 gives F5.3 to F10.3. The
          // narrowest are tight enough to bring out dropped zeros and stars.
          int d = pick(6);
          text += (pick(2) ? std::to_string(1 + pick(4)) : "") + "F" + std::to_string(d + 2 + pick(6)) +
                  "." + std::to_string(d);
        } else if (kind == 2) {
          text += std::to_string(1 + pick(6)) + "X";
        } else if (kind == 3) {
          text += "/";
        } else {
          text += std::to_string(1 + pick(3)) + "(" + items(depth + 1) + ")";
        }
      }
      return text;
    };
    // One trial in four takes a layout of the tool's arrays of reals, whose
    // field shapes have writers of their own.
    static const char* const kToolLayouts[] = {"(F6.4,9F9.4,/,1(6X,9F9.4))", "(1(7(1X,F10.5)))",
                                               "(1(10F8.5))", "(3F9.4,2X,F9.4,1X,F10.5)"};
    const bool tool_layout = pick(4) == 0;
    std::string layout = tool_layout ? kToolLayouts[pick(4)] : "(" + items(0) + ")";
    std::unique_ptr<LineWriter> writer;
    try {
      writer = std::make_unique<LineWriter>(layout);
    } catch (const std::logic_error&) {
      continue;  // e.g. no F field at all
    }
    // Values left over after the first pass go to the part that is repeated, so a layout with no
    // field there could not take an array of any length.
    if (!writer->layout().has_data_fields() || !writer->layout().reversion_has_data()) continue;
    // May be empty. The tool's layouts get up to 159 values, enough for the band layout to revert
    // many times.
    std::vector<float> reals(static_cast<std::size_t>(pick(tool_layout ? 160 : 40)));
    // Values of every size, both signs, the edges of the fields' ranges and
    // values that are not numbers.
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 1e7f, 9999.99995f,
                              9999.9999f, 999.99999f, 999.999995f, 99999.99f, 0.00005f,
                              0.00015f, 0.000049999f, 1e-30f, 5e-6f, 9.99995f, 100000000.0f};
    std::uniform_real_distribution<float> exponent(-7.0f, 8.0f);
    for (float& v : reals) {
      switch (pick(3)) {
        case 0: v = value(rng) / static_cast<float>(1 + pick(1000)); break;
        // A random power of ten from 1e-7 to 1e8 spreads the sizes evenly over the exponents,
        // where a plain range would give hardly any small values; one in four is negative.
        case 1: v = std::pow(10.0f, exponent(rng)) * (pick(4) == 0 ? -1.0f : 1.0f); break;
        default: v = specials[pick(static_cast<int>(std::size(specials)))]; break;
      }
    }
    // The same floats, wrapped one by one for the general walk.
    std::vector<FieldValue> mixed(reals.begin(), reals.end());
    testing::SinkCapture a, b;
    writer->write_reals(a.sink(), reals);
    writer->write(b.sink(), std::span<const FieldValue>(mixed));
    // Stops at the first difference and prints the layout, which is needed to repeat the case by
    // hand.
    ASSERT_EQ(a.text(), b.text()) << layout << " with " << reals.size() << " values";
  }
}

}  // namespace
}  // namespace buoyspec
