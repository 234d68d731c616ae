#include "spectrum/angles.hpp"

namespace buoyspec {

float grid_to_compass(float theta, float shore) {
  float x = static_cast<float>(270.0 - static_cast<double>(shore) - static_cast<double>(theta));
  // One turn suffices for orientations typed between 0 and 360; orientations
  // from -275 to 635 can need a second one to land in [0, 360).
  while (x < 0.0f) x = static_cast<float>(static_cast<double>(x) + 360.0);
  while (x >= 360.0f) x = x - 360.0f;
  return x;
}

float compass_to_grid_wind(float alpha, float shore) {
  float x = static_cast<float>(270.0 - static_cast<double>(shore) - static_cast<double>(alpha));
  if (x > 360.0f) x = x - 360.0f;
  if (x < -360.0f) x = x + 360.0f;
  if (x < -90.0f) x = x + 360.0f;
  if (x > 90.0f) x = x - 360.0f;
  return x;
}

int bearing_index(int b) {
  float x = 90.01f - 2.5f * static_cast<float>(b);
  if (x < 0.02f) x = static_cast<float>(static_cast<double>(x) + 360.0);
  return static_cast<int>(x / 2.5f);
}

}  // namespace buoyspec
