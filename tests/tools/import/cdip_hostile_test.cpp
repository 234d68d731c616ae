// CDIP-layout files built here, each with one thing a real file can hold
// wrong or unusual, and what the importer makes of each: the hours it
// writes (by the time on their lines), its notes, or the error that stops
// it naming the file.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

// 2019-02-08 00:00 UTC.
constexpr long long kMidnight = 1549584000;
// A float, since it is written as the _FillValue attribute of float variables; a sample set to it
// is stored as the identical value and so matches the attribute.
constexpr float kFill = -999.99f;
// Within a signed byte's range, and the _FillValue of the byte variables, which here are the two
// flags.
constexpr signed char kFlagFill = -127;

// As it stands this describes a file the importer accepts: two hourly samples of two bands. Each
// case edits a fresh one, and write_cdip turns it into a file, so a case states just its departure
// from the good file.
struct CdipFixture {
  std::vector<long long> seconds = {kMidnight, kMidnight + 3600};
  std::vector<float> freqs = {0.1f, 0.2f};
  // Must stay as long as freqs: write_cdip hands it to a call that reads one value for each band
  // and takes no length.
  std::vector<float> bandwidth = {0.1f, 0.1f};
  // By variable, sample-major (samples x bands): waveEnergyDensity and the
  // four coefficients; filled in by `complete` where not given.
  std::map<std::string, std::vector<double>> values;
  std::vector<double> primary, secondary;  // per sample; 1 and 0 where not given
  // A type given here also decides the fill attribute: write_cdip attaches one to floats and
  // bytes, so a variable turned into double or text carries none.
  std::map<std::string, nc_type> types;    // variables of another type than CDIP's
  std::set<std::string> omitted;           // variables left out
  bool energy_transposed = false;          // on (waveFrequency, waveTime)
  // The number in brackets names the output: these cases expect 46999_19.02 and 46999.station.
  std::string station_name = "TEST BUOY (NDBC 46999)";
  double depth = 550;
  std::string time_units = "seconds since 1970-01-01 00:00:00 UTC";

  std::size_t nt() const { return seconds.size(); }
  std::size_t nf() const { return freqs.size(); }
  // Each band of each sample: energy 0.5 + band + sample / 10, r1 = 0.5 at
  // 53.13 degrees (a1 0.3, b1 0.4), r2 = 0.2 at 0 degrees (a2 0.2, b2 0).
  void complete() {
    // Sample 1, band 1 gets an energy of 0.5 + 1 + 0.1 = 1.6, so no two bands of the default file
    // are equal and a mix-up of samples or bands changes the value.
    const std::map<std::string, std::function<double(std::size_t, std::size_t)>> defaults = {
        {"waveEnergyDensity", [](std::size_t t, std::size_t b) { return 0.5 + b + t / 10.0; }},
        {"waveA1Value", [](std::size_t, std::size_t) { return 0.3; }},
        {"waveB1Value", [](std::size_t, std::size_t) { return 0.4; }},
        {"waveA2Value", [](std::size_t, std::size_t) { return 0.2; }},
        {"waveB2Value", [](std::size_t, std::size_t) { return 0.0; }}};
    for (const auto& [name, value] : defaults) {
      std::vector<double>& v = values[name];
      // Values already present stay, so a second call changes nothing; write_cdip can call this
      // again after an edit has. It also means that the sizes are settled by the first call:
      // change the number of samples or bands before it, not after.
      if (!v.empty()) continue;
      for (std::size_t t = 0; t < nt(); ++t)
        for (std::size_t b = 0; b < nf(); ++b) v.push_back(value(t, b));
    }
    // resize keeps what a case assigned and appends the default for the rest, so {2, 2} for two
    // samples is left as it is.
    primary.resize(nt(), 1);
    secondary.resize(nt(), 0);
  }
  // t and b count from 0, while the importer's messages count bands from 1: set(name, 1, 1, v) is
  // reported as band 2. The name must be one of the five that complete fills, or there is no
  // element to write to.
  void set(const std::string& name, std::size_t t, std::size_t b, double v) {
    // Fills the arrays first, so that one changed value leaves a full array around it and the
    // index below exists.
    complete();
    values[name][t * nf() + b] = v;
  }
};

