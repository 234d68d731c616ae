// The model's output grids (option 2) and the transformation of a spectrum
// onto them: model frequencies, the 35 directions of the half plane facing
// the coast placed on the direction circle, the depth factor, the band store
// and the resampled half-plane spectrum with its sums.
#pragma once

#include <array>
#include <cstdint>

#include "archive/band_set.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

inline constexpr int kHalfPlaneDirections = 35;
inline constexpr int kMaxModelFrequencies = 42;

struct Grids {
  int nfreq = 0;
  int ndir = 0;
  float dfdth = 0;  // integration element: 0.01 Hz times 5 degrees in radians

  // Model frequencies, Hz (1-based), built by repeated single-precision
  // addition of 0.01, so the last ones carry its rounding (0.44999984...).
  std::array<float, kMaxModelFrequencies + 1> fmodel{};

  // Half-plane directions, grid convention: -85 .. 85 degrees (1-based).
  std::array<float, kHalfPlaneDirections + 1> hpdir{}, hpsin{}, hpcos{};
  std::array<float, kHalfPlaneDirections + 1> depth_factor{};  // hpcos ^ depexp
  // Each direction on the circle: between bins ibinlo and ibinhi, with the
  // weight wbinlo for ibinlo.
  std::array<std::int32_t, kHalfPlaneDirections + 1> ibinlo{}, ibinhi{};
  std::array<float, kHalfPlaneDirections + 1> wbinlo{};

  // Each model frequency between archive bands ibandlo and ibandhi. Until a
  // set with bands has been mapped, every frequency reads band 1.
  std::array<std::int32_t, kMaxModelFrequencies + 1> ibandlo{}, ibandhi{};
  // The band layout the mapping was built from (count 0: not built yet).
  int mapped_bands = 0;
  BandSet::Column mapped_fband{};

  // Band store: directional densities of archive band j in circle bin b,
  // kept between sets (rows beyond a set's band count keep older values).
  std::array<CircleValues, kMaxBands + 1> spec2d{};

  // The transformed half-plane spectrum of the latest set and its sums.
  std::array<std::array<float, kHalfPlaneDirections + 1>, kMaxModelFrequencies + 1> shalf{};
  std::array<float, kMaxModelFrequencies + 1> efreq{};
  float etot = 0, eftot = 0, ecos = 0, esin = 0;
  float fpeak = 0;  // carries over when a set has no positive energy
};

// Option-2 set-up, right after the dialogue's last answer.
void build_output_grids(Grids& g, std::int32_t ifreq, std::int32_t nfreq, float shore,
                        double depexp);

// Row j of the band store takes the band's distribution.
void store_band(Grids& g, int j, const CircleValues& dspec);

// Brackets every model frequency between two archive bands of `fband`
// (bands 1 .. nb, nb >= 1).
void build_frequency_mapping(Grids& g, const BandSet::Column& fband, int nb);

// Rebuilds the mapping when the set's band layout differs from the one it
// was built from; a set without bands leaves it alone.
void update_frequency_mapping(Grids& g, const BandSet::Column& fband, int nb);

// Resamples the band store onto the model frequencies and the half plane,
// applies the depth factor, and forms the sums and the peak frequency.
void transform_spectrum(Grids& g, const BandSet::Column& fband);

}  // namespace buoyspec
