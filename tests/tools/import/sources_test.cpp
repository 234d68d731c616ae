// NDBC's realtime files and its spectral NetCDF files: the samples imported
// and every band value compared with the files, read here independently of
// the importer; the same month in the historical and the realtime layout;
// the realtime meteorology with its "MM" markers; the station file.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/station_file.hpp"
#include "formats/stamps.hpp"
#include "import_support.hpp"

namespace buoyspec::import_test {
namespace {

std::vector<std::string> args_of(const std::vector<std::string>& files,
                                 const std::vector<std::string>& more = {}) {
  std::vector<std::string> args(more);
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

float value_of(const std::string& text) { return std::stof(text); }
bool missing(const std::string& text) { return std::stod(text) == 999.0; }

// The realtime sample: 149 hours of 46 bands, oldest first in the archive,
// every value the file's, the bands without direction written with
// r1 = r2 = 0.
TEST(ImportSources, RealtimeSampleGivesEveryValueOfTheFiles) {
  Scratch dir;
  copy_samples(dir, realtime_41010());
  ToolResult r = run_import(dir, args_of(realtime_41010()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "41010_20.06: 149 hours, 46 bands, 149 hours without meteorology, 0 hours without "
            "spectral lines, 1435 bands without direction in 149 hours\n"
            "41010.station: the sources of 1 archive file, no position\n");
  // The note names the first five hours and counts the rest.
  EXPECT_NE(r.err.find("note: 41010_20.06: 1435 band(s) without direction, 0 of them with "
                       "energy, written with r1 = r2 = 0, in 149 hours: 2020-06-01 00:50 (11), "
                       "2020-06-01 02:50 (11), 2020-06-01 03:50 (12), 2020-06-01 04:50 (12), "
                       "2020-06-01 05:50 (11) and 144 more\n"),
            std::string::npos)
      << r.err;

  std::map<std::string, RealtimeFile> files;
  for (const std::string& name : realtime_41010())
    files[name] = parse_realtime(read_text(sample_path(name)));
  const RealtimeFile& w = files["41010.data_spec"];
  const RealtimeFile& d = files["41010.swdir"];
  const RealtimeFile& i = files["41010.swdir2"];
  const RealtimeFile& j = files["41010.swr1"];
  const RealtimeFile& k = files["41010.swr2"];
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_20.06"));
  ASSERT_EQ(hours.size(), 149u);
  ASSERT_EQ(w.times.size(), 149u);
  int without_direction = 0;
  for (std::size_t h = 0; h < hours.size(); ++h) {
    const std::size_t row = w.times.size() - 1 - h;  // the files run newest first
    const DecodedHour& hour = hours[h];
    SCOPED_TRACE("hour " + std::to_string(h));
    const std::array<int, 5>& t = w.times[row];
    EXPECT_EQ(hour.date.yy, t[0] % 100);
    EXPECT_EQ(hour.date.mm, t[1]);
    EXPECT_EQ(hour.date.dd, t[2]);
    EXPECT_EQ(hour.date.hh, t[3]);
    EXPECT_EQ(hour.date.mn, t[4]);
    EXPECT_TRUE(hour.dates_agree);
    ASSERT_EQ(hour.nband, 46);
    ASSERT_EQ(hour.k_count, 46);
    ASSERT_EQ(hour.i_count, 46);
    for (const RealtimeFile* f : {&d, &i, &j, &k}) ASSERT_EQ(f->times[row], t);
    for (std::size_t b = 0; b < 46; ++b) {
      const int s = static_cast<int>(b) + 1;
      const auto& [energy, freq] = w.bands[row][b];
      EXPECT_EQ(hour.k_bands.freq_hz[s], value_of(freq)) << freq;
      EXPECT_EQ(hour.i_bands.freq_hz[s], value_of(freq)) << freq;
      EXPECT_EQ(hour.k_bands.energy_m2_hz[s], value_of(energy)) << freq;
      EXPECT_EQ(hour.i_bands.energy_m2_hz[s], value_of(energy)) << freq;
      for (const RealtimeFile* f : {&d, &i, &j, &k}) ASSERT_EQ(f->bands[row][b].second, freq);
      const std::string& a1 = d.bands[row][b].first;
      const std::string& a2 = i.bands[row][b].first;
      const std::string& r1 = j.bands[row][b].first;
      const std::string& r2 = k.bands[row][b].first;
      const bool directed = !missing(a1) && !missing(a2) && !missing(r1) && !missing(r2);
      if (!directed) ++without_direction;
      EXPECT_EQ(hour.i_bands.r1[s], directed ? value_of(r1) : 0.0f) << freq;
      EXPECT_EQ(hour.i_bands.r2[s], directed ? value_of(r2) : 0.0f) << freq;
      EXPECT_EQ(hour.i_bands.alpha1_from_deg[s], missing(a1) ? 0.0f : value_of(a1)) << freq;
      EXPECT_EQ(hour.i_bands.alpha2_from_deg[s], missing(a2) ? 0.0f : value_of(a2)) << freq;
    }
  }
  EXPECT_EQ(without_direction, 1435);
  // The tool reads the archive as it reads any other.
  ToolResult tool = run_tool(dir, "41010_20.06\n0\n99999999\n0\n0\nx.out\n");
  ASSERT_EQ(tool.status, 0) << tool.err;
  EXPECT_EQ(lines_of(dir.read("x.out")).size(), 149u);
}

// The stored integers of one variable of the NetCDF sample, time-major.
std::vector<int> netcdf_values(int nc, const char* name) {
  int var = -1;
  EXPECT_EQ(nc_inq_varid(nc, name, &var), NC_NOERR) << name;
  std::vector<int> v(100 * 64);
  EXPECT_EQ(nc_get_var_int(nc, var, v.data()), NC_NOERR) << name;
  return v;
}

// A value of the sample (in units of 1e-05) in units of 10^-places, rounded
// half away from zero as the archive's fields are.
long in_units(int stored, int places) {
  const long divisor = static_cast<long>(std::lround(std::pow(10.0, 5 - places)));
  const long q = stored / divisor, rest = stored % divisor;
  return 2 * rest >= divisor ? q + 1 : q;
}

TEST(ImportSources, NetCdfSampleGivesEveryValueAfterItsScaleFactorAndThePosition) {
  Scratch dir;
  copy_samples(dir, {"42098w9999.nc"});
  ToolResult r = run_import(dir, {"42098w9999.nc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "42098_15.06: 100 hours, 64 bands, 100 hours without meteorology, 0 hours without "
            "spectral lines, 704 bands without direction in 11 hours\n"
            "42098.station: position 27.59, -82.931 (42098w9999.nc)\n");

  int nc = -1;
  ASSERT_EQ(nc_open(sample_path("42098w9999.nc").c_str(), NC_NOWRITE, &nc), NC_NOERR);
  std::vector<int> seconds(100);
  std::vector<float> freqs(64);
  float lat = 0, lon = 0;
  int var = -1;
  ASSERT_EQ(nc_inq_varid(nc, "time", &var), NC_NOERR);
  ASSERT_EQ(nc_get_var_int(nc, var, seconds.data()), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(nc, "frequency", &var), NC_NOERR);
  ASSERT_EQ(nc_get_var_float(nc, var, freqs.data()), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(nc, "latitude", &var), NC_NOERR);
  ASSERT_EQ(nc_get_var_float(nc, var, &lat), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(nc, "longitude", &var), NC_NOERR);
  ASSERT_EQ(nc_get_var_float(nc, var, &lon), NC_NOERR);
  const std::vector<int> e = netcdf_values(nc, "spectral_wave_density");
  const std::vector<int> a1 = netcdf_values(nc, "mean_wave_dir");
  const std::vector<int> a2 = netcdf_values(nc, "principal_wave_dir");
  const std::vector<int> r1 = netcdf_values(nc, "wave_spectrum_r1");
  const std::vector<int> r2 = netcdf_values(nc, "wave_spectrum_r2");
  nc_close(nc);

  const std::vector<DecodedHour> hours = decode_archive(dir.read("42098_15.06"));
  ASSERT_EQ(hours.size(), 100u);
  for (std::size_t h = 0; h < hours.size(); ++h) {
    const DecodedHour& hour = hours[h];
    SCOPED_TRACE("hour " + std::to_string(h));
    const std::time_t when = seconds[h];
    std::tm utc{};
    gmtime_r(&when, &utc);
    EXPECT_EQ(hour.date.yy, utc.tm_year % 100);
    EXPECT_EQ(hour.date.mm, utc.tm_mon + 1);
    EXPECT_EQ(hour.date.dd, utc.tm_mday);
    EXPECT_EQ(hour.date.hh, utc.tm_hour);
    EXPECT_EQ(hour.date.mn, utc.tm_min);
    ASSERT_EQ(hour.nband, 64);
    ASSERT_EQ(hour.k_count, 64);
    for (std::size_t b = 0; b < 64; ++b) {
      const int s = static_cast<int>(b) + 1;
      const std::size_t at = h * 64 + b;
      SCOPED_TRACE("band " + std::to_string(freqs[b]));
      EXPECT_EQ(std::lround(hour.k_bands.freq_hz[s] * 10000.0), std::lround(freqs[b] * 10000.0));
      // The 'K' lines hold 1e-05 m^2/Hz: the stored integer itself.
      EXPECT_EQ(std::lround(hour.k_bands.energy_m2_hz[s] * 1e5), e[at]);
      EXPECT_EQ(std::lround(hour.i_bands.energy_m2_hz[s] * 1e3), in_units(e[at], 3));
      const bool directed = a1[at] != kNetCdfFill && a2[at] != kNetCdfFill &&
                            r1[at] != kNetCdfFill && r2[at] != kNetCdfFill;
      EXPECT_EQ(std::lround(hour.i_bands.r1[s] * 100), directed ? in_units(r1[at], 2) : 0);
      EXPECT_EQ(std::lround(hour.i_bands.r2[s] * 100), directed ? in_units(r2[at], 2) : 0);
      EXPECT_EQ(std::lround(hour.i_bands.alpha1_from_deg[s] * 10),
                a1[at] == kNetCdfFill ? 0 : in_units(a1[at], 1));
      EXPECT_EQ(std::lround(hour.i_bands.alpha2_from_deg[s] * 10),
                a2[at] == kNetCdfFill ? 0 : in_units(a2[at], 1));
    }
  }

  std::string error;
  std::optional<StationInfo> info = parse_station_file(dir.read("42098.station"), error);
  ASSERT_TRUE(info.has_value()) << error;
  EXPECT_EQ(info->station, 42098);
  ASSERT_TRUE(info->latitude_deg && info->longitude_deg);
  EXPECT_EQ(static_cast<float>(*info->latitude_deg), lat);
  EXPECT_EQ(static_cast<float>(*info->longitude_deg), lon);
  EXPECT_EQ(info->source, "42098w9999.nc");
  // Every hour's spectrum from the NetCDF file.
  ASSERT_EQ(info->archives.size(), 1u);
  const ArchiveSources& a = info->archives[0];
  EXPECT_EQ(a.archive, "42098_15.06");
  ASSERT_EQ(a.inputs.size(), 1u);
  EXPECT_EQ(a.inputs[0].name, "42098w9999.nc");
  EXPECT_EQ(a.inputs[0].source, HourSource::Netcdf);
  ASSERT_EQ(a.spans.size(), 1u);
  EXPECT_EQ(a.spans[0].source, HourSource::Netcdf);
  EXPECT_EQ(a.spans[0].first_hour, epoch_hours_of({2015, 6, 9, 11}));
  EXPECT_EQ(a.spans[0].last_hour - a.spans[0].first_hour, 99);
}

// The realtime files rewritten in the historical layout: oldest row first,
// the band frequencies in the header, r1 and r2 as hundredths, 999 where
// a band has no direction.
std::string as_historical(const RealtimeFile& f, bool ratios) {
  std::string text = "#YY  MM DD hh mm";
  for (const auto& band : f.bands.front()) text += " " + band.second;
  text += "\n";
  char buf[64];
  for (std::size_t row = f.times.size(); row-- > 0;) {
    const std::array<int, 5>& t = f.times[row];
    std::snprintf(buf, sizeof buf, "%04d %02d %02d %02d %02d", t[0], t[1], t[2], t[3], t[4]);
    text += buf;
    for (const auto& band : f.bands[row]) {
      if (ratios && !missing(band.first))
        text += " " + std::to_string(std::lround(std::stod(band.first) * 100));
      else if (ratios)
        text += " 999";
      else
        text += " " + band.first;
    }
    text += "\n";
  }
  return text;
}

TEST(ImportSources, AMonthInTheHistoricalAndTheRealtimeLayoutGivesTheSameArchive) {
  Scratch realtime, historical;
  copy_samples(realtime, realtime_41010());
  ToolResult a = run_import(realtime, args_of(realtime_41010()));
  ASSERT_EQ(a.status, 0) << a.err;
  const char* letters = "wdijk";
  std::vector<std::string> names;
  for (std::size_t n = 0; n < 5; ++n) {
    const RealtimeFile f = parse_realtime(read_text(sample_path(realtime_41010()[n])));
    // The sample keeps one band layout throughout, as the header needs.
    for (const auto& row : f.bands) {
      ASSERT_EQ(row.size(), f.bands.front().size());
      for (std::size_t b = 0; b < row.size(); ++b)
        ASSERT_EQ(row[b].second, f.bands.front()[b].second);
    }
    names.push_back(std::string("41010") + letters[n] + "2020.txt");
    historical.write(names.back(), as_historical(f, letters[n] == 'j' || letters[n] == 'k'));
  }
  ToolResult b = run_import(historical, names);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  const std::string text = historical.read("41010_20.06");
  EXPECT_EQ(text, realtime.read("41010_20.06"));
  EXPECT_EQ(decode_archive(text).size(), 149u);
}

// The realtime meteorology, newest first with "MM" for what a row lacks:
// each value from the row nearest the spectral time that has it.
TEST(ImportSources, RealtimeMeteorologyWithMissingMarkers) {
  Scratch dir;
  copy_samples(dir, realtime_41010());
  dir.write("41010.txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS "
            "PTDY  TIDE\n"
            "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa  degC  degC  degC  nmi  "
            "hPa    ft\n"
            "2020 06 08 03 50 140  6.0  7.0    MM    MM    MM  MM 1015.2  28.1  29.0  24.1   MM "
            "-0.8    MM\n"
            "2020 06 08 03 40 150  5.0  6.0   1.1    MM   4.9 196 1015.3  28.0  29.1  24.0   MM   "
            "MM    MM\n");
  std::vector<std::string> files = realtime_41010();
  files.push_back("41010.txt");
  ToolResult missing_height = run_import(dir, files);
  EXPECT_EQ(missing_height.status, 2);
  EXPECT_NE(missing_height.err.find("--anemometer-height METRES is required with "
                                    "meteorological files (41010.txt)"),
            std::string::npos)
      << missing_height.err;
  ToolResult r = run_import(dir, args_of(files, {"--anemometer-height", "4"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Newest first is the realtime files' order, not a disorder.
  EXPECT_EQ(r.err.find("out of time order"), std::string::npos) << r.err;
  const std::vector<DecodedHour> hours = decode_archive(dir.read("41010_20.06"));
  ASSERT_EQ(hours.size(), 149u);
  const MetFields& last = hours.back().met;
  EXPECT_EQ(hours.back().date.hh, 3);
  EXPECT_EQ(hours.back().date.mn, 50);
  EXPECT_EQ(last.ihum, 40);
  EXPECT_EQ(last.wdir, 1400);
  EXPECT_EQ(last.ws, 600);
  EXPECT_EQ(last.pres, 10152);
  EXPECT_EQ(last.tair, 281);
  EXPECT_EQ(last.tsea, 2900);
  EXPECT_EQ(last.tdew, 241);
  EXPECT_EQ(last.hsig, 11);   // from the 03:40 row
  EXPECT_EQ(last.tavg, 49);   // from the 03:40 row
  EXPECT_EQ(last.wvdir, 196);  // from the 03:40 row
  // The other hours have no met row: the missing markers, the wave values
  // from the density.
  const MetFields& first = hours.front().met;
  EXPECT_EQ(first.ws, 9900);
  EXPECT_EQ(first.wdir, 9990);
  EXPECT_NE(first.hsig, 0);
}

TEST(ImportSources, PositionFromTheCommandLineWritesTheStationFile) {
  Scratch dir;
  copy_samples(dir, realtime_41010());
  // Both forms of the position give the same station file, naming the flag.
  const struct {
    std::vector<std::string> args;
    const char* flag;
  } forms[] = {{{"--position", "28.878,-78.485"}, "--position"},
               {{"--lat", "28.878", "--lon", "-78.485"}, "--lat/--lon"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.flag);
    ToolResult r = run_import(dir, args_of(realtime_41010(), form.args));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n41010.station: position 28.878, -78.485 (" + std::string(form.flag) +
                         ")\n"),
              std::string::npos)
        << r.out;
    std::string error;
    std::optional<StationInfo> info = parse_station_file(dir.read("41010.station"), error);
    ASSERT_TRUE(info.has_value()) << error;
    EXPECT_EQ(info->station, 41010);
    EXPECT_EQ(info->latitude_deg, 28.878);
    EXPECT_EQ(info->longitude_deg, -78.485);
    EXPECT_EQ(info->source, form.flag);
  }

  // Without a position the station file keeps the earlier one, and gets
  // the sources of the hours written.
  ToolResult again = run_import(dir, realtime_41010());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\n41010.station: the sources of 1 archive file, the position as "
                           "before\n"),
            std::string::npos)
      << again.out;
  std::string error;
  std::optional<StationInfo> info = parse_station_file(dir.read("41010.station"), error);
  ASSERT_TRUE(info.has_value()) << error;
  EXPECT_EQ(info->latitude_deg, 28.878);
  EXPECT_EQ(info->source, "--lat/--lon");
  ASSERT_EQ(info->archives.size(), 1u);
  EXPECT_EQ(info->archives[0].archive, "41010_20.06");
}

// The station file says, for each archive file written, which files its
// hours came from and of what kind, in runs of hours; a later import keeps
// what an earlier one said of other months, and replaces what it said of
// the months written again. Old station files stay readable.
TEST(ImportSources, TheStationFileTellsWhereEachMonthsHoursCameFrom) {
  const auto hour = [](int y, int m, int d, int h) {
    return epoch_hours_of({y, m, d, h});
  };
  struct Case {
    const char* name;
    std::string earlier;  // the station file before the import ("": none)
    std::vector<std::string> files;
    std::vector<ArchiveSources> archives;  // as the station file holds them after
    std::optional<double> latitude;
  };
  const std::vector<std::string> historical = spectral_41010();
  const std::vector<SourceFile> historical_inputs = {
      {HourSource::Historical, "41010d2019part.txt.gz"}, {HourSource::Historical, "41010i2019part.txt.gz"},
      {HourSource::Historical, "41010j2019part.txt.gz"}, {HourSource::Historical, "41010k2019part.txt.gz"},
      {HourSource::Historical, "41010w2019part.txt.gz"}};
  const ArchiveSources february{"41010_19.02", historical_inputs,
                                {{HourSource::Historical, hour(2019, 2, 6, 1), hour(2019, 2, 10, 11)}}};
  const ArchiveSources june{
      "41010_20.06",
      {{HourSource::Realtime, "41010.data_spec"}, {HourSource::Realtime, "41010.swdir"},
       {HourSource::Realtime, "41010.swdir2"}, {HourSource::Realtime, "41010.swr1"},
       {HourSource::Realtime, "41010.swr2"}},
      {{HourSource::Realtime, hour(2020, 6, 1, 1), hour(2020, 6, 8, 4)}}};
  const std::string old_style = "# buoyspec station file\nstation 41010\nlatitude 28.878\nlongitude -78.485\n";
  const Case cases[] = {
      {"historical files", "", historical, {february}, std::nullopt},
      {"realtime files", "", realtime_41010(), {june}, std::nullopt},
      {"an old station file keeps its position", old_style, historical, {february}, 28.878},
      {"another month is kept", old_style + "archive 41010_20.06\ninput realtime 41010.swr1\n",
       historical,
       {{"41010_20.06", {{HourSource::Realtime, "41010.swr1"}}, {}}, february},
       28.878},
      {"the same month is replaced",
       "station 41010\narchive 41010_19.02\ninput realtime x\nhours realtime 2019-02-06T01 "
       "2019-02-06T01\n",
       historical,
       {february},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    copy_samples(dir, c.files);
    if (!c.earlier.empty()) dir.write("41010.station", c.earlier);
    ToolResult r = run_import(dir, c.files);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string error;
    const std::optional<StationInfo> info = parse_station_file(dir.read("41010.station"), error);
    ASSERT_TRUE(info.has_value()) << error;
    EXPECT_EQ(info->latitude_deg, c.latitude);
    ASSERT_EQ(info->archives.size(), c.archives.size());
    for (std::size_t i = 0; i < c.archives.size(); ++i) {
      const ArchiveSources& got = info->archives[i];
      const ArchiveSources& want = c.archives[i];
      EXPECT_EQ(got.archive, want.archive);
      ASSERT_EQ(got.inputs.size(), want.inputs.size()) << got.archive;
      for (std::size_t f = 0; f < want.inputs.size(); ++f) {
        EXPECT_EQ(got.inputs[f].name, want.inputs[f].name);
        EXPECT_EQ(got.inputs[f].source, want.inputs[f].source) << want.inputs[f].name;
      }
      ASSERT_EQ(got.spans.size(), want.spans.size()) << got.archive;
      for (std::size_t k = 0; k < want.spans.size(); ++k) {
        EXPECT_EQ(got.spans[k].source, want.spans[k].source);
        EXPECT_EQ(got.spans[k].first_hour, want.spans[k].first_hour);
        EXPECT_EQ(got.spans[k].last_hour, want.spans[k].last_hour);
      }
    }
  }

  // An hour without spectral lines has no source: it ends a run of hours.
  Scratch gap;
  copy_samples(gap, historical);
  // Without its energy density row the hour has no bands (without a
  // direction row it would keep them, undirected).
  const std::string w = "41010w2019part.txt.gz";
  write_gz((gap / w).string(), without_row(read_text(sample_path(w)), 34));  // 2019-02-07 11:40
  ASSERT_EQ(run_import(gap, historical).status, 0);
  std::string error;
  const std::optional<StationInfo> info = parse_station_file(gap.read("41010.station"), error);
  ASSERT_TRUE(info && info->archives.size() == 1u) << error;
  const std::vector<SourceSpan>& spans = info->archives[0].spans;
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].last_hour, hour(2019, 2, 7, 11));
  EXPECT_EQ(spans[1].first_hour, hour(2019, 2, 7, 13));
  EXPECT_FALSE(info->archives[0].source_of(hour(2019, 2, 7, 12)));
  EXPECT_EQ(info->archives[0].source_of(hour(2019, 2, 7, 13)), HourSource::Historical);
}

// Renamed files import by what they hold; the station then comes from
// another file's name or from --station.
TEST(ImportSources, RenamedFilesAreToldByTheirContents) {
  Scratch reference;
  copy_samples(reference, realtime_41010());
  ASSERT_EQ(run_import(reference, realtime_41010()).status, 0);

  Scratch dir;
  std::vector<std::string> renamed;
  for (const std::string& name : realtime_41010()) {
    renamed.push_back("download-" + name.substr(6) + ".dat");
    dir.write(renamed.back(), read_text(sample_path(name)));
  }
  ToolResult no_station = run_import(dir, renamed);
  EXPECT_EQ(no_station.status, 2);
  EXPECT_NE(no_station.err.find("no file name tells the station; give it with --station NUMBER"),
            std::string::npos)
      << no_station.err;
  ToolResult r = run_import(dir, args_of(renamed, {"--station", "41010"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("41010_20.06"), reference.read("41010_20.06"));
}

}  // namespace
}  // namespace buoyspec::import_test
