/*
 * Tests how a decoded 'B' line turns into a current wind, a wave row and console notices. The
 * table cases start from ordinary(), change a few fields and go through handle(), which renders
 * the MetDecision as text. Expected reduced winds come from calling windstab or windpow directly,
 * so these cases check which method and inputs are chosen, not the formulas themselves. The
 * remaining tests cover the anemometer height, a zero stamp, the humidity formula and the column
 * layout of the line.
 */
#include "archive/met_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "fields/console.hpp"
#include "support/sink_capture.hpp"
#include "wind/windpow.hpp"
#include "output/wave_rows.hpp"
#include "wind/windstab.hpp"

namespace buoyspec {
namespace {

// The fields of a 'B' line dated 1995-11-01 13:00 (already rounded), with
// ordinary values: 10-m anemometer, 7.5 m/s from 245 degrees, 1.5 m waves.
MetFields ordinary() {
  // The integers carry implied decimals that differ by field: tair 150 is 15.0 degrees in tenths,
  // but tsea 1700 is 17.00 degrees in hundredths. Likewise ihum 100 is 10.0 m, ws 750 is 7.5 m/s
  // and wdir 2450 is 245 degrees, while wvdir 270 is in whole degrees.
  MetFields f;
  f.date = {95, 11, 1, 13, 0};
  f.ihum = 100;
  f.tair = 150;
  f.tdew = 100;
  f.pres = 10132;
  f.ws = 750;
  f.wdir = 2450;
  f.hsig = 15;
  f.tavg = 61;
  f.wvdir = 270;
  f.tsea = 1700;
  f.tdom = 83;
  return f;
}

// The *.out row the tool writes for the given values.
std::string row(float hsig, float tdom, float tavg, float wvdir, float ws, float wdir) {
  // Uses the same writer as handle(), so a row built here checks the values but not the layout;
  // the cases with literal rows pin the layout. The date has to stay equal to the one in
  // ordinary().
  testing::SinkCapture capture;
  WaveRowWriter().write(capture.sink(), {95, 11, 1, 13, 0}, {hsig, tdom, tavg, wvdir, ws, wdir});
  return capture.text();
}

// The one height htq serves both the temperature and the humidity sensor, and the wind is always
// reduced to 10 m.
float stab(float uz, float zu, float tair, float htq, float rhum, float tsea, float pres) {
  return windstab({uz, zu, tair, htq, rhum, htq, tsea, pres, 10.0f}).wind_speed_ms;
}

float pow_law(float uz, float zu) { return windpow(uz, zu); }

// What the engine does with a decision: the notices on the console, the
// row in the *.out file.
struct Handled {
  bool handled;
  std::string console;
  std::string out;
  // Copied from the decision even when the line is not handled.
  Wind wind;
};

Handled handle(const MetFields& f, int station, std::int32_t stamp) {
  const MetDecision d = handle_met_line(f, station, stamp);
  testing::SinkCapture console, out;
  // The height notice does not depend on d.handled, unlike the negative-wind notice and the row
  // below.
  if (d.has_height_conflict)
    list_line(console.sink(),
              {"ihum, hum (conflict) = ", d.height_conflict.field, d.height_conflict.whole_dm});
  if (d.handled && d.negative_wind) list_line(console.sink(), {"somthing is wrong; ws<0 !"});
  if (d.handled && d.has_row) WaveRowWriter().write(out.sink(), f.date, d.row);
  return {d.handled, console.text(), out.text(), d.wind};
}

struct MetCase {
  const char* name;
  std::function<void(MetFields&)> change;
  int station;
  std::string console;  // notices
  std::string out;      // the *.out row, or empty
  bool handled;
  float ws, wdir, wvdir;  // current wind afterwards
};

TEST(MetRecord, HandlingCases) {
  // Shared by the cases that leave tair and tdew alone; a case that changes either computes its
  // own or takes the power law.
  const float rh_ordinary = relative_humidity(15.0f, 10.0f);
  // The choice of method turns on how much warmer the air is than the sea, against half the wind
  // speed. With 15 over 10 degrees, a wind of 8 m/s gives 5 > 4 and the power law, while 12 m/s
  // gives 5 < 6 and the stability method. With 14 over 10 degrees at 8 m/s both sides are 4, which
  // still takes the stability method.
  const MetCase cases[] = {
      {"10-m anemometer: no reduction", [](MetFields&) {}, 46042, "",
       "   0 95 11  1 13   1.50   8.3   6.1  270.   7.5  245.\n", true, 7.5f, 245, 270},
      {"fixed 10-m station whatever the field says", [](MetFields& f) { f.ihum = 50; }, 46035,
       " ihum, hum (conflict) =           50         100\n", row(1.5f, 8.3f, 6.1f, 270, 7.5f, 245),
       true, 7.5f, 245, 270},
      {"height field 0 means 5 m", [](MetFields& f) { f.ihum = 0; }, 46042,
       " ihum, hum (conflict) =            0          50\n",
       row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1013.2f), 245), true,
       stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1013.2f), 245, 270},
      {"height field 999 means 5 m", [](MetFields& f) { f.ihum = 999; }, 46042,
       " ihum, hum (conflict) =          999          50\n",
       row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1013.2f), 245), true,
       stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1013.2f), 245, 270},
      {"13.8 m is no whole number of metres", [](MetFields& f) { f.ihum = 138; }, 46042,
       " ihum, hum (conflict) =          138         130\n",
       row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 13.8f, 15, 4, rh_ordinary, 17, 1013.2f), 245),
       true, stab(7.5f, 13.8f, 15, 4, rh_ordinary, 17, 1013.2f), 245, 270},
      {"5-m sensors of a fixed station", [](MetFields& f) { f.ihum = 50; }, 51002, "",
       row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 5, 15, 5, rh_ordinary, 17, 1013.2f), 245), true,
       stab(7.5f, 5, 15, 5, rh_ordinary, 17, 1013.2f), 245, 270},
      {"calm with no direction is a missing wind",
       [](MetFields& f) { f.ws = 0; f.wdir = 0; }, 46042, "",
       "   0 95 11  1 13   1.50   8.3   6.1  270.  99.0  999.\n", true, 99, 999, 270},
      {"calm with a direction", [](MetFields& f) { f.ws = 0; f.wdir = 1200; f.ihum = 50; },
       46042, "", "   0 95 11  1 13   1.50   8.3   6.1  270.   0.0  120.\n", true, 0, 120, 270},
      {"below 1 m/s: no reduction", [](MetFields& f) { f.ws = 80; f.ihum = 50; }, 46042, "",
       row(1.5f, 8.3f, 6.1f, 270, 0.8f, 245), true, 0.8f, 245, 270},
      {"missing air temperature: power law", [](MetFields& f) { f.tair = 9999; f.ihum = 50; },
       46042, "", row(1.5f, 8.3f, 6.1f, 270, pow_law(7.5f, 5), 245), true, pow_law(7.5f, 5),
       245, 270},
      {"missing sea temperature: power law", [](MetFields& f) { f.tsea = 9999; f.ihum = 50; },
       46042, "", row(1.5f, 8.3f, 6.1f, 270, pow_law(7.5f, 5), 245), true, pow_law(7.5f, 5),
       245, 270},
      {"air much warmer than the sea: power law",
       [](MetFields& f) { f.tair = 150; f.tsea = 1000; f.ws = 800; f.ihum = 50; }, 46042, "",
       row(1.5f, 8.3f, 6.1f, 270, pow_law(8, 5), 245), true, pow_law(8, 5), 245, 270},
      {"warmer air but a stronger wind: stability method",
       [](MetFields& f) { f.tair = 150; f.tsea = 1000; f.ws = 1200; f.ihum = 50; }, 46042, "",
       row(1.5f, 8.3f, 6.1f, 270, stab(12, 5, 15, 4, rh_ordinary, 10, 1013.2f), 245), true,
       stab(12, 5, 15, 4, rh_ordinary, 10, 1013.2f), 245, 270},
      {"air exactly half the speed warmer than the sea: still the stability method",
       [](MetFields& f) { f.tair = 140; f.tsea = 1000; f.ws = 800; f.ihum = 50; }, 46042, "",
       row(1.5f, 8.3f, 6.1f, 270, stab(8, 5, 14, 4, relative_humidity(14, 10), 10, 1013.2f), 245),
       true, stab(8, 5, 14, 4, relative_humidity(14, 10), 10, 1013.2f), 245, 270},
      {"missing dew point: 5 degrees below the air",
       [](MetFields& f) { f.tair = 200; f.tdew = 9999; f.ihum = 50; }, 46042, "",
       row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 5, 20, 4, relative_humidity(20, 15), 17, 1013.2f),
           245),
       true, stab(7.5f, 5, 20, 4, relative_humidity(20, 15), 17, 1013.2f), 245, 270},
      {"missing pressure: 1014 hPa", [](MetFields& f) { f.pres = 99999; f.ihum = 50; }, 46042,
       "", row(1.5f, 8.3f, 6.1f, 270, stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1014), 245), true,
       stab(7.5f, 5, 15, 4, rh_ordinary, 17, 1014), 245, 270},
      {"no wave data, wind direction valid",
       [](MetFields& f) { f.hsig = 0; f.tavg = 0; f.tdom = 0; }, 46042, "",
       "   0 95 11  1 13  99.00  99.0  99.0  999.   7.5  245.\n", true, 7.5f, 245, 999},
      {"no wave data and no wind direction: handled, no row",
       [](MetFields& f) { f.hsig = 0; f.tavg = 0; f.tdom = 0; f.wdir = 9999; }, 46042, "", "",
       true, 7.5f, 999.9f, 999},
      {"no waves and no wind: passed over, the wind is kept",
       [](MetFields& f) { f.hsig = 999; f.ws = 9999; f.wdir = 1800; }, 46042, "", "", false,
       99.99f, 180, 270},
      {"wave height field 999 is written as it is", [](MetFields& f) { f.hsig = 999; }, 46042,
       "", "   0 95 11  1 13  99.90   8.3   6.1  270.   7.5  245.\n", true, 7.5f, 245, 270},
      {"wave direction 0 is missing", [](MetFields& f) { f.wvdir = 0; }, 46042, "",
       "   0 95 11  1 13   1.50   8.3   6.1  999.   7.5  245.\n", true, 7.5f, 245, 999},
      {"a negative wind is reported and written", [](MetFields& f) { f.ws = -30; }, 46042,
       " somthing is wrong; ws<0 !\n", "   0 95 11  1 13   1.50   8.3   6.1  270.  -0.3  245.\n",
       true, -0.3f, 245, 270},
  };
  for (const MetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy, so one case's change cannot reach the next.
    MetFields f = ordinary();
    c.change(f);
    const Handled h = handle(f, c.station, 95110113);
    EXPECT_EQ(h.handled, c.handled);
    EXPECT_EQ(h.console, c.console);
    EXPECT_EQ(h.out, c.out);
    // Exact float comparison: the expected values must come from the same calls with the same
    // float arguments, since a difference in the last bit fails.
    EXPECT_EQ(h.wind.speed_ms, c.ws);
    EXPECT_EQ(h.wind.from_deg, c.wdir);
    EXPECT_EQ(h.wind.wave_from_deg, c.wvdir);
  }
}

