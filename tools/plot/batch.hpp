// Every set of a spectrum file drawn into its own picture, several at once.
#pragma once

#include <filesystem>
#include <string>

#include "polar_plot.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct BatchResult {
  long pictures = 0;
  std::int32_t first = 0, last = 0;
};

// Draws every set of `reader` into DIR/yymmddhh.EXT (a stamp seen again gets
// _2, _3, ...), `jobs` pictures at a time. The sets go from the reading
// thread to the drawing ones through a short queue, so that a long file is
// never held whole.
BatchResult draw_all(SpectrumReader& reader, const std::string& source, const PolarStyle& style,
                     ImageFormat format, const std::filesystem::path& dir, unsigned jobs);

}  // namespace buoyspec::plot
