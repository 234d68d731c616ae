// The two kinds of failure, told apart by their exit status: a command line
// that cannot be carried out (2), and input files that cannot be read or hold
// data the archive cannot take (1).
#pragma once

#include <stdexcept>
#include <string>

#include "fields/run_error.hpp"

namespace buoyspec::import {

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

inline constexpr int kExitData = 1;

}  // namespace buoyspec::import
