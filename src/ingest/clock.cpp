/*
 * Converts calendar fields to a count of minutes since 1970 and back, so that order, distance and
 * rounding to the hour are plain integer arithmetic. The conversions do not check their input;
 * is_valid is a separate test for fields that come from text.
 */
#include "ingest/clock.hpp"

#include <cstdio>
#include <cstdlib>

#include "formats/calendar.hpp"

namespace buoyspec::import {
namespace {

// Rounds down, where the built-in division rounds toward zero: -10 / 60 gives -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool is_valid(const Clock& t) {
  if (!is_valid_date(t.year, t.month, t.day)) return false;
  if (t.hour < 0 || t.hour > 23) return false;
  return t.minute >= 0 && t.minute <= 59;
}

std::int64_t minutes_of(const Clock& t) {
  return (days_from_civil({t.year, t.month, t.day}) * 24 + t.hour) * 60 + t.minute;
}

Clock clock_of(std::int64_t minutes) {
  Clock t;
  std::int64_t days = floor_div(minutes, 1440);
  // Stays in 0..1439 even before 1970: -1 gives day -1 and rest 1439, that is 23:59.
  int rest = static_cast<int>(minutes - days * 1440);
  const CivilDate date = civil_from_days(days);
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = rest / 60;
  t.minute = rest % 60;
  return t;
}

std::int64_t archive_hour(std::int64_t minutes) { return floor_div(minutes + 30, 60) * 60; }

bool nearer(std::int64_t a, std::int64_t b, std::int64_t target) {
  const std::int64_t da = std::llabs(a - target), db = std::llabs(b - target);
  return da != db ? da < db : a < b;
}

std::string text_of(const Clock& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

}  // namespace buoyspec::import
