/*
 * Computes e^x for floats so that the one-argument form, the plain loop and the AVX2 loop return
 * the same bits. An array call picks a variant and goes through exact_expf_with to one of the two
 * loops. Both loops work out the common range with their own arithmetic and hand the remaining
 * arguments to the one-argument exact_expf, so special values are decided in one place.
 */
#include "spectrum/exact_expf.hpp"

#include <bit>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include "spectrum/exact_expf_avx2.hpp"
#endif

namespace buoyspec {
namespace detail {

const std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

namespace {

// 2^(k/32) for the k whose bits end `ki` (see kExp2Table).
double scale_of(std::uint64_t ki) {
  // The low five bits of ki pick the entry and the bits above them raise the exponent. For ki
  // ending in 33, entry 1 gets 33 << 47: 1 << 52, which doubles it, plus the 1 << 47 its bits
  // lack, giving 2^(33/32).
  return std::bit_cast<double>(kExp2Table[ki % 32] + (ki << 47));
}

// The common path without fused operations: the same result but for the
// two kUnfusedExceptions.
float unfused_expf(float x) {
  const double xd = x;
  const double z = kInvLn2N * xd;
  // Doubles near 1.5 * 2^52 are 1 apart, so this sum rounds z to an integer k. For x = 1, z is
  // about 46.17, k is 46 and r about 0.17.
  double kd = z + kShift;
  const std::uint64_t ki = std::bit_cast<std::uint64_t>(kd);
  kd -= kShift;
  const double r = z - kd;
  const double p = kPoly0 * r + kPoly1;
  const double r2 = r * r;
  double y = kPoly2 * r + 1.0;
  y = p * r2 + y;
  return static_cast<float>(y * scale_of(ki));
}

bool off_unfused_path(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  // Masking off the sign tests both signs at once; 88.0f is 0x42b00000, whose bits 20..30 are
  // 0x42b.
  return ((bits >> 20) & 0x7ffu) >= kLargeTop || bits == kUnfusedExceptions[0] ||
         bits == kUnfusedExceptions[1];
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void expf_avx2(const float* x, float* y, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(y + i, exact_expf_avx2(_mm256_loadu_ps(x + i)));
  // The last 1 to 7 arguments go through a padded block, so nothing past n is read or written; the
  // zero padding stays on the common path.
  if (i < n) {
    float in[8] = {}, out[8];
    for (std::size_t k = i; k < n; ++k) in[k - i] = x[k];
    _mm256_storeu_ps(out, exact_expf_avx2(_mm256_loadu_ps(in)));
    for (std::size_t k = i; k < n; ++k) y[k] = out[k - i];
  }
}
#endif

void expf_sse2(const float* x, float* y, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    y[i] = off_unfused_path(x[i]) ? exact_expf(x[i]) : unfused_expf(x[i]);
}

}  // namespace

bool has_avx2_fma() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
#else
  return false;
#endif
}

void exact_expf_with(ExpfVariant variant, const float* x, float* y, std::size_t n) {
#if defined(__x86_64__)
  if (variant == ExpfVariant::Avx2) {
    expf_avx2(x, y, n);
    return;
  }
#endif
  (void)variant;
  expf_sse2(x, y, n);
}

}  // namespace detail

// With hardware fused multiply-adds where the processor has them (std::fma
// is a call otherwise); the same bits either way.
#if defined(__x86_64__)
[[gnu::target_clones("fma", "default")]]
#endif
float exact_expf(float x) {
  using namespace detail;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  if (((bits >> 20) & 0x7ffu) >= kLargeTop) [[unlikely]] {
    // |x| >= 88, infinities and NaN, as the library treats them.
    if (bits == 0xff800000u) return 0.0f;  // -infinity
    if (((bits >> 20) & 0x7ffu) >= 0x7f8u) return x + x;  // +infinity, NaN
    // Arguments from 88 to about 88.72 still fit a float and carry on below, as do those from -88
    // down to about -103.97, whose results are subnormal.
    if (x > 0x1.62e42ep6f) return std::numeric_limits<float>::infinity();  // above ln 2^128
    if (x < -0x1.9fe368p6f) return 0.0f;  // below ln 2^-150
  }
  const double xd = x;
  double kd = std::fma(kInvLn2N, xd, kShift);
  const std::uint64_t ki = std::bit_cast<std::uint64_t>(kd);
  kd -= kShift;
  const double r = std::fma(kInvLn2N, xd, -kd);
  const double p = std::fma(kPoly0, r, kPoly1);
  const double r2 = r * r;
  double y = std::fma(kPoly2, r, 1.0);
  y = std::fma(p, r2, y);
  return static_cast<float>(y * std::bit_cast<double>(kExp2Table[ki % 32] + (ki << 47)));
}

void exact_expf(const float* x, float* y, std::size_t n) {
  static const detail::ExpfVariant variant =
      detail::has_avx2_fma() ? detail::ExpfVariant::Avx2 : detail::ExpfVariant::Sse2;
  detail::exact_expf_with(variant, x, y, n);
}

}  // namespace buoyspec
