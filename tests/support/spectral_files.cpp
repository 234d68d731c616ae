/*
 * Reads a 2-D spectral file set by set: a 38-character header, whose band count says how many
 * blocks of 16 lines follow. The first misfit fails the test and returns the sets completed before
 * it.
 */
#include "support/spectral_files.hpp"

#include <gtest/gtest.h>

#include "support/tool_run.hpp"

namespace buoyspec::testing {

std::vector<Set2d> parse_2d(const std::string& text) {
  std::vector<Set2d> sets;
  std::vector<std::string> lines = split_lines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& head = lines[i++];
    if (head.size() != 38) {
      ADD_FAILURE() << "not a header line: \"" << head << "\"";
      return sets;
    }
    Set2d set;
    set.header = head;
    set.stamp = std::stoi(head.substr(1, 8));
    set.nbands = std::stoi(head.substr(10, 2));
    for (int j = 0; j < set.nbands; ++j) {
      Band2d band;
      for (int l = 0; l < 16; ++l, ++i) {
        if (i >= lines.size() || lines[i].size() != 87) {
          ADD_FAILURE() << "band line " << l << " of band " << j + 1 << " of set " << set.stamp
                        << " missing or not 87 columns";
          return sets;
        }
        const std::string& line = lines[i];
        if (l == 0) band.freq = std::stod(line.substr(0, 6));
        // The first 6 columns hold the frequency, on the block's first line; then come 9 values of
        // 9 columns, 6 + 81 = 87. Sixteen lines give the 144 values of a band.
        for (std::size_t c = 6; c + 9 <= line.size(); c += 9)
          band.values.push_back(std::stod(line.substr(c, 9)));
      }
      set.bands.push_back(band);
    }
    sets.push_back(set);
  }
  return sets;
}

}  // namespace buoyspec::testing
