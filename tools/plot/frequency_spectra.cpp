/*
 * Reduces each polar set to energy against frequency, and scans a list of such sets for the
 * largest energy, the highest frequency and the usual time step.
 */
#include "frequency_spectra.hpp"

#include <algorithm>

namespace buoyspec::plot {

FrequencySpectrum frequency_spectrum_of(const PolarSpectrum& set) {
  FrequencySpectrum f;
  f.stamp = set.stamp;
  f.hours = stamp_hours(set.stamp);
  f.has_spectrum = set.has_spectrum;
  f.freq = set.freq;
  f.energy = frequency_spectrum(set);
  // Otherwise both keep their default, kMissing.
  if (set.has_spectrum) {
    f.hs = set.hs;
    f.tp = set.tp;
  }
  return f;
}

double peak_energy(const std::vector<FrequencySpectrum>& sets) {
  double top = 0;
  for (const FrequencySpectrum& s : sets)
    for (double e : s.energy) top = std::max(top, e);
  return top;
}

double highest_frequency(const std::vector<FrequencySpectrum>& sets) {
  double top = 0;
  // The last frequency is a set's highest, since they increase.
  for (const FrequencySpectrum& s : sets)
    if (!s.freq.empty()) top = std::max(top, s.freq.back());
  return top;
}

double typical_step_hours(const std::vector<FrequencySpectrum>& sets) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < sets.size(); ++i)
    if (sets[i].hours > sets[i - 1].hours) steps.push_back(sets[i].hours - sets[i - 1].hours);
  // Repeated or backward hours give no step, so this also catches sets that share one hour.
  if (steps.empty()) return 1;
  // For an even count this takes the upper middle value: steps of 1 and 3 hours give 3.
  std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

}  // namespace buoyspec::plot
