#include "spectrum/wave_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace buoyspec {
namespace {

std::unique_ptr<Grids> grids() {
  auto g = std::make_unique<Grids>();
  build_output_grids(*g, 1, 30, 180, 0);
  return g;
}

TEST(WaveParams, HeightFromTheTotal) {
  auto g = grids();
  g->etot = 1000;
  g->fpeak = 0.1f;
  EXPECT_EQ(static_cast<float>(wave_params(*g, 180).hs), 3.7366605f);
  g->etot = 1;
  EXPECT_EQ(static_cast<float>(wave_params(*g, 180).hs), 0.11816358f);
}

TEST(WaveParams, PeriodAndShapeFromThePeak) {
  auto g = grids();
  g->etot = 1;
  g->eftot = 0.25f;
  g->fpeak = g->fmodel[7];
  EXPECT_EQ(g->fpeak, 0.099999987f);
  WaveParams p = wave_params(*g, 180);
  EXPECT_NEAR(p.tp, 10.0000013, 1e-7);
  EXPECT_EQ(static_cast<float>(p.tp), 10.000001f);
  EXPECT_EQ(p.gam, 3.7615943f);
  EXPECT_EQ(p.tm, 4.0);
  g->fpeak = g->fmodel[1];
  p = wave_params(*g, 180);
  EXPECT_EQ(static_cast<float>(p.tp), 25.0f);
  EXPECT_EQ(p.gam, 3.9866142f);
  // No peak found yet: infinite period, shape parameter 4.
  g->fpeak = 0;
  p = wave_params(*g, 180);
  EXPECT_TRUE(std::isinf(p.tp));
  EXPECT_EQ(p.gam, 4.0f);
}

TEST(WaveParams, MeanDirection) {
  auto g = grids();
  g->fpeak = 0.1f;
  g->etot = 1;
  g->ecos = 2;
  g->esin = 0;
  WaveParams p = wave_params(*g, 180);
  EXPECT_EQ(p.thm, 0.0f);
  EXPECT_EQ(p.dirm, 90.0f);  // travelling onshore toward the west: from the east
  g->ecos = -2;
  p = wave_params(*g, 180);
  EXPECT_EQ(p.thm, 180.00003f);
  g->ecos = 0;
  g->esin = 1;
  EXPECT_EQ(wave_params(*g, 180).thm, 90.000015f);
  // Nothing at all: no direction, no mean period.
  g->etot = g->eftot = g->ecos = g->esin = 0;
  p = wave_params(*g, 180);
  EXPECT_EQ(p.thm, 0.0f);
  EXPECT_EQ(p.hs, 0.0);
  EXPECT_TRUE(std::isnan(p.tm));
}

}  // namespace
}  // namespace buoyspec