void nc(int status, const std::string& what) {
  // Throwing stops the test at the first NetCDF call that fails, with the step's name, so that the
  // importer is never run on a half-built file.
  if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// Takes the fixture by value: completing it here does not alter the caller's copy, whose depth the
// test still reads.
void write_cdip(const std::string& path, CdipFixture f) {
  f.complete();
  int id = -1;
  nc(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), "create");
  int time_dim, freq_dim, name_dim;
  nc(nc_def_dim(id, "waveTime", f.nt(), &time_dim), "waveTime");
  nc(nc_def_dim(id, "waveFrequency", f.nf(), &freq_dim), "waveFrequency");
  // One more than the name's length, because the text is later written from c_str() over the whole
  // dimension, its closing zero included.
  nc(nc_def_dim(id, "metaStationNameLength", f.station_name.size() + 1, &name_dim), "name");
  auto type_of = [&](const std::string& name, nc_type usual) {
    const auto t = f.types.find(name);
    return t == f.types.end() ? usual : t->second;
  };
  std::map<std::string, int> vars;
  auto define = [&](const std::string& name, nc_type usual, std::vector<int> dims) {
    // An omitted variable gets no entry in vars, and by that the later steps know to skip its
    // attributes and values.
    if (f.omitted.count(name)) return;
    const nc_type t = type_of(name, usual);
    int var = -1;
    nc(nc_def_var(id, name.c_str(), t, static_cast<int>(dims.size()), dims.data(), &var), name);
    // Chosen by the type really used, not the usual one, because NetCDF wants a fill value of the
    // variable's own type.
    if (t == NC_FLOAT) nc(nc_put_att_float(id, var, "_FillValue", NC_FLOAT, 1, &kFill), name);
    if (t == NC_BYTE) nc(nc_put_att_schar(id, var, "_FillValue", NC_BYTE, 1, &kFlagFill), name);
    vars[name] = var;
  };
  define("waveTime", NC_INT, {time_dim});
  // The check comes first because vars[...] would add an entry with id 0 for an omitted variable,
  // and put would then write to whichever variable has that id.
  if (vars.count("waveTime"))
    nc(nc_put_att_text(id, vars["waveTime"], "units", f.time_units.size(), f.time_units.c_str()),
       "units");
  define("waveFlagPrimary", NC_BYTE, {time_dim});
  define("waveFlagSecondary", NC_BYTE, {time_dim});
  define("waveFrequency", NC_FLOAT, {freq_dim});
  define("waveBandwidth", NC_FLOAT, {freq_dim});
  // Only the declared dimensions are swapped; the values are still written sample by sample. That
  // is enough for the case that uses it, which expects the importer to refuse the shape.
  define("waveEnergyDensity", NC_FLOAT,
         f.energy_transposed ? std::vector<int>{freq_dim, time_dim}
                             : std::vector<int>{time_dim, freq_dim});
  for (const char* c : {"waveA1Value", "waveB1Value", "waveA2Value", "waveB2Value"})
    define(c, NC_FLOAT, {time_dim, freq_dim});
  define("metaStationName", NC_CHAR, {name_dim});
  // An empty dimension list makes a scalar variable, written below from a list of one value.
  define("metaDeployLatitude", NC_FLOAT, {});
  define("metaDeployLongitude", NC_FLOAT, {});
  define("metaWaterDepth", NC_FLOAT, {});
  nc(nc_enddef(id), "enddef");

  auto put = [&](const std::string& name, const std::vector<double>& v) {
    const auto var = vars.find(name);
    // NetCDF does not convert numbers to text, so writing doubles to a variable turned into
    // NC_CHAR would fail here; it is left unwritten, and its type is what the importer must object
    // to. The usual type passed in does not matter, as just the overrides can make a variable
    // text.
    if (var == vars.end() || type_of(name, NC_FLOAT) == NC_CHAR) return;
    // Converts each double to the variable's stored type and fails if one is out of its range. The
    // call takes its count from the dimensions, so v must hold exactly that many values.
    nc(nc_put_var_double(id, var->second, v.data()), name);
  };
  // Whole seconds of this size are exact in a double, so the detour through doubles loses nothing.
  put("waveTime", std::vector<double>(f.seconds.begin(), f.seconds.end()));
  put("waveFlagPrimary", f.primary);
  put("waveFlagSecondary", f.secondary);
  put("waveFrequency", std::vector<double>(f.freqs.begin(), f.freqs.end()));
  put("waveBandwidth", std::vector<double>(f.bandwidth.begin(), f.bandwidth.end()));
  for (const auto& [name, v] : f.values) put(name, v);
  if (vars.count("metaStationName"))
    nc(nc_put_var_text(id, vars["metaStationName"], f.station_name.c_str()), "station name");
  put("metaDeployLatitude", {32.9});
  put("metaDeployLongitude", {-117.3});
  put("metaWaterDepth", {f.depth});
  // Closing writes out what is still buffered, so its status is checked like the others.
  nc(nc_close(id), "close");
}

