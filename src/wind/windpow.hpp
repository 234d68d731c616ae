// Power-law carry of a measured wind speed from height zu to 10 m, with an
// exponent that grows with the speed.
#pragma once

namespace buoyspec {

void windpow(float& u10, float uz, float zu);

}  // namespace buoyspec
