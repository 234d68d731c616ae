// The fast F-field writer, inline for the layouts' hot loops. Internal to
// the fields module: everything else calls format_real.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fields/field_format.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace buoyspec::detail {

inline void fill_stars(char* out, int width) {
  std::memset(out, '*', static_cast<std::size_t>(width));
}


// "00" .. "99": two digits at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int digit_count(std::uint32_t v) {
  if (v < 10) return 1;
  if (v < 100) return 2;
  if (v < 1000) return 3;
  int n = 4;
  for (v /= 10000; v != 0; v /= 10) ++n;
  return n;
}

// Writes the decimal digits of v so that they end just before `end`;
// returns where they begin.
inline char* put_digits(char* end, std::uint32_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The eight decimal digits of n < 10^8, zero-padded, most significant first
// in memory, computed lane-wise in one 64-bit word: 4 + 4 digits, then
// 2 + 2 + 2 + 2, then single digits. Each step's products stay inside their
// lane, so no carry crosses into the next one.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t n) {
  std::uint64_t x = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
  std::uint64_t y = ((x - hundreds * 100) << 16) | hundreds;
  std::uint64_t tens = ((y * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
  return ((y - tens * 10) << 8) | tens;
}

// The fast path for D decimals. A float times 10^D is exact in double for
// D <= 8 (24 + 19 significant bits at most), so rounding that product to an
// integer, ties to even, is the exact decimal rounding of the stored value.
// Magnitudes of 1e7 and more overflow every field the tool writes and take
// the reference path, which also renders non-finite values.
template <int D>
[[gnu::always_inline]] inline void format_fixed(char* out, int width, int, float value) {
  static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  static constexpr std::uint32_t kPow10[] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};
  constexpr double kTwo52 = 4503599627370496.0;
  if (!(std::fabs(value) < 1e7f)) {
    format_real_reference(out, width, D, value);
    return;
  }
  const bool negative = std::signbit(value);
  const double scaled = std::fabs(static_cast<double>(value)) * kScale[D];
  // Adding and removing 2^52 rounds to an integer in the current (nearest,
  // ties to even) rounding mode; scaled < 1e15 < 2^52.
  const std::uint64_t n = static_cast<std::uint64_t>((scaled + kTwo52) - kTwo52);

  if constexpr (D <= 7) {
    if (n < 100000000) {
      // All digits at once: the decimals are the last D of the eight, the
      // whole part the ones before, without leading zeros but for its units.
      // The field is assembled right-aligned in 16 bytes and its last
      // `width` bytes are copied out.
      const std::uint64_t numbers = eight_digits(static_cast<std::uint32_t>(n));
      const std::uint64_t ascii = numbers | 0x3030303030303030ULL;
      constexpr int kUnits = 7 - D;  // byte of the units digit in `ascii`
      int start = numbers == 0 ? kUnits : __builtin_ctzll(numbers) / 8;
      if (start > kUnits) start = kUnits;
      int whole_digits = 8 - D - start;
      int length = (negative ? 1 : 0) + whole_digits + 1 + D;
      if (length > width && n < kPow10[D]) {
        whole_digits = 0;  // drop the 0 before the point
        --length;
      }
      if (length > width) {
        fill_stars(out, width);
        return;
      }
      // The field right-aligned in 16 bytes, built in two words (lowest
      // byte first) without going through memory: bytes 0-6 blanks, 7 .. 14-D
      // the eight-digit whole part, 15-D the point, 16-D .. 15 the decimals.
      // Leading zeros of the whole part become blanks, the sign goes just
      // before the first digit written.
      const int first = 8 - D - whole_digits;  // first whole digit kept, in `ascii`
      constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
      std::uint64_t digits = ascii;
      if (first > 0) {
        const std::uint64_t zeros = first >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * first)) - 1;
        digits = (digits & ~zeros) | (kBlanks & zeros);
      }
      std::uint64_t low = kBlanks;  // bytes 0-7 of the field image
      if (negative) {
        if (first > 0) {
          const int at = 8 * (first - 1);
          digits = (digits & ~(std::uint64_t{0xFF} << at)) | (std::uint64_t{'-'} << at);
        } else {
          low = (low & ~(std::uint64_t{0xFF} << 48)) | (std::uint64_t{'-'} << 48);
        }
      }
      low = (low & 0x00FFFFFFFFFFFFFFULL) | (digits << 56);
      constexpr std::uint64_t kWholeRest = D == 7 ? 0 : (std::uint64_t{1} << (8 * (7 - D))) - 1;
      std::uint64_t high = ((digits >> 8) & kWholeRest) | (std::uint64_t{'.'} << (8 * (7 - D)));
      if constexpr (D > 0) high |= ascii & ~((std::uint64_t{1} << (8 * (8 - D))) - 1);

      if (width > 16) {
        std::memset(out, ' ', static_cast<std::size_t>(width - 16));
        out += width - 16;
        width = 16;
      }
      if (width >= 8) {
        if (width > 8) {
          const std::uint64_t head = low >> (8 * (16 - width));
          std::memcpy(out, &head, 8);
        }
        std::memcpy(out + width - 8, &high, 8);
      } else {
        const std::uint64_t tail = high >> (8 * (8 - width));
        if (width >= 4) {
          const std::uint32_t a = static_cast<std::uint32_t>(tail);
          const std::uint32_t b = static_cast<std::uint32_t>(high >> 32);
          std::memcpy(out, &a, 4);
          std::memcpy(out + width - 4, &b, 4);
        } else {
          for (int i = 0; i < width; ++i) out[i] = static_cast<char>(tail >> (8 * i));
        }
      }
      return;
    }
  }

  // |value| < 1e7, so the whole part and the decimals each fit 32 bits.
  const std::uint32_t whole = static_cast<std::uint32_t>(n / kPow10[D]);
  std::uint32_t fraction = static_cast<std::uint32_t>(n - std::uint64_t{whole} * kPow10[D]);
  // Sign, integer digits, point, decimals; the 0 of a magnitude below 1 is
  // dropped when the field has no room for it.
  bool with_whole = true;
  int length = (negative ? 1 : 0) + digit_count(whole) + 1 + D;
  if (length > width && whole == 0) {
    with_whole = false;
    --length;
  }
  if (length > width) {
    fill_stars(out, width);
    return;
  }
  char* p = out + width;
  int left = D;
  for (; left >= 2; left -= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (fraction % 100), 2);
    fraction /= 100;
  }
  if (left == 1) *--p = static_cast<char>('0' + fraction);
  *--p = '.';
  if (with_whole) p = put_digits(p, whole);
  if (negative) *--p = '-';
  while (p > out) *--p = ' ';
}

