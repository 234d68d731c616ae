// The calendar the tool and its companions count days with.
#include "formats/calendar.hpp"

#include <gtest/gtest.h>

namespace buoyspec {
namespace {

// The years cover each branch of the rule: 1996 divides by 4, 1900 and 2100 by 100 but not by 400,
// 2000 and 2400 by 400.
TEST(Calendar, LeapYearsAndMonthLengths) {
  struct Case {
    int year;
    bool leap;
  } const years[] = {{1900, false}, {1950, false}, {1996, true},  {1999, false},
                     {2000, true},  {2004, true},  {2049, false}, {2100, false},
                     {2400, true}};
  for (const Case& c : years) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(is_leap_year(c.year), c.leap);
    EXPECT_EQ(days_in_month(c.year, 2), c.leap ? 29 : 28);
    EXPECT_EQ(is_valid_date(c.year, 2, 29), c.leap);
  }
  const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(days_in_month(1995, m), lengths[m - 1]) << m;
  // A month outside 1 to 12 has length 0 instead of raising an error.
  EXPECT_EQ(days_in_month(1995, 0), 0);
  EXPECT_EQ(days_in_month(1995, 13), 0);
  EXPECT_FALSE(is_valid_date(1995, 13, 1));
  EXPECT_FALSE(is_valid_date(1995, 4, 31));
  EXPECT_FALSE(is_valid_date(1995, 4, 0));
  EXPECT_TRUE(is_valid_date(1995, 12, 31));
}

TEST(Calendar, DaysFromCivilCountFrom1970) {
  struct Case {
    CivilDate date;
    // Signed, as days before 1970 count down from -1. For 1900-01-01 that is 70 years of 365 days
    // plus 17 leap days, 25567 in all.
    std::int64_t days;
  } const cases[] = {
      {{1970, 1, 1}, 0},        {{1970, 1, 2}, 1},         {{1969, 12, 31}, -1},
      {{1900, 1, 1}, -25567},   {{1950, 1, 1}, -7305},     {{2000, 3, 1}, 11017},
      {{2000, 2, 29}, 11016},   {{2049, 12, 31}, 29219},   {{2100, 3, 1}, 47541},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
    EXPECT_EQ(days_from_civil(c.date), c.days);
    EXPECT_EQ(civil_from_days(c.days), c.date);
  }
}

TEST(Calendar, EveryDayFrom1900To2100RoundTripsAndFollowsTheDayBefore) {
  // Stepped by hand through the month lengths, apart from the day conversions, so an error made
  // alike in both directions of the conversion still shows.
  CivilDate expected{1900, 1, 1};
  const std::int64_t first = days_from_civil(expected);
  const std::int64_t last = days_from_civil({2100, 12, 31});
  // 201 years, of which the 49 from 1904 to 2096 are leap years (1900 and
  // 2100 are not).
  ASSERT_EQ(last - first + 1, 201 * 365 + 49);
  for (std::int64_t d = first; d <= last; ++d) {
    const CivilDate date = civil_from_days(d);
    // ASSERT rather than EXPECT: after one wrong day the loop stops instead of reporting up to
    // 73414 of them.
    ASSERT_EQ(date, expected) << "day " << d;
    ASSERT_EQ(days_from_civil(date), d);
    // The next day by the month lengths.
    if (++expected.day > days_in_month(expected.year, expected.month)) {
      // After 1900-02-28 the day becomes 29, beyond the 28 of that month, so the date moves on to
      // March 1. After December 31 the month passes 12 and the year moves on too.
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
}

}  // namespace
}  // namespace buoyspec
