// The generator's hours: calendar hours of formats/stamps.hpp, within the
// years a two-digit archive year can carry (1950-01-01 00h to 2049-12-31
// 23h, the archive's century pivot).
#pragma once

#include "formats/stamps.hpp"

namespace buoyspec::gen {

using Stamp = CivilHour;

int day_of_year(const Stamp& s);  // 1-based

// Steps one hour forward, rolling over day, month and year.
void advance_hour(Stamp& s);

// Hours from the first hour of the archive's years, 1950-01-01 00h.
long hours_since_first(const Stamp& s);

}  // namespace buoyspec::gen
