// The SWAN spectral file's lines, as written: the header of keywords and
// counts, the factor's form, the integers of an hour, ZERO and NODATA.
#include "output/swan_export.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/sink_capture.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::split_lines;

BandLayout two_bands() {
  BandLayout l;
  l.band_count = 2;
  l.freq_hz[0] = 0.0325f;
  l.freq_hz[1] = 0.1f;
  return l;
}

// Leaves the position unset, and keeps only a pointer to the layout, which must therefore outlive
// the head. A null layout is allowed and stands for no bands.
SwanHead head_of(const BandLayout* layout) {
  SwanHead h;
  h.layout = layout;
  h.tool_version = "1.0.0";
  h.station = 41010;
  h.archive_path = "41010_19.02";
  h.estimator = "closed-form";
  return h;
}

TEST(SwanFile, Header) {
  const BandLayout layout = two_bands();
  SwanHead head = head_of(&layout);
  // Latitude comes first here, but the file has the longitude first: "-78.4850     28.9060".
  head.position = GeoPosition{28.906, -78.485};
  testing::SinkCapture capture;
  SwanWriter().write_head(capture.sink(), head);
  const std::vector<std::string> lines = split_lines(capture.text());
  // 16 lines down to the number of directions, one line for each of the 144 directions, and 5 for
  // the quantity.
  ASSERT_EQ(lines.size(), 16u + 144 + 5);
  const std::vector<std::string> top(lines.begin(), lines.begin() + 16);
  EXPECT_EQ(top, (std::vector<std::string>{
                     "SWAN   1                                Swan standard spectral file, version",
                     "$   Data produced by buoyspec 1.0.0",
                     "$   NDBC station 41010",
                     "$   Archive 41010_19.02",
                     "$   Directional estimate: closed-form",
                     "TIME                                    time-dependent data",
                     "     1                                  time coding option",
                     "LONLAT                                  locations in spherical coordinates",
                     "     1                                  number of locations",
                     "    -78.4850     28.9060",
                     "AFREQ                                   absolute frequencies in Hz",
                     "     2                                  number of frequencies",
                     "    0.0325",
                     "    0.1000",
                     "NDIR                                    spectral nautical directions in degr",
                     "   144                                  number of directions",
                 }));
  // The directions the waves come from, 2.5 degrees apart from north.
  EXPECT_EQ(lines[16], "    0.0000");
  EXPECT_EQ(lines[17], "    2.5000");
  EXPECT_EQ(lines[16 + 108], "  270.0000");
  EXPECT_EQ(lines[16 + 143], "  357.5000");
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "QUANT",
                      "     1                                  number of quantities in table",
                      "VaDens                                  variance densities in m2/Hz/degr",
                      "m2/Hz/degr                              unit",
                      "   -99.0                                exception value",
                  }));
}

// What is absent changes the header's shape: no station drops its comment line, no position turns
// LONLAT into LOCATIONS with the point 0, 0, and no layout gives a count of 0 with no frequency
// lines after it.
TEST(SwanFile, WithoutAPositionOrABand) {
  SwanHead head = head_of(nullptr);
  head.station.reset();
  testing::SinkCapture capture;
  SwanWriter().write_head(capture.sink(), head);
  const std::vector<std::string> lines = split_lines(capture.text());
  // Starts at index 4, where the full header has TIME at index 5, because the station line is
  // gone.
  const std::vector<std::string> part(lines.begin() + 4, lines.begin() + 14);
  EXPECT_EQ(part, (std::vector<std::string>{
                      "TIME                                    time-dependent data",
                      "     1                                  time coding option",
                      "LOCATIONS                               locations in x-y-space",
                      "     1                                  number of locations",
                      "      0.0000      0.0000",
                      "AFREQ                                   absolute frequencies in Hz",
                      "     0                                  number of frequencies",
                      "NDIR                                    spectral nautical directions in degr",
                      "   144                                  number of directions",
                      "    0.0000",
                  }));
}

