// The 1-D spectra the spectrogram and the 1-D spectrum pictures draw: each
// set of a spectrum file with its directions summed, the energy density
// against frequency, with the set's Hs and Tp.
#pragma once

#include <cstdint>
#include <vector>

#include "layouts.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct FrequencySpectrum {
  std::int32_t stamp = 0;  // yymmddhh
  double hours = 0;        // since 1970-01-01 00 h
  // False for an hour the file holds no spectrum for; it has no energy.
  bool has_spectrum = true;
  std::vector<double> freq;    // Hz, increasing
  std::vector<double> energy;  // m²/Hz, one per frequency
  double hs = kMissing, tp = kMissing;  // m, s, as the polar title gives them
};

FrequencySpectrum frequency_spectrum_of(const PolarSpectrum& set);

// The largest energy density of the sets; 0 for none.
double peak_energy(const std::vector<FrequencySpectrum>& sets);
// The highest frequency of the sets; 0 for none.
double highest_frequency(const std::vector<FrequencySpectrum>& sets);

// The usual step between the hours of the sets (the median of the steps),
// in hours; 1 for fewer than two sets.
double typical_step_hours(const std::vector<FrequencySpectrum>& sets);

}  // namespace buoyspec::plot
