// The model exporters fed hours directly: what each leaves out and how it
// says so, the TPAR lines as written, and the WAVEWATCH III file that never
// holds a NaN or a fill value where energy is read.
#include "output/model_exports.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fields/staged_commit.hpp"
#include "formats/stamps.hpp"
#include "output/export_formats.hpp"
#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using testing::Scratch;

// Two bands 0.1 and 0.11 Hz, 0.01 wide; waves from 90 degrees.
struct Hours {
  // The hours made by hour() point into this layout, bands and efth, so an Hours must outlive
  // them, and a change made to efth later shows in hours already built.
  BandLayout layout;
  BandSet bands{};
  // The two bands lie end to end: direction k of band b is at b * kDirections + k, with b counted
  // from 0.
  std::vector<float> efth = std::vector<float>(2 * kDirections, 0.0f);

  Hours() {
    layout.band_count = 2;
    layout.freq_hz[0] = 0.1f;
    layout.freq_hz[1] = 0.11f;
    layout.widths = {0.01, 0.01};
    // The band set counts its bands from 1 while the layout above counts them from 0, so index 1
    // here is the layout's band 0.
    bands.freq_hz[1] = 0.1f;
    bands.freq_hz[2] = 0.11f;
    bands.energy_m2_hz[1] = 1.0f;
    bands.energy_m2_hz[2] = 2.0f;
    // All of a band's energy at 90 degrees (k = 36): density E / 2.5.
    efth[36] = 1.0f / 2.5f;
    // The second band starts kDirections values in; its density is 2.0 / 2.5 = 0.8, against 0.4 in
    // the first.
    efth[kDirections + 36] = 2.0f / 2.5f;
  }

  // Hour hh of 2019-02-06, with its parameters as given.
  ExportHour hour(int hh, float hs, float tp, float tm01, float dm, float dspr) const {
    ExportHour h;
    h.stamp = stamp_of_hour({2019, 2, 6, hh});
    // Taken from the stamp rather than given apart, so the hour's two forms of time cannot
    // disagree.
    h.time_s = stamp_epoch_seconds(h.stamp);
    h.station = 41010;
    h.layout = &layout;
    h.bands = &bands;
    h.band_count = 2;
    h.efth = efth.data();
    h.wind_speed_ms = NAN;
    h.wind_from_deg = NAN;
    h.params.hs_m = hs;
    h.params.peak_period_s = tp;
    h.params.tm01_s = tm01;
    h.params.mean_from_deg = dm;
    h.params.spread_deg = dspr;
    return h;
  }
};

// Looks the format up by name and has its own make() build the exporter, so the tests hold only
// the HourExporter interface and need no concrete class.
std::unique_ptr<HourExporter> exporter(const char* name, const std::string& path,
                                       const ExportSettings& settings) {
  const ExportFormat* f = export_format_named(name);
  EXPECT_NE(f, nullptr) << name;
  return f->make({f, path}, settings);
}

// Takes an exporter through its whole life in the order it needs: start, the hours in time order,
// finish, and then its file handed to a staged commit. The tests read the output only after
// complete() has returned.
void run(HourExporter& e, const std::vector<ExportHour>& hours) {
  e.start();
  for (const ExportHour& h : hours) e.hour(h);
  e.finish();
  StagedCommit files;
  e.add_to(files);
  files.complete();
}

