/*
 * Converts between calendar times and minutes since 1970-01-01 00:00, and rounds such minutes to
 * archive hours. Times go through a day number in both directions, and division rounds downwards
 * so that times before 1970 work too. The conversions do not check their input; is_valid() does.
 */
#include "clock.hpp"

#include <cstdio>

namespace buoyspec::import {
namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; is_valid() tests it first for that reason.
int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t days_from_civil(int y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // leaves the other months at fixed offsets.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Integer division cuts towards zero, so an inexact negative quotient is lowered by one: -1 /
  // 1440 becomes -1, not 0.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool is_valid(const Clock& t) {
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > days_in_month(t.year, t.month)) return false;
  if (t.hour < 0 || t.hour > 23) return false;
  return t.minute >= 0 && t.minute <= 59;
}

std::int64_t minutes_of(const Clock& t) {
  return (days_from_civil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute;
}

Clock clock_of(std::int64_t minutes) {
  Clock t;
  std::int64_t days = floor_div(minutes, 1440);
  // The remainder is never negative: minute -1 gives day -1 and 1439, which is 1969-12-31 23:59.
  int rest = static_cast<int>(minutes - days * 1440);
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = rest / 60;
  t.minute = rest % 60;
  return t;
}

// Rounds to the nearest hour, with half past going up: 10:29 gives 10:00, 10:30 gives 11:00, and
// 23:30 moves to the next day.
std::int64_t archive_hour(std::int64_t minutes) { return floor_div(minutes + 30, 60) * 60; }

std::string text_of(const Clock& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

}  // namespace buoyspec::import