// The height the wind is reduced from, and whether it is the one the line's
// field gives: the exports flag a wind from an adjusted height.
TEST(MetRecord, TheHeightUsedAndWhetherTheLineGaveIt) {
  struct Case {
    int ihum, station;
    float height;
    // Not the same as a height conflict notice: 138 is used as 13.8 m and so is not adjusted,
    // though the table above expects a notice for it. At station 46035 a field of 50 is adjusted,
    // because 10 m is used instead.
    bool adjusted;
  } cases[] = {
      {100, 46042, 10.0f, false}, {138, 46042, 13.8f, false}, {41, 46042, 4.1f, false},
      {0, 46042, 5.0f, true},     {999, 46042, 5.0f, true},   {50, 46035, 10.0f, true},
      {100, 46035, 10.0f, false}, {50, 51002, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ihum) + " at " + std::to_string(c.station));
    MetFields f = ordinary();
    f.ihum = c.ihum;
    const MetDecision d = handle_met_line(f, c.station, 95110113);
    EXPECT_EQ(d.anemometer_height_m, c.height);
    EXPECT_EQ(d.height_adjusted, c.adjusted);
  }
}

TEST(MetRecord, NoBStampPassesTheLineOver) {
  // These are fields that are handled under a nonzero stamp, so the zero stamp alone makes the
  // difference. The wind is still expected to be set from the line.
  MetFields f = ordinary();
  const Handled h = handle(f, 46042, 0);
  EXPECT_FALSE(h.handled);
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.wind.speed_ms, 7.5f);
}

