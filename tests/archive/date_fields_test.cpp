#include "formats/archive_lines.hpp"

#include <gtest/gtest.h>

namespace buoyspec {
namespace {

struct RoundCase {
  DateFields in;
  std::int32_t stamp;
};

TEST(RoundToStamp, MinutesDaysMonthsYears) {
  const RoundCase cases[] = {
      {{95, 11, 30, 23, 30}, 95120100},  // minute 30 adds the hour, then the day, the month
      {{99, 12, 31, 23, 45}, 10100},     // and the century: 1 January 2000, hour 00
      {{96, 2, 28, 23, 30}, 96022900},   // leap year
      {{95, 2, 28, 23, 30}, 95030100},
      {{0, 2, 28, 23, 30}, 22900},       // 2000 is a leap year
      {{95, 11, 1, 12, 29}, 95110112},   // minute 29 leaves the hour
      {{95, 11, 1, 12, 59}, 95110113},
      {{95, 9, 31, 10, 0}, 95100110},    // the 31st of a 30-day month, without rounding
      {{95, 11, 1, 23, 90}, 95110200},   // at most one day is added, hh becomes 0
      {{95, 11, 1, 99, 0}, 95110200},
      {{95, 12, 31, 99, 99}, 96010100},
      {{95, 11, 1, 0, -29}, 95110100},   // (mn + 30) / 60 truncates toward zero
      {{95, 11, 1, 0, -91}, 95110099},
      {{49, 2, 29, 0, 0}, 49030100},     // 2049 is no leap year: 29 February rolls over
  };
  for (const RoundCase& c : cases) {
    DateFields d = c.in;
    SCOPED_TRACE(testing::Message() << d.yy << " " << d.mm << " " << d.dd << " " << d.hh << " "
                                    << d.mn);
    EXPECT_EQ(round_to_stamp(d), c.stamp);
  }
}

TEST(RoundToStamp, FieldsAreReplacedByTheRoundedOnes) {
  DateFields d{99, 12, 31, 23, 45};
  round_to_stamp(d);
  EXPECT_EQ(d.yy, 0);
  EXPECT_EQ(d.mm, 1);
  EXPECT_EQ(d.dd, 1);
  EXPECT_EQ(d.hh, 0);
}

}  // namespace
}  // namespace buoyspec