// Fw.d with w and d known at compile time, for the common case: a value
// without its sign bit whose whole part fits the field and whose digits fit
// the eight of eight_digits. Writes the field and returns true, or writes
// nothing and returns false (everything else, negative and non-finite values
// included, is left to format_fixed). The digits are those of format_fixed:
// the same exact scaling and rounding.
template <int W, int D>
[[gnu::always_inline]] inline bool format_plain(char* out, float value) {
  static_assert(D >= 0 && D <= 7 && W >= D + 2 && W <= 16);
  static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  constexpr double kTwo52 = 4503599627370496.0;
  constexpr int kWhole = W - 1 - D;    // columns before the point
  constexpr int kDigitsWhole = 8 - D;  // whole digits among the eight
  constexpr int kShown = kWhole < kDigitsWhole ? kWhole : kDigitsWhole;
  constexpr std::uint64_t kLimit = [] {
    std::uint64_t p = 1;
    for (int i = 0; i < kShown + D; ++i) p *= 10;
    return p;
  }();
  // The bits of 1e7f: below them a float is positive, finite and under 1e7
  // (its sign bit would make the bits larger).
  constexpr std::uint32_t kBelow1e7 = 0x4b189680u;
  if (std::bit_cast<std::uint32_t>(value) >= kBelow1e7) return false;
  const double scaled = static_cast<double>(value) * kScale[D];
  const std::uint64_t n = static_cast<std::uint64_t>((scaled + kTwo52) - kTwo52);
  if (n >= kLimit) return false;

  // The eight digits, most significant first; the leading zeros of the whole
  // part become blanks (the units digit stays).
  const std::uint64_t numbers = eight_digits(static_cast<std::uint32_t>(n));
  constexpr int kUnits = 7 - D;
  const int leading = __builtin_ctzll(numbers | (std::uint64_t{1} << (8 * kUnits))) >> 3;
  const std::uint64_t zeros = (std::uint64_t{1} << (8 * leading)) - 1;
  const std::uint64_t word =
      ((numbers | 0x3030303030303030ULL) & ~zeros) | (0x2020202020202020ULL & zeros);
  // The nine characters whole digits, point, decimals: eight in `low`, the
  // last in `last`.
  std::uint64_t low;
  char last;
  if constexpr (D == 0) {
    low = word;
    last = '.';
  } else {
    constexpr std::uint64_t kWholeBytes = (std::uint64_t{1} << (8 * kDigitsWhole)) - 1;
    low = (word & kWholeBytes) | (std::uint64_t{'.'} << (8 * kDigitsWhole)) |
          ((word & ~kWholeBytes) << 8);
    last = static_cast<char>(word >> 56);
  }
  if constexpr (W >= 9) {
    // Blanks, then the nine characters.
    if constexpr (W > 9) std::memset(out, ' ', W - 9);
    std::memcpy(out + (W - 9), &low, 8);
    out[W - 1] = last;
  } else {
    // The first 9 - W characters are blanks (the whole part fits): dropped.
    const std::uint64_t field = (low >> (8 * (9 - W))) |
                                (static_cast<std::uint64_t>(static_cast<unsigned char>(last))
                                 << (8 * (W - 1)));
    std::memcpy(out, &field, W);
  }
  return true;
}