struct HostileCase {
  const char* name;
  // Runs on a fixture whose value arrays and flags are still empty; an edit that indexes the flags
  // has to call complete first.
  std::function<void(CdipFixture&)> edit;
  // The importer's exit status: 0 written, 1 for a file it refuses, 2 where the command line
  // leaves the station open.
  int status;
  const char* message;                // on standard error ("" for nothing to look for)
  std::vector<std::string> kept;      // the hours written: their lines' hhmm on 2019-02-08
  // The default name holds no NDBC number, so the station has to come from the name inside the
  // file.
  std::vector<std::string> file_name = {"046p1_rt.nc"};
  std::vector<std::string> args = {};
  // The second of two files: samples at 01:30 and 02:00, and this edit.
  std::function<void(CdipFixture&)> second = [](CdipFixture&) {};
};

std::vector<long long> at_minutes(std::initializer_list<int> minutes) {
  std::vector<long long> s;
  // Minutes after midnight may pass 60: 90 is 01:30, 150 is 02:30.
  for (int m : minutes) s.push_back(kMidnight + 60LL * m);
  return s;
}

// A sample belongs to the nearest full hour, half past to the later one, and each hour keeps one
// sample. With minutes {0, 60, 90, 120, 150, 240}, 90 and 120 both fall in hour 2 and 120 wins by
// lying on it; 150 goes to hour 3 alone. Five are kept and one is left out. The lines keep the
// sample's own time, hence "0230" and not "0300".
const HostileCase kCases[] = {
    {"hourly samples", [](CdipFixture&) {}, 0, "", {"0000", "0100"}},
    {"half-hourly: the sample at the full hour, the one at half past in the next hour",
     [](CdipFixture& f) { f.seconds = at_minutes({0, 30, 60, 90}); }, 0,
     "1 spectral time(s) left out: another spectral time of the same hour lies nearer the full "
     "hour",
     {"0000", "0100", "0130"}},
    {"a sample exactly between two hours counts in the later",
     [](CdipFixture& f) { f.seconds = at_minutes({30, 150}); }, 0, "", {"0030", "0230"}},
    {"two samples equally near one hour: the earlier",
     [](CdipFixture& f) { f.seconds = at_minutes({45, 75}); }, 0, "1 spectral time(s) left out",
     {"0045"}},
    {"hourly and half-hourly mixed",
     [](CdipFixture& f) { f.seconds = at_minutes({0, 60, 90, 120, 150, 240}); }, 0,
     "1 spectral time(s) left out", {"0000", "0100", "0200", "0230", "0400"}},
    {"a time not on a whole minute: the minute it starts in",
     [](CdipFixture& f) { f.seconds = {kMidnight + 59, kMidnight + 3600}; }, 0,
     "1 sample time(s) not on a whole minute, taken at the minute they start in",
     {"0000", "0100"}},
    {"a fill value in a coefficient: that band without direction",
     [](CdipFixture& f) { f.set("waveB2Value", 1, 1, kFill); }, 0,
     "1 band(s) without direction, 1 of them with energy, written with r1 = r2 = 0",
     {"0000", "0100"}},
    {"a fill value in the energy density: the sample left out",
     [](CdipFixture& f) { f.set("waveEnergyDensity", 1, 0, kFill); }, 0,
     "1 sample(s) with fill values in waveEnergyDensity left out", {"0000"}},
    {"a NaN energy density: the sample left out",
     [](CdipFixture& f) { f.set("waveEnergyDensity", 0, 1, NAN); }, 0,
     "1 sample(s) with fill values in waveEnergyDensity left out", {"0100"}},
    {"a primary flag that is a fill value counts as missing",
     [](CdipFixture& f) {
       // The flags are empty until this call, so it must precede the indexing.
       f.complete();
       f.primary[0] = kFlagFill;
       // The first sample loses its primary flag, the second just its secondary one. The second is
       // kept, so a missing secondary flag alone leaves no sample out.
       f.secondary[1] = kFlagFill;
     },
     0, "1 sample(s) CDIP flagged questionable (3), bad (4) or missing (9) left out (1 x 9 missing",
     {"0100"}},
    {"a bad sample with its reason left out",
     [](CdipFixture& f) {
       f.complete();
       f.primary[1] = 4;
       // The secondary flag plays no part in leaving the sample out; it shows up in the note's
       // count of reasons.
       f.secondary[1] = 7;
     },
     0, "left out (1 x 4 bad; secondary flags: 1 x 7)", {"0000"}},
    {"not evaluated (2) is kept",
     [](CdipFixture& f) {
       f.complete();
       // Replaces the whole list, so it must have one flag for each of the two samples.
       f.primary = {2, 2};
     },
     0, "", {"0000", "0100"}},
    {"flags stored as floats read as their values",
     [](CdipFixture& f) {
       f.types["waveFlagPrimary"] = NC_FLOAT;
       f.complete();
       // The note must print this as 3, so the flag is read through its stored type.
       f.primary[0] = 3;
     },
     0, "(1 x 3 questionable", {"0100"}},
    {"coefficients stored as doubles",
     [](CdipFixture& f) {
       // As doubles the coefficients carry no fill attribute, and 0.3 is stored closer than a
       // float can hold it.
       for (const char* c : {"waveA1Value", "waveB1Value", "waveA2Value", "waveB2Value"})
         f.types[c] = NC_DOUBLE;
     },
     0, "", {"0000", "0100"}},
    {"no waveB2Value: every band without direction",
     [](CdipFixture& f) { f.omitted = {"waveB2Value"}; }, 0,
     "no waveB2Value: every band is written without direction (r1 = r2 = 0)", {"0000", "0100"}},
    {"no coefficients at all",
     [](CdipFixture& f) {
       f.omitted = {"waveA1Value", "waveB1Value", "waveA2Value", "waveB2Value"};
     },
     0, "no waveA1Value, waveB1Value, waveA2Value, waveB2Value", {"0000", "0100"}},
    {"no flags: every sample kept",
     [](CdipFixture& f) { f.omitted = {"waveFlagPrimary", "waveFlagSecondary"}; }, 0, "",
     {"0000", "0100"}},
    {"a band width off the tiling: a note",
     [](CdipFixture& f) { f.bandwidth = {0.1f, 0.05f}; }, 0,
     "waveBandwidth differs from the bands' tiling in 1 of 2 bands: 0.2000 Hz (0.05, the tool 0.1)",
     {"0000", "0100"}},
    {"a coefficient beyond 1",
     [](CdipFixture& f) { f.set("waveA1Value", 1, 1, 1.5); }, 1,
     "046p1_rt.nc: waveA1Value at 2019-02-08 01:00, band 2: 1.500000 lies outside -1..1", {}},
    {"a coefficient below -1",
     [](CdipFixture& f) { f.set("waveB2Value", 0, 0, -1.01); }, 1,
     "waveB2Value at 2019-02-08 00:00, band 1: -1.010000 lies outside -1..1", {}},
    {"coefficients within 1 whose ratio exceeds 1",
     [](CdipFixture& f) {
       // Each value is inside -1..1, but sqrt(0.64 + 0.64) = 1.131371, so a check of the
       // coefficients one by one would let the band through.
       f.set("waveA1Value", 0, 1, 0.8);
       f.set("waveB1Value", 0, 1, 0.8);
     },
     1, "r1 at 2019-02-08 00:00, band 2: the coefficients give 1.131371, above 1", {}},
    {"a negative energy density",
     [](CdipFixture& f) { f.set("waveEnergyDensity", 0, 0, -0.5); }, 1,
     "waveEnergyDensity at 2019-02-08 00:00, band 1: -0.500000 is not an energy density of 0 or "
     "more",
     {}},
    {"the energy density as text",
     [](CdipFixture& f) { f.types["waveEnergyDensity"] = NC_CHAR; }, 1,
     "046p1_rt.nc: variable waveEnergyDensity is not numeric", {}},
    {"the times as text", [](CdipFixture& f) { f.types["waveTime"] = NC_CHAR; }, 1,
     "variable waveTime is not numeric", {}},
    {"a coefficient as text", [](CdipFixture& f) { f.types["waveA2Value"] = NC_CHAR; }, 1,
     "variable waveA2Value is not numeric", {}},
    {"the energy density on (waveFrequency, waveTime)",
     [](CdipFixture& f) { f.energy_transposed = true; }, 1,
     "variable waveEnergyDensity does not lie on (waveTime, waveFrequency)", {}},
    {"no energy density", [](CdipFixture& f) { f.omitted = {"waveEnergyDensity"}; }, 1,
     "not one of CDIP's wave NetCDF files", {}},
    {"times in hours", [](CdipFixture& f) { f.time_units = "hours since 1970-01-01"; }, 1,
     "waveTime units \"hours since 1970-01-01\": the importer reads times in seconds since "
     "1970-01-01",
     {}},
    {"a time beyond 2049",
     [](CdipFixture& f) {
       // The usual NC_INT ends at 2147483647, in 2038, so the time of 2600000000 s, in 2052, needs
       // a double to be written at all.
       f.types["waveTime"] = NC_DOUBLE;
       f.seconds = {kMidnight, 2600000000LL};
     },
     1,
     "lies outside the years 1950-2049", {}},
    {"band centres finer than the archive's 0.0001 Hz: rounded, with a note",
     [](CdipFixture& f) { f.freqs = {0.09765625f, 0.1953125f}; }, 0,
     "2 band centre(s) rounded to 0.0001 Hz, as the archive holds them", {"0000", "0100"}},
    {"band centres that round to one",
     [](CdipFixture& f) { f.freqs = {0.10001f, 0.10002f}; }, 1,
     "waveFrequency: the band frequencies do not increase at band 2", {}},
    {"band frequencies that do not increase",
     [](CdipFixture& f) { f.freqs = {0.2f, 0.1f}; }, 1,
     "waveFrequency: the band frequencies do not increase at band 2", {}},
    {"100 bands",
     [](CdipFixture& f) {
       // Both lists are rebuilt together to keep their lengths equal. The energies and
       // coefficients are sized later, by complete, from the new number of bands.
       f.freqs.clear();
       f.bandwidth.clear();
       // One band over the limit; the next case is the largest count accepted.
       for (int b = 0; b < 100; ++b) {
         f.freqs.push_back(0.02f + 0.005f * b);
         f.bandwidth.push_back(0.005f);
       }
     },
     1, "100 frequencies, but the archive holds at most 99 bands an hour", {}},
    {"99 bands",
     [](CdipFixture& f) {
       f.freqs.clear();
       f.bandwidth.clear();
       for (int b = 0; b < 99; ++b) {
         // Worked out in whole steps of 0.0001 Hz and divided once, so each centre is the float
         // nearest to a four-decimal value: b = 98 gives 5100 / 10000 = 0.51 Hz. Adding up float
         // steps could drift off those values.
         f.freqs.push_back(static_cast<float>((200 + 50 * b) / 10000.0));
         f.bandwidth.push_back(0.005f);
       }
     },
     0, "", {"0000", "0100"}},
    {"a station name without an NDBC number, under CDIP's name",
     [](CdipFixture& f) { f.station_name = "SCRIPPS PIER"; }, 2,
     "no file name tells the station; give it with --station NUMBER", {}},
    {"the same with --station",
     [](CdipFixture& f) { f.station_name = "SCRIPPS PIER"; }, 0, "", {"0000", "0100"},
     {"073p1_d05.nc"}, {"--station", "46999"}},
    {"an NDBC number in the file's name where the station's name has none",
     [](CdipFixture& f) { f.station_name = "SCRIPPS PIER"; }, 0, "", {"0000", "0100"},
     {"46999_waves.nc"}},
    {"two files of one station, hourly and half-hourly between them",
     [](CdipFixture& f) { f.seconds = at_minutes({0, 60}); }, 0,
     "1 spectral time(s) left out", {"0000", "0100", "0200"},
     {"046p1_d01.nc", "046p1_d02.nc"}},
    {"two deployments at other depths: the second's, with a note",
     [](CdipFixture&) {}, 0,
     "the files give two depths: 550 m and 560 m (046p1_d02.nc); the station file gets the second",
     {"0000", "0100", "0200"}, {"046p1_d01.nc", "046p1_d02.nc"}, {},
     [](CdipFixture& f) { f.depth = 560; }},
};

