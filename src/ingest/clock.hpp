// Calendar times of the NDBC rows, and the hour the tool files them under,
// counted on the calendar of formats/calendar.hpp.
#pragma once

#include <cstdint>
#include <string>

namespace buoyspec::import {

struct Clock {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;

  bool operator==(const Clock&) const = default;
};

bool is_valid(const Clock& t);

// Minutes since 1970-01-01 00:00 (negative before), for ordering and
// distances.
std::int64_t minutes_of(const Clock& t);
Clock clock_of(std::int64_t minutes);

// The start of the hour the tool counts a line under: it adds an hour for
// minutes 30-59, across day, month and year ends.
std::int64_t archive_hour(std::int64_t minutes);

// Whether the time `a` lies nearer `target` than `b` does; of two equally
// near, the earlier (minutes, as minutes_of gives them).
bool nearer(std::int64_t a, std::int64_t b, std::int64_t target);

// "2019-02-06 00:40", for messages.
std::string text_of(const Clock& t);

}  // namespace buoyspec::import
