#include "formats/station_file.hpp"

#include <gtest/gtest.h>

namespace buoyspec {
namespace {

TEST(StationFile, WrittenAndReadBack) {
  StationInfo info;
  info.station = 42098;
  info.latitude_deg = 28.508;
  info.longitude_deg = -84.517;
  info.source = "42098w9999.nc";
  const std::string text = station_file_text(info);
  EXPECT_EQ(text,
            "# buoyspec station file\nstation 42098\nlatitude 28.508\nlongitude -84.517\n"
            "source 42098w9999.nc\n");
  std::string error;
  const auto back = parse_station_file(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->station, 42098);
  EXPECT_EQ(back->latitude_deg, 28.508);
  EXPECT_EQ(back->longitude_deg, -84.517);
  EXPECT_EQ(back->source, "42098w9999.nc");
  EXPECT_EQ(station_file_path("out", 4004), "out/04004.station");
  EXPECT_EQ(station_file_path("", 41010), "41010.station");
}

TEST(StationFile, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"station 4x\n", "line 1: the station is no number of at most five digits"},
      {"# c\n\nlatitude 91\n", "line 3: the latitude is not -90 to 90"},
      {"longitude west\n", "line 1: the longitude is not -180 to 360"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_station_file(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // Keys of a later version are passed over.
  std::string error;
  const auto info = parse_station_file("station 41010\ndepth 872\n", error);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->station, 41010);
  EXPECT_FALSE(info->latitude_deg);
}

}  // namespace
}  // namespace buoyspec