// The factor is the largest magnitude divided by 9998, written with a mantissa that begins "0.":
// 1.0 / 9998 = 0.00010002 becomes 0.10002000E-03.
TEST(SwanFile, FactorsInTheFilesForm) {
  struct Case {
    double largest;
    const char* text;
  } cases[] = {
      {9998.0, "0.10000000E+01"},
      {1.0, "0.10002000E-03"},
      {0.0012345678, "0.12348148E-06"},
      {123456.0, "0.12348070E+02"},
      {0.9998, "0.10000000E-03"},
  };
  for (const Case& c : cases) {
    const SwanFactor f = swan_factor(c.largest);
    EXPECT_STREQ(f.text, c.text) << c.largest;
    // The value must be the number as printed, already rounded, so that integers computed with it
    // match what a reader gets by multiplying with the text.
    EXPECT_EQ(f.value, std::stod(c.text)) << c.largest;
  }
}

TEST(SwanFile, AnHourInIntegers) {
  // Two bands of 144 directions end to end, so index 144 is the first direction of the second
  // band. One factor, set by the largest value of both bands, serves the whole hour.
  std::array<float, 2 * 144> efth{};
  efth[0] = 1.0f;        // the largest: 9998
  efth[1] = 0.5f;        // 4999 (0.5 / 0.00010002 = 4999.0)
  efth[143] = -0.25f;    // a negative value keeps a blank before it
  efth[144] = 0.00005f;  // 0.4999: 0
  efth[145] = 0.000051f; // 0.5099: 1
  testing::SinkCapture capture;
  const SwanWriter w;
  // The stamp's digits are year, month, day and hour in pairs: 19020601 is 2019-02-06 at 01.
  w.write_hour(capture.sink(), 19020601, efth.data(), 2);
  std::array<float, 2 * 144> zero{};
  // With nothing but zeros there is no largest value to scale by; the hour is written as ZERO,
  // with neither a factor nor integers.
  w.write_hour(capture.sink(), 19123123, zero.data(), 2);
  // Read as eight digits this is 00022923, hour 23 of 29 February 2000; the leading zeros are lost
  // in the number.
  w.write_no_data(capture.sink(), 22923);
  const std::vector<std::string> lines = split_lines(capture.text());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "20190206.010000                         date and time");
  EXPECT_EQ(lines[1], "FACTOR");
  EXPECT_EQ(lines[2], "  0.10002000E-03");
  std::string band1 = " 9998 4999";
  for (int k = 2; k < 143; ++k) band1 += "    0";
  // -0.25 / 0.00010002 is just past -2499.5 and rounds to -2500. It takes six columns here, as
  // five would leave no blank before the sign.
  band1 += " -2500";
  EXPECT_EQ(lines[3], band1);
  std::string band2 = "    0    1";
  for (int k = 2; k < 144; ++k) band2 += "    0";
  EXPECT_EQ(lines[4], band2);
  EXPECT_EQ(lines[5], "20191231.230000                         date and time");
  EXPECT_EQ(lines[6], "ZERO");
  EXPECT_EQ(lines[7], "20000229.230000                         date and time");
  EXPECT_EQ(lines[8], "NODATA");
}

// Signs alternate and every magnitude stays above 0.85, so each integer has four digits and every
// second one a minus sign, the tightest fit for the columns.
TEST(SwanFile, IntegersNeverRunTogether) {
  // Values of both signs at the largest magnitudes the factor allows.
  std::array<float, 144> efth{};
  for (int k = 0; k < 144; ++k) efth[static_cast<std::size_t>(k)] = (k % 2 ? -1.0f : 1.0f) * (1.0f - 0.001f * k);
  testing::SinkCapture capture;
  SwanWriter().write_hour(capture.sink(), 19020601, efth.data(), 1);
  const std::string line = split_lines(capture.text()).at(3);
  std::vector<long> values;
  std::size_t pos = 0;
  while (pos < line.size()) {
    // Each turn starts at the end of the previous number, so a blank is required before every
    // value, the first included. Two values run together would be taken as one, and the count
    // would fall short of 144.
    ASSERT_EQ(line[pos], ' ') << "at column " << pos + 1 << " of " << line;
    const std::size_t start = line.find_first_not_of(' ', pos);
    const std::size_t end = line.find(' ', start);
    values.push_back(std::stol(line.substr(start, end - start)));
    pos = end == std::string::npos ? line.size() : end;
  }
  ASSERT_EQ(values.size(), 144u);
  EXPECT_EQ(values[0], 9998);
  // -0.999 / 0.00010002 = -9988.0, which shows that the sign and all four digits survive.
  EXPECT_EQ(values[1], -9988);
}

}  // namespace
}  // namespace buoyspec
