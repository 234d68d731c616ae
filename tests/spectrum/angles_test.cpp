#include "formats/angles.hpp"

#include <gtest/gtest.h>

#include <set>

namespace buoyspec {
namespace {

TEST(Angles, BearingIndexIsAPermutationWithTheTwoRanges) {
  std::set<int> seen;
  for (int b = 1; b <= 144; ++b) {
    int m = bearing_index(b);
    EXPECT_EQ(m, b <= 35 ? 36 - b : 180 - b) << b;
    seen.insert(m);
  }
  EXPECT_EQ(seen.size(), 144u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 144);
  EXPECT_EQ(bearing_index(36), 144);  // north on the circle: bearing 360
  EXPECT_EQ(bearing_index(144), 36);  // east: bearing 90
  EXPECT_EQ(bearing_index(108), 72);  // from the north, travelling south: bearing 180
}

TEST(Angles, WindIntoTheGridFrame) {
  const float shore = 180;  // typed orientation 180
  struct Case {
    float compass, grid;
  } cases[] = {{45, 45}, {270, -180}, {999, -189}, {0, 90}, {90, 0}, {180, -90}, {359, -269}};
  for (const Case& c : cases) EXPECT_EQ(compass_to_grid_wind(c.compass, shore), c.grid) << c.compass;
}

TEST(Angles, GridToCompass) {
  EXPECT_EQ(grid_to_compass(0, 180), 90);    // travelling straight onshore: from the east
  EXPECT_EQ(grid_to_compass(90, 180), 0);
  EXPECT_EQ(grid_to_compass(-90, 180), 180);
  EXPECT_EQ(grid_to_compass(0, 270), 0);     // typed orientation 90
  EXPECT_EQ(grid_to_compass(-90, 0), 0);     // 360 comes back as 0
  // Whatever the orientation typed (-275 .. 635 reach the conversion), a
  // compass direction lies in [0, 360).
  for (float theta : {-180.0f, -37.5f, 0.0f, 45.0f, 180.0f})
    for (float shore : {-275.0f, -40.0f, 0.0f, 179.0f, 360.0f, 635.0f}) {
      float x = grid_to_compass(theta, shore);
      EXPECT_GE(x, 0.0f);
      EXPECT_LT(x, 360.0f);
    }
}

TEST(Angles, GridRotationFromTheTypedOrientation) {
  // One turn's adjustment reaches -275 .. 635; beyond, the orientation is
  // first reduced to [0, 360).
  struct Case {
    float typed, rotation;
  } cases[] = {{180, 180},  {0, 360},      {360, 0},      {-275, 635},   {-275.5f, 275.5f},
               {635, -275}, {635.5f, 84.5f}, {-1000, 280}, {1000, 80}};
  for (const Case& c : cases) EXPECT_EQ(grid_rotation_deg(c.typed), c.rotation) << c.typed;
}

}  // namespace
}  // namespace buoyspec
