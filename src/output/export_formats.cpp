/*
 * Holds the constant table of export formats and the searches over it. The command line finds a
 * row by name or flag, and the row's factory pointer then makes the exporter, so no other code
 * here has to tell the formats apart.
 */
#include "output/export_formats.hpp"

#include "output/csv_export.hpp"
#include "output/netcdf_export.hpp"
#include "output/swan_export.hpp"

namespace buoyspec {
namespace {

// The table has static storage, so the span and the row pointers handed out below stay valid for
// the whole run.
constexpr ExportFormat kFormats[] = {
    {.name = "netcdf",
     .flag = "--netcdf",
     .value_name = "FILE",
     .extension = ".nc",
     .title = "NetCDF",
     .help = "NetCDF-4 (CF-1.8): efth(time, freq, dir), one station only",
     .without_position = nullptr,
     .per_layout_files = true,
     .make = make_netcdf_exporter},
    {.name = "swan",
     .flag = "--swan",
     .value_name = "FILE",
     .extension = ".sp2",
     .title = "SWAN",
     .help = "SWAN spectral file of 2-D spectra, one station only",
     .without_position = "gives LOCATIONS 0 0",
     .per_layout_files = true,
     .make = make_swan_exporter},
    {.name = "csv",
     .flag = "--csv",
     .value_name = "FILE",
     .extension = ".csv",
     .title = "CSV",
     .help = "one row per hour: Hs, Tp, Tm01, Tm02, directions, spread,\n"
             "wind (option 2: also the *.dat values), one station only",
     .without_position = nullptr,
     .per_layout_files = false,
     .make = make_csv_exporter},
};

}  // namespace

std::span<const ExportFormat> export_formats() { return kFormats; }

const ExportFormat* export_format_named(std::string_view name) {
  for (const ExportFormat& f : kFormats)
    if (f.name == name) return &f;
  return nullptr;
}

const ExportFormat* export_format_of_flag(std::string_view flag) {
  for (const ExportFormat& f : kFormats)
    if (f.flag == flag) return &f;
  return nullptr;
}

std::string export_format_list() {
  std::string list;
  const std::size_t n = std::size(kFormats);
  for (std::size_t i = 0; i < n; ++i) {
    // The last name is joined with " and ", the ones between with a comma: three rows give
    // "netcdf, swan and csv", two would give "netcdf and swan", and one stands alone.
    if (i > 0) list += i + 1 == n ? " and " : ", ";
    list += kFormats[i].name;
  }
  return list;
}

}  // namespace buoyspec
