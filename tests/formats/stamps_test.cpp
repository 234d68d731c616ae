// The hourly stamp and the date texts users type.
#include "formats/stamps.hpp"

#include <gtest/gtest.h>

#include <string>

#include "formats/angles.hpp"

namespace buoyspec {
namespace {

struct DateCase {
  const char* text;
  DateTextFault fault;
  CivilHour hour;
  bool four_digits;
};

TEST(DateText, FormsAndFaults) {
  const DateCase cases[] = {
      {"19020800", DateTextFault::None, {2019, 2, 8, 0}, false},
      {"95110123", DateTextFault::None, {1995, 11, 1, 23}, false},
      {"5020800", DateTextFault::None, {2005, 2, 8, 0}, false},  // 2-D header's I8 form
      {"2019020800", DateTextFault::None, {2019, 2, 8, 0}, true},
      {"2019-02-08T07", DateTextFault::None, {2019, 2, 8, 7}, true},
      {"1950-01-01T00", DateTextFault::None, {1950, 1, 1, 0}, true},
      {"19023000", DateTextFault::NoSuchDate, {}, false},
      {"19020824", DateTextFault::NoSuchDate, {}, false},
      {"2019-13-01T00", DateTextFault::NoSuchDate, {}, false},
      {"2019-02-29T00", DateTextFault::NoSuchDate, {}, false},
      {"", DateTextFault::Form, {}, false},
      {"190208000", DateTextFault::Form, {}, false},
      {"2019-02-08", DateTextFault::Form, {}, false},
      {"2019-02-08 00", DateTextFault::Form, {}, false},
      {"+9020800", DateTextFault::Form, {}, false},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DateTextResult r = parse_date_text(c.text);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.ok(), c.fault == DateTextFault::None);
    if (!r.ok()) continue;
    EXPECT_EQ(r.date.hour, c.hour);
    EXPECT_EQ(r.date.four_digit_year, c.four_digits);
  }
}

TEST(Stamps, ConversionsAgree) {
  EXPECT_EQ(stamp_text(5020800), "05020800");
  EXPECT_EQ(stamp_of_hour({2005, 2, 8, 0}), 5020800);
  EXPECT_EQ(hour_of_stamp(95110100), (CivilHour{1995, 11, 1, 0}));
  EXPECT_EQ(stamp_epoch_seconds(70010100), 0);
  EXPECT_EQ(stamp_epoch_seconds(19020613), 1549458000);  // 2019-02-06 13:00 UTC
  EXPECT_EQ(stamp_epoch_hours(50010100), -175320);
  EXPECT_EQ(hour_of_epoch_hours(-1), (CivilHour{1969, 12, 31, 23}));
  EXPECT_EQ(hour_of_epoch_hours(stamp_epoch_hours(49123123)), (CivilHour{2049, 12, 31, 23}));
  EXPECT_TRUE(is_valid_stamp(1012300));  // 2001-01-23 23 h
  EXPECT_FALSE(is_valid_stamp(19022900));
  EXPECT_FALSE(is_valid_stamp(-1));
  EXPECT_TRUE(is_valid_stamp(20022900));
}

TEST(Angles, WrapDegrees) {
  EXPECT_EQ(wrap_degrees(0.0), 0.0);
  EXPECT_EQ(wrap_degrees(360.0), 0.0);
  EXPECT_EQ(wrap_degrees(-90.0), 270.0);
  EXPECT_EQ(wrap_degrees(725.0), 5.0);
  EXPECT_EQ(wrap_degrees(-1e-17), 0.0);  // 360 - 1e-17 rounds to 360
}

}  // namespace
}  // namespace buoyspec
