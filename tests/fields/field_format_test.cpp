// The fast F-field writer against the reference rendering through
// std::to_chars, over every halfway case of each field the tool writes and
// millions of other values.

#include "fields/field_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace buoyspec {
namespace {

struct Field {
  int width, decimals;
};

// Every F field of the tool's layouts.
constexpr Field kToolFields[] = {{6, 2}, {6, 1}, {6, 0}, {7, 1}, {9, 0}, {8, 5},
                                 {10, 5}, {9, 4}, {12, 4}, {6, 4}, {8, 2}};

std::string fast(int w, int d, float v) {
  char out[32];
  format_real(out, w, d, v);
  return std::string(out, static_cast<std::size_t>(w));
}

std::string reference(int w, int d, float v) {
  char out[32];
  format_real_reference(out, w, d, v);
  return std::string(out, static_cast<std::size_t>(w));
}

// Counts mismatches and reports the first few.
struct Mismatches {
  int count = 0;
  void check(int w, int d, float v) {
    std::string a = fast(w, d, v), b = reference(w, d, v);
    if (a == b) return;
    if (++count <= 5)
      ADD_FAILURE() << "F" << w << "." << d << " of " << std::hexfloat << v << ": fast \"" << a
                    << "\", reference \"" << b << "\"";
  }
};

TEST(FieldFormat, EveryHalfwayCaseOfTheToolsFields) {
  // A value halfway between two results of d decimals is an odd multiple of
  // 2^-(d+1). Every such float below the field's reach (and below 1e7, above
  // which both paths are the same code) is checked, with both signs.
  for (const Field& f : kToolFields) {
    SCOPED_TRACE(testing::Message() << "F" << f.width << "." << f.decimals);
    Mismatches m;
    const double step = std::ldexp(1.0, -(f.decimals + 1));
    const double limit = std::min(std::pow(10.0, f.width - f.decimals), 1e7);
    for (std::uint32_t odd = 1; odd < (1u << 24); odd += 2) {
      double x = odd * step;
      if (x >= limit) break;
      float v = static_cast<float>(x);
      ASSERT_EQ(static_cast<double>(v), x);
      m.check(f.width, f.decimals, v);
      m.check(f.width, f.decimals, -v);
    }
    EXPECT_EQ(m.count, 0);
  }
}

TEST(FieldFormat, HalfwayCasesGoToTheEvenDigit) {
  // Independent of both paths: the results for a few halfway values.
  struct Case {
    float v;
    int w, d;
    const char* text;
  } cases[] = {{0.125f, 5, 2, " 0.12"}, {0.375f, 5, 2, " 0.38"}, {2.5f, 4, 0, "  2."},
               {3.5f, 4, 0, "  4."},    {-2.5f, 4, 0, " -2."},   {0.03125f, 7, 4, " 0.0312"},
               {0.09375f, 7, 4, " 0.0938"}, {1.015625f, 8, 5, " 1.01562"}};
  for (const Case& c : cases) EXPECT_EQ(fast(c.w, c.d, c.v), c.text) << c.v;
}

TEST(FieldFormat, RandomValues) {
  std::mt19937_64 rng(20261222);
  Mismatches m;
  // Any bit pattern: every exponent, subnormals, infinities and NaNs.
  for (int i = 0; i < 2000000; ++i) {
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, 4);
    const Field& f = kToolFields[static_cast<std::size_t>(i) % std::size(kToolFields)];
    m.check(f.width, f.decimals, v);
  }
  // Values of the size the files hold, in every field width and precision.
  std::uniform_real_distribution<float> magnitude(-7.0f, 7.0f);
  for (int i = 0; i < 3000000; ++i) {
    float v = std::pow(10.0f, magnitude(rng)) * ((rng() & 1) ? 1.0f : -1.0f);
    int d = static_cast<int>(rng() % 9);
    int w = d + 1 + static_cast<int>(rng() % 12);
    m.check(w, d, v);
  }
  // Near every rounding boundary of a few decimals: the float neighbours
  // of k / 10^d + 1 / (2 10^d).
  for (int d = 0; d <= 8; ++d)
    for (int k = 0; k < 20000; ++k) {
      float mid = static_cast<float>((k + 0.5) / std::pow(10.0, d));
      m.check(12, d, std::nextafter(mid, 0.0f));
      m.check(12, d, mid);
      m.check(12, d, std::nextafter(mid, 1e30f));
    }
  EXPECT_EQ(m.count, 0);
}

}  // namespace
}  // namespace buoyspec
