/*
 * Writes each array through a layout of fixed line format, the run's shape and frequencies first
 * and then one block per set. The arrays count from 1, so every span starts at element 1 and
 * leaves out element 0.
 */
#include "output/eng_file.hpp"

#include <span>

#include "formats/angles.hpp"

namespace buoyspec {

void EngWriter::write_head(TextSink& file, const ModelGrid& g) const {
  grid_.write(file, {g.frequency_count, kHalfPlaneDirections});
  frequencies_.write_reals(file, std::span<const float>(g.freq_hz.data() + 1,
                                                        static_cast<std::size_t>(g.frequency_count)));
}

void EngWriter::write_block(TextSink& file, std::int32_t stamp, const Wind& wind,
                            bool include_wind, float rotation, const ModelGrid& g,
                            const HalfPlaneSpectrum& s) const {
  float direction = include_wind ? compass_to_grid_wind(wind.from_deg, rotation) : wind.from_deg;
  head_.write(file, {stamp, wind.speed_ms, direction, s.peak_freq_hz, 0.0f});
  // The densities go out frequency by frequency, kHalfPlaneDirections values for each.
  for (int i = 1; i <= g.frequency_count; ++i)
    spectrum_.write_reals(file,
                          std::span<const float>(s.density[i].data() + 1, kHalfPlaneDirections));
}

}  // namespace buoyspec
