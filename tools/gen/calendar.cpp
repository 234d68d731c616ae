/*
 * Does the calendar arithmetic for hourly stamps: parsing them, stepping them and counting hours
 * from the start of 1950. Parsing, stepping and counting all rest on the leap-year rule and the
 * month lengths. Apart from parse_stamp, the functions expect valid fields, because the month
 * indexes a table unchecked.
 */
#include "calendar.hpp"

namespace buoyspec::gen {

bool is_leap(int year) { return year % 4 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap(year)) return 29;
  return kDays[month - 1];
}

int day_of_year(const Stamp& s) {
  int doy = s.day;
  for (int m = 1; m < s.month; ++m) doy += days_in_month(s.year, m);
  return doy;
}

std::optional<Stamp> parse_stamp(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  int two[4];
  for (int i = 0; i < 4; ++i) {
    const char hi = text[2 * i];
    const char lo = text[2 * i + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return std::nullopt;
    two[i] = (hi - '0') * 10 + (lo - '0');
  }
  Stamp s;
  s.year = two[0] >= 50 ? 1900 + two[0] : 2000 + two[0];
  s.month = two[1];
  s.day = two[2];
  s.hour = two[3];
  // The month is checked before the day because days_in_month uses it as an index.
  if (s.month < 1 || s.month > 12) return std::nullopt;
  if (s.day < 1 || s.day > days_in_month(s.year, s.month)) return std::nullopt;
  if (s.hour > 23) return std::nullopt;
  return s;
}

void advance_hour(Stamp& s) {
  if (++s.hour < 24) return;
  s.hour = 0;
  if (++s.day <= days_in_month(s.year, s.month)) return;
  s.day = 1;
  if (++s.month <= 12) return;
  s.month = 1;
  ++s.year;
}

long hours_since_first(const Stamp& s) {
  long days = 0;
  for (int y = kFirstYear; y < s.year; ++y) days += is_leap(y) ? 366 : 365;
  // Day 1 must count as zero days elapsed: 1950-01-02 05 h gives 1 * 24 + 5 = 29.
  days += day_of_year(s) - 1;
  return days * 24 + s.hour;
}

}  // namespace buoyspec::gen
