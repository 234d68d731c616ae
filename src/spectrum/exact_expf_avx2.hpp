// The avx2 form of exact_expf, inline for loops compiled for the same
// target (internal to the spectrum module). Only for processors where
// detail::has_avx2_fma() holds.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include "spectrum/exact_expf.hpp"

namespace buoyspec::detail {

// The library's arithmetic on four arguments of the common path (|x| < 88),
// already in double precision; the result still to be rounded to float.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256d expf_core_avx2(__m256d xd) {
  const __m256d inv_ln2n = _mm256_set1_pd(kInvLn2N);
  const __m256d shift = _mm256_set1_pd(kShift);
  // k: x 32 / ln2 rounded to an integer, which lands in the low bits of kd;
  // r = x 32 / ln2 - k, both with the product fused as the library does.
  __m256d kd = _mm256_fmadd_pd(inv_ln2n, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_fmsub_pd(inv_ln2n, xd, kd);
  // 2^(k/32): the table entry of k mod 32 with k << 47 added to its bits.
  const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  __m256i t = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExp2Table), index, 8);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
  const __m256d s = _mm256_castsi256_pd(t);
  // (C0 r + C1) r^2 + (C2 r + 1), times 2^(k/32).
  const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kPoly0), r, _mm256_set1_pd(kPoly1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kPoly2), r, _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// Eight arguments; lanes off the common path go through the reference.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256 exact_expf_avx2(__m256 x) {
  const __m256d lo = expf_core_avx2(_mm256_cvtps_pd(_mm256_castps256_ps128(x)));
  const __m256d hi = expf_core_avx2(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
  __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20),
                                       _mm256_set1_epi32(0x7ff));
  const __m256i large = _mm256_cmpgt_epi32(top, _mm256_set1_epi32(kLargeTop - 1));
  if (!_mm256_testz_si256(large, large)) [[unlikely]] {
    alignas(32) float xs[8], ys[8];
    _mm256_store_ps(xs, x);
    _mm256_store_ps(ys, y);
    for (int i = 0; i < 8; ++i) {
      std::uint32_t bits;
      __builtin_memcpy(&bits, &xs[i], 4);
      if (((bits >> 20) & 0x7ffu) >= kLargeTop) ys[i] = exact_expf(xs[i]);
    }
    y = _mm256_load_ps(ys);
  }
  return y;
}

}  // namespace buoyspec::detail
#endif
