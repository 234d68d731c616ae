// The CSV export as a series, read by the names of its header's columns
// (output/csv_export.cpp writes them), so that columns added to the export
// or a column order of its own leave the reader as it is.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fields/run_error.hpp"
#include "formats/calendar.hpp"
#include "line_reader.hpp"
#include "series.hpp"

namespace buoyspec::plot {

namespace {

// Matched exactly in two places: as the start of the header line, which decides whether the file
// is an export at all, and again by name to find the hours.
constexpr std::string_view kTimeColumn = "time [UTC]";

// Cuts at every comma, with no rule for quotes, and keeps empty fields: "a,,b" gives three, a
// trailing comma adds an empty last one, and an empty line gives one empty field. The views point
// into the caller's text, which must stay unchanged while they are in use.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::string quoted(std::string_view text) { return "'" + printable(std::string(text)) + "'"; }

// "2019-02-08T18:00:00Z": the export's hours; nullopt for anything else.
std::optional<SeriesRow> hour_of(std::string_view t) {
  // The length is tested first, so that the fixed positions read after it exist. Only whole hours
  // pass: "2019-02-08T18:30:00Z" is refused.
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t.substr(13) != ":00:00Z")
    return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    int v = 0;
    const auto [end, error] = std::from_chars(t.data() + at, t.data() + at + n, v);
    // from_chars stops at the first character that is no digit, so the end test refuses "1:" for a
    // month. It would accept a leading minus, hence the sign test.
    if (error != std::errc() || end != t.data() + at + n || t[at] == '-' || t[at] == '+')
      return std::nullopt;
    return v;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2), h = number(11, 2);
  // Hours run from 0 to 23, so a midnight written as hour 24 is refused.
  if (!y || !m || !d || !h || !is_valid_date(*y, *m, *d) || *h > 23) return std::nullopt;
  SeriesRow r;
  r.year = *y;
  r.month = *m;
  r.day = *d;
  r.hour = *h;
  r.hours = hours_since_1970({*y, *m, *d}, *h);
  return r;
}

}  // namespace

// The name must end the line or be followed by a comma, so a longer name that merely begins with
// it does not match.
bool is_csv_export_head(std::string_view line) {
  return line.starts_with(kTimeColumn) &&
         (line.size() == kTimeColumn.size() || line[kTimeColumn.size()] == ',');
}

Series read_csv_series(const std::filesystem::path& path) {
  LineReader in(path);
  std::string head;
  if (!in.next(head)) throw RunError(in.name() + " is empty");
  if (!is_csv_export_head(head))
    throw RunError(in.name() + " is not the tool's CSV export: its first line does not begin with "
                   "the column " + quoted(kTimeColumn));
  // These views point into `head`, which is why the rows are read into a string of their own.
  const std::vector<std::string_view> names = split(head);
  // Names must match exactly; if one occurs twice, the first column is taken.
  const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::nullopt;
  };
  const auto needed = [&](std::string_view name) {
    const std::optional<std::size_t> at = column(name);
    if (!at)
      throw RunError(in.name() + " is a CSV file, but not the tool's CSV export: it has no column " +
                     quoted(name));
    return *at;
  };
  // Only the time and Hs are indispensable; the columns looked up after them may be absent.
  const std::size_t time = needed(kTimeColumn), hs = needed("hs [m]");
  const std::optional<std::size_t> tp = column("tp [s]"), tm = column("tm01 [s]"),
                                   dm = column("dm [degree]"), wspd = column("wspd [m/s]"),
                                   wdir = column("wdir [degree]"), sea = column("hs sea [m]"),
                                   swell = column("hs swell [m]");
  if (sea.has_value() != swell.has_value())
    throw RunError(in.name() + ": it has the column " +
                   quoted(sea ? "hs sea [m]" : "hs swell [m]") + " but not " +
                   quoted(sea ? "hs swell [m]" : "hs sea [m]") +
                   ": the export writes the wind sea and the swell together");

  Series s;
  s.source = SeriesSource::CsvExport;
  s.sea_swell = sea.has_value();
  std::string line;
  while (in.next(line)) {
    // Skipped before the count below, which an empty line would fail: it splits into one field,
    // and the header has at least two.
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = split(line);
    // With equal counts, every position found in the header is a valid index into `fields`.
    if (fields.size() != names.size())
      throw RunError(in.where("it has " + std::to_string(fields.size()) + " columns, the header " +
                              std::to_string(names.size())));
    std::optional<SeriesRow> row = hour_of(fields[time]);
    if (!row)
      throw RunError(in.where(quoted(fields[time]) +
                              " is not an hour of the export (yyyy-mm-ddThh:00:00Z)"));
    SeriesRow& r = *row;
    // An empty field is a value the hour lacks; anything else must be a
    // number. Values no quantity can have count as missing too.
    const auto number = [&](std::optional<std::size_t> at) {
      // A column the file does not have reads like an empty field.
      if (!at) return static_cast<double>(NAN);
      const std::string_view f = fields[*at];
      double v = NAN;
      if (!f.empty()) {
        // The number must fill the field: "1.5x" and " 1.5" are errors and are not read as 1.5.
        const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), v);
        if (error != std::errc() || end != f.data() + f.size())
          throw RunError(in.where("column " + quoted(names[*at]) + " holds " + quoted(f) +
                                  ", not a number"));
      }
      return v;
    };
    // Counts values, not hours: an hour whose Tp and mean period both come out as NaN adds two.
    const auto counted = [&](double v) {
      if (std::isnan(v)) ++s.missing;
      return v;
    };
    const auto value = [&](std::optional<std::size_t> at, double lowest, bool above) {
      return counted(export_value(number(at), lowest, above));
    };
    const auto direction = [&](std::optional<std::size_t> at) {
      return counted(export_direction(number(at)));
    };
    r.hs = value(hs, 0, false);
    r.tp = value(tp, 0, true);
    r.tm = value(tm, 0, true);
    r.wave_from_compass = direction(dm);
    r.wind_speed = value(wspd, 0, false);
    r.wind_from_compass = direction(wdir);
    // Without the two columns the row keeps its defaults, and nothing is counted as missing for
    // them.
    if (s.sea_swell) {
      r.hs_sea = value(sea, 0, false);
      r.hs_swell = value(swell, 0, false);
    }
    s.rows.push_back(r);
  }
  // A header alone is an error, so a returned series has at least one row.
  if (s.rows.empty()) throw RunError(in.name() + " has no rows");
  return s;
}

}  // namespace buoyspec::plot