// Eleven hours go through one exporter, each left-out hour failing in a way of its own, so that
// the file shows which are written and the warnings show the reason given for the rest.
TEST(TparExport, LinesAndTheHoursLeftOut) {
  const Hours f;
  struct Case {
    const char* what;
    ExportHour hour;
    std::string line;  // empty: left out
  } cases[] = {
      {"an hour", f.hour(0, 1.5f, 9.0909f, 7.25f, 78.4f, 28.5f),
       "20190206.0000    1.500    9.091    78.40    28.50"},
      {"a direction that prints 0 is written 360", f.hour(1, 1.5f, 9.1f, 7.25f, 0.004f, 28.5f),
       "20190206.0100    1.500    9.100   360.00    28.50"},
      {"a direction of 359.996 prints 360.00", f.hour(2, 1.5f, 9.1f, 7.25f, 359.996f, 28.5f),
       "20190206.0200    1.500    9.100   360.00    28.50"},
      {"no energy", f.hour(3, 0.0f, NAN, NAN, NAN, NAN), ""},
      {"Hs that prints as zero", f.hour(4, 0.0004f, 9.1f, 7.25f, 78.4f, 28.5f), ""},
      {"no peak period", f.hour(5, 1.5f, NAN, 7.25f, 78.4f, 28.5f), ""},
      {"an infinite period", f.hour(6, 1.5f, INFINITY, 7.25f, 78.4f, 28.5f), ""},
      {"no mean direction", f.hour(7, 1.5f, 9.1f, 7.25f, NAN, 28.5f), ""},
      {"a zero spread", f.hour(8, 1.5f, 9.1f, 7.25f, 78.4f, 0.0f), ""},
  };
  // The parameters are all good here; only the null bands and efth can cause this hour to be left
  // out, although the line itself would need nothing but parameters.
  ExportHour no_set = f.hour(9, 1.5f, 9.1f, 7.25f, 78.4f, 28.5f);
  no_set.bands = nullptr;
  no_set.efth = nullptr;
  // The direction is NaN as well, as in hour 7, but the flag must win: the warning expected for
  // this hour speaks of directional data and not of a missing mean direction.
  ExportHour undirected = f.hour(10, 1.5f, 9.1f, 7.25f, NAN, NAN);
  undirected.params.mostly_without_direction = true;

  Scratch dir;
  ExportSettings settings;
  std::vector<ExportHour> hours;
  // The title line, then the lines of the cases that have one, in the order the hours are fed; the
  // comparison is of the whole file, so a left-out hour may not leave even a blank line.
  std::string expected = "TPAR\n";
  for (const Case& c : cases) {
    hours.push_back(c.hour);
    if (!c.line.empty()) expected += c.line + "\n";
  }
  hours.push_back(no_set);
  hours.push_back(undirected);
  const std::string path = (dir / "run.tpar").string();
  auto e = exporter("tpar", path, settings);
  run(*e, hours);
  EXPECT_EQ(dir.read("run.tpar"), expected);
  const std::string what = "export file " + path + " (tpar): ";
  // One warning for each reason, in the order the reasons first came up. Neighbouring hours with
  // the same reason join: NaN at hour 5 and infinity at hour 6 both count as a missing period and
  // make one run.
  EXPECT_EQ(e->warnings(),
            (std::vector<std::string>{
                what + "2 hours left out, with a missing or zero Hs: 2019-02-06T03 to 2019-02-06T04",
                what + "2 hours left out, with a missing or zero period: 2019-02-06T05 to 2019-02-06T06",
                what + "1 hour left out, without a mean direction: 2019-02-06T07",
                what + "1 hour left out, with a missing or zero spread: 2019-02-06T08",
                what + "1 hour left out, without a spectrum: 2019-02-06T09",
                what + "1 hour left out, without directional data (the bands without direction "
                       "hold most of the energy): no mean direction: 2019-02-06T10",
            }));

  // The mean period instead of the peak.
  settings.models.tpar_mean_period = true;
  // The hour that gave its peak period as 9.091 now gives tm01, 7.250, and the other columns stay
  // as they were.
  auto mean = exporter("tpar", (dir / "mean.tpar").string(), settings);
  run(*mean, {cases[0].hour});
  EXPECT_EQ(dir.read("mean.tpar"), "TPAR\n20190206.0000    1.500    7.250    78.40    28.50\n");
}

TEST(LeftOutHours, NamesRunsOfHoursAndCountsTheRest) {
  // The interval is 3 hours. Steps of 3, 3 and 1 hours keep 00, 03, 06 and 07 in one run, while
  // the step of 5 hours to 12 starts another.
  LeftOutHours left(3);
  for (int hh : {0, 3, 6, 7, 12}) left.add("without a spectrum", stamp_of_hour({2019, 2, 6, hh}));
  // Days are 24 hours apart, far over the interval, so no two join: 20 runs, of which the first 8
  // are named and 20 - 8 = 12 are counted.
  for (int d = 1; d <= 20; ++d) left.add("once a day", stamp_of_hour({2019, 3, d, 0}));
  const std::vector<std::string> w = left.warnings("F");
  ASSERT_EQ(w.size(), 2u);
  // Hours the interval apart make one run.
  EXPECT_EQ(w[0], "F: 5 hours left out, without a spectrum: 2019-02-06T00 to 2019-02-06T07, 2019-02-06T12");
  EXPECT_EQ(w[1],
            "F: 20 hours left out, once a day: 2019-03-01T00, 2019-03-02T00, 2019-03-03T00, "
            "2019-03-04T00, 2019-03-05T00, 2019-03-06T00, 2019-03-07T00, 2019-03-08T00 and 12 more");
  // The count runs over both reasons: 5 + 20.
  EXPECT_EQ(left.count(), 25);
}

