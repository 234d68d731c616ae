// The command line of buoyspec-import.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line_kit.hpp"
#include "fetch/station_fetch.hpp"

namespace buoyspec::import {

struct Options {
  bool help = false;
  bool version = false;
  std::string output_dir = ".";
  std::optional<int> anemometer_tenths;  // anemometer height, tenths of a metre
  std::optional<double> latitude, longitude;  // --lat and --lon, or --position
  std::string position_flag;                  // which of them gave it, for notes
  std::optional<std::string> station;        // --station
  bool keep_flagged = false;                 // --keep-flagged
  std::vector<std::string> files;
  // Fetching the station's files: --years FIRST[-LAST], --realtime.
  std::optional<std::pair<int, int>> years;
  bool realtime = false;
  fetch::FetchFlags fetching_flags;  // --source, --cache, --no-cache, -q
  bool fetching() const { return years.has_value() || realtime; }
};

// Parses the arguments after the program name. Throws UsageError for an
// unknown option, an option without its value, a bad value, no FILE (and
// no --years or --realtime) or a FILE beside them. With --help or
// --version nothing else is required. (Whether the anemometer
// height is needed depends on the files: see import.cpp.)
Options parse_options(const std::vector<std::string>& args);

// The importer's options, the one table --help and the README are made from.
const cli::Program& program();
std::string usage_text();

}  // namespace buoyspec::import
