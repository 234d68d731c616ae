/*
 * Turns fixed-column parameter rows into a Series, sorts file names into series by station and
 * kind, and joins the parts of one series in time order. A missing value becomes NaN as it is read
 * and is counted in Series::missing; the joining steps tell it by NaN alone. group_series relies
 * on series_key to decide which paths belong together, and join_series then merges the parts once
 * they are read. Input that cannot be used ends in a RunError.
 */
#include "series.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "formats/output_files.hpp"
#include "formats/stamps.hpp"
#include "layouts.hpp"
#include "line_reader.hpp"
#include "plot_style.hpp"

namespace buoyspec::plot {

double hours_since_1970(const CivilDate& date, int hour) {
  return static_cast<double>(epoch_hours_of({date.year, date.month, date.day, hour}));
}

Series read_series(const std::filesystem::path& path) {
  const std::vector<Field>& row = layouts().wave_row.fields();
  const Field& first_date = row[row_value::Year];
  const Field& last_date = row[row_value::Hour];
  // The error names one span from the start of the year to the end of the hour. With the year at
  // column 1 and a two-wide hour at column 10, its width is 10 + 2 - 1 = 11.
  const std::string date_columns =
      columns_of(Field{ItemKind::Int, first_date.column,
                       last_date.column + last_date.width - first_date.column});
  LineReader in(path);
  Series s;
  std::string line;
  while (in.next(line)) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    auto yy = integer_in(line, row[row_value::Year]);
    auto mm = integer_in(line, row[row_value::Month]);
    auto dd = integer_in(line, row[row_value::Day]);
    auto hh = integer_in(line, row[row_value::Hour]);
    // The empty checks come first, since the values are dereferenced only after them, and the year
    // is held to 0 to 99 before full_year is applied.
    if (!yy || !mm || !dd || !hh || *yy < 0 || *yy > 99 ||
        !is_valid_date(full_year(*yy), *mm, *dd) || *hh < 0 || *hh > 23)
      throw RunError(in.where(date_columns + " are not a date and hour (yy mm dd hh, hour 0-23)"));
    SeriesRow r;
    r.year = full_year(*yy);
    r.month = *mm;
    r.day = *dd;
    r.hour = *hh;
    r.hours = hours_since_1970({r.year, r.month, r.day}, r.hour);
    // Each NaN passing through here adds one to the count, so a row adds up to six.
    const auto counted = [&](double v) {
      if (std::isnan(v)) ++s.missing;
      return v;
    };
    const auto value = [&](std::size_t k) {
      return counted(value_or_missing(number_in(line, row[k])));
    };
    const auto direction = [&](std::size_t k) {
      return counted(direction_or_missing(number_in(line, row[k])));
    };
    r.hs = value(row_value::Height);
    r.tp = value(row_value::PeakPeriod);
    r.tm = value(row_value::MeanPeriod);
    r.wave_from_compass = direction(row_value::WaveFromCompass);
    r.wind_speed = value(row_value::WindSpeed);
    r.wind_from_compass = direction(row_value::WindFromCompass);
    s.rows.push_back(r);
  }
  // A file of blank lines is an error, so a returned series has at least one row.
  if (s.rows.empty()) throw RunError(in.name() + " has no rows");
  return s;
}

// With `lowest` 0, a 0 stays when `above` is false and becomes NaN when it is true.
double export_value(double v, double lowest, bool above) {
  return std::isfinite(v) && (above ? v > lowest : v >= lowest) ? v : std::nan("");
}

double export_direction(double v) {
  return std::isfinite(v) && v >= 0 && v <= 360 ? (v == 360 ? 0.0 : v) : std::nan("");
}

SeriesKey series_key(const std::string& file_name) {
  const std::string name = std::filesystem::path(file_name).filename().string();
  std::size_t n = 0;
  while (n < name.size() && std::isalnum(static_cast<unsigned char>(name[n]))) ++n;
  SeriesKey key;
  key.station = n > 0 ? name.substr(0, n) : name;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  key.kind = "*.out";
  // A name must be longer than its ending, so a file called just ".csv" keeps "*.out".
  for (const char* end : {".dat", ".nc", ".csv"})
    if (lower.size() > std::strlen(end) && lower.ends_with(end)) key.kind = std::string("*") + end;
  return key;
}

std::string kind_contents(const std::string& kind) {
  if (kind == "*.dat") return "half-plane parameter files";
  if (kind == "*.nc") return "the tool's NetCDF exports";
  if (kind == "*.csv") return "the tool's CSV exports";
  return "wave-parameter files";
}

