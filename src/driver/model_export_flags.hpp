// The flags of the model boundary exports' choices: the WAVEWATCH III
// frequency axis, the TPAR period, and whether hours without directional
// data go into the spectral model files.
#pragma once

#include "cli/command_line_kit.hpp"
#include "driver/command_line.hpp"

namespace buoyspec {

// The options, for the exports' group of the option table.
void add_model_export_options(cli::OptionGroup& group);
// Reads them into the line's answers; a flag whose export is not asked for
// is a usage error. After the exports are taken.
void take_model_export_options(const cli::Arguments& args, CommandLine& line);

}  // namespace buoyspec
