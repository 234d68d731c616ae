// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "cli/command_line_kit.hpp"
#include "series.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

// Picture widths the layouts hold with readable text.
inline constexpr int kNarrowestPicture = 400;
inline constexpr int kWidestPicture = 6000;
// Series one series picture compares, and curves one 1-D spectrum picture
// overlays: one colour each.
inline constexpr std::size_t kMostSeriesFiles = 6;
inline constexpr std::size_t kMostSpectrumCurves = 6;

struct Options {
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;   // one spectrum file, or series files
  std::string output;                // -o
  bool series = false;               // --series
  std::vector<SeriesGroup> series_groups;  // the files of --series by station and kind
  bool spectrogram = false;          // --spectrogram
  bool spectrum = false;             // --spectrum
  std::optional<std::int32_t> time;  // --time, as a stamp yymmddhh
  std::vector<std::int32_t> times;   // --time of --spectrum: every hour listed
  std::optional<std::int32_t> from;  // --from (--all, --series)
  std::optional<std::int32_t> to;    // --to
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
  bool quiet = false;                // -q: no progress, no list of the pictures
};

// Throws UsageError for anything it cannot follow.
Options parse_options(const std::vector<std::string>& args);

// The plotter's options, the one table --help and the README are made from.
const cli::Program& program();
std::string usage_text();

}  // namespace buoyspec::plot