TEST(MetRecord, RelativeHumidityFromDewPoint) {
  EXPECT_NEAR(relative_humidity(20.0f, 15.0f), 0.68f, 0.005f);
  // Equal air and dew-point temperatures do not give 1 here: tanh(1.1) is about 0.80, so the
  // expected value is about 0.90.
  EXPECT_NEAR(relative_humidity(15.0f, 15.0f), 0.5f * (1 + std::tanh(0.02 * 55)), 1e-6);
}

TEST(MetRecord, DecodeReadsEveryFieldOfTheLayout) {
  LineDecoder decoder;
  MetFields f;
  // Fields are found by column, so the widths of these pieces and of the blanks between them must
  // be kept. The date takes offsets 0 to 9, ihum 10 to 12 and tair 13 to 16.
  const std::string tail = std::string("9511011245") + "100" + " 150" + " 100" + "10132" +
                           " 750" + "2450" + std::string(14, ' ') + " 15" + " 61" + "270" +
                           "   0" + "  " + "1700" + std::string(10, ' ') + " 83" +
                           std::string(6, ' ') + "   0";
  const MetRecord record = decoder.b_tail(tail, {"t", 1, 17});
  f = record.fields;
  // Reads the same text without rounding, which shows that the rounding belongs to b_tail.
  const DateFields as_written = decoder.date_fields(tail, {"t", 1, 17});
  EXPECT_EQ(as_written.hh, 12);
  EXPECT_EQ(as_written.mn, 45);
  // The record's date is rounded to the hour the line counts in.
  EXPECT_EQ(f.date.hh, 13);
  // Rounding 12:45 moves the hour to 13 but leaves the minute as read.
  EXPECT_EQ(f.date.mn, 45);
  EXPECT_EQ(record.stamp, 95110113);
  EXPECT_EQ(f.ihum, 100);
  EXPECT_EQ(f.tair, 150);
  EXPECT_EQ(f.tdew, 100);
  EXPECT_EQ(f.pres, 10132);
  EXPECT_EQ(f.ws, 750);
  EXPECT_EQ(f.wdir, 2450);
  EXPECT_EQ(f.hsig, 15);
  EXPECT_EQ(f.tavg, 61);
  EXPECT_EQ(f.wvdir, 270);
  EXPECT_EQ(f.tsea, 1700);
  EXPECT_EQ(f.tdom, 83);
  // A damaged field that is read but not used still stops the run.
  std::string bad = tail;
  // Offset 58 lies in the four characters at 57 to 60, just after the wave direction, which no
  // check above reads. If a width in tail changes, this index has to move with it.
  bad[58] = 'x';
  EXPECT_THROW(decoder.b_tail(bad, {"t", 1, 17}), std::runtime_error);
}

}  // namespace
}  // namespace buoyspec
