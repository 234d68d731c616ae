/*
 * Multiplies the speed by a power of 10 / zu, 1 at 10 m.
 */
#include "wind/windpow.hpp"

#include <math.h>

namespace buoyspec {

float windpow(float uz, float zu) {
  float p = zu > 10.0f ? 0.0015f * (55.0f + uz) : 0.002f * (45.0f + uz);
  return uz * powf(10.0f / zu, p);
}

}  // namespace buoyspec
