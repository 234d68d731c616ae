/*
 * Checks the layout of the spectral table as text. A head and two rows go through one writer into
 * a captured sink, and the lines are then examined as 19 fields of 12 columns, first for alignment
 * and then for exact values.
 */
#include "output/spectral_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::split_lines;

TEST(SpectralTable, RowsLineUpUnderTheirTitles) {
  testing::SinkCapture capture;
  SpectralTableWriter writer;
  writer.write_head(capture.sink());
  WaveParams p;
  p.mean_grid_deg = -12.34567f;
  p.hs_m = 2.5;
  p.peak_period_s = 10.000001;
  p.peak_shape = 3.7615943f;
  writer.write_row(capture.sink(), 95110100, p, 7.5f, 20.0f);
  // As a number the stamp loses the leading zero of its year, leaving seven digits to be set
  // right-aligned.
  writer.write_row(capture.sink(), 1010100, p, 0.0f, 20.0f);
  auto lines = split_lines(capture.text());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SPECTRAL TABLE");
  for (std::size_t i = 1; i < 4; ++i) ASSERT_EQ(lines[i].size(), 228u) << i;
  // Every title and every value end in the last column of their field.
  for (std::size_t field = 0; field < 19; ++field) {
    // Field 0 ends in column 11 and field 18 in column 227, the last of the 228. The blank
    // required in each first column keeps neighbours apart.
    std::size_t last = 12 * field + 11;
    for (std::size_t i = 1; i < 4; ++i) {
      EXPECT_NE(lines[i][last], ' ') << "line " << i << " field " << field;
      EXPECT_EQ(lines[i][12 * field], ' ') << "line " << i << " field " << field;
    }
  }
  EXPECT_EQ(lines[2],
            "           0          -1    999.0000    95110100    -12.3457      2.5000     10.0000"
            "      3.7616    999.0000    999.0000    999.0000    999.0000      7.5000    999.0000"
            "          20           0    999.0000    999.0000     20.0000");
  EXPECT_EQ(lines[3].substr(36, 12), "     1010100");  // a 2000-2009 stamp in its 8 columns
  EXPECT_EQ(lines[3].substr(144, 12), "      0.0000");  // no wind data
}

}  // namespace
}  // namespace buoyspec
