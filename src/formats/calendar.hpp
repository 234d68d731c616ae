// The Gregorian calendar as the tool and its companions count it: month
// lengths, and days counted from 1970-01-01 for ordering and distances.
#pragma once

#include <cstdint>

namespace buoyspec {

struct CivilDate {
  int year = 1970;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..days_in_month

  bool operator==(const CivilDate&) const = default;
};

bool is_leap_year(int year);
// Days of `month` (1..12) in `year`; 0 for a month outside 1..12.
int days_in_month(int year, int month);
bool is_valid_date(int year, int month, int day);

// Days since 1970-01-01 (negative before), and back.
std::int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(std::int64_t days);

}  // namespace buoyspec
