// The fast F-field writer against the reference rendering through
// std::to_chars, over every halfway case of each field the tool writes and
// millions of other values.

#include "fields/field_format.hpp"

#include <gtest/gtest.h>

#include "fields/fixed_point.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// Counts mismatches and keeps the first few. Each value goes through
// format_real, and through the writers of runs of fields (the line writer's
// arrays of reals) with and without a blank before each field, four at a
// time and one at a time: those of the tool's shapes have their own code.
struct Mismatches {
  int count = 0;
  std::vector<std::string> first;
  // Values waiting for the run writers, per field shape and sign (so that
  // the four-at-a-time path sees groups of its own), with their reference
  // text.
  struct Batch {
    int w = 0, d = 0;
    bool negative = false;
    std::vector<float> values;
    std::vector<std::string> expected;
  };
  std::vector<Batch> batches;

  void mismatch(const char* path, int w, int d, float v, const std::string& got,
                const std::string& want) {
    if (++count > 5) return;
    std::ostringstream m;
    m << "F" << w << "." << d << " of " << std::hexfloat << v << ": " << path << " \"" << got
      << "\", reference \"" << want << "\"";
    first.push_back(m.str());
  }
  void check(int w, int d, float v) {
    const std::string b = reference(w, d, v);
    const std::string a = fast(w, d, v);
    if (a != b) mismatch("format_real", w, d, v, a, b);
    Batch* batch = nullptr;
    for (Batch& x : batches)
      if (x.w == w && x.d == d && x.negative == std::signbit(v)) batch = &x;
    if (batch == nullptr) batch = &batches.emplace_back(Batch{w, d, std::signbit(v), {}, {}});
    batch->values.push_back(v);
    batch->expected.push_back(b);
    if (batch->values.size() == 61) flush(*batch);
  }
  void flush(Batch& batch) {
    const int w = batch.w, d = batch.d;
    const int n = static_cast<int>(batch.values.size());
    for (int gap : {0, 1})
      for (bool vector : {true, false}) {
        std::vector<char> out(static_cast<std::size_t>((gap + w) * n + detail::kRunOvershoot), '\0');
        detail::run_formatter(gap, w, d, vector)(out.data(), batch.values.data(), n, gap, w, d);
        for (int i = 0; i < n; ++i) {
          const std::string got(out.data() + (gap + w) * i, static_cast<std::size_t>(gap + w));
          const std::string want = std::string(static_cast<std::size_t>(gap), ' ') + batch.expected[i];
          if (got != want)
            mismatch(vector ? "run writer" : "one-at-a-time run writer", w, d, batch.values[i],
                     got, want);
        }
      }
    batch.values.clear();
    batch.expected.clear();
  }
  void report() {
    for (Batch& b : batches) flush(b);
    for (const std::string& m : first) ADD_FAILURE() << m;
  }
};

TEST(FieldFormat, EveryHalfwayCaseOfTheToolsFields) {
  // A value halfway between two results of d decimals is an odd multiple of
  // 2^-(d+1). Every such float below the field's reach (and below 1e7, above
  // which both paths are the same code) is checked, with both signs. One
  // thread per field.
  std::vector<Mismatches> found(std::size(kToolFields));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(kToolFields); ++i)
    threads.emplace_back([&found, i] {
      const Field& f = kToolFields[i];
      Mismatches& m = found[i];
      const double step = std::ldexp(1.0, -(f.decimals + 1));
      const double limit = std::min(std::pow(10.0, f.width - f.decimals), 1e7);
      for (std::uint32_t odd = 1; odd < (1u << 24); odd += 2) {
        double x = odd * step;
        if (x >= limit) break;
        float v = static_cast<float>(x);
        if (static_cast<double>(v) != x) {
          m.first.push_back("not a float: " + std::to_string(x));
          ++m.count;
          break;
        }
        m.check(f.width, f.decimals, v);
        m.check(f.width, f.decimals, -v);
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(kToolFields); ++i) {
    for (Mismatches::Batch& b : found[i].batches) found[i].flush(b);
    SCOPED_TRACE(testing::Message() << "F" << kToolFields[i].width << "." << kToolFields[i].decimals);
    for (const std::string& m : found[i].first) ADD_FAILURE() << m;
    EXPECT_EQ(found[i].count, 0);
  }
}

TEST(FieldFormat, RunWritersAtTheEdgesOfTheirFastPath) {
  // Each edge value at each place of a run of seven (a group of four and a
  // padded group of three) among values that all take the fast path: the
  // run must still come out as the reference has it.
  std::vector<float> edges = {0.0f, -0.0f, 5e-6f, 4.9999e-5f, 5e-5f, 0.99999f, 9.99995f,
                              99.99995f, 999.99995f, 999.999995f, 9999.99995f, 9999.9999f,
                              1e7f, 1e8f, 123456.78f, -1.0f, -0.00001f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min()};
  for (int e = -6; e <= 8; ++e) {
    const float p = static_cast<float>(std::pow(10.0, e));
    edges.insert(edges.end(), {std::nextafter(p, 0.0f), p, std::nextafter(p, 1e30f)});
  }
  const struct {
    int gap, w, d;
  } shapes[] = {{0, 9, 4}, {1, 10, 5}, {0, 8, 5}, {0, 6, 4}, {0, 9, 0}, {2, 12, 4}};
  for (const auto& shape : shapes)
    for (float edge : edges)
      for (int at = 0; at < 7; ++at) {
        std::vector<float> values(7, 0.5f);
        values[static_cast<std::size_t>(at)] = edge;
        const int step = shape.gap + shape.w;
        std::vector<char> out(static_cast<std::size_t>(step * 7 + detail::kRunOvershoot), '\0');
        detail::run_formatter(shape.gap, shape.w, shape.d)(out.data(), values.data(), 7, shape.gap,
                                                           shape.w, shape.d);
        for (int i = 0; i < 7; ++i)
          EXPECT_EQ(std::string(out.data() + step * i, static_cast<std::size_t>(step)),
                    std::string(static_cast<std::size_t>(shape.gap), ' ') +
                        reference(shape.w, shape.d, values[static_cast<std::size_t>(i)]))
              << shape.gap << "X,F" << shape.w << "." << shape.d << " of " << std::hexfloat
              << values[static_cast<std::size_t>(i)] << " at " << i;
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
  // The same near the boundaries in the tool's fields, whose shapes have
  // writers of their own, and at and around every power of ten.
  for (const Field& f : kToolFields) {
    for (int e = -9; e <= 9; ++e) {
      const float p = static_cast<float>(std::pow(10.0, e));
      for (float v : {std::nextafter(p, 0.0f), p, std::nextafter(p, 1e30f)}) {
        m.check(f.width, f.decimals, v);
        m.check(f.width, f.decimals, -v);
      }
    }
  }
  for (const Field& f : kToolFields)
    for (int k = 0; k < 200000; k += 7) {
      float mid = static_cast<float>((k + 0.5) / std::pow(10.0, f.decimals));
      for (float v : {std::nextafter(mid, 0.0f), mid, std::nextafter(mid, 1e30f)}) {
        m.check(f.width, f.decimals, v);
        m.check(f.width, f.decimals, -v);
      }
    }
  m.report();
  EXPECT_EQ(m.count, 0);
}

}  // namespace
}  // namespace buoyspec
