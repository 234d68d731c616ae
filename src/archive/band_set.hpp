// The band arrays of one spectral set. Slots are 1-based as the archive
// counts them (slot 0 is unused); storage is fixed and kept between sets, so
// a set with fewer bands leaves the higher slots of an earlier one in place.
#pragma once

#include <array>

namespace buoyspec {

inline constexpr int kMaxBands = 99;

struct BandSet {
  using Column = std::array<float, kMaxBands + 1>;
  Column fband{};   // band frequency, Hz
  Column r1{};      // first directional ratio
  Column r2{};      // second directional ratio
  Column alpha1{};  // first direction, degrees, compass
  Column alpha2{};  // second direction, degrees, compass
  Column eband{};   // energy density, m^2/Hz
};

}  // namespace buoyspec
