#include "series.hpp"

#include <cmath>
#include <string>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "formats/output_files.hpp"
#include "formats/stamps.hpp"
#include "layouts.hpp"
#include "line_reader.hpp"

namespace buoyspec::plot {

double hours_since_1970(const CivilDate& date, int hour) {
  return static_cast<double>(epoch_hours_of({date.year, date.month, date.day, hour}));
}

Series read_series(const std::filesystem::path& path) {
  const std::vector<Field>& row = layouts().wave_row.fields();
  const Field& first_date = row[row_value::Year];
  const Field& last_date = row[row_value::Hour];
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
    if (!yy || !mm || !dd || !hh || *yy < 0 || *yy > 99 ||
        !is_valid_date(full_year(*yy), *mm, *dd) || *hh < 0 || *hh > 23)
      throw RunError(in.where(date_columns + " are not a date and hour (yy mm dd hh, hour 0-23)"));
    SeriesRow r;
    r.year = full_year(*yy);
    r.month = *mm;
    r.day = *dd;
    r.hour = *hh;
    r.hours = hours_since_1970({r.year, r.month, r.day}, r.hour);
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
  if (s.rows.empty()) throw RunError(in.name() + " has no rows");
  return s;
}

}  // namespace buoyspec::plot