// Hours 0 and 5 are good and surround four troubled ones, so the file must close the gaps without
// leaving an unwritten record behind.
TEST(Ww3Export, NeverANanOrAFillValueWhereEnergyIsRead) {
  const Hours f;
  Hours bad;
  // A single bad density, away from the direction that holds the energy, is enough to leave out
  // the whole hour.
  bad.efth[5] = NAN;
  Hours huge;
  huge.efth[7] = INFINITY;
  ExportHour no_set = f.hour(3, 1.5f, 9.1f, 7.2f, 90, 20);
  no_set.bands = nullptr;
  no_set.efth = nullptr;
  ExportHour undirected = f.hour(4, 1.5f, 9.1f, 7.2f, NAN, NAN);
  // Its densities are still finite ones, so this hour can be written when the setting asks for it.
  undirected.params.mostly_without_direction = true;
  const std::vector<ExportHour> hours = {f.hour(0, 1.5f, 9.1f, 7.2f, 90, 20),
                                         bad.hour(1, 1.5f, 9.1f, 7.2f, 90, 20),
                                         huge.hour(2, 1.5f, 9.1f, 7.2f, 90, 20), no_set, undirected,
                                         f.hour(5, 1.5f, 9.1f, 7.2f, 90, 20)};
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-undirected" : "by default");
    Scratch dir;
    ExportSettings settings;
    settings.models.keep_undirected = keep;
    const std::string path = (dir / "run.ww3.nc").string();
    auto e = exporter("ww3", path, settings);
    run(*e, hours);
    const std::string what = "export file " + path + " (ww3): ";
    std::vector<std::string> expected = {
        what + "2 hours left out, with densities that are not finite: 2019-02-06T01 to 2019-02-06T02",
        what + "1 hour left out, without a spectrum: 2019-02-06T03"};
    // Only the flagged hour depends on the setting; the non-finite hours and the one without a
    // spectrum are left out either way.
    if (!keep)
      expected.push_back(what +
                         "1 hour left out, without directional data (the bands without direction "
                         "hold most of the energy; --keep-undirected writes them spread evenly): "
                         "2019-02-06T04");
    EXPECT_EQ(e->warnings(), expected);
    const testing::ToolResult d =
        testing::run_program(BUOYSPEC_NCDUMP, {"-v", "time,efth", "run.ww3.nc"}, dir, "");
    ASSERT_EQ(d.status, 0) << d.err;
    // Hours 0 and 5 make 2 records; hour 4 makes a third when kept. Their times are whole days
    // plus 4 / 24 = 0.1667 and 5 / 24 = 0.2083.
    EXPECT_NE(d.out.find(keep ? "time = UNLIMITED ; // (3 currently)" : "time = UNLIMITED ; // (2 currently)"),
              std::string::npos)
        << d.out.substr(0, 300);
    // Days since 1990-01-01: 2019-02-06 is day 10628.
    EXPECT_NE(d.out.find(keep ? " time = 10628, 10628.1666666667, 10628.2083333333 ;"
                              : " time = 10628, 10628.2083333333 ;"),
              std::string::npos)
        << d.out.substr(d.out.find(" time ="), 80);
    // Only the part after "data:" is searched, because names in the header may hold an underscore,
    // while among the values ncdump prints "_" for a fill value.
    const std::string data = d.out.substr(d.out.find("data:"));
    for (const char* never : {"NaN", "nan", "Infinity", "9.96921e+36", "_"})
      EXPECT_EQ(data.find(never), std::string::npos) << never;
  }
}

}  // namespace
}  // namespace buoyspec
