// exact_expf against the C library's expf on every one of the 2^32 float
// arguments, for the reference and for every array variant this processor
// runs: the bits must be the same (NaN included).

#include "spectrum/exact_expf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <math.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace buoyspec {
namespace {

// Called through a pointer, so that the compiler cannot put anything of its
// own in the library's place.
float (*volatile library_expf)(float) = ::expf;

struct Variant {
  const char* name;
  void (*run)(const float* x, float* y, std::size_t n);
};

void reference_array(const float* x, float* y, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) y[i] = exact_expf(x[i]);
}
void sse2_array(const float* x, float* y, std::size_t n) {
  detail::exact_expf_with(detail::ExpfVariant::Sse2, x, y, n);
}
void avx2_array(const float* x, float* y, std::size_t n) {
  detail::exact_expf_with(detail::ExpfVariant::Avx2, x, y, n);
}
void dispatched_array(const float* x, float* y, std::size_t n) { exact_expf(x, y, n); }

TEST(ExactExpfExhaustive, EveryFloatGivesTheLibrarysBits) {
  std::vector<Variant> variants = {{"reference", reference_array},
                                   {"sse2", sse2_array},
                                   {"dispatched", dispatched_array}};
  if (detail::has_avx2_fma()) variants.push_back({"avx2", avx2_array});

  // Blocks of 2^16 consecutive bit patterns; an odd length at the end of
  // each block so that the array variants also run their partial tail.
  constexpr std::uint64_t kBlock = 1u << 16;
  constexpr std::uint64_t kBlocks = (std::uint64_t{1} << 32) / kBlock;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::atomic<std::uint64_t>> differ(variants.size());
  std::mutex report_lock;
  std::vector<std::string> reports;

  auto work = [&] {
    std::vector<float> x(kBlock), expected(kBlock), got(kBlock);
    for (std::uint64_t b; (b = next.fetch_add(1)) < kBlocks;) {
      for (std::uint64_t i = 0; i < kBlock; ++i)
        x[i] = std::bit_cast<float>(static_cast<std::uint32_t>(b * kBlock + i));
      for (std::uint64_t i = 0; i < kBlock; ++i) expected[i] = library_expf(x[i]);
      for (std::size_t v = 0; v < variants.size(); ++v) {
        variants[v].run(x.data(), got.data(), kBlock - 3);
        variants[v].run(x.data() + kBlock - 3, got.data() + kBlock - 3, 3);
        for (std::uint64_t i = 0; i < kBlock; ++i) {
          const std::uint32_t want = std::bit_cast<std::uint32_t>(expected[i]);
          const std::uint32_t have = std::bit_cast<std::uint32_t>(got[i]);
          if (want == have) continue;
          if (differ[v]++ < 4) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: expf(%a) is %a, library %a", variants[v].name,
                          static_cast<double>(x[i]), static_cast<double>(got[i]),
                          static_cast<double>(expected[i]));
            std::lock_guard<std::mutex> lock(report_lock);
            reports.emplace_back(text);
          }
        }
      }
    }
  };
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();

  for (const std::string& r : reports) ADD_FAILURE() << r;
  for (std::size_t v = 0; v < variants.size(); ++v)
    EXPECT_EQ(differ[v].load(), 0u) << variants[v].name << " differs from the library";
}

}  // namespace
}  // namespace buoyspec
