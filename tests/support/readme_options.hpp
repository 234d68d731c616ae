// A README's table of a program's options is made from the program's option
// table, the one --help is made from, so that the two cannot drift apart.
// The table stands between the lines
//
//   <!-- options of PROGRAM: made from its option table -->
//   <!-- end of the options -->
//
// With BUOYSPEC_UPDATE_GOLDEN=1 the test writes the table made from the
// option table into the README instead of comparing.
#pragma once

#include <string>

#include "cli/command_line_kit.hpp"

namespace buoyspec::testing {

// `readme` is relative to the source tree ("tools/plot/README.md").
void expect_readme_options(const cli::Program& program, const std::string& readme);

}  // namespace buoyspec::testing
