// The run settings: the dialogue's answers, set once before the first
// archive line is read.
#pragma once

#include <cstdint>

#include "fields/console.hpp"

namespace buoyspec {

struct Settings {
  Name30 fin;   // archive file
  Name30 fout;  // full-plane wave-parameter file (*.out)
  Name30 feng;  // spectrum file: half-plane (*.eng) or full-plane 2-D
  Name30 ftxt;  // spectral table file (*.txt)
  Name30 fdat;  // half-plane parameter file (*.dat)
  std::int32_t istart = 0;
  std::int32_t iend = 0;
  std::int32_t intv = 1;
  std::int32_t iopt = 0;
  // Output option 2 only.
  float shore = 0;    // 360 minus the typed shoreline orientation, degrees
  float hbuoy = 0;    // offshore buoy depth, m
  float hgrid = 0;    // seaward grid boundary depth, m
  double depexp = 0;  // min(30, ln(hbuoy / hgrid))
  std::int32_t iwind = 0;
  std::int32_t ifreq = 0;
  std::int32_t nfreq = 0;
};

}  // namespace buoyspec
