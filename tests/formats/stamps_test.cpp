// The hourly stamp and the date texts users type.
#include "formats/stamps.hpp"

#include <gtest/gtest.h>

#include <string>

#include "formats/angles.hpp"

namespace buoyspec {
namespace {

// A text as typed and what parsing must give. The hour, the minute and the two flags count just
// for texts without a fault; otherwise they are placeholders.
struct DateCase {
  const char* text;
  DateTextFault fault;
  CivilHour hour;
  int minute;
  bool four_digits;
  bool day_only;
  // Empty both for a good date and for the fault Form, which carries no text of its own.
  const char* fault_text;
};

TEST(DateText, FormsAndFaults) {
  using F = DateTextFault;
  // Seven or eight digits are yymmddhh, with the leading zero of the year optional, and ten digits
  // are yyyymmddhh. The dashed forms need two digits in every part after the year. 20190210 is
  // therefore split into 20, 19, 02 and 10, which makes month 19.
  const DateCase cases[] = {
      {"19020800", F::None, {2019, 2, 8, 0}, 0, false, false, ""},
      {"95110123", F::None, {1995, 11, 1, 23}, 0, false, false, ""},
      {"5020800", F::None, {2005, 2, 8, 0}, 0, false, false, ""},  // 2-D header's I8 form
      {"2019020800", F::None, {2019, 2, 8, 0}, 0, true, false, ""},
      {"2019-02-08", F::None, {2019, 2, 8, 0}, 0, true, true, ""},
      {"2019-02-08T07", F::None, {2019, 2, 8, 7}, 0, true, false, ""},
      {"2019-02-08T07:40", F::None, {2019, 2, 8, 7}, 40, true, false, ""},
      {"1950-01-01T00", F::None, {1950, 1, 1, 0}, 0, true, false, ""},
      {"2020-02-29", F::None, {2020, 2, 29, 0}, 0, true, true, ""},
      {"19023000", F::NoSuchDate, {}, 0, false, false, "2019-02-30 does not exist"},
      // A day typed as yyyymmdd gets the form that means it.
      {"20190210", F::NoSuchDate, {}, 0, false, false,
       "2020-19-02 does not exist (eight digits are yymmddhh: for a day write 2019-02-10)"},
      {"2019-02-30", F::NoSuchDate, {}, 0, true, true, "2019-02-30 does not exist"},
      {"2019-13-01T00", F::NoSuchDate, {}, 0, true, false, "2019-13-01 does not exist"},
      {"19020824", F::NoSuchHour, {}, 0, false, false, "hour 24 does not exist (00 to 23)"},
      {"2019-02-08T07:60", F::NoSuchMinute, {}, 0, true, false,
       "minute 60 does not exist (00 to 59)"},
      {"", F::Form, {}, 0, false, false, ""},
      {"190208000", F::Form, {}, 0, false, false, ""},
      {"2019-02-08 00", F::Form, {}, 0, false, false, ""},
      {"2019-02-08T7", F::Form, {}, 0, false, false, ""},
      {"2019-02-08T07:4", F::Form, {}, 0, false, false, ""},
      {"2019-2-8", F::Form, {}, 0, false, false, ""},
      {"+9020800", F::Form, {}, 0, false, false, ""},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTextResult r = parse_date_text(c.text);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(date_fault_text(r), c.fault_text);
    // After a fault the date is not looked at, so the parser is free to leave anything in it.
    if (!r.ok()) continue;
    EXPECT_EQ(r.date.hour, c.hour);
    EXPECT_EQ(r.date.minute, c.minute);
    EXPECT_EQ(r.date.four_digit_year, c.four_digits);
    EXPECT_EQ(r.date.day_only, c.day_only);
  }
}

// Two-digit years from 50 on belong to the 1900s and those up to 49 to the 2000s. The stamp
// 50010100 is thus 1950, 7305 days or 175320 hours before 1970, and 49123123 is the last hour of
// the range.
TEST(Stamps, ConversionsAgree) {
  EXPECT_EQ(stamp_text(5020800), "05020800");
  EXPECT_EQ(stamp_of_hour({2005, 2, 8, 0}), 5020800);
  EXPECT_EQ(hour_of_stamp(95110100), (CivilHour{1995, 11, 1, 0}));
  EXPECT_EQ(stamp_epoch_seconds(70010100), 0);
  EXPECT_EQ(stamp_epoch_seconds(19020613), 1549458000);  // 2019-02-06 13:00 UTC
  EXPECT_EQ(stamp_epoch_hours(50010100), -175320);
  // Hours before 1970 must round down to their day: -1 is hour 23 of the day before, where plain
  // integer division would give day 0.
  EXPECT_EQ(hour_of_epoch_hours(-1), (CivilHour{1969, 12, 31, 23}));
  EXPECT_EQ(hour_of_epoch_hours(stamp_epoch_hours(49123123)), (CivilHour{2049, 12, 31, 23}));
  EXPECT_TRUE(is_valid_stamp(1012300));  // 2001-01-23 23 h
  // 2019 has no 29 February, whereas 2020 in the last line does.
  EXPECT_FALSE(is_valid_stamp(19022900));
  EXPECT_FALSE(is_valid_stamp(-1));
  EXPECT_TRUE(is_valid_stamp(20022900));
}

// Results lie from 0 up to but not including 360. Exact comparison is fine here because the
// degrees involved are whole numbers, which doubles hold exactly.
TEST(Angles, WrapDegrees) {
  EXPECT_EQ(wrap_degrees(0.0), 0.0);
  EXPECT_EQ(wrap_degrees(360.0), 0.0);
  EXPECT_EQ(wrap_degrees(-90.0), 270.0);
  EXPECT_EQ(wrap_degrees(725.0), 5.0);
  EXPECT_EQ(wrap_degrees(-1e-17), 0.0);  // 360 - 1e-17 rounds to 360
}

}  // namespace
}  // namespace buoyspec
