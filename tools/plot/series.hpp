// Rows of the wave-parameter file (*.out) and the half-plane parameter file
// (*.dat): one shared layout.
#pragma once

#include <filesystem>
#include <string>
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

// The series a file belongs to, told by its name: the station is the name's
// leading letters and digits ("41010" of "41010_19.02.out"; the whole name
// when it begins with anything else), and the kind is "*.dat" (the
// half-plane parameters at the grid boundary) for a name ending in ".dat"
// and "*.out" (the parameters at the buoy) for any other.
struct SeriesKey {
  std::string station, kind;
  bool operator==(const SeriesKey&) const = default;
};
SeriesKey series_key(const std::string& file_name);

// The files of one series, in the order given.
struct SeriesGroup {
  SeriesKey key;
  std::vector<std::string> paths;
};
// The files grouped by their key, the series in the order of their first
// file.
std::vector<SeriesGroup> group_series(const std::vector<std::string>& paths);

// One file read, with the name messages give it.
struct SeriesPart {
  std::string name;
  Series series;
};
// The rows of the files of one series joined in time order: the files are
// taken in the order of their first rows, and a file's rows at hours the
// series has already reached must repeat the rows there (the same values;
// a month's files may share their boundary hour). Throws RunError naming
// both files and the hour where they differ. One file comes back as it was
// read.
Series join_series(std::vector<SeriesPart> parts, const SeriesKey& key);

// Hours since 1970-01-01 00 h of a date and hour, on the tool's calendar
// (formats/stamps.hpp); plot_style.hpp's hour_at goes back.
double hours_since_1970(const CivilDate& date, int hour);

}  // namespace buoyspec::plot
