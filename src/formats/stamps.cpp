/*
 * Converts an hour between the stamp, the calendar hour and the count of hours since 1970, and
 * reads typed date texts into calendar hours. The calendar hour is the middle step: a stamp
 * becomes a count by way of it. The conversions check nothing, so input that may be wrong goes
 * through is_valid_stamp or parse_date_text first. The latter picks the form from length and
 * shape, then tests the values, and date_fault_text puts its result into words.
 */
#include "formats/stamps.hpp"

#include <cstdio>

#include "formats/archive_lines.hpp"
#include "formats/calendar.hpp"

namespace buoyspec {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks neither characters nor overflow: callers test with all_digits first and pass at most
// eight digits, which fit an int.
int digits_of(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool valid(const CivilHour& h) {
  return h.hour >= 0 && h.hour <= 23 && is_valid_date(h.year, h.month, h.day);
}

}  // namespace

std::int32_t stamp_of_hour(const CivilHour& h) {
  return two_digit_year(h.year) * 1000000 + h.month * 10000 + h.day * 100 + h.hour;
}

// For 5020800 the divisions give year 5, month 502 % 100 = 2, day 50208 % 100 = 8 and hour 0.
CivilHour hour_of_stamp(std::int32_t stamp) {
  return {full_year(stamp / 1000000), stamp / 10000 % 100, stamp / 100 % 100, stamp % 100};
}

bool is_valid_stamp(std::int32_t stamp) {
  // 99123123 is the last hour of year 99; anything larger would split into a year of three digits
  // or an impossible date.
  if (stamp < 0 || stamp > 99123123) return false;
  return valid(hour_of_stamp(stamp));
}

std::string stamp_text(std::int32_t stamp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08d", static_cast<int>(stamp));
  return buf;
}

std::int64_t epoch_hours_of(const CivilHour& h) {
  return days_from_civil({h.year, h.month, h.day}) * 24 + h.hour;
}

CivilHour hour_of_epoch_hours(std::int64_t hours) {
  std::int64_t days = hours / 24;
  std::int64_t hour = hours % 24;
  // Division truncates toward zero, so hours before 1970 leave a negative remainder: -1 gives day
  // 0, hour -1, corrected here to day -1, hour 23 (1969-12-31T23).
  if (hour < 0) {
    hour += 24;
    --days;
  }
  const CivilDate d = civil_from_days(days);
  return {d.year, d.month, d.day, static_cast<int>(hour)};
}

std::int64_t stamp_epoch_hours(std::int32_t stamp) { return epoch_hours_of(hour_of_stamp(stamp)); }

std::int64_t stamp_epoch_seconds(std::int32_t stamp) { return stamp_epoch_hours(stamp) * 3600; }

namespace {

// "yyyy-mm-dd" at the start of `t`: true when it has that shape.
bool day_shape(std::string_view t) {
  // The length test must stay first, since the indexing after it has no bounds check.
  return t.size() >= 10 && t[4] == '-' && t[7] == '-' && all_digits(t.substr(0, 4)) &&
         all_digits(t.substr(5, 2)) && all_digits(t.substr(8, 2));
}

}  // namespace

DateTextResult parse_date_text(std::string_view text) {
  DateText d;
  // An empty text fails all_digits and ends as a Form fault.
  if (text.size() <= 8 && all_digits(text)) {
    d.four_digit_year = false;
    d.hour = hour_of_stamp(digits_of(text));
  } else if (text.size() == 10 && all_digits(text)) {
    d.hour = {digits_of(text.substr(0, 4)), digits_of(text.substr(4, 2)),
              digits_of(text.substr(6, 2)), digits_of(text.substr(8, 2))};
  } else if (day_shape(text) &&
             (text.size() == 10 ||
              (text.size() == 13 && text[10] == 'T' && all_digits(text.substr(11, 2))) ||
              (text.size() == 16 && text[10] == 'T' && text[13] == ':' &&
               all_digits(text.substr(11, 2)) && all_digits(text.substr(14, 2))))) {
    d.hour = {digits_of(text.substr(0, 4)), digits_of(text.substr(5, 2)),
              digits_of(text.substr(8, 2)), text.size() > 10 ? digits_of(text.substr(11, 2)) : 0};
    d.day_only = text.size() == 10;
    if (text.size() == 16) d.minute = digits_of(text.substr(14, 2));
  } else {
    return {d, DateTextFault::Form, std::nullopt};
  }
  DateTextFault fault = DateTextFault::None;
  // Only the first fault is reported, the date before the hour and the hour before the minute.
  if (!is_valid_date(d.hour.year, d.hour.month, d.hour.day))
    fault = DateTextFault::NoSuchDate;
  else if (d.hour.hour > 23)
    fault = DateTextFault::NoSuchHour;
  else if (d.minute > 59)
    fault = DateTextFault::NoSuchMinute;
  DateTextResult result{d, fault, std::nullopt};
  // The day reading is tried only once yymmddhh has failed, and the fault stays. 20190210 splits
  // into month 19, so 2019-02-10 is offered; 20100210 is accepted as 2020-10-02 hour 10 and gets
  // no hint.
  if (fault != DateTextFault::None && text.size() == 8 && all_digits(text)) {
    const CivilHour day{digits_of(text.substr(0, 4)), digits_of(text.substr(4, 2)),
                        digits_of(text.substr(6, 2)), 0};
    if (is_valid_date(day.year, day.month, day.day)) result.as_day = day;
  }
  return result;
}

std::string date_fault_text(const DateTextResult& r) {
  char buf[64];
  switch (r.fault) {
    case DateTextFault::NoSuchDate:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d does not exist", r.date.hour.year,
                    r.date.hour.month, r.date.hour.day);
      if (r.as_day) {
        // Eight digits are yymmddhh; the user meant a day.
        char hint[96];
        std::snprintf(hint, sizeof hint, " (eight digits are yymmddhh: for a day write %04d-%02d-%02d)",
                      r.as_day->year, r.as_day->month, r.as_day->day);
        return buf + std::string(hint);
      }
      return buf;
    case DateTextFault::NoSuchHour:
      std::snprintf(buf, sizeof buf, "hour %02d does not exist (00 to 23)", r.date.hour.hour);
      return buf;
    case DateTextFault::NoSuchMinute:
      std::snprintf(buf, sizeof buf, "minute %02d does not exist (00 to 59)", r.date.minute);
      return buf;
    // A Form fault has no fields to quote, so it gives an empty text like no fault at all; the
    // caller must word it.
    case DateTextFault::None:
    case DateTextFault::Form:
      break;
  }
  return "";
}

std::string_view date_forms_text() {
  return "yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or yyyy-mm-ddThh:mm";
}

std::string_view date_examples_text() {
  return "19020800, 2019020800, 2019-02-08, 2019-02-08T00 or 2019-02-08T00:40";
}

}  // namespace buoyspec
