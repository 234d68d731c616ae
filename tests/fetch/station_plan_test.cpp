// What is fetched for a station and years, the station table's positions,
// the checks of ids and addresses, the cache's folders, and the gzip check.
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "fetch/gzip_check.hpp"
#include "fetch/station_fetch.hpp"
#include "fetch/station_plan.hpp"
#include "fields/run_error.hpp"
#include "support/ndbc_server.hpp"

namespace buoyspec::fetch {
namespace {

// Takes the path of each item's own file in plan order; the files listed in an item's months are
// left out.
std::vector<std::string> paths_of(const StationPlan& plan) {
  std::vector<std::string> paths;
  for (const PlanItem& item : plan.items) paths.push_back(item.file.path);
  return paths;
}

TEST(StationPlan, YearlyFilesOfEveryKindInNdbcsLayout) {
  StationRequest r{"41010", 2018, 2019, false, true};
  // The last two arguments are the current year and month. Seen from June 2025, 2018 and 2019 are
  // old enough to have yearly files.
  const StationPlan plan = plan_station(r, 2025, 6);
  std::vector<std::string> want;
  // The order is part of what is tested: all six kinds of one year, then the next year, 12 paths
  // in all.
  for (const char* y : {"2018", "2019"})
    for (const char* kind : {"swden/41010w", "swdir/41010d", "swdir2/41010i", "swr1/41010j",
                             "swr2/41010k", "stdmet/41010h"})
      want.push_back(std::string("data/historical/") + kind + y + ".txt.gz");
  EXPECT_EQ(paths_of(plan), want);
  for (const PlanItem& item : plan.items) {
    EXPECT_TRUE(item.months.empty()) << item.what;
    // The local name is the part of the path after its last slash, which holds for yearly files
    // but not for monthly ones.
    EXPECT_EQ(item.file.name, item.file.path.substr(item.file.path.rfind('/') + 1));
    EXPECT_TRUE(item.file.gzip);
    EXPECT_FALSE(item.file.realtime);
  }
  EXPECT_EQ(plan.items[1].what, "alpha1 (d) of 2018");
  EXPECT_EQ(plan.station_table.path, "data/stations/station_table.txt");

  r.meteorology = false;
  // Without the stdmet file five kinds remain for each of the two years: 2 x 5 = 10.
  EXPECT_EQ(plan_station(r, 2025, 6).items.size(), 10u);
}

TEST(StationPlan, MonthlyFilesForThisYearAndTheLast) {
  const StationPlan plan = plan_station({"41010", 2023, 2025, false, false}, 2025, 3);
  ASSERT_EQ(plan.items.size(), 15u);
  EXPECT_TRUE(plan.items[0].months.empty());  // 2023: published as a yearly file
  // Five items for each year, in the order of the kinds: 2023 takes 0 to 4, so the fifth kind of
  // 2024 is at 5 + 4 = 9.
  const std::vector<PlannedFile>& last = plan.items[5 + 4].months;  // r2 of 2024
  ASSERT_EQ(last.size(), 12u);
  // The server's name joins the id, one character for the month and the year: 41010, 1, 2024.
  // October to December use a, b and c to stay at one character. The local name instead carries
  // the kind's letter and a two-digit month, so that files from different folders cannot collide.
  EXPECT_EQ(last[0].path, "data/swr2/Jan/4101012024.txt.gz");
  EXPECT_EQ(last[0].name, "41010k202401.txt.gz");
  EXPECT_EQ(last[9].path, "data/swr2/Oct/41010a2024.txt.gz");
  EXPECT_EQ(last[11].path, "data/swr2/Dec/41010c2024.txt.gz");
  EXPECT_EQ(last[11].name, "41010k202412.txt.gz");
  // Two earlier years of five items put the first kind of 2025 at index 10. The current month,
  // March, is included and later months are not.
  const std::vector<PlannedFile>& now = plan.items[10].months;  // w of 2025: Jan to Mar
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[2].path, "data/swden/Mar/4101032025.txt.gz");
  EXPECT_EQ(now[2].name, "41010w202503.txt.gz");
}

TEST(StationPlan, RealtimeFilesAfterTheYears) {
  // Years of 0 ask for no yearly or monthly files, so the six realtime files are the whole plan.
  const StationPlan plan = plan_station({"41010", 0, 0, true, true}, 2025, 3);
  EXPECT_EQ(paths_of(plan),
            (std::vector<std::string>{"data/realtime2/41010.data_spec", "data/realtime2/41010.swdir",
                                      "data/realtime2/41010.swdir2", "data/realtime2/41010.swr1",
                                      "data/realtime2/41010.swr2", "data/realtime2/41010.txt"}));
  for (const PlanItem& item : plan.items) {
    EXPECT_TRUE(item.file.realtime);
    EXPECT_FALSE(item.file.gzip);
  }
}

TEST(StationPlan, IdsAreLettersAndDigitsOnlyAndLowerCased) {
  // The id is lower-cased before it goes into the path, so SAUF1 and sauf1 lead to the same file.
  EXPECT_EQ(plan_station({"SAUF1", 2019, 2019, false, false}, 2025, 1).items[0].file.path,
            "data/historical/swden/sauf1w2019.txt.gz");
  for (const char* bad : {"", "41010/", "../41", "4 10", "41010%2F", "4101\xc3\xa9", "41010\n",
                          "41010123456", "-41010"}) {
    EXPECT_FALSE(valid_station_id(bad)) << bad;
    // The id becomes part of a path, so plan_station must refuse by itself what valid_station_id
    // refuses, even when its caller did not ask first. The list covers separators, blanks, a line
    // end, a non-ASCII letter, a leading dash, an empty id and one of 11 characters.
    EXPECT_THROW(plan_station({bad, 2019, 2019, false, false}, 2025, 1), UsageError) << bad;
  }
  EXPECT_TRUE(valid_station_id("41010"));
  EXPECT_TRUE(valid_station_id("42a01"));
}

TEST(StationTable, PositionsByHemisphere) {
  // South and west become negative, so 33.77 S is -33.77. Empty columns still count, which is why
  // the rows with "||" matter. A location without numbers and a latitude of 95, beyond the pole,
  // both give no position.
  const std::string table =
      "# STATION_ID | OWNER | TTYPE | HULL | NAME | PAYLOAD | LOCATION | TIMEZONE\n"
      "41010|N|Weather Buoy|3D|CANAVERAL EAST|SCOOP|28.878 N 78.485 W (28&#176;52'41\" N)|E\n"
      "55012|AU|Buoy||Sydney|| 33.77 S 151.42 E (...)|\n"
      "sauf1|N|C-MAN||St. Augustine||29.857 N 81.265 W|E\n"
      "99001|X|Buoy||broken||somewhere|\n"
      "99002|X|Buoy||too far||95.0 N 10.0 E|\n";
  struct Case {
    const char* station;
    std::optional<std::pair<double, double>> at;
  };
  const Case cases[] = {
      {"41010", std::pair{28.878, -78.485}}, {"55012", std::pair{-33.77, 151.42}},
      {"SAUF1", std::pair{29.857, -81.265}}, {"99001", std::nullopt},
      {"99002", std::nullopt},               {"41009", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TablePosition> p = station_position(table, c.station);
    // Fatal on a mismatch, because the lines below read both optionals and may do so only when
    // both hold a value.
    ASSERT_EQ(p.has_value(), c.at.has_value()) << c.station;
    if (!p) continue;
    EXPECT_DOUBLE_EQ(p->latitude, c.at->first) << c.station;
    EXPECT_DOUBLE_EQ(p->longitude, c.at->second) << c.station;
  }
}

TEST(Source, AddressesAndTheirCacheFolders) {
  EXPECT_EQ(source_address("https://www.ndbc.noaa.gov", "--source"), "https://www.ndbc.noaa.gov/");
  EXPECT_EQ(source_address("http://127.0.0.1:8080/mirror/", "--source"),
            "http://127.0.0.1:8080/mirror/");
  for (const char* bad : {"www.ndbc.noaa.gov", "ftp://x/", "https://", "https://a b/",
                          "https://x/\n", "file:///tmp/"})
    EXPECT_THROW(source_address(bad, "--source"), UsageError) << bad;
  // The "://" becomes one underscore, as do a port's colon and an inner slash, and the closing
  // slash is dropped.
  EXPECT_EQ(source_folder("https://www.ndbc.noaa.gov/"), "https_www.ndbc.noaa.gov");
  EXPECT_EQ(source_folder("http://127.0.0.1:8080/mirror/"), "http_127.0.0.1_8080_mirror");
  const std::string long_one = source_folder("https://example.org/" + std::string(300, 'a'));
  EXPECT_EQ(long_one.size(), 96u);
  // The two addresses differ only in their length, 300 against 301 letters, far past the 96
  // characters kept. Their folders must differ all the same, or two sources would share one cache.
  EXPECT_NE(long_one, source_folder("https://example.org/" + std::string(301, 'a')));
}

// Sets an environment variable for the test's length.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, since the pointer from getenv may stop being valid
    // once setenv changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvironmentValue() {
    // A variable that was not set before is removed again rather than left empty, which is why
    // old_ is an optional.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Cache, DefaultFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* want;  // nullptr: an error
  };
  const Case cases[] = {
      {"/var/cache/me", "/home/me", "/var/cache/me/buoyspec"},
      {"relative/cache", "/home/me", "/home/me/.cache/buoyspec"},  // ignored, as XDG says
      {nullptr, "/home/me", "/home/me/.cache/buoyspec"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Both objects end with each turn of the loop, so the next case starts from the real
    // environment.
    EnvironmentValue xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    if (c.want) EXPECT_EQ(default_cache_dir(), c.want);
    else EXPECT_THROW(default_cache_dir(), RunError);
  }
}

TEST(GzipCheck, WholeStreamsOnly) {
  std::string text;
  // The multiplication scatters the numbers (7919, then 5831, and so on), so the text does not
  // shrink to a few bytes and the middle of the stream is compressed data.
  for (int i = 0; i < 2000; ++i) text += "2019 02 06 " + std::to_string(i * 7919 % 10007) + "\n";
  using testing::gzip_of;
  const std::string whole = gzip_of(text);
  std::string changed = whole;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x55);
  std::string bad_crc = whole;
  // A gzip stream ends in four bytes of CRC and four of length, so the sixth byte from the end
  // lies in the CRC. The data still unpack and only the checksum disagrees.
  bad_crc[bad_crc.size() - 6] = static_cast<char>(bad_crc[bad_crc.size() - 6] ^ 1);
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;  // the start of the reason; nullptr: it checks
  };
  const Case cases[] = {
      {"whole", whole, nullptr},
      {"two streams", whole + gzip_of("more\n"), nullptr},
      {"cut short", whole.substr(0, whole.size() - 1), "the gzip stream ends early"},
      {"second stream cut", whole + gzip_of("more\n").substr(0, 10), "the gzip stream ends early"},
      {"a byte changed", changed, "the gzip data do not check"},
      {"checksum changed", bad_crc, "the gzip data do not check"},
      {"empty", "", "the file is empty"},
      {"plain text", text, "the gzip data do not check"},
  };
  testing::Scratch dir;
  for (const Case& c : cases) {
    const std::string path = (dir / "f.gz").string();
    // The unnamed stream is closed at the end of this statement, so all the bytes are in the file
    // before gzip_fault reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const std::optional<std::string> fault = gzip_fault(path);
    if (!c.fault) {
      // gtest evaluates the streamed text only when the expectation fails, so *fault is not read
      // while it is empty.
      EXPECT_FALSE(fault.has_value()) << c.what << ": " << *fault;
    } else {
      ASSERT_TRUE(fault.has_value()) << c.what;
      EXPECT_TRUE(fault->starts_with(c.fault)) << c.what << ": " << *fault;
    }
  }
}

}  // namespace
}  // namespace buoyspec::fetch
