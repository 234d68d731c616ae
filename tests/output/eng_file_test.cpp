/*
 * Checks the fixed-width text of EngWriter column by column. The head gives the band and direction
 * counts, then the frequencies ten to a line. Each block is one line of stamp, wind and peak
 * frequency, followed by five lines of densities per band. A grid built for a frequency set feeds
 * both calls, and the captured text is split into lines for comparison.
 */
#include "output/eng_file.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::split_lines;

// The four pieces of option-2 state the transformation works on.
struct Grids {
  ModelGrid grid;
  FrequencyMapping mapping;
  BandStore store;
  HalfPlaneSpectrum half;
};

// Only the grid is built, with orientation 180; a test that needs densities fills half itself. Set
// 1 has 30 bands and set 3 has 42.
std::unique_ptr<Grids> grids(std::int32_t ifreq) {
  auto g = std::make_unique<Grids>();
  g->grid = build_model_grid(frequency_set_of(ifreq), 180, 0);
  return g;
}

TEST(EngFile, GridAndFrequencyLines) {
  testing::SinkCapture thirty, fortytwo;
  EngWriter writer;
  writer.write_head(thirty.sink(), grids(1)->grid);
  writer.write_head(fortytwo.sink(), grids(3)->grid);
  auto a = split_lines(thirty.text());
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], " 30 35");
  EXPECT_EQ(a[1], " 0.04000 0.05000 0.06000 0.07000 0.08000 0.09000 0.10000 0.11000 0.12000 0.13000");
  // Ten values of eight columns make 80, so the last one starts at column 72.
  EXPECT_EQ(a[3].size(), 80u);
  EXPECT_EQ(a[3].substr(72), " 0.33000");
  auto b = split_lines(fortytwo.text());
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0], " 42 35");
  EXPECT_EQ(b[5], " 0.44000 0.45000");
}

TEST(EngFile, Block) {
  auto g = grids(1);
  // Indices start at 1, and each value spells its own position: band 30, direction 35 is 30.035,
  // so a swapped or shifted loop shows up.
  for (int i = 1; i <= 30; ++i)
    for (int k = 1; k <= 35; ++k) g->half.density[i][k] = static_cast<float>(i) + 0.001f * static_cast<float>(k);
  // Band 7 is 0.04 + 6 x 0.01 = 0.10 Hz, the 0.10000 of the block's first line.
  g->half.peak_freq_hz = g->grid.freq_hz[7];
  testing::SinkCapture capture;
  EngWriter().write_block(capture.sink(), 5010100, Wind{7.25f, 270, 999}, /*include_wind=*/false, 180, g->grid, g->half);
  auto lines = split_lines(capture.text());
  // 35 directions at seven per line take five lines per band.
  ASSERT_EQ(lines.size(), 1u + 5 * 30);
  // A 2000-2009 stamp keeps its 8 columns with a leading blank.
  EXPECT_EQ(lines[0], " 5010100     7.2       270.   0.10000    0.00");
  EXPECT_EQ(lines[0].size(), 45u);
  EXPECT_EQ(lines[1], "    1.00100    1.00200    1.00300    1.00400    1.00500    1.00600    1.00700");
  EXPECT_EQ(lines[5].substr(66), "    1.03500");
  EXPECT_EQ(lines[150].substr(66), "   30.03500");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 77u) << i;
}

TEST(EngFile, WindDirectionByTheWindFlag) {
  auto g = grids(1);
  struct Case {
    float wdir;
    const char* without;  // iwind 0: compass, as read
    const char* with;     // iwind 1: grid frame, orientation 180
  } cases[] = {{45, "      45.", "      45."}, {270, "     270.", "    -180."}, {999, "     999.", "    -189."}};
  // With the flag the direction becomes 90 - wdir, less whole turns: 45 stays 45, 270 gives -180,
  // and 999 gives -909, which is -189 after two turns.
  for (const Case& c : cases) {
    testing::SinkCapture a, b;
    EngWriter().write_block(a.sink(), 95110100, Wind{5, c.wdir, 0}, /*include_wind=*/false, 180, g->grid, g->half);
    EngWriter().write_block(b.sink(), 95110100, Wind{5, c.wdir, 0}, /*include_wind=*/true, 180, g->grid, g->half);
    EXPECT_EQ(split_lines(a.text())[0].substr(18, 9), c.without);
    EXPECT_EQ(split_lines(b.text())[0].substr(18, 9), c.with);
  }
}

}  // namespace
}  // namespace buoyspec
