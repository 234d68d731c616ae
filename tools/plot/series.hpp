// Rows of the wave-parameter file (*.out) and the half-plane parameter file
// (*.dat), one shared layout; and the same quantities of each hour of the
// tool's NetCDF and CSV exports, with the heights of the wind sea and the
// swell where the run split them (--partitions split or both).
#pragma once

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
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
  // The exports' hs_sea and hs_swell; NaN where the hour has none (a fill
  // value, an empty field) and in a series that carries none.
  double hs_sea = std::numeric_limits<double>::quiet_NaN();
  double hs_swell = std::numeric_limits<double>::quiet_NaN();
};

// What a series was read from.
enum class SeriesSource {
  WaveRows,      // *.out or *.dat
  NetcdfExport,  // the NetCDF export: tm is its tm01, the wave direction its dm
  CsvExport,     // the CSV export, the same columns
};

struct Series {
  std::vector<SeriesRow> rows;
  int missing = 0;  // number of values read as missing
  SeriesSource source = SeriesSource::WaveRows;
  // Whether the file carries the heights of the wind sea and the swell
  // (hs_sea and hs_swell); counted in `missing` only then.
  bool sea_swell = false;
};

// Throws RunError for a line whose date fields are not a date.
Series read_series(const std::filesystem::path& path);

// A value of an export as a series holds it: NaN where it is not finite or
// not at least `lowest` (above it, when `above`). A direction: NaN outside
// 0..360, 360 as 0.
double export_value(double v, double lowest, bool above);
double export_direction(double v);

// The CSV export read by the names of its header's columns: `time [UTC]`
// and `hs [m]` are needed; `tp [s]`, `tm01 [s]`, `dm [degree]`, `wspd
// [m/s]`, `wdir [degree]` are read where present, and `hs sea [m]` with
// `hs swell [m]` (both or neither). An empty field is a missing value.
// Throws RunError naming the file, and the line and column of a value that
// is not one.
Series read_csv_series(const std::filesystem::path& path);
// Whether a line is the first of the CSV export: its first column is
// `time [UTC]`.
bool is_csv_export_head(std::string_view line);

// The series a file belongs to, told by its name: the station is the name's
// leading letters and digits ("41010" of "41010_19.02.out"; the whole name
// when it begins with anything else), and the kind is "*.dat" (the
// half-plane parameters at the grid boundary) for a name ending in ".dat",
// "*.nc" (the NetCDF export) for ".nc", "*.csv" (the CSV export) for ".csv"
// and "*.out" (the parameters at the buoy) for any other; case aside.
struct SeriesKey {
  std::string station, kind;
  bool operator==(const SeriesKey&) const = default;
};
SeriesKey series_key(const std::string& file_name);
// What the files of a kind hold, for messages: "wave-parameter files" ...
std::string kind_contents(const std::string& kind);
// The source the files of a kind must be.
SeriesSource source_of_kind(const std::string& kind);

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
// read. The series carries sea and swell heights when any file does; the
// hours of the others have none.
Series join_series(std::vector<SeriesPart> parts, const SeriesKey& key);

// Hours since 1970-01-01 00 h of a date and hour, on the tool's calendar
// (formats/stamps.hpp); plot_style.hpp's hour_at goes back.
double hours_since_1970(const CivilDate& date, int hour);

}  // namespace buoyspec::plot