SeriesSource source_of_kind(const std::string& kind) {
  if (kind == "*.nc") return SeriesSource::NetcdfExport;
  if (kind == "*.csv") return SeriesSource::CsvExport;
  return SeriesSource::WaveRows;
}

std::vector<SeriesGroup> group_series(const std::vector<std::string>& paths) {
  std::vector<SeriesGroup> groups;
  for (const std::string& path : paths) {
    const SeriesKey key = series_key(path);
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const SeriesGroup& g) { return g.key == key; });
    if (at == groups.end()) at = groups.insert(groups.end(), SeriesGroup{key, {}});
    at->paths.push_back(path);
  }
  return groups;
}

namespace {

// NaN does not equal itself, so without the second test a row with a missing value would differ
// from its own copy.
bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_row(const SeriesRow& a, const SeriesRow& b) {
  return a.hours == b.hours && same_value(a.hs, b.hs) && same_value(a.tp, b.tp) &&
         same_value(a.tm, b.tm) && same_value(a.wave_from_compass, b.wave_from_compass) &&
         same_value(a.wind_speed, b.wind_speed) &&
         same_value(a.wind_from_compass, b.wind_from_compass) && same_value(a.hs_sea, b.hs_sea) &&
         same_value(a.hs_swell, b.hs_swell);
}

// The values of a row missing, the sea and swell heights among them where
// its file carries them.
int missing_in(const SeriesRow& r, bool sea_swell) {
  int n = 0;
  for (double v : {r.hs, r.tp, r.tm, r.wave_from_compass, r.wind_speed, r.wind_from_compass})
    n += std::isnan(v) ? 1 : 0;
  if (sea_swell) n += (std::isnan(r.hs_sea) ? 1 : 0) + (std::isnan(r.hs_swell) ? 1 : 0);
  return n;
}

}  // namespace

// Needs at least one part, since the first is read once the sort is done.
Series join_series(std::vector<SeriesPart> parts, const SeriesKey& key) {
  if (parts.size() == 1) return std::move(parts.front().series);
  // A part without rows sorts last, behind any real hour.
  const auto first_hour = [](const SeriesPart& p) {
    return p.series.rows.empty() ? 1e300 : p.series.rows.front().hours;
  };
  std::stable_sort(parts.begin(), parts.end(), [&](const SeriesPart& a, const SeriesPart& b) {
    return first_hour(a) < first_hour(b);
  });
  Series joined;
  joined.source = parts.front().series.source;
  for (const SeriesPart& p : parts) joined.sea_swell = joined.sea_swell || p.series.sea_swell;
  // The first row of the series at each hour, and the file it came from.
  std::map<double, std::pair<std::size_t, std::size_t>> at_hour;
  double reached = -1e300;
  bool in_order = true;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    // Fixed before the file's own rows move `reached` on, so each row is held against the latest
    // hour of the earlier files. After a file ending at hour 24, one starting at 24 has that row
    // compared and dropped, and its hour 25 is appended.
    const double file_reached = reached;
    for (const SeriesRow& r : parts[p].series.rows) {
      if (r.hours <= file_reached) {
        // An hour the series holds already: the same row again is left out.
        const auto it = at_hour.find(r.hours);
        if (it != at_hour.end()) {
          if (!same_row(joined.rows[it->second.first], r))
            throw RunError(parts[it->second.second].name + " and " + parts[p].name +
                           " differ at " + hour_text(hour_at(r.hours)) +
                           ": the files of one station and kind (" + key.station + ", " +
                           key.kind +
                           ") are one series, joined in time order, and may share only identical "
                           "hours");
          continue;
        }
        in_order = false;  // fills a gap of an earlier file
      }
      // The index is taken before push_back and stays true because the rows are sorted only after
      // the last file. A second row at the same hour does not replace the first.
      at_hour.try_emplace(r.hours, joined.rows.size(), p);
      joined.rows.push_back(r);
      // Counted anew, row by row, because the parts' own totals include the repeated rows left out
      // here.
      joined.missing += missing_in(r, parts[p].series.sea_swell);
      reached = std::max(reached, r.hours);
    }
  }
  if (!in_order)
    std::stable_sort(joined.rows.begin(), joined.rows.end(),
                     [](const SeriesRow& a, const SeriesRow& b) { return a.hours < b.hours; });
  return joined;
}

}  // namespace buoyspec::plot
