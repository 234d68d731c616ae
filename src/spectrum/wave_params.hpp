// Integrated wave parameters of the transformed half-plane spectrum.
#pragma once

#include "spectrum/output_grids.hpp"

namespace buoyspec {

struct WaveParams {
  double hs = 0;   // significant wave height, m
  double tp = 0;   // peak period, s
  double tm = 0;   // mean period (zeroth over first frequency moment), s
  float thm = 0;   // mean direction, grid convention, degrees
  float dirm = 0;  // mean direction, compass convention, degrees in [0, 360)
  float gam = 0;   // peak-shape parameter of the spectral table, 3 .. 4
};

WaveParams wave_params(const Grids& g, float shore);

}  // namespace buoyspec
