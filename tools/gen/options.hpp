// The generator's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line_kit.hpp"
#include "stamp.hpp"

namespace buoyspec::gen {

struct Options {
  long hours = 72;
  int station = 46042;
  Stamp start{1995, 11, 1, 0};
  std::vector<int> freq_e4;  // band centres, 0.0001 Hz; the 38-band preset by default
  std::uint64_t seed = 1;
  int minute = 0;
  int anemometer = 50;  // tenths of a metre
  bool write_k = true;
  bool write_i = true;
  double missing_rate = 0.02;
  std::string output;  // empty: standard output
  bool help = false;
  bool version = false;
};

// The generator's options, the one table --help and the README are made from.
const cli::Program& program();

// Throws UsageError.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace buoyspec::gen
