#include "spectrum/exp_kernel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace buoyspec {
namespace {

double relative_error(double x) {
  const double expected = std::exp(x);
  return std::fabs(exp_kernel(x) - expected) / expected;
}

TEST(ExpKernel, MatchesTheLibraryOverItsRange) {
  // A dense sweep of [-708, 708]; the step is no simple fraction of ln 2, so
  // the reduced argument takes every position in its interval.
  double worst = 0.0, worst_at = 0.0;
  for (double x = -708.0; x <= 708.0; x += 0.0012345) {
    const double e = relative_error(x);
    if (e > worst) {
      worst = e;
      worst_at = x;
    }
  }
  EXPECT_LT(worst, 1e-15) << "at " << worst_at;
}

TEST(ExpKernel, EdgesOfTheReduction) {
  // Either side of the points where the rounded multiple of ln 2 changes,
  // the ends of the range and zero.
  const double ln2 = std::log(2.0);
  for (int k = -1021; k <= 1020; ++k) {
    const double edge = (k + 0.5) * ln2;
    for (double x : {std::nextafter(edge, -1e9), edge, std::nextafter(edge, 1e9)})
      EXPECT_LT(relative_error(x), 1e-15) << x;
  }
  for (double x : {-708.0, -707.5, -1e-300, 1e-300, 707.5, 708.0})
    EXPECT_LT(relative_error(x), 1e-15) << x;
  EXPECT_EQ(exp_kernel(0.0), 1.0);
  EXPECT_EQ(exp_kernel(-0.0), 1.0);
}

}  // namespace
}  // namespace buoyspec
