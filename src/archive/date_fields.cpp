/*
 * Rounds a line's date to the nearest hour, carrying into day, month and year, and packs it into
 * one integer.
 */
#include "archive/date_fields.hpp"

namespace buoyspec {

std::int32_t round_to_stamp(DateFields& date) {
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years 50 to 99 fall in 1950-1999, 0 to 49 in 2000-2049, where every fourth year is leap.
  std::int32_t year = date.yy >= 50 ? 1900 + date.yy : 2000 + date.yy;
  std::int32_t february = (year % 4 == 0) ? 29 : 28;

  std::int32_t h = date.hh + (date.mn + 30) / 60;
  if (h >= 24) {
    date.hh = 0;
    date.dd += 1;
  } else {
    date.hh = h;
  }
  std::int32_t days = date.mm == 2 ? february : kDays[date.mm - 1];
  if (date.dd > days) {
    date.dd = 1;
    date.mm += 1;
  }
  if (date.mm > 12) {
    date.mm = 1;
    date.yy += 1;
  }
  if (date.yy >= 100) date.yy = 0;
  return date.yy * 1000000 + date.mm * 10000 + date.dd * 100 + date.hh;
}

}  // namespace buoyspec
