// The fast F-field writer, inline for the layouts' hot loops. Internal to
// the fields module: everything else calls format_real.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fields/field_format.hpp"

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

}  // namespace buoyspec::detail
