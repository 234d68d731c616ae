// The tool's four angle conventions, all in degrees:
//   compass  from north, clockwise, where waves or wind come from (archive,
//            *.out and *.dat directions, the 2-D file's header)
//   circle   from east, counter-clockwise, where waves travel (the direction
//            circle of the estimates)
//   bearing  from north, clockwise, where waves travel (the densities of the
//            full-plane 2-D file)
//   grid     from the model grid's x-axis, counter-clockwise, where waves or
//            wind travel (the half-plane files); the x-axis points from sea
//            to land, the y-axis along the coast with the land on its right.
//
// The grid frame is fixed by the shoreline orientation as typed: the compass
// bearing of the grid's y-axis. The conversions take the grid rotation
// derived from it (360 minus the orientation): circle = grid + rotation.
#pragma once

namespace buoyspec {

// Degrees to radians: the tool's single-precision factor, not exactly pi/180.
inline constexpr float kDegToRad = 0.01745329f;
// Pi where a formula uses it: the single-precision value.
inline constexpr float kPi = 3.1415927f;

// The direction circle: 144 bins of 2.5 degrees; bin b (1..144) stands for
// the circle angle 2.5 b, bin 144 for 360 (east).
inline constexpr int kDirections = 144;
inline constexpr float kDirectionStepDeg = 2.5f;

// The typed orientation brought onto the circle where it lies beyond one
// turn's adjustment (outside -275..635: reduced to its remainder in
// [0, 360)), then turned into the grid rotation, 360 minus it.
float grid_rotation_deg(float shoreline_orientation_deg);

// Grid angle to a compass angle in [0, 360).
float grid_to_compass(float grid_deg, float grid_rotation_deg);

// Compass wind direction to a grid angle in (-270, 90].
float compass_to_grid_wind(float wind_from_deg, float grid_rotation_deg);

// Any angle in degrees brought into [0, 360).
double wrap_degrees(double deg);

// Circle bin b (1..144) to the bearing index m (1..144) standing for the
// bearing 2.5 m degrees.
int bearing_index(int circle_bin);

}  // namespace buoyspec
