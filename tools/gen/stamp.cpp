#include "stamp.hpp"

#include "formats/archive_lines.hpp"
#include "formats/calendar.hpp"

namespace buoyspec::gen {
namespace {

std::int64_t days_of(const Stamp& s) { return days_from_civil({s.year, s.month, s.day}); }

}  // namespace

int day_of_year(const Stamp& s) {
  return static_cast<int>(days_of(s) - days_from_civil({s.year, 1, 1})) + 1;
}

void advance_hour(Stamp& s) {
  if (++s.hour < 24) return;
  s.hour = 0;
  const CivilDate next = civil_from_days(days_of(s) + 1);
  s.year = next.year;
  s.month = next.month;
  s.day = next.day;
}

long hours_since_first(const Stamp& s) {
  const std::int64_t days = days_of(s) - days_from_civil({kFirstArchiveYear, 1, 1});
  return static_cast<long>(days * 24 + s.hour);
}

}  // namespace buoyspec::gen
