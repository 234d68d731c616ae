#include "series.hpp"

#include <cmath>
#include <string>

#include "columns.hpp"
#include "errors.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

int full_year(int yy) { return yy >= 50 ? 1900 + yy : 2000 + yy; }

// Days from the civil calendar (proleptic Gregorian), 1970-01-01 = 0.
static long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

double hours_since_1970(int year, int month, int day, int hour) {
  return 24.0 * static_cast<double>(days_from_civil(year, static_cast<unsigned>(month),
                                                    static_cast<unsigned>(day))) +
         hour;
}

void civil_from_hours(double hours, int& year, int& month, int& day, int& hour) {
  long h = static_cast<long>(std::floor(hours + 1e-6));
  long z = (h >= 0 ? h : h - 23) / 24;
  hour = static_cast<int>(h - z * 24);
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<long>(yoe) + era * 400 + (month <= 2));
}

namespace {

double value_or_missing(const std::string& line, int first, int last, double marker,
                        int& missing) {
  auto v = parse_real(columns(line, first, last));
  if (!v || std::fabs(*v - marker) < 1e-3) {
    ++missing;
    return kMissing;
  }
  return *v;
}

// A direction outside 0..360 is no direction: besides 999, the archive's
// missing marker 999.9 arrives here rounded to 1000.
double direction_or_missing(const std::string& line, int first, int last, int& missing) {
  auto v = parse_real(columns(line, first, last));
  if (!v || *v < 0 || *v > 360) {
    ++missing;
    return kMissing;
  }
  return *v;
}

}  // namespace

Series read_series(const std::filesystem::path& path) {
  LineReader in(path);
  Series s;
  std::string line;
  while (in.next(line)) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    auto yy = parse_int(columns(line, 6, 7));
    auto mm = parse_int(columns(line, 9, 10));
    auto dd = parse_int(columns(line, 12, 13));
    auto hh = parse_int(columns(line, 15, 16));
    if (!yy || !mm || !dd || !hh || *yy < 0 || *yy > 99 || *mm < 1 || *mm > 12 || *dd < 1 ||
        *dd > 31 || *hh < 0 || *hh > 24)
      throw DataError(in.where("columns 6-16 are not a date (yy mm dd hh)"));
    SeriesRow r;
    r.year = full_year(static_cast<int>(*yy));
    r.month = static_cast<int>(*mm);
    r.day = static_cast<int>(*dd);
    r.hour = static_cast<int>(*hh);
    r.hours = hours_since_1970(r.year, r.month, r.day, r.hour);
    r.hs = value_or_missing(line, 18, 23, 99.0, s.missing);
    r.tp = value_or_missing(line, 24, 29, 99.0, s.missing);
    r.tm = value_or_missing(line, 30, 35, 99.0, s.missing);
    r.wave_from = direction_or_missing(line, 36, 41, s.missing);
    r.wind_speed = value_or_missing(line, 42, 47, 99.0, s.missing);
    r.wind_from = direction_or_missing(line, 48, 53, s.missing);
    s.rows.push_back(r);
  }
  if (s.rows.empty()) throw DataError(in.name() + " has no rows");
  return s;
}

}  // namespace buoyspec::plot
