// NDBC's spectral NetCDF files, one per station and year, read through the
// netCDF C library (netcdf_file.hpp): the variables spectral_wave_density,
// mean_wave_dir, principal_wave_dir, wave_spectrum_r1 and wave_spectrum_r2
// on (time, frequency, latitude, longitude), time in seconds since 1970,
// integers with a scale_factor and a _FillValue; the buoy's position in the
// latitude and longitude variables. Recognised by those variables, else by
// NDBC's names.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "fields/run_error.hpp"
#include "ingest/file_name.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/clock.hpp"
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

void read_ndbc_netcdf(const InputFile& file, Intake& intake) {
  const std::string& path = file.path;
  if (facts_of_name(path).kind == Kind::Met)
    throw UsageError(printable(path) +
                     ": a standard meteorological NetCDF file; the importer reads NDBC's "
                     "spectral NetCDF files, and the meteorology from the 'h' text files");
  StationBuilder& builder = intake.builder();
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
  for (double v : f) {
    std::optional<Decimal> d = decimal_of_binary(v, single);
    if (!d) nc.fail("a frequency that is not a number");
    freqs.push_back(*d);
  }
  const BandLayout* bands = builder.layout_of(freqs, {}, printable(path) + ": frequency: ");

  const std::string units = nc.text(*time_var, "units").value_or("");
  if (!seconds_since_1970(units))
    nc.fail("time units \"" + printable(units) +
            "\": the importer reads times in seconds since 1970-01-01");

  std::vector<double> stored(nf);
  std::vector<long long> stored_integers(nf);
  std::vector<double> seconds(kTimeChunk);
  std::vector<Cell> cells;
  for (const auto& variable : kVariables) {
    std::optional<int> var = nc.variable(variable.name);
    if (!var) continue;
    check_shape(nc, *var, variable.name, *time_dim, *freq_dim);
    nc.require_numbers(*var, variable.name);
    nc.require_room(*var, variable.name);
    const Scaling scaling = scaling_of(nc, *var, variable.name);
    SpectralFile& file =
        builder.open_spectral(path, variable.kind, Layout::NetCdf, /*fractions=*/true);
    const std::size_t ndims = nc.dims_of(*var).size();
    for (std::size_t first = 0; first < nt; first += kTimeChunk) {
      const std::size_t n = std::min(kTimeChunk, nt - first);
      nc.check(nc_get_vara_double(nc.id(), *time_var, &first, &n, seconds.data()), "time");
      for (std::size_t t = 0; t < n; ++t) {
        const double s = seconds[t];
        if (!std::isfinite(s) || std::fabs(s) > 1e13 || std::fmod(s, 60.0) != 0)
          nc.fail("time " + std::to_string(s) + " s is not a whole minute since 1970");
        // A stamp yymmddhh names the years 1950 to 2049.
        if (s < kFirstSecond || s >= kEndSecond)
          nc.fail("time " + std::to_string(static_cast<long long>(s)) +
                  " s lies outside the years 1950-2049 that an archive's stamps name");
        std::vector<std::size_t> start(ndims, 0), count(ndims, 1);
        start[0] = first + t;
        count[1] = nf;
        if (scaling.integers)
          nc.check(nc_get_vara_longlong(nc.id(), *var, start.data(), count.data(),
                                        stored_integers.data()),
                   variable.name);
        else
          nc.check(nc_get_vara_double(nc.id(), *var, start.data(), count.data(), stored.data()),
                   variable.name);
        SpectralRow row;
        row.time = clock_of(static_cast<std::int64_t>(s) / 60);
        row.bands = bands;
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
            nc.fail(std::string(variable.name) + " at " + text_of(row.time) + ", band " +
                    bands->labels[b] + " Hz: " + text + " is beyond the largest value taken (1e12)");
          }
          cells.push_back(cell_of(scaling, value, stored_integers[b]));
        }
        builder.add_spectral(file, std::move(row), cells);
      }
    }
    builder.close_spectral(file);
  }
  // The station and the position count once the file is read.
  if (station) intake.take_station(*station, path);
  if (position) intake.take_position(*position);
}


}  // namespace buoyspec::import
