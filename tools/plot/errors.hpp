// The two kinds of failure the program reports, told apart by exit status:
// a command line it cannot follow (2) and a file it cannot read, recognise or
// write (1).
#pragma once

#include <stdexcept>

#include "fields/run_error.hpp"

namespace buoyspec::plot {

struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace buoyspec::plot
