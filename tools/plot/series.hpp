// Rows of the wave-parameter file (*.out) and the half-plane parameter file
// (*.dat): one shared layout.
#pragma once

#include <filesystem>
#include <vector>

#include "formats/calendar.hpp"

namespace buoyspec::plot {

struct SeriesRow {
  int year = 0, month = 0, day = 0, hour = 0;
  double hours = 0;  // hours since 1970-01-01 00 h
  // NaN where the file has the missing marker (99 for the height, periods and
  // speed; for directions 999 or anything else outside 0..360), asterisks,
  // NaN, Inf or no number at all. Directions in the compass convention.
  double hs, tp, tm, wave_from_compass, wind_speed, wind_from_compass;
};

struct Series {
  std::vector<SeriesRow> rows;
  int missing = 0;  // number of values read as missing
};

// Throws RunError for a line whose date fields are not a date.
Series read_series(const std::filesystem::path& path);

// Hours since 1970-01-01 00 h of a date and hour, on the tool's calendar
// (formats/stamps.hpp); plot_style.hpp's hour_at goes back.
double hours_since_1970(const CivilDate& date, int hour);

}  // namespace buoyspec::plot
