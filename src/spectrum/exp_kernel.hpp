// exp(x) as straight-line double-precision arithmetic: no calls, no branches
// and no tables, so that a loop applying it to an array runs several
// arguments at a time (the library's exp is a call per argument). Within 1e-15
// of the library's value, relative; for |x| <= 708 only, which the caller
// ensures (beyond, the result is meaningless).
#pragma once

#include <bit>
#include <cstdint>

namespace buoyspec {

inline double exp_kernel(double x) {
  // x = n ln2 + r with n an integer and |r| <= ln2 / 2: adding 1.5 * 2^52
  // rounds x / ln2 to an integer, held in the low bits of t. ln2 is split in
  // two parts so that n * ln2_high is exact.
  constexpr double kInvLn2 = 1.4426950408889634;
  constexpr double kRound = 0x1.8p52;
  constexpr double kLn2High = 0x1.62e42fefa3800p-1;
  constexpr double kLn2Low = 0x1.ef35793c76730p-45;
  const double t = x * kInvLn2 + kRound;
  const double n = t - kRound;
  const double r = (x - n * kLn2High) - n * kLn2Low;

  // exp(r) by its Taylor series to r^12 (remainder below 2e-16), evaluated
  // in pairs and powers of r (Estrin) rather than as one long chain.
  constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720,
                   c7 = 1.0 / 5040, c8 = 1.0 / 40320, c9 = 1.0 / 362880, c10 = 1.0 / 3628800,
                   c11 = 1.0 / 39916800, c12 = 1.0 / 479001600;
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double q0 = (1.0 + r) + (c2 + c3 * r) * r2;
  const double q1 = (c4 + c5 * r) + (c6 + c7 * r) * r2;
  const double q2 = (c8 + c9 * r) + (c10 + c11 * r) * r2;
  const double p = (q0 + q1 * r4) + (q2 + c12 * r4) * r8;

  // 2^n from the bits of t: they are those of 1.5 * 2^52 plus n, and n plus
  // the exponent bias, moved into the exponent field, is 2^n.
  constexpr std::uint64_t kRoundBits = 0x4338000000000000u;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
  const double two_n = std::bit_cast<double>((bits - kRoundBits + 1023u) << 52);
  return p * two_n;
}

}  // namespace buoyspec
