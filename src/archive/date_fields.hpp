// Date and time fields of an archive line, and the hourly time stamp formed
// from them.
#pragma once

#include <cstdint>

namespace buoyspec {

struct DateFields {
  std::int32_t yy = 0;
  std::int32_t mm = 0;  // 1..12 once the line has been checked
  std::int32_t dd = 0;
  std::int32_t hh = 0;
  std::int32_t mn = 0;
};

// Rounds the fields to the hour in place (minutes 30..59 add an hour, with
// day, month and year roll-over; at most one day is added) and returns the
// stamp yymmddhh. The month must lie in 1..12.
std::int32_t round_to_stamp(DateFields& date);

}  // namespace buoyspec