// `n` fields Fw.d side by side, each after `gap` blanks: the runs of equal
// fields a layout of reals is made of. A run writer may store up to
// kRunOvershoot bytes past the end of the run (the line writer's buffer has
// the room).
inline constexpr int kRunOvershoot = 48;
using RunFormatter = void (*)(char* out, const float* values, int n, int gap, int width,
                              int decimals);

template <int G, int W, int D>
[[gnu::always_inline]] inline void format_one(char* out, float value) {
  if constexpr (G > 0) std::memset(out, ' ', G);
  if (!format_plain<W, D>(out + G, value)) format_fixed<D>(out + G, W, D, value);
}

template <int G, int W, int D>
void format_run(char* out, const float* values, int n, int, int, int) {
  for (int i = 0; i < n; ++i, out += G + W) format_one<G, W, D>(out, values[i]);
}

#if defined(__x86_64__)
// The shuffle of format_plain4_avx2: output byte o (0..31) of a pair of
// fields, from the sixteen bytes of the pair's two eight-digit words (0x80:
// a zero byte, which `fill` turns into a blank or the point).
template <int G, int W, int D>
struct PairShuffle {
  static constexpr int kElement = G + W;
  static constexpr int kPad = G + W - 9;  // blanks before the nine characters
  alignas(32) std::int8_t index[32] = {};
  alignas(32) char fill[32] = {};
  constexpr PairShuffle() {
    for (int o = 0; o < 32; ++o) {
      const int element = o / kElement;
      const int k = o % kElement - kPad;  // position in the nine characters
      index[o] = static_cast<std::int8_t>(0x80);
      fill[o] = ' ';
      if (element > 1) continue;
      if (k >= 0 && k < 8 - D) {
        index[o] = static_cast<std::int8_t>(element * 8 + k);
        fill[o] = 0;
      } else if (k == 8 - D) {
        fill[o] = '.';
      } else if (k > 8 - D) {
        index[o] = static_cast<std::int8_t>(element * 8 + k - 1);
        fill[o] = 0;
      }
    }
  }
};

