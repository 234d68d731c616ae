/*
 * Checks the two small text files kept beside the archives: the station file and the file of
 * separation frequencies. Most tests fill a structure, compare the written text to the letter,
 * parse that text and look the facts up again; the others feed in malformed lines. Both parsers
 * return something that tests false on failure and put the reason, with its line number, in the
 * error string passed to them. In a station file an archive line opens a section, and the input,
 * hours, flagged and separation lines after it belong to that archive, so their order matters.
 * Hours are counted from 1970 in the structures and written as yyyy-mm-ddThh.
 */
#include "formats/station_file.hpp"

#include <gtest/gtest.h>

#include "formats/separation_file.hpp"
#include "formats/stamps.hpp"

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
  // Receives the parser's reason. It is printed if the ASSERT below fails, and that ASSERT must
  // come before back is dereferenced.
  std::string error;
  const auto back = parse_station_file(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->station, 42098);
  // Compared exactly: the writer must print enough digits for the same double to come back.
  EXPECT_EQ(back->latitude_deg, 28.508);
  EXPECT_EQ(back->longitude_deg, -84.517);
  EXPECT_EQ(back->source, "42098w9999.nc");
  // The number is padded to five digits, so 4004 gives 04004. An empty directory gives the bare
  // name, without a slash that would point to the root.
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
      {"input historical a.txt\n", "line 1: input before any archive line"},
      {"archive\n", "line 1: an archive line without the archive file's name"},
      {"archive a\ninput tape a.txt\n",
       "line 2: the kind \"tape\" is not historical, realtime, netcdf or cdip"},
      {"archive a\ninput netcdf\n", "line 2: an input line without the file's name"},
      {"archive a\nhours realtime 2020-06-01T01\n",
       "line 2: the hours are not two hours yyyy-mm-ddThh, the first not after the last"},
      {"archive a\nhours realtime 2020-06-02T01 2020-06-01T01\n",
       "line 2: the hours are not two hours yyyy-mm-ddThh, the first not after the last"},
      {"archive a\nhours realtime 2019-02-29T01 2019-03-01T01\n",
       "line 2: the hours are not two hours yyyy-mm-ddThh, the first not after the last"},
      {"separation a.fsep\n", "line 1: separation before any archive line"},
      {"archive a\nseparation\n", "line 2: the separation line names no file beside the archive"},
      {"archive a\nseparation ../b/a.fsep\n",
       "line 2: the separation line names no file beside the archive"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so that a message left from the case before cannot pass for this
    // one.
    std::string error;
    EXPECT_FALSE(parse_station_file(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // Keys of a later version are passed over.
  std::string error;
  const auto info = parse_station_file("station 41010\ndepth 872\n", error);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->station, 41010);
  // A file without a latitude line must be accepted and leave the latitude unset.
  EXPECT_FALSE(info->latitude_deg);
}

// CDIP's files: the water depth, the kind "cdip" and the hours CDIP
// flagged that were kept, with both flags (the secondary one may be
// unknown), written and read back; malformed flagged lines refused.
TEST(StationFile, DepthAndFlaggedHours) {
  StationInfo info;
  info.station = 41010;
  info.depth_m = 890;
  // The run of hours below goes from h - 5 to h + 10, which is 01 to 16 on the same day; the two
  // flagged hours, 06 and 07, lie inside it.
  const std::int64_t h = epoch_hours_of({2019, 2, 8, 6});
  info.archives.push_back({"41010_19.02",
                           {{HourSource::Cdip, "41010_cdip_layout.nc"}},
                           {{HourSource::Cdip, h - 5, h + 10}},
                           {{h, 3, 0}, {h + 1, 4, -1}}});
  const std::string text = station_file_text(info);
  EXPECT_EQ(text,
            "# buoyspec station file\nstation 41010\ndepth 890\n"
            "archive 41010_19.02\n"
            "input cdip 41010_cdip_layout.nc\n"
            "hours cdip 2019-02-08T01 2019-02-08T16\n"
            "flagged 2019-02-08T06 3 0\n"
            "flagged 2019-02-08T07 4 -\n");
  std::string error;
  const auto back = parse_station_file(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->depth_m, 890);
  // Points into the parsed structure, so back has to outlive it.
  const ArchiveSources* feb = back->archive_named("41010_19.02");
  ASSERT_NE(feb, nullptr);
  EXPECT_EQ(feb->source_of(h), HourSource::Cdip);
  ASSERT_NE(feb->flags_of(h), nullptr);
  EXPECT_EQ(feb->flags_of(h)->primary, 3);
  EXPECT_EQ(feb->flags_of(h)->secondary, 0);
  // An unknown secondary flag is -1 in memory and a dash in the file.
  ASSERT_NE(feb->flags_of(h + 1), nullptr);
  EXPECT_EQ(feb->flags_of(h + 1)->secondary, -1);
  // This hour lies in the run but has no flagged line: a null pointer means unflagged, not
  // unknown.
  EXPECT_EQ(feb->flags_of(h + 2), nullptr);
  // In turn: no secondary flag, a flag out of range, a day without its hour, and a flag that is no
  // number.
  for (const char* bad : {"flagged 2019-02-08T06 3\n", "flagged 2019-02-08T06 300 0\n",
                          "flagged 2019-02-08 3 0\n", "flagged 2019-02-08T06 x 0\n"}) {
    // The two lines in front are good, so a refusal can come from the flagged line alone.
    const std::string t = std::string("station 41010\narchive 41010_19.02\n") + bad;
    EXPECT_FALSE(parse_station_file(t, error)) << bad;
  }
  // Without an archive line before it, a flagged hour has nothing to belong to.
  EXPECT_FALSE(parse_station_file("station 41010\nflagged 2019-02-08T06 3 0\n", error));
  EXPECT_FALSE(parse_station_file("station 41010\ndepth -3\n", error));
}

// The facts the importer keeps of each archive file: its input files and
// runs of hours by kind, written and read back, looked up by the hour.
TEST(StationFile, SourcesOfTheArchiveFiles) {
  StationInfo info;
  info.station = 41010;
  // The runs cover 22 and 23 h on 31 December and 01 h on 1 January, leaving out midnight.
  // Counting hours from 1970 makes first + 3 cross the year without special handling.
  const std::int64_t first = epoch_hours_of({2019, 12, 31, 22});
  info.archives.push_back({"41010_19.12",
                           {{HourSource::Historical, "41010w2019.txt.gz"},
                            {HourSource::Realtime, "41010 copy.data_spec"}},
                           {{HourSource::Historical, first, first + 1},
                            {HourSource::Realtime, first + 3, first + 3}},
                           {}});
  // An archive may have inputs and no hours; it then writes no hours line.
  info.archives.push_back({"41010_20.01", {{HourSource::Netcdf, "41010w2020.nc"}}, {}, {}});
  info.archives.front().separation = "41010_19.12.fsep";
  const std::string text = station_file_text(info);
  EXPECT_EQ(text,
            "# buoyspec station file\nstation 41010\n"
            "archive 41010_19.12\n"
            "input historical 41010w2019.txt.gz\n"
            "input realtime 41010 copy.data_spec\n"
            "hours historical 2019-12-31T22 2019-12-31T23\n"
            "hours realtime 2020-01-01T01 2020-01-01T01\n"
            "separation 41010_19.12.fsep\n"
            "archive 41010_20.01\n"
            "input netcdf 41010w2020.nc\n");
  std::string error;
  const auto back = parse_station_file(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_FALSE(back->latitude_deg);
  ASSERT_EQ(back->archives.size(), 2u);
  const ArchiveSources* dec = back->archive_named("41010_19.12");
  ASSERT_NE(dec, nullptr);
  ASSERT_EQ(dec->inputs.size(), 2u);
  // The name is the rest of the line, so the blank inside it must survive.
  EXPECT_EQ(dec->inputs[1].name, "41010 copy.data_spec");
  EXPECT_EQ(dec->inputs[1].source, HourSource::Realtime);
  EXPECT_EQ(dec->separation, "41010_19.12.fsep");
  // An archive without a separation line comes back with an empty name, also when the archive
  // before it had one.
  EXPECT_EQ(back->archive_named("41010_20.01")->separation, "");
  struct Hour {
    std::int64_t hour;
    std::optional<HourSource> source;
  } hours[] = {{first - 1, std::nullopt},
               {first, HourSource::Historical},
               {first + 1, HourSource::Historical},
               {first + 2, std::nullopt},
               {first + 3, HourSource::Realtime},
               {first + 4, std::nullopt}};
  for (const Hour& h : hours) EXPECT_EQ(dec->source_of(h.hour), h.source) << h.hour;
  // An archive that is not listed gives a null pointer, so callers must test the result before
  // using it.
  EXPECT_EQ(back->archive_named("41010_20.02"), nullptr);
  for (HourSource s : {HourSource::Historical, HourSource::Realtime, HourSource::Netcdf})
    EXPECT_EQ(hour_source_named(hour_source_name(s)), s);
}

}  // namespace
}  // namespace buoyspec

