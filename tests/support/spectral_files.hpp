// Readers of the tool's spectral output files, for checks in tests.
#pragma once

#include <string>
#include <vector>

namespace buoyspec::testing {

struct Band2d {
  double freq = 0;
  std::vector<double> values;  // 144 densities in bearing order
};

struct Set2d {
  std::string header;  // the header line as written
  int stamp = 0;
  int nbands = 0;
  std::vector<Band2d> bands;
};

// Splits a full-plane 2-D spectral file into its sets; fails the calling
// test (ADD_FAILURE) on a line that does not fit the layout.
std::vector<Set2d> parse_2d(const std::string& text);

}  // namespace buoyspec::testing
