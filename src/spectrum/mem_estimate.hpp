// Maximum-entropy estimate of a band's directional distribution on the
// direction circle (144 directions 2.5 degrees apart, counter-clockwise from
// east, direction of travel), in closed form from the band's two ratios and
// two directions, scaled by its energy density.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/angles.hpp"

namespace buoyspec {

// Values over the circle, indexed by bin b = 1 .. 144 (index 0 unused).
using CircleValues = std::array<float, kDirections + 1>;

struct DirectionTables {
  float dpsi = 0;  // bin width, rad
  CircleValues cos1{}, sin1{}, cos2{}, sin2{};
};

// Computed once per run: they depend on the circle alone.
DirectionTables make_direction_tables();

// The four Lagrange multipliers of a band, and whether they exceeded the
// bound of 50 (they are then scaled to length 1).
struct MemMultipliers {
  float lam1 = 0, lam2 = 0, lam3 = 0, lam4 = 0;
  float damping = 1;  // factor applied to the Fourier coefficients, 0.75 .. 1
  bool exceeded = false;
};

MemMultipliers mem_multipliers(float r1, float r2, float alpha1, float alpha2);

// The archive gives directions in tenths of a degree, so a run meets a few
// thousand of them again and again. Their sines and cosines are kept at the
// index of the direction's tenths; an entry serves only the float it was
// computed for (the same argument gives the library's same result), any
// other direction is computed as it comes. A run keeps one (about 100 kB).
class DirectionMemo {
 public:
  void first(float alpha1, float& su, float& cu);   // sine and cosine of alpha1
  void second(float alpha2, float& cv, float& sv);  // cosine and sine of 2 alpha2

 private:
  static constexpr int kSlots = 4096;
  struct Entry {
    std::uint32_t key = 0;
    bool used = false;
    float a = 0, b = 0;
  };
  static std::size_t slot(float alpha);
  Entry first_[kSlots];
  Entry second_[kSlots];
};

// mem_multipliers of `count` bands (r1[i], r2[i], alpha1[i], alpha2[i]) into
// m[i], with the same results: the library calls of all bands first, then
// their arithmetic, so that the bands' chains of operations overlap.
void mem_multipliers(DirectionMemo& memo, const float* r1, const float* r2, const float* alpha1,
                     const float* alpha2, int count, MemMultipliers* m);

// dspec(b) = exp(lam0 - lam1 cos - lam2 sin - lam3 cos2 - lam4 sin2) * eband,
// normalised so that the sum of dspec(b) * dpsi over the circle is eband.
// Energy density per hertz and per radian. A band of zero energy gives zeros.
void mem_distribution(const DirectionTables& tables, const MemMultipliers& m, float eband,
                      CircleValues& dspec);

// mem_distribution of `count` bands, m[i] and eband[i] into dspec[i], with
// the same results band by band. Where the processor allows, eight bands go
// through the circle together, each band in its own lane: its 144-term sum
// stays in bin order, and the eight sums overlap in time.
void mem_distributions(const DirectionTables& tables, const MemMultipliers* m,
                       const float* eband, int count, CircleValues* dspec);

}  // namespace buoyspec