// Four fields at once, when all four values take format_plain's path;
// false (and nothing written) otherwise. The same digits as format_plain:
// the same scaling and rounding, and eight_digits' arithmetic lane by lane.
template <int G, int W, int D>
[[gnu::target("avx2")]] inline bool format_plain4_avx2(char* out, __m128 v) {
  static_assert(G + W <= 16 && 2 * (G + W) >= 16 && 2 * (G + W) <= 24);
  constexpr int kWhole = W - 1 - D;
  constexpr int kShown = kWhole < 8 - D ? kWhole : 8 - D;
  constexpr int kLimit = [] {
    int p = 1;
    for (int i = 0; i < kShown + D; ++i) p *= 10;
    return p;
  }();
  static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static constexpr PairShuffle<G, W, D> kShuffle{};

  const __m128i bits = _mm_castps_si128(v);
  // Positive (no sign bit), finite and below 1e7: as format_plain.
  const __m128i out_of_range = _mm_or_si128(_mm_cmpgt_epi32(bits, _mm_set1_epi32(0x4b18967f)),
                                            _mm_cmplt_epi32(bits, _mm_setzero_si128()));
  // v 10^D is exact in double; the conversion rounds it in the current
  // rounding mode, as format_plain's addition of 2^52 does.
  const __m128i n =
      _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(kScale[D])));
  const __m128i too_large = _mm_or_si128(_mm_cmpgt_epi32(n, _mm_set1_epi32(kLimit - 1)),
                                         _mm_cmplt_epi32(n, _mm_setzero_si128()));
  if (_mm_movemask_epi8(_mm_or_si128(out_of_range, too_large)) != 0) return false;

  // eight_digits on four 64-bit lanes: n / 10^4 (exact below 10^8 as
  // n 109951163 / 2^40) in the low half, n mod 10^4 in the high half; then
  // hundreds and tens within each half.
  const __m256i n64 = _mm256_cvtepu32_epi64(n);
  const __m256i hi = _mm256_srli_epi64(_mm256_mul_epu32(n64, _mm256_set1_epi64x(109951163)), 40);
  const __m256i lo = _mm256_sub_epi64(n64, _mm256_mul_epu32(hi, _mm256_set1_epi64x(10000)));
  const __m256i x = _mm256_or_si256(hi, _mm256_slli_epi64(lo, 32));
  const __m256i hundreds = _mm256_srli_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(10486)), 20);
  const __m256i y = _mm256_or_si256(
      _mm256_slli_epi32(_mm256_sub_epi32(x, _mm256_mullo_epi32(hundreds, _mm256_set1_epi32(100))),
                        16),
      hundreds);
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(y, _mm256_set1_epi16(103)), 10);
  const __m256i numbers = _mm256_or_si256(
      _mm256_slli_epi16(_mm256_sub_epi16(y, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8),
      tens);

  // Leading zeros of the whole part become blanks: a byte is blanked when
  // it and every byte before it in its word are zero, up to the units.
  __m256i zero = _mm256_cmpeq_epi8(numbers, _mm256_setzero_si256());
  zero = _mm256_and_si256(zero, _mm256_or_si256(_mm256_slli_epi64(zero, 8), _mm256_set1_epi64x(0xFF)));
  zero = _mm256_and_si256(zero,
                          _mm256_or_si256(_mm256_slli_epi64(zero, 16), _mm256_set1_epi64x(0xFFFF)));
  zero = _mm256_and_si256(
      zero, _mm256_or_si256(_mm256_slli_epi64(zero, 32), _mm256_set1_epi64x(0xFFFFFFFF)));
  constexpr long long kBeforeUnits = static_cast<long long>((std::uint64_t{1} << (8 * (7 - D))) - 1);
  zero = _mm256_and_si256(zero, _mm256_set1_epi64x(kBeforeUnits));
  const __m256i words =
      _mm256_blendv_epi8(_mm256_or_si256(numbers, _mm256_set1_epi8('0')), _mm256_set1_epi8(' '), zero);

  // Each 128-bit half holds a pair of fields: the point put in, blanks
  // before, and the pair stored as bytes 0-15 and 16 onwards.
  const __m256i first = _mm256_or_si256(
      _mm256_shuffle_epi8(words, _mm256_broadcastsi128_si256(_mm_load_si128(
                                     reinterpret_cast<const __m128i*>(kShuffle.index)))),
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.fill))));
  const __m256i second = _mm256_or_si256(
      _mm256_shuffle_epi8(words, _mm256_broadcastsi128_si256(_mm_load_si128(
                                     reinterpret_cast<const __m128i*>(kShuffle.index + 16)))),
      _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.fill + 16))));
  constexpr int kPair = 2 * (G + W);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kPair), _mm256_extracti128_si256(first, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kPair + 16), _mm256_extracti128_si256(second, 1));
  return true;
}

template <int G, int W, int D>
[[gnu::target("avx2")]] void format_run_avx2(char* out, const float* values, int n, int, int, int) {
  int i = 0;
  for (; i + 4 <= n; i += 4, out += 4 * (G + W)) {
    if (format_plain4_avx2<G, W, D>(out, _mm_loadu_ps(values + i))) continue;
    for (int k = 0; k < 4; ++k) format_one<G, W, D>(out + k * (G + W), values[i + k]);
  }
  if (n - i >= 2) {
    // Two or three left: four at a time, padded with zeros (the fields past
    // the run are overwritten by what follows it). The masked load reads
    // nothing beyond the values.
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(n - i), lanes);
    if (format_plain4_avx2<G, W, D>(out, _mm_maskload_ps(values + i, mask))) return;
  }
  for (; i < n; ++i, out += G + W) format_one<G, W, D>(out, values[i]);
}

inline bool run_with_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

inline void format_run_any(char* out, const float* values, int n, int gap, int width,
                           int decimals) {
  const RealFormatter format = real_formatter(decimals);
  for (int i = 0; i < n; ++i, out += gap + width) {
    std::memset(out, ' ', static_cast<std::size_t>(gap));
    format(out + gap, width, decimals, values[i]);
  }
}

// The run writer of a field shape: compiled for the shapes of the tool's
// arrays of reals (four fields at a time where the processor has avx2), the
// general one otherwise. `vector` false asks for the one-at-a-time writers.
template <int G, int W, int D>
RunFormatter run_formatter_of(bool vector) {
#if defined(__x86_64__)
  if (vector && run_with_avx2()) return format_run_avx2<G, W, D>;
#endif
  (void)vector;
  return format_run<G, W, D>;
}

inline RunFormatter run_formatter(int gap, int width, int decimals, bool vector = true) {
  if (gap == 0 && width == 9 && decimals == 4) return run_formatter_of<0, 9, 4>(vector);
  if (gap == 1 && width == 10 && decimals == 5) return run_formatter_of<1, 10, 5>(vector);
  if (gap == 0 && width == 8 && decimals == 5) return run_formatter_of<0, 8, 5>(vector);
  if (gap == 0 && width == 6 && decimals == 4) return format_run<0, 6, 4>;
  return format_run_any;
}

}  // namespace buoyspec::detail
