// Integrated wave parameters of the transformed half-plane spectrum.
#pragma once

#include "spectrum/output_grids.hpp"

namespace buoyspec {

struct WaveParams {
  double hs_m = 0;           // significant wave height
  double peak_period_s = 0;  // tp
  double mean_period_s = 0;  // tm: zeroth over first frequency moment
  float mean_grid_deg = 0;   // thm: mean direction, grid convention
  float mean_from_deg = 0;   // dirm: mean direction, compass, in [0, 360)
  float peak_shape = 0;      // gam: peak-shape parameter of the spectral table, 3 .. 4
};

WaveParams wave_params(const ModelGrid& grid, const HalfPlaneSpectrum& spectrum,
                       float grid_rotation_deg);

}  // namespace buoyspec
