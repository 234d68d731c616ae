// Rows of the wave-parameter file (*.out) and the half-plane parameter file
// (*.dat): one shared 53-column layout.
#pragma once

#include <filesystem>
#include <vector>

namespace buoyspec::plot {

struct SeriesRow {
  int year = 0, month = 0, day = 0, hour = 0;
  double hours = 0;  // hours since 1970-01-01 00 h
  // NaN where the file has the missing marker (99 for the height, periods and
  // speed; for directions 999 or anything else outside 0..360), asterisks,
  // NaN, Inf or no number at all.
  double hs, tp, tm, wave_from, wind_speed, wind_from;
};

struct Series {
  std::vector<SeriesRow> rows;
  int missing = 0;  // number of values read as missing
};

// Throws DataError for a line whose date columns are not a date.
Series read_series(const std::filesystem::path& path);

// Hours since 1970-01-01 00 h of a calendar date and hour.
double hours_since_1970(int year, int month, int day, int hour);

// Calendar date and hour of such a count.
void civil_from_hours(double hours, int& year, int& month, int& day, int& hour);

// Four-digit year of a two-digit one: 50-99 are 19xx, 00-49 are 20xx.
int full_year(int yy);

}  // namespace buoyspec::plot
