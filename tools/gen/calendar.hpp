// Hourly time stamps with two-digit years: 50..99 are 19xx, 00..49 are 20xx,
// so the generator covers 1950-01-01 00h to 2049-12-31 23h.
#pragma once

#include <optional>
#include <string_view>

namespace buoyspec::gen {

inline constexpr int kFirstYear = 1950;
inline constexpr int kLastYear = 2049;

struct Stamp {
  int year = 1995;  // four digits
  int month = 11;   // 1..12
  int day = 1;      // 1..days_in_month
  int hour = 0;     // 0..23
};

// Divisible by four: exact for every year a two-digit stamp can carry.
bool is_leap(int year);
int days_in_month(int year, int month);
int day_of_year(const Stamp& s);  // 1-based

// Parses exactly eight digits yymmddhh; nullopt for anything else or for a
// date that does not exist.
std::optional<Stamp> parse_stamp(std::string_view yymmddhh);

// Steps one hour forward, rolling over day, month and year.
void advance_hour(Stamp& s);

// Hours from 1950-01-01 00h.
long hours_since_first(const Stamp& s);

}  // namespace buoyspec::gen
