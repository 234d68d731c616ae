// NDBC's spectral NetCDF files, one per station and year, read through the
// netCDF C library (netcdf_file.hpp): the variables spectral_wave_density,
// mean_wave_dir, principal_wave_dir, wave_spectrum_r1 and wave_spectrum_r2
// on (time, frequency, latitude, longitude), time in seconds since 1970,
// integers with a scale_factor and a _FillValue; the buoy's position in the
// latitude and longitude variables. Recognised by those variables, else by
// NDBC's names.
//
// The library reads the file in a child process (netcdf_child.hpp), which
// sends the rows as plain data. The rows are reduced to hours as they are
// read: of each hour only the time nearest the full hour is read and sent,
// the others counted as left out, so that a file of a million one-minute
// rows takes the memory and time of its hours.
#include <algorithm>
#include <bit>
#include <map>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "fields/run_error.hpp"
#include "ingest/file_name.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/clock.hpp"
#include "ingest/netcdf_child.hpp"
#include "ingest/netcdf_file.hpp"

namespace buoyspec::import {

const char kNdbcNetCdfNotOne[] =
    "not one of NDBC's spectral NetCDF files: it lacks the dimensions time and frequency or all "
    "of the variables spectral_wave_density, mean_wave_dir, principal_wave_dir, "
    "wave_spectrum_r1, wave_spectrum_r2";

namespace {

constexpr struct {
  const char* name;
  Kind kind;
} kVariables[] = {{"spectral_wave_density", Kind::Density},
                  {"mean_wave_dir", Kind::Alpha1},
                  {"principal_wave_dir", Kind::Alpha2},
                  {"wave_spectrum_r1", Kind::R1},
                  {"wave_spectrum_r2", Kind::R2}};

// More bands than the archive holds cannot be imported, and a dimension
// that claims millions of them must not size a buffer.
constexpr std::size_t kMaxFrequencies = 99;
constexpr std::size_t kTimeChunk = 4096;
// 1950-01-01 00:00 and 2050-01-01 00:00 in seconds since 1970.
constexpr double kFirstSecond = -7305.0 * 86400;
constexpr double kEndSecond = 29220.0 * 86400;

// Checks that `var` lies on (time, frequency[, latitude, longitude]) with one
// position.
void check_shape(const NcFile& nc, int var, const char* name, int time_dim, int freq_dim) {
  const std::vector<int> dims = nc.dims_of(var);
  bool ok = dims.size() >= 2 && dims[0] == time_dim && dims[1] == freq_dim;
  for (std::size_t i = 2; ok && i < dims.size(); ++i) ok = nc.length(dims[i]) == 1;
  if (!ok)
    nc.fail(std::string("variable ") + name +
            " does not lie on (time, frequency, latitude, longitude) with one position");
}

// A time in seconds as whole minutes since 1970, checked.
std::int64_t minute_of(const NcFile& nc, double s) {
  if (!std::isfinite(s) || std::fabs(s) > 1e13 || std::fmod(s, 60.0) != 0)
    nc.fail("time " + std::to_string(s) + " s is not a whole minute since 1970");
  // A stamp yymmddhh names the years 1950 to 2049.
  if (s < kFirstSecond || s >= kEndSecond)
    nc.fail("time " + std::to_string(static_cast<long long>(s)) +
            " s lies outside the years 1950-2049 that an archive's stamps name");
  return static_cast<std::int64_t>(s) / 60;
}

}  // namespace

bool ndbc_netcdf_contents(const Probe& probe) {
  for (const auto& v : kVariables)
    if (std::find(probe.variables->begin(), probe.variables->end(), v.name) !=
        probe.variables->end())
      return true;
  return false;
}

// NDBC's NetCDF names, and any of its names that tells a kind: a NetCDF
// file under a text file's name is still read (and one named as a met file
// refused).
NameHint ndbc_netcdf_name(std::string_view path) {
  const NameFacts facts = facts_of_name(path);
  NameHint hint;
  hint.fits = facts.layout == Layout::NetCdf || facts.kind.has_value();
  if (hint.fits) hint.station = facts.station;
  return hint;
}

namespace {

// The file's times, reduced to hours as they are read: of each hour the
// tool counts a time in, the time nearest the full hour (the earlier of two
// equally near), and which whole minutes of that hour the file holds.
struct HourTimes {
  std::int64_t kept = 0;
  std::uint64_t minutes = 0;  // bit i: the minute `hour - 30 + i`
};

// Reads the times and checks them: whole minutes since 1970 within the years
// 1950-2049. `in_order`: whether they never go back.
std::map<std::int64_t, HourTimes> hours_of(const NcFile& nc, int time_var, std::size_t nt,
                                           bool& in_order) {
  std::map<std::int64_t, HourTimes> hours;
  std::vector<double> seconds(kTimeChunk);
  std::int64_t last = 0;
  in_order = true;
  for (std::size_t first = 0; first < nt; first += kTimeChunk) {
    const std::size_t n = std::min(kTimeChunk, nt - first);
    nc.check(nc_get_vara_double(nc.id(), time_var, &first, &n, seconds.data()), "time");
    for (std::size_t t = 0; t < n; ++t) {
      const std::int64_t m = minute_of(nc, seconds[t]);
      if (first + t > 0 && m < last) in_order = false;
      last = m;
      const std::int64_t hour = archive_hour(m);
      auto [it, fresh] = hours.try_emplace(hour, HourTimes{m, 0});
      if (!fresh && nearer(m, it->second.kept, hour)) it->second.kept = m;
      it->second.minutes |= std::uint64_t{1} << (m - (hour - 30));
    }
  }
  return hours;
}

// The reader's work, in the child: every check, then the rows of the times
// kept, variable by variable.
void read_file(const std::string& path, ChildIntake& out) {
  NcFile nc(path);
  std::optional<std::string> station;
  if (std::optional<std::string> text = nc.text(NC_GLOBAL, "station")) {
    if (text->empty()) nc.fail("its attribute station is empty: it names no station");
    std::string lower;
    for (char c : *text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    station = lower;
  }

  const std::optional<int> time_dim = nc.dimension("time");
  const std::optional<int> freq_dim = nc.dimension("frequency");
  const std::optional<int> time_var = nc.variable("time");
  const std::optional<int> freq_var = nc.variable("frequency");
  bool any = false;
  for (const auto& v : kVariables) any = any || nc.variable(v.name).has_value();
  if (!any || !time_dim || !freq_dim || !time_var || !freq_var)
    nc.fail(kNdbcNetCdfNotOne);
  const std::optional<Position> position = position_of(nc, path);

  const std::size_t nf = nc.length(*freq_dim);
  const std::size_t nt = nc.length(*time_dim);
  if (nf == 0) nc.fail("no frequencies");
  if (nf > kMaxFrequencies)
    nc.fail(std::to_string(nf) + " frequencies, but the archive holds at most 99 bands an hour");
  if (nc.dims_of(*freq_var) != std::vector<int>{*freq_dim})
    nc.fail("the variable frequency does not lie on the dimension frequency");
  if (nc.dims_of(*time_var) != std::vector<int>{*time_dim})
    nc.fail("the variable time does not lie on the dimension time");

  nc.require_numbers(*freq_var, "frequency");
  nc.require_numbers(*time_var, "time");
  nc.require_room(*freq_var, "frequency");
  nc.require_room(*time_var, "time");

  std::vector<double> f(nf);
  nc.check(nc_get_var_double(nc.id(), *freq_var, f.data()), "frequency");
  const bool single = nc.type_of(*freq_var) == NC_FLOAT;
  std::vector<Decimal> freqs;
  std::vector<std::string> labels;
  for (double v : f) {
    std::optional<Decimal> d = decimal_of_binary(v, single);
    if (!d) nc.fail("a frequency that is not a number");
    freqs.push_back(*d);
    labels.push_back(text_of(*d));
  }
  const ChildIntake::LayoutId bands = out.layout_of(freqs, {}, printable(path) + ": frequency: ");

  const std::string units = nc.text(*time_var, "units").value_or("");
  if (!seconds_since_1970(units))
    nc.fail("time units \"" + printable(units) +
            "\": the importer reads times in seconds since 1970-01-01");

  // Every variable checked before any of their values is asked for.
  struct Variable {
    const char* name;
    Kind kind;
    int var;
    Scaling scaling;
    std::size_t ndims;
  };
  std::vector<Variable> variables;
  for (const auto& variable : kVariables) {
    std::optional<int> var = nc.variable(variable.name);
    if (!var) continue;
    check_shape(nc, *var, variable.name, *time_dim, *freq_dim);
    nc.require_numbers(*var, variable.name);
    nc.require_room(*var, variable.name);
    variables.push_back({variable.name, variable.kind, *var, scaling_of(nc, *var, variable.name),
                         nc.dims_of(*var).size()});
  }

  bool in_order = true;
  const std::map<std::int64_t, HourTimes> hours = hours_of(nc, *time_var, nt, in_order);
  std::size_t left_out = 0;
  for (const auto& [hour, times] : hours)
    left_out += static_cast<std::size_t>(std::popcount(times.minutes)) - 1;

  std::vector<double> stored(nf);
  std::vector<long long> stored_integers(nf);
  std::vector<double> seconds(kTimeChunk);
  std::vector<Cell> cells;
  for (const Variable& variable : variables) {
    const Scaling& scaling = variable.scaling;
    const ChildIntake::FileId file =
        out.open_spectral(path, variable.kind, Layout::NetCdf, /*fractions=*/true);
    for (std::size_t first = 0; first < nt; first += kTimeChunk) {
      const std::size_t n = std::min(kTimeChunk, nt - first);
      nc.check(nc_get_vara_double(nc.id(), *time_var, &first, &n, seconds.data()), "time");
      for (std::size_t t = 0; t < n; ++t) {
        const std::int64_t minutes = minute_of(nc, seconds[t]);
        if (hours.at(archive_hour(minutes)).kept != minutes) continue;
        std::vector<std::size_t> start(variable.ndims, 0), count(variable.ndims, 1);
        start[0] = first + t;
        count[1] = nf;
        if (scaling.integers)
          nc.check(nc_get_vara_longlong(nc.id(), variable.var, start.data(), count.data(),
                                        stored_integers.data()),
                   variable.name);
        else
          nc.check(nc_get_vara_double(nc.id(), variable.var, start.data(), count.data(),
                                      stored.data()),
                   variable.name);
        cells.clear();
        for (std::size_t b = 0; b < nf; ++b) {
          const double value =
              scaling.integers ? static_cast<double>(stored_integers[b]) : stored[b];
          // Infinite or beyond any sane value: an error, not a missing value.
          const bool fill = std::find(scaling.fills.begin(), scaling.fills.end(), value) !=
                            scaling.fills.end();
          if (!fill && !std::isnan(value) &&
              !(std::fabs(value * scaling.scale) <= kMostMagnitude)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", value * scaling.scale);
            nc.fail(std::string(variable.name) + " at " + text_of(clock_of(minutes)) + ", band " +
                    labels[b] + " Hz: " + text + " is beyond the largest value taken (1e12)");
          }
          cells.push_back(cell_of(scaling, value, stored_integers[b]));
        }
        out.add_spectral(file, bands, minutes, cells);
      }
    }
    out.close_spectral(file, !in_order);
  }
  if (!variables.empty() && left_out > 0) out.times_left_out(left_out);
  // The station and the position count once the file is read.
  if (station) out.take_station(*station, path);
  if (position) out.take_position(*position);
}

}  // namespace

void read_ndbc_netcdf(const InputFile& file, Intake& intake) {
  const std::string& path = file.path;
  if (facts_of_name(path).kind == Kind::Met)
    throw UsageError(printable(path) +
                     ": a standard meteorological NetCDF file; the importer reads NDBC's "
                     "spectral NetCDF files, and the meteorology from the 'h' text files");
  read_in_child(path, intake, [&](ChildIntake& out) { read_file(path, out); });
}

}  // namespace buoyspec::import
