// Processing of a completed spectral set: evening out the bands, the
// directional estimate of each band, and what the output option does with
// the result.
#pragma once

namespace buoyspec {

struct Run;

// The set has loop.icount4 bands and carries the stamp loop.istamp.
void process_set(Run& run);

}  // namespace buoyspec
