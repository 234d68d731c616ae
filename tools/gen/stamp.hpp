// The generator's hourly time stamps: four-digit years within the years a
// two-digit archive year can carry (1950-01-01 00h to 2049-12-31 23h, the
// archive's century pivot), on the calendar of formats/calendar.hpp.
#pragma once


namespace buoyspec::gen {

struct Stamp {
  int year = 1995;  // four digits
  int month = 11;   // 1..12
  int day = 1;      // 1..days_in_month
  int hour = 0;     // 0..23
};

int day_of_year(const Stamp& s);  // 1-based

// Steps one hour forward, rolling over day, month and year.
void advance_hour(Stamp& s);

// Hours from the first hour of the archive's years, 1950-01-01 00h.
long hours_since_first(const Stamp& s);

}  // namespace buoyspec::gen
