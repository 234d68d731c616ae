#include "output/spectral_2d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::split_lines;

TEST(Spectral2d, SetLayout) {
  const DirectionTables tables = make_direction_tables();
  testing::SinkCapture capture;
  Spectral2dWriter writer;
  Wind wind{7.5f, 270, 999};
  // Three bands; band 2 comes from 182.5 degrees, so it travels toward the
  // bearing 2.5 degrees, the first value of its line.
  const float from[] = {0, 90, 182.5f, 0};
  for (int j = 1; j <= 3; ++j) {
    CircleValues dspec;
    mem_distribution(tables, mem_multipliers(0.95f, 0.9f, from[j], from[j]), 1.0f, dspec);
    writer.write_band(capture.sink(), j, 95110100, 3, wind, 0.05f * static_cast<float>(j), dspec);
  }
  std::vector<std::string> lines = split_lines(capture.text());
  ASSERT_EQ(lines.size(), 1u + 16 * 3);
  EXPECT_EQ(lines[0], " 95110100  3 144     7.5   270.   999.");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 87u) << i;
    if ((i - 1) % 16 != 0) {
      EXPECT_EQ(lines[i].substr(0, 6), "      ") << i;
    }
  }
  EXPECT_EQ(lines[1].substr(0, 6), "0.0500");
  EXPECT_EQ(lines[17].substr(0, 6), "0.1000");

  // The densities of one band, in bearing order.
  auto band = [&](int j) {
    std::vector<double> values;
    for (int l = 0; l < 16; ++l) {
      const std::string& line = lines[static_cast<std::size_t>(1 + 16 * (j - 1) + l)];
      for (std::size_t c = 6; c + 9 <= line.size(); c += 9) values.push_back(std::stod(line.substr(c, 9)));
    }
    return values;
  };
  auto peak = [&](int j) {
    std::vector<double> v = band(j);
    EXPECT_EQ(v.size(), 144u);
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin()) + 1;
  };
  EXPECT_EQ(peak(1), 108);  // from the east: travelling to bearing 270
  EXPECT_EQ(peak(2), 1);    // travelling to bearing 2.5
  EXPECT_EQ(peak(3), 72);   // from the north: travelling to bearing 180
}

}  // namespace
}  // namespace buoyspec
