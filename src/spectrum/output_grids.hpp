// The model's output grids (option 2) and the transformation of a spectrum
// onto them. Four pieces of state, each with its own lifetime:
//   ModelGrid          built once from the settings: model frequencies, the
//                      35 directions of the half plane facing the coast
//                      placed on the direction circle, the depth factor
//   FrequencyMapping   each model frequency between two archive bands,
//                      rebuilt when a set's band layout changes
//   BandStore          each archive band's directional densities, kept
//                      between sets
//   HalfPlaneSpectrum  the transformed spectrum of the latest set, its sums
//                      and its peak frequency (which carries over a set
//                      without positive energy)
#pragma once

#include <array>
#include <cstdint>

#include "formats/output_files.hpp"
#include "formats/records.hpp"
#include "spectrum/mem_estimate.hpp"

namespace buoyspec {

// The model frequency sets the dialogue offers (ifreq); any other answer
// gives the first.
enum class FrequencySet : std::int32_t {
  General = 1,   // 30 frequencies 0.04 .. 0.33 Hz
  WindSea = 2,   // 40 frequencies 0.06 .. 0.45 Hz
  WithBay = 3,   // 42 frequencies 0.04 .. 0.45 Hz
};
FrequencySet frequency_set_of(std::int32_t answer);
int frequency_count(FrequencySet set);  // nfreq

struct ModelGrid {
  int frequency_count = 0;  // nfreq
  // Integration element: 0.01 Hz times 5 degrees in radians (dfdth).
  float frequency_direction_step = 0;

  // Model frequencies, Hz (1-based), built by repeated single-precision
  // addition of 0.01, so the last ones carry its rounding (0.44999984...).
  std::array<float, kMaxModelFrequencies + 1> freq_hz{};

  // Half-plane directions, grid angles -85 .. 85 degrees (1-based), their
  // sines and cosines, and the depth factor cos ^ depth exponent.
  std::array<float, kHalfPlaneDirections + 1> grid_deg{}, sin_grid{}, cos_grid{};
  std::array<float, kHalfPlaneDirections + 1> depth_factor{};
  // Each direction on the circle: between bins lower_bin and upper_bin
  // (ibinlo, ibinhi), with the weight lower_weight (wbinlo) for lower_bin.
  std::array<std::int32_t, kHalfPlaneDirections + 1> lower_bin{}, upper_bin{};
  std::array<float, kHalfPlaneDirections + 1> lower_weight{};
};

// Option-2 set-up, right after the dialogue's last answer. `depth_exponent`
// is min(30, ln(buoy depth / grid depth)).
ModelGrid build_model_grid(FrequencySet set, float grid_rotation_deg, double depth_exponent);

struct FrequencyMapping {
  // Each model frequency between archive bands lower_band and upper_band
  // (ibandlo, ibandhi). Until a set with bands has been mapped, every
  // frequency reads band 1.
  std::array<std::int32_t, kMaxModelFrequencies + 1> lower_band{}, upper_band{};
  // The band layout the mapping was built from (count 0: not built yet).
  int mapped_band_count = 0;
  BandSet::Column mapped_freq_hz{};

  FrequencyMapping();
};

// Brackets every model frequency between two archive bands of `freq_hz`
// (bands 1 .. band_count, band_count >= 1).
void build_frequency_mapping(FrequencyMapping& mapping, const ModelGrid& grid,
                             const BandSet::Column& freq_hz, int band_count);

// Rebuilds the mapping when the set's band layout differs from the one it
// was built from; a set without bands leaves it alone.
void update_frequency_mapping(FrequencyMapping& mapping, const ModelGrid& grid,
                              const BandSet::Column& freq_hz, int band_count);

// Band store (spec2d): directional densities of archive band j in circle bin
// b, kept between sets (rows beyond a set's band count keep older values).
struct BandStore {
  std::array<CircleValues, kMaxBands + 1> density{};
};

struct HalfPlaneSpectrum {
  // shalf: densities at model frequency i and half-plane direction k.
  std::array<std::array<float, kHalfPlaneDirections + 1>, kMaxModelFrequencies + 1> density{};
  std::array<float, kMaxModelFrequencies + 1> frequency_sum{};  // efreq
  float total = 0;           // etot: sum over frequencies and directions
  float frequency_moment = 0;  // eftot: sum of frequency times density
  float cos_sum = 0;         // ecos
  float sin_sum = 0;         // esin
  float peak_freq_hz = 0;    // fpeak
};

// Resamples the band store onto the model frequencies and the half plane,
// applies the depth factor, and forms the sums and the peak frequency.
void transform_spectrum(const ModelGrid& grid, const FrequencyMapping& mapping,
                        const BandStore& store, const BandSet::Column& freq_hz,
                        HalfPlaneSpectrum& out);

}  // namespace buoyspec
