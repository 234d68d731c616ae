// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct Options {
  bool help = false;
  bool version = false;
  std::string input;
  std::string output;                // -o
  bool series = false;               // --series
  std::optional<std::int32_t> time;  // --time yymmddhh
  // --shore DEG: the shoreline orientation as typed in the tool's dialogue
  // (the compass bearing of the grid's y-axis), not the rotation derived
  // from it.
  std::optional<double> shoreline_orientation_deg;
  bool log = false;                  // --log
  int decades = 3;                   // --decades N
  std::optional<double> top;         // --max V
  std::optional<double> fmax;        // --fmax HZ
  std::string all_dir;               // --all DIR
  ImageFormat all_format = ImageFormat::Png;  // --format
  WindFrame wind_frame = WindFrame::Auto;     // --wind-frame
  int width = 0;                     // --width PX (0: the picture's default)
  int jobs = 0;                      // --jobs N (0: one per processor)
  bool verbose = false;              // --verbose
};

// Throws UsageError for anything it cannot follow.
Options parse_options(const std::vector<std::string>& args);

const char* usage_text();

}  // namespace buoyspec::plot