TEST(CdipHostileFiles, WhatEachGives) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    double depth = 0;  // of the last file
    for (std::size_t i = 0; i < c.file_name.size(); ++i) {
      // Each file starts from a new fixture, so the second does not inherit what the first one's
      // edit left behind.
      CdipFixture f;
      c.edit(f);
      // The second file's times replace those set by edit, which applies to both files; its own
      // edit comes last and can override either. With the first file at 00:00 and 01:00, the
      // samples at 01:30 and 02:00 compete for hour 2, and 02:00 is kept.
      if (i == 1) {
        f.seconds = at_minutes({90, 120});
        c.second(f);
      }
      // Overwritten on each pass, so it ends as the last file's depth, the one the station file
      // must show: 560 where the two files give 550 and 560.
      depth = f.depth;
      write_cdip((dir / c.file_name[i]).string(), f);
    }
    std::vector<std::string> args = c.args;
    // Options go before the file names.
    args.insert(args.end(), c.file_name.begin(), c.file_name.end());
    const ToolResult r = run_import(dir, args);
    // Fatal, because the checks that follow depend on the status: an archive is decoded after
    // success and must be absent after an error.
    ASSERT_EQ(r.status, c.status) << r.err;
    // An empty message is found at position 0, so cases without one pass here whatever the
    // importer prints.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_FALSE(dir.exists("46999_19.02"));
      continue;
    }
    std::vector<std::string> kept;
    const std::vector<DecodedHour> hours = decode_archive(dir.read("46999_19.02"));
    for (const DecodedHour& h : hours) {
      char hhmm[8];
      std::snprintf(hhmm, sizeof hhmm, "%02d%02d", h.date.hh, h.date.mn);
      kept.push_back(hhmm);
    }
    // Compares the whole list, so an extra hour, a missing one or a wrong order all fail.
    EXPECT_EQ(kept, c.kept);
    const std::string station = dir.read("46999.station");
    // The file stores floats, and 32.9f widened to double is about 32.900002; the station file
    // must still show the short form.
    EXPECT_NE(station.find("latitude 32.9\nlongitude -117.3\n"), std::string::npos) << station;
    // The line break is part of the search, so that 550 does not match a longer number; the cast
    // to int avoids the decimals to_string gives a double.
    EXPECT_NE(station.find("depth " + std::to_string(static_cast<int>(depth)) + "\n"),
              std::string::npos)
        << station;
  }
}

