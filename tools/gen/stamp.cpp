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
  s.year = full_year(two[0]);
  s.month = two[1];
  s.day = two[2];
  s.hour = two[3];
  if (!is_valid_date(s.year, s.month, s.day) || s.hour > 23) return std::nullopt;
  return s;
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
