/*
 * Turns a filled-in Settings into what the later stages take: the boundary transformation's
 * figures, the exports' settings, the split of the threads and the lists of output files. The
 * member functions only read the settings and return fresh values, so they keep no state between
 * calls and need no order among themselves. The thread count feeds the split, and the split feeds
 * the exports.
 */
#include "driver/settings.hpp"

#include <algorithm>
#include <math.h>
#include <sched.h>
#include <thread>

#include "formats/angles.hpp"
#include "output/export_formats.hpp"

#ifndef BUOYSPEC_VERSION
#define BUOYSPEC_VERSION "unknown"
#endif

namespace buoyspec {

OutputOption output_option_of(std::int32_t answer) {
  switch (answer) {
    case 0: return OutputOption::WaveParameters;
    case 1: return OutputOption::FullPlane;
    case 2: return OutputOption::Boundary;
    default: return OutputOption::Other;
  }
}

// With a buoy at 10 m and a grid at 20 m the exponent is ln 0.5, about -0.69; equal depths give 0.
// Only the top is capped, so negative exponents pass unchanged. Both depths must be above zero for
// the logarithm to be finite.
double depth_exponent(float buoy_depth_m, float grid_depth_m) {
  float ratio_log = logf(buoy_depth_m / grid_depth_m);
  return std::min(kMaxDepthExponent, static_cast<double>(ratio_log));
}

BoundarySettings Settings::boundary() const {
  BoundarySettings b;
  b.frequencies = frequency_set_of(frequency_answer);
  b.grid_rotation_deg = grid_rotation_deg(shoreline_orientation_deg);
  b.depth_exponent = depth_exponent(buoy_depth_m, grid_depth_m);
  b.grid_depth_m = grid_depth_m;
  b.include_wind = wind_answer != 0;
  return b;
}

// A negative count is treated as 0. The result is at least 1 on every path, which thread_shares()
// needs: it subtracts one and converts to unsigned, where a 0 would wrap to a huge number.
int run_threads(int threads) {
  if (threads > 0) return threads;
  // The processors the process may run on (taskset, a container's share),
  // not all the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : static_cast<int>(processors);
}

Settings::ThreadShares Settings::thread_shares() const {
  // A count of 8 leaves 7 to share: with a NetCDF export 3 go to it and 4 to the estimates,
  // without one all 7 go to the estimates. Halving rounds down, so a count of 2 gives the export
  // none.
  const auto besides = static_cast<unsigned>(run_threads(threads) - 1);
  bool netcdf = false;
  for (const ExportRequest& r : requested_exports) netcdf = netcdf || r.format == export_format_named("netcdf");
  ThreadShares shares;
  shares.exports = netcdf ? besides / 2 : 0;
  shares.estimates = besides - shares.exports;
  return shares;
}

ExportSettings Settings::exports() const {
  ExportSettings e;
  e.requests = requested_exports;
  e.position = position;
  // The depth typed for the boundary option wins over the station file's; with neither, the depth
  // is left unset.
  if (option == OutputOption::Boundary) e.depth_m = buoy_depth_m;
  else if (station_depth_m) e.depth_m = station_depth_m;
  e.boundary_columns = option == OutputOption::Boundary;
  e.interval_hours = window.interval_hours;
  e.sources = sources;
  e.partitions = partitions;
  e.archive_path = archive_path;
  e.estimator = std::string(estimator_name(estimator));
  e.command_line = command_text;
  e.tool_version = BUOYSPEC_VERSION;
  e.models = model_exports;
  e.netcdf_deflate_level = netcdf_deflate_level;
  e.worker_threads = thread_shares().exports;
  return e;
}

std::vector<NamedOutput> Settings::export_outputs() const {
  // The role is not used: these files are staged by the exports.
  std::vector<NamedOutput> files;
  for (const ExportRequest& r : requested_exports) {
    NamedOutput o{FileRole::Spectrum, r.path, r.format->name, "", ""};
    o.per_layout = r.format->per_layout_files;
    if (from_command_line) {
      o.what = "the " + std::string(r.format->title) + " export";
      // A format named through --export is reported that way, any other by its own flag.
      const bool listed = std::find(listed_exports.begin(), listed_exports.end(), r.format) !=
                          listed_exports.end();
      o.flag = listed ? "--export " + std::string(r.format->name) : std::string(r.format->flag);
    }
    files.push_back(std::move(o));
  }
  return files;
}

std::vector<NamedOutput> Settings::outputs() const {
  std::vector<NamedOutput> files = {{FileRole::WaveParameters, wave_path, "fout", "", ""}};
  if (option == OutputOption::FullPlane) {
    files.push_back({FileRole::Spectrum, spectrum_path, "feng", "", ""});
  } else if (option == OutputOption::Boundary) {
    files.push_back({FileRole::SpectralTable, table_path, "ftxt", "", ""});
    files.push_back({FileRole::Spectrum, spectrum_path, "feng", "", ""});
    files.push_back({FileRole::HalfPlaneParameters, half_plane_path, "fdat", "", ""});
  }
  if (!from_command_line) return files;
  // -o names the *.out file of option 0 and the spectrum file of the
  // others, which the other names derive from.
  const FileRole named = option == OutputOption::WaveParameters || option == OutputOption::Other
                             ? FileRole::WaveParameters
                             : FileRole::Spectrum;
  for (NamedOutput& o : files) {
    switch (o.role) {
      case FileRole::WaveParameters: o.what = "the parameter file"; break;
      case FileRole::SpectralTable: o.what = "the spectral table"; break;
      case FileRole::Spectrum:
        o.what = option == OutputOption::FullPlane ? "the 2-D spectrum file"
                                                   : "the boundary spectrum file";
        break;
      case FileRole::HalfPlaneParameters: o.what = "the boundary parameter file"; break;
    }
    // With -o under option 2 only the *.eng file carries the flag; with --output-dir no file does.
    if (names_flag == "-o" && o.role == named) o.flag = "-o";
  }
  return files;
}

}  // namespace buoyspec