namespace buoyspec {
namespace {

// NDBC's separation frequencies beside an archive file: written as NDBC
// wrote them, read back into floats, looked up by the hour.
TEST(SeparationFile, WrittenReadBackAndLookedUp) {
  // Hours first and first + 2 have a frequency and the one between has none, so that a lookup
  // returning a neighbour's value would be noticed.
  const std::int64_t first = epoch_hours_of({2020, 6, 1, 1});
  SeparationFrequencies f;
  // Each hour carries the frequency as text and as a float. The text is what gets written, which
  // keeps the last zero of 0.250.
  f.hours = {{first, "0.250", 0.25f}, {first + 2, "0.161", 0.161f}};
  const std::string text = separation_file_text(f);
  EXPECT_EQ(text,
            "# buoyspec separation frequencies: hour (UTC, as the tool counts it), Hz\n"
            "2020-06-01T01 0.250\n2020-06-01T03 0.161\n");
  std::string error;
  const auto back = parse_separation_file(text, error);
  ASSERT_TRUE(back) << error;
  // Exact comparison is meant: the parser must arrive at the same float as the literal.
  EXPECT_EQ(back->of(first), 0.25f);
  EXPECT_EQ(back->of(first + 1), std::nullopt);
  EXPECT_EQ(back->of(first + 2), 0.161f);
  EXPECT_EQ(back->of(first + 3), std::nullopt);
  // The name is the archive's with .fsep added, as in the separation line of a station file.
  EXPECT_EQ(separation_file_name("41010_20.06"), "41010_20.06.fsep");

  // Hours must rise strictly, so a repeated hour is refused even with the same frequency. Dates
  // have to exist and frequencies must not be negative.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"2020-06-01T01\n", "line 1: not an hour yyyy-mm-ddThh and a frequency in Hz"},
      {"# c\n2020-06-01T01 0.2x\n", "line 2: not an hour yyyy-mm-ddThh and a frequency in Hz"},
      {"2020-06-01T01 -0.2\n", "line 1: not an hour yyyy-mm-ddThh and a frequency in Hz"},
      {"2020-02-30T01 0.2\n", "line 1: not an hour yyyy-mm-ddThh and a frequency in Hz"},
      {"2020-06-01T02 0.2\n2020-06-01T02 0.2\n", "line 2: the hours are not in time order"},
  };
  for (const Case& c : cases) {
    // The error string is shared by all the cases, so a failed parse must replace its contents and
    // not add to them.
    EXPECT_FALSE(parse_separation_file(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace buoyspec
