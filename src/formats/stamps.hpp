// The hourly time stamp yymmddhh that the archive and the tool's files carry,
// and the date texts users type for it.
//
// A stamp is the 32-bit integer yy*1000000 + mm*10000 + dd*100 + hh; its
// two-digit year is read by the archive's pivot (50..99: 1950..1999, 00..49:
// 2000..2049). Files print it as eight digits ("%08d"), except where a layout
// writes it as an integer field, which drops the leading zero of 2000-2009.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace buoyspec {

// A calendar hour with a four-digit year.
struct CivilHour {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..days_in_month
  int hour = 0;   // 0..23

  bool operator==(const CivilHour&) const = default;
};

// The stamp of a civil hour; the year must lie within 1950..2049.
std::int32_t stamp_of_hour(const CivilHour& h);
// The civil hour of a stamp, the year by the pivot. No check.
CivilHour hour_of_stamp(std::int32_t stamp);

// A stamp that names an existing date and an hour 00..23.
bool is_valid_stamp(std::int32_t stamp);

// "95110100": the stamp in eight digits.
std::string stamp_text(std::int32_t stamp);

// Seconds and hours since 1970-01-01 00:00 UTC of the stamp's hour.
std::int64_t stamp_epoch_seconds(std::int32_t stamp);
std::int64_t stamp_epoch_hours(std::int32_t stamp);
std::int64_t epoch_hours_of(const CivilHour& h);
CivilHour hour_of_epoch_hours(std::int64_t hours);

// A date text as a user types it. The forms:
//   yymmddhh          the stamp as the files print it (1 to 8 digits: the
//                     integer, so 5020800 is 2005-02-08 00 h)
//   yyyymmddhh        ten digits
//   yyyy-mm-dd        a day, without its hour
//   yyyy-mm-ddThh
//   yyyy-mm-ddThh:mm
struct DateText {
  CivilHour hour;               // the hour 0 for a day alone
  int minute = 0;
  bool four_digit_year = true;  // the text wrote the year in full
  bool day_only = false;        // yyyy-mm-dd: the text names no hour
};
// What went wrong with a date text.
enum class DateTextFault {
  None,
  Form,          // none of the forms
  NoSuchDate,    // the day does not exist (2019-02-30)
  NoSuchHour,    // an hour past 23
  NoSuchMinute,  // a minute past 59
};
// The date as written (its fields are set unless the fault is Form), and
// what is wrong with it.
struct DateTextResult {
  DateText date;
  DateTextFault fault = DateTextFault::None;
  // Eight digits that are no date as yymmddhh but are one as yyyymmdd
  // ("20190210"): that day, for the message's hint.
  std::optional<CivilHour> as_day;
  bool ok() const { return fault == DateTextFault::None; }
};
DateTextResult parse_date_text(std::string_view text);

// What is wrong with a date that has the form but does not exist, in
// words: "2019-02-30 does not exist", "hour 24 does not exist (00 to 23)".
std::string date_fault_text(const DateTextResult& r);

// The forms in words, for messages.
std::string_view date_forms_text();
// An example of each form, for messages.
std::string_view date_examples_text();

}  // namespace buoyspec
