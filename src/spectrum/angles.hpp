// Conversions between the tool's four angle conventions, all in degrees:
//   compass  from north, clockwise, where waves or wind come from (archive)
//   circle   from east, counter-clockwise, where waves travel (estimates)
//   bearing  from north, clockwise, where waves travel (full-plane 2-D file)
//   grid     from the model grid's x-axis, counter-clockwise, direction of
//            travel (half-plane files); the x-axis points from sea to land.
// `shore` is 360 minus the typed shoreline orientation.
#pragma once

namespace buoyspec {

// Grid angle to a compass angle in [0, 360).
float grid_to_compass(float theta, float shore);

// Compass wind direction to a grid angle in (-270, 90].
float compass_to_grid_wind(float alpha, float shore);

// Circle bin b (1..144) to the bearing index m (1..144) standing for the
// bearing 2.5 m degrees.
int bearing_index(int b);

}  // namespace buoyspec
