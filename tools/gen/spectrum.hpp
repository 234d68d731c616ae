// Band layouts and the hourly directional wave spectrum: a JONSWAP-shaped
// frequency spectrum with cos-2s spreading, quantised exactly as the archive
// lines carry it, and the buoy's own wave summary computed from those values.
#pragma once

#include <vector>

#include "formats/records.hpp"
#include "rng.hpp"
#include "sea_state.hpp"

namespace buoyspec::gen {

// Band centre frequencies in units of 0.0001 Hz, as the lines carry them.
std::vector<int> preset_38_bands();  // 0.03 .. 0.40 Hz, steps of 0.01
std::vector<int> preset_47_bands();  // 0.02 .. 0.485 Hz, uneven

struct BandLayout {
  std::vector<int> freq_e4;   // 0.0001 Hz, strictly increasing
  std::vector<double> freq;   // Hz
  std::vector<double> width;  // Hz
};

// The bands of `freq_e4` with their widths by band_widths_midpoint: between
// the midpoints of neighbouring centres, the end bands extending as far
// outwards as inwards, 0.01 Hz for a single band.
BandLayout make_layout(const std::vector<int>& freq_e4);

// One band as written: integers in the units of the 'I' and 'K' fields.
struct Band {
  int freq_e4 = 0;
  int r1 = 0;        // x100
  int r2 = 0;        // x100
  int alpha1 = 0;    // compass degrees x10, [0, 3600)
  int alpha2 = 0;    // compass degrees x10, [0, 3600)
  long energy_k = 0; // m^2/Hz x100000 ('K' lines)
  long energy_i = 0; // m^2/Hz x1000 ('I' lines): energy_k rounded
};

// The wave fields of the 'B' line, in their units.
struct WaveSummary {
  int hs = 0;         // tenths of a metre
  int mean_period = 0;      // tenths of s, sqrt(m0/m2)
  int dominant_period = 0;  // tenths of s
  int direction = 0;  // whole compass degrees, 1..360
};

// Builds the bands of one hour into `out` (resized to the layout). The
// energies are scaled so that the layout's 4*sqrt(m0) equals sea.hs before
// quantisation.
void build_bands(const BandLayout& layout, const SeaState& sea, Rng& rng,
                 std::vector<Band>& out);

// The summary of the quantised bands: m0 and m2 from the 'K' energies over
// the layout's widths, the dominant band is the first with the largest
// energy, and its alpha1 gives the direction.
WaveSummary summarize(const BandLayout& layout, const std::vector<Band>& bands);

}  // namespace buoyspec::gen