// A band's directions from its coefficients: r1 = sqrt(a1^2 + b1^2), alpha1
// = atan2(b1, a1) in the compass frame, r2 likewise, alpha2 = atan2(b2,
// a2) / 2 on the side of alpha1; fill values give a band without direction.
TEST(CdipHostileFiles, DirectionsFromTheCoefficients) {
  struct Case {
    double a1, b1, a2, b2;
    double r1, alpha1, r2, alpha2;  // as the archive holds them
  };
  // The archive's rounding is built in: atan2(0.4, 0.3) is 53.13 degrees, expected as 53.1.
  // Halving an angle leaves alpha2 open by 180 degrees, so rows one and two share a2 and b2 and
  // still differ: 0 is nearer to 53.1, 180 nearer to 233.1.
  const Case cases[] = {
      {0.3, 0.4, 0.2, 0.0, 0.50, 53.1, 0.20, 0},     // alpha2 0 lies nearer 53 than 180
      {-0.3, -0.4, 0.2, 0.0, 0.50, 233.1, 0.20, 180},  // the mean direction behind: 180
      {0.0, -0.6, -0.3, 0.0, 0.60, 270, 0.30, 270},  // atan2(0, -0.3) / 2 = 90, or 270
      {0.6, 0.0, 0.0, 0.5, 0.60, 0, 0.50, 45},      // from the north
      {kFill, 0.4, 0.2, 0.0, 0, 0, 0, 0},            // a fill value: no direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a1 << " " << c.b1 << " " << c.a2 << " " << c.b2);
    Scratch dir;
    CdipFixture f;
    // Changes the first band of the first sample; the rest of the file keeps its defaults and
    // stays valid.
    f.set("waveA1Value", 0, 0, c.a1);
    f.set("waveB1Value", 0, 0, c.b1);
    f.set("waveA2Value", 0, 0, c.a2);
    f.set("waveB2Value", 0, 0, c.b2);
    write_cdip((dir / "046p1_rt.nc").string(), f);
    const ToolResult r = run_import(dir, {"046p1_rt.nc"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<DecodedHour> hours = decode_archive(dir.read("46999_19.02"));
    // Two hours even in the case with a fill value: a band without direction does not cost its
    // hour.
    ASSERT_EQ(hours.size(), 2u);
    const BandSet& b = hours[0].i_bands;
    EXPECT_NEAR(b.r1[1], c.r1, 1e-6);
    EXPECT_NEAR(b.r2[1], c.r2, 1e-6);
    // Where r1 is 0 there is no direction to compare, so the angles in the last row are
    // placeholders.
    if (c.r1 > 0) {
      // A plain difference, not one around the circle: north must read back as 0 here, and 360
      // would fail.
      EXPECT_NEAR(b.alpha1_from_deg[1], c.alpha1, 1e-4);
      EXPECT_NEAR(b.alpha2_from_deg[1], c.alpha2, 1e-4);
    }
  }
}

}  // namespace
}  // namespace buoyspec::import_test
