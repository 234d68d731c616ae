#include "formats/angles.hpp"

#include <math.h>

namespace buoyspec {

double wrap_degrees(double deg) {
  double x = fmod(deg, 360.0);
  if (x < 0.0) x += 360.0;
  // A tiny negative remainder plus a turn rounds to 360 itself.
  if (x >= 360.0) x -= 360.0;
  return x;
}

float grid_rotation_deg(float orientation) {
  // One adjustment by 360 brings -275..635 onto the circle; anything further
  // out is first reduced to its remainder in [0, 360).
  if (orientation < -275.0f || orientation > 635.0f) {
    orientation = fmodf(orientation, 360.0f);
    if (orientation < 0.0f) orientation = orientation + 360.0f;
  }
  return static_cast<float>(360.0 - static_cast<double>(orientation));
}

float grid_to_compass(float theta, float rotation) {
  float x = static_cast<float>(270.0 - static_cast<double>(rotation) - static_cast<double>(theta));
  // One turn suffices for orientations typed between 0 and 360; orientations
  // from -275 to 635 can need a second one to land in [0, 360).
  while (x < 0.0f) x = static_cast<float>(static_cast<double>(x) + 360.0);
  while (x >= 360.0f) x = x - 360.0f;
  return x;
}

float compass_to_grid_wind(float alpha, float rotation) {
  float x = static_cast<float>(270.0 - static_cast<double>(rotation) - static_cast<double>(alpha));
  if (x > 360.0f) x = x - 360.0f;
  if (x < -360.0f) x = x + 360.0f;
  if (x < -90.0f) x = x + 360.0f;
  if (x > 90.0f) x = x - 360.0f;
  return x;
}

int bearing_index(int b) {
  float x = 90.01f - kDirectionStepDeg * static_cast<float>(b);
  if (x < 0.02f) x = static_cast<float>(static_cast<double>(x) + 360.0);
  return static_cast<int>(x / kDirectionStepDeg);
}

}  // namespace buoyspec
