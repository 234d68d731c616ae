// The single-precision exponential, bit for bit as the C library's expf
// computes it on this machine, in forms that run many arguments at once.
//
// The library reduces x to k ln2 / 32 + r, takes 2^(k/32) from a table of 32
// doubles and exp(r) from a cubic, all in double precision, and rounds once
// to float. On this machine it selects its variant built for fused
// multiply-adds; exact_expf repeats that arithmetic step for step (the same
// constants, the same fused operations), so it returns the same bits for
// every one of the 2^32 float arguments: tests/spectrum/exact_expf_test.cpp
// compares all of them, for every variant below, against the library. The
// results then no longer depend on which variant the library picks on the
// processor at hand.
//
// Variants, picked once from the processor's features:
//   avx2  four arguments per instruction, fused multiply-adds in hardware
//   sse2  the same arithmetic unfused, which rounds differently for exactly
//         two arguments (kUnfusedExceptions): those take the fused reference
#pragma once

#include <cstddef>
#include <cstdint>

namespace buoyspec {

// One argument: the reference (std::fma for the fused steps). Every float,
// NaN and infinities included, gives what the library gives (without errno).
float exact_expf(float x);

// y[i] = exact_expf(x[i]) for i < n; x and y may be the same array.
void exact_expf(const float* x, float* y, std::size_t n);

namespace detail {

enum class ExpfVariant { Sse2, Avx2 };
bool has_avx2_fma();
// The array form with a given variant (Avx2 only where has_avx2_fma()).
void exact_expf_with(ExpfVariant variant, const float* x, float* y, std::size_t n);

// The arguments (as bits) whose result the unfused arithmetic rounds to a
// neighbour of the fused one: 0x1.04845ep+5 and -0x1.f8cbb2p+5.
inline constexpr std::uint32_t kUnfusedExceptions[] = {0x4202422fu, 0xc27c65d9u};

// Arguments of magnitude 88 and above, infinities and NaN leave the common
// path (as in the library): bits 20..30 at or above those of 88.
inline constexpr std::uint32_t kLargeTop = 0x42bu;

// 2^(i/32) with i << 47 taken off its bits, so that adding k << 47 for
// k = i mod 32 gives 2^(k/32) (the library's table).
extern const std::uint64_t kExp2Table[32];

// The reduction and the cubic, in the library's constants.
inline constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32;
inline constexpr double kShift = 0x1.8p+52;
inline constexpr double kPoly0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double kPoly1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double kPoly2 = 0x1.62e42ff0c52d6p-1 / 32;

}  // namespace detail
}  // namespace buoyspec
