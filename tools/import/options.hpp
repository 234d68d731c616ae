// The command line of buoyspec-import.
#pragma once

#include <string>
#include <vector>

namespace buoyspec::import {

struct Options {
  bool help = false;
  bool version = false;
  std::string output_dir = ".";
  int anemometer_tenths = 0;  // anemometer height, tenths of a metre
  std::vector<std::string> files;
};

// Parses the arguments after the program name. Throws UsageError for an
// unknown option, an option without its value, a bad value, a missing
// --anemometer-height or no FILE. With --help or --version nothing else is
// required.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace buoyspec::import
