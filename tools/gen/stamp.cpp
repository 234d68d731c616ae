/*
 * Does the generator's hour arithmetic on running day and hour numbers, so month ends and leap
 * years need no cases here; the first of January is day 1.
 */
#include "stamp.hpp"

#include "formats/archive_lines.hpp"
#include "formats/calendar.hpp"

namespace buoyspec::gen {

int day_of_year(const Stamp& s) {
  return static_cast<int>(days_from_civil({s.year, s.month, s.day}) -
                          days_from_civil({s.year, 1, 1})) +
         1;
}

void advance_hour(Stamp& s) { s = hour_of_epoch_hours(epoch_hours_of(s) + 1); }

long hours_since_first(const Stamp& s) {
  return static_cast<long>(epoch_hours_of(s) - epoch_hours_of({kFirstArchiveYear, 1, 1, 0}));
}

}  // namespace buoyspec::gen
