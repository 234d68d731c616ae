#include "spectrum/wave_params.hpp"

#include <cmath>
#include <math.h>

#include "spectrum/angles.hpp"

namespace buoyspec {

WaveParams wave_params(const Grids& g, float shore) {
  WaveParams p;
  p.hs = 4.0 * std::sqrt(static_cast<double>(g.dfdth) * static_cast<double>(g.etot));
  p.tm = static_cast<double>(g.etot) / static_cast<double>(g.eftot);
  p.tp = 1.0 / static_cast<double>(g.fpeak);
  float angle = static_cast<float>(std::atan2(static_cast<double>(g.esin), static_cast<double>(g.ecos)));
  p.thm = static_cast<float>(static_cast<double>(angle) / static_cast<double>(kDegToRad));
  p.dirm = grid_to_compass(p.thm, shore);
  float x = static_cast<float>(static_cast<double>(0.1f) / static_cast<double>(g.fpeak));
  p.gam = 3.0f + tanhf(x);
  return p;
}

}  // namespace buoyspec
