// The tool's output files, each described once: the layouts their lines are
// written with (in the layout notation, parsed once by the writers and by the
// readers of the companions), the order of the values a line takes, and the
// markers written for missing values.
#pragma once

#include <string_view>

#include "formats/angles.hpp"

namespace buoyspec {

// Written in place of a missing height, period or speed, and of a missing
// direction.
inline constexpr float kMissingValue = 99.0f;
inline constexpr float kMissingDirection = 999.0f;

// ---------------------------------------------------------------------------
// Wave-parameter rows: the full-plane *.out file and the half-plane *.dat
// file share one row. A row takes eleven values, so it ends after the wind
// direction (53 columns); the layout's last four fields never receive one.
//   0, yy, mm, dd, hh, height (m), peak or dominant period (s), mean or
//   average period (s), wave direction (compass), 10-m wind speed (m/s),
//   wind direction (compass)
inline constexpr std::string_view kWaveRowLayout =
    "(1X,I3,1X,4(I2,1X),F6.2,2F6.1,F6.0,F6.1,3F6.0,2F8.2)";
inline constexpr int kWaveRowValues = 11;

// ---------------------------------------------------------------------------
// The full-plane 2-D spectral file (option 1): per set a header line
//   stamp yymmddhh, band count, 144, wind speed (m/s), wind direction
//   (compass), wave direction of the hour's 'B' line (compass)
// then per band its frequency (Hz) and 144 densities (m^2/Hz/rad), value m
// (1..144) at the bearing 2.5 m degrees (where the waves travel), in 16
// lines of 87 columns.
inline constexpr std::string_view kFullPlaneHeaderLayout =
    "(1X,I8,1X,I2,1X,I3,1X,F7.1,2(1X,F6.0))";
inline constexpr std::string_view kFullPlaneBandLayout = "(F6.4,9F9.4,/,1(6X,9F9.4))";
inline constexpr int kFullPlaneLinesPerBand = 16;

// Bearing of value m (1..144) of a 2-D band.
constexpr float full_plane_bearing_deg(int m) { return kDirectionStepDeg * static_cast<float>(m); }

// ---------------------------------------------------------------------------
// The half-plane spectrum file *.eng (option 2): the grid line
//   number of model frequencies, number of directions (35)
// the model frequencies (Hz), ten a line; then per set a block header
//   stamp yymmddhh, wind speed (m/s), wind direction (grid angle with wind
//   data, else compass), peak frequency (Hz), 0
// and per model frequency 35 densities (m^2/Hz/rad), 7 a line, at the grid
// angles -85, -80, .. 85.
inline constexpr std::string_view kEngGridLayout = "(2I3)";
inline constexpr std::string_view kEngFrequencyLayout = "(1(10F8.5))";
inline constexpr std::string_view kEngBlockHeadLayout = "(I8,2X,F6.1,2X,F9.0,2X,F8.5,2X,F6.2)";
inline constexpr std::string_view kEngSpectrumLayout = "(1(7(1X,F10.5)))";
inline constexpr int kHalfPlaneDirections = 35;
inline constexpr int kEngLinesPerFrequency = 5;
inline constexpr int kHalfPlaneStepDeg = 5;

// Grid angle of direction k (1..35) of the half plane.
constexpr int half_plane_grid_deg(int k) { return kHalfPlaneStepDeg * k - 90; }

// Model frequencies: 0.01 Hz apart, at most 42.
inline constexpr int kMaxModelFrequencies = 42;
inline constexpr float kModelFrequencyStepHz = 0.01f;

// ---------------------------------------------------------------------------
// The spectral table file *.txt (option 2): a title, a heading of 19 column
// titles of 12 columns each, and one 228-column row per set:
//   METHOD 0, OPTION -1, TIME 999, INDEX stamp, ANGLE(1) mean direction
//   (grid), HS(1) m, TP(1) s, GAMMA(1), ANGLE(2) .. TP(2) 999, GAMMA(2) 999,
//   WIND m/s (0 without wind data), FETCH 999, NN(1) 20, NN(2) 0, STDDEV(1)
//   and STDDEV(2) 999, DEPTH (the grid boundary depth, m)
inline constexpr std::string_view kTableTitleLayout = "('SPECTRAL TABLE')";
inline constexpr std::string_view kTableHeadingLayout = "(A)";
inline constexpr std::string_view kTableHeading =
    "      METHOD      OPTION        TIME       INDEX    ANGLE(1)       HS(1)       TP(1)"
    "    GAMMA(1)    ANGLE(2)       HS(2)       TP(2)    GAMMA(2)        WIND       FETCH"
    "       NN(1)       NN(2)   STDDEV(1)   STDDEV(2)       DEPTH";
inline constexpr std::string_view kTableRowLayout =
    "(2(9X,I3),F12.4,4X,I8,10(3X,F9.4),2(4X,I8),3(3X,F9.4))";
inline constexpr int kTableRowValues = 19;

}  // namespace buoyspec
