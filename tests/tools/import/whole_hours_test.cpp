// Hours a file gives whole (StationBuilder::add_hour), beside NDBC's rows
// matched into hours: written as the same hour from the five files would be,
// one hour kept where several fall into one, and the met rows of the hour
// filling what a whole hour lacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "import_support.hpp"
#include "ingest/archive_writer.hpp"
#include "ingest/hours.hpp"
#include "ingest/ndbc_table.hpp"
#include "ingest/station_data.hpp"
#include "ingest/text_input.hpp"

namespace buoyspec::import {
namespace {

using import_test::decode_archive;
using import_test::DecodedHour;
using buoyspec::testing::Scratch;

// Reads an NDBC text table from `dir` into `builder`.
void read_table(StationBuilder& builder, const Scratch& dir, const std::string& name, Kind kind) {
  const std::string path = (dir / name).string();
  TextInput in(path);
  std::string_view first;
  ASSERT_TRUE(in.next(first));
  const std::optional<TableLayout> layout = read_header(first);
  ASSERT_TRUE(layout.has_value());
  builder.read_table(in, path, *layout, kind, false);
}

// Three bands at `time`: the same values as the tables of `five_tables`.
ArchiveHour three_bands(const Clock& time) {
  ArchiveHour hour;
  hour.time = time;
  const int freqs[] = {800, 900, 1000};
  const char* energy[] = {"0.50", "2.00", "1.25"};
  const char* alpha1[] = {"250", "260.5", "270"};
  const char* alpha2[] = {"251", "261", "271"};
  const char* r1[] = {"0.50", "0.60", "0.70"};
  for (int b = 0; b < 3; ++b) {
    HourBand band;
    band.freq_e4 = freqs[b];
    band.energy = *parse_decimal(energy[b]);
    band.alpha1 = parse_decimal(alpha1[b]);
    band.alpha2 = parse_decimal(alpha2[b]);
    band.r1 = parse_decimal(r1[b]);
    // The last band lacks r2: it is written without direction.
    if (b < 2) band.r2 = parse_decimal(b == 0 ? "0.30" : "0.40");
    hour.bands.push_back(band);
  }
  hour.lines = true;
  return hour;
}

// The five NDBC tables of one row at 2019-02-06 00:40 with the values of
// `three_bands` (r as hundredths, the missing r2 as 999).
void five_tables(StationBuilder& builder, const Scratch& dir) {
  const char* rows[] = {"0.50 2.00 1.25", "250 260.5 270", "251 261 271", "50 60 70",
                        "30 40 999"};
  const Kind kinds[] = {Kind::Density, Kind::Alpha1, Kind::Alpha2, Kind::R1, Kind::R2};
  for (int k = 0; k < 5; ++k) {
    const std::string name = std::string("41010") + "wdijk"[k] + "2019.txt";
    dir.write(name, std::string("#YY  MM DD hh mm .0800 .0900 .1000\n2019 02 06 00 40 ") +
                        rows[k] + "\n");
    read_table(builder, dir, name, kinds[k]);
  }
}

std::string lines_of_hours(const StationData& data, std::vector<std::string>& notes) {
  const std::vector<Hour> hours = assemble_hours(data, notes);
  std::string text;
  ArchiveHour hour;
  for (const Hour& h : hours) {
    fill_archive_hour(h, hour);
    text += hour_lines(hour, {41010, 40});
  }
  return text;
}

// The lines name no file, so the two ways compare byte for byte.
TEST(ImportWholeHours, WrittenAsTheSameHourFromTheFiveFiles) {
  Scratch dir;
  StationBuilder ndbc;
  five_tables(ndbc, dir);
  std::vector<std::string> ndbc_notes;
  const std::string from_tables = lines_of_hours(ndbc.finish(), ndbc_notes);

  StationBuilder whole;
  whole.add_hour("hours.nc", three_bands({2019, 2, 6, 0, 40}));
  std::vector<std::string> notes;
  const std::string from_hour = lines_of_hours(whole.finish(), notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(from_hour, from_tables);

  const std::vector<DecodedHour> hours = decode_archive(from_hour);
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(hours[0].nband, 3);
  EXPECT_EQ(hours[0].i_count, 3);
  EXPECT_EQ(hours[0].k_count, 3);
  // The band without r2: r1 = r2 = 0, its directions as given.
  EXPECT_FLOAT_EQ(hours[0].i_bands.r1[3], 0.0f);
  EXPECT_FLOAT_EQ(hours[0].i_bands.r2[3], 0.0f);
  EXPECT_FLOAT_EQ(hours[0].i_bands.alpha1_from_deg[3], 270.0f);
  EXPECT_FLOAT_EQ(hours[0].i_bands.r1[2], 0.6f);
  // The wave direction: alpha1 of the band of most energy, whole degrees.
  EXPECT_EQ(hours[0].met.wvdir, 261);
}

// Several spectral times in one of the tool's hours: the one nearest the
// full hour is kept, whichever way each came.
TEST(ImportWholeHours, OneSpectralTimeAnHourWhicheverFileGaveIt) {
  struct Case {
    const char* name;
    std::vector<Clock> whole;  // in the order added
    bool tables;               // the five tables' row at 00:40 too
    Clock kept;
    std::size_t left_out;
  } const cases[] = {
      {"two whole hours, the nearer added second", {{2019, 2, 6, 0, 40}, {2019, 2, 6, 1, 10}},
       false, {2019, 2, 6, 1, 10}, 1},
      {"two whole hours, the nearer added first", {{2019, 2, 6, 1, 10}, {2019, 2, 6, 0, 40}},
       false, {2019, 2, 6, 1, 10}, 1},
      {"equally near: the earlier", {{2019, 2, 6, 1, 20}, {2019, 2, 6, 0, 40}}, false,
       {2019, 2, 6, 0, 40}, 1},
      {"a whole hour nearer than the tables' row", {{2019, 2, 6, 0, 50}}, true,
       {2019, 2, 6, 0, 50}, 1},
      {"the tables' row nearer", {{2019, 2, 6, 1, 29}}, true, {2019, 2, 6, 0, 40}, 1},
      {"three in one hour", {{2019, 2, 6, 1, 29}, {2019, 2, 6, 0, 58}}, true,
       {2019, 2, 6, 0, 58}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    StationBuilder builder;
    if (c.tables) five_tables(builder, dir);
    for (const Clock& t : c.whole) builder.add_hour("hours.nc", three_bands(t));
    const StationData data = builder.finish();
    std::vector<std::string> notes;
    const std::vector<Hour> hours = assemble_hours(data, notes);
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_EQ(hours[0].time, c.kept);
    const bool whole_kept = !(c.tables && c.kept == Clock{2019, 2, 6, 0, 40});
    EXPECT_EQ(hours[0].whole != nullptr, whole_kept);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::to_string(c.left_out) +
                            " spectral time(s) left out: another spectral time of the same hour "
                            "lies nearer the full hour");
  }
}

TEST(ImportWholeHours, TheMetRowsOfTheHourFillWhatTheHourLacks) {
  Scratch dir;
  StationBuilder builder;
  dir.write("41010h2019.txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP\n"
            "2019 02 06 00 30 100  5.0  6.0  99.00 99.00 99.00 999 1010.0  20.0  21.0  15.0\n"
            "2019 02 06 00 50 110  6.0  7.0  1.50  8.00  6.00 120 1011.0  MM    21.5  15.5\n");
  read_table(builder, dir, "41010h2019.txt", Kind::Met);
  ArchiveHour hour = three_bands({2019, 2, 6, 0, 40});
  // Its own air temperature stands; the rest comes from the rows, nearest first.
  hour.met[static_cast<std::size_t>(MetField::AirTemp)] =
      MetValue{*parse_decimal("18.5"), nullptr, hour.time};
  builder.add_hour("hours.nc", std::move(hour));
  std::vector<std::string> notes;
  const std::vector<DecodedHour> hours = decode_archive(lines_of_hours(builder.finish(), notes));
  ASSERT_EQ(hours.size(), 1u);
  const MetFields& m = hours[0].met;
  EXPECT_EQ(m.tair, 185);
  EXPECT_EQ(m.ws, 500);    // 00:30 and 00:50 are equally near: the earlier
  EXPECT_EQ(m.wdir, 1000);
  EXPECT_EQ(m.hsig, 15);   // only 00:50 has it
  EXPECT_EQ(m.wvdir, 120);
  EXPECT_EQ(m.pres, 10100);
  EXPECT_EQ(m.tsea, 2100);
}

TEST(ImportWholeHours, HoursTheArchiveCannotTake) {
  struct Case {
    const char* name;
    void (*edit)(ArchiveHour&);  // of the three-band hour at 00:40
    bool twice;                  // another file gave an hour of that time before
    const char* message;
  } const cases[] = {
      {"frequencies that do not increase", [](ArchiveHour& h) { h.bands[2].freq_e4 = 900; },
       false,
       "hours.nc: 2019-02-06 00:40: the band frequencies do not increase at 900 x 0.0001 Hz"},
      {"a frequency beyond the field", [](ArchiveHour& h) { h.bands[2].freq_e4 = 10000; }, false,
       "hours.nc: 2019-02-06 00:40: band frequency 10000 x 0.0001 Hz does not fit the archive's "
       "frequency field (0.0001 to 0.9999 Hz)"},
      {"a direction beyond a turn",
       [](ArchiveHour& h) { h.bands[2].alpha2 = parse_decimal("360.5"); }, false,
       "hours.nc: 2019-02-06 00:40: band 1000 x 0.0001 Hz: alpha2 360.5 is not a direction of 0 "
       "to 360 degrees"},
      {"a negative density", [](ArchiveHour& h) { h.bands[0].energy = *parse_decimal("-0.01"); },
       false,
       "hours.nc: 2019-02-06 00:40: band 800 x 0.0001 Hz: energy density -0.01 is not a value of "
       "0 or more"},
      {"a ratio above 1", [](ArchiveHour& h) { h.bands[1].r1 = parse_decimal("1.01"); }, false,
       "hours.nc: 2019-02-06 00:40: band 900 x 0.0001 Hz: r1 1.01 is not a ratio of 0 to 1"},
      {"a year beyond the archive", [](ArchiveHour& h) { h.time = {2050, 1, 1, 0, 0}; }, false,
       "hours.nc: the year 2050 is outside the archive's years 1950 to 2049"},
      {"two hours at one time", [](ArchiveHour&) {}, true,
       "hours.nc: 2019-02-06 00:40: a second hour of this time, besides the one of a.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StationBuilder builder;
    const Clock time{2019, 2, 6, 0, 40};
    if (c.twice) builder.add_hour("a.nc", three_bands(time));
    ArchiveHour hour = three_bands(time);
    c.edit(hour);
    try {
      builder.add_hour("hours.nc", std::move(hour));
      ADD_FAILURE() << "accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ImportWholeHours, AWholeHourAtTheTimeOfTheTablesRowsIsAnError) {
  Scratch dir;
  StationBuilder builder;
  five_tables(builder, dir);
  builder.add_hour("hours.nc", three_bands({2019, 2, 6, 0, 40}));
  const StationData data = builder.finish();
  std::vector<std::string> notes;
  try {
    assemble_hours(data, notes);
    ADD_FAILURE() << "accepted";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "hours.nc: 2019-02-06 00:40: the spectra of this time are in " +
                                         (dir / "41010w2019.txt").string() + " as well");
  }
}

}  // namespace
}  // namespace buoyspec::import
