// The NetCDF export: a NetCDF-4 file of CF-1.8 conventions per band layout,
// written through the netCDF C library (output/netcdf_dataset.hpp), its
// names and attributes those of formats/netcdf_export_names.hpp.
//
//   dimensions  time (unlimited), freq (the layout's bands), dir (144)
//   efth(time, freq, dir)  float, m2 s degree-1: density per hertz and per
//                          degree, dir the compass direction waves come from
//   freq(freq) Hz, dir(dir) degree (0, 2.5, ... 357.5), time(time) seconds
//   since 1970-01-01 00:00:00 (calendar standard), the hour of the stamp
//   lat, lon, dpt          scalars (fill values where the run has none)
//   wspd, wdir             the 10-m wind of the hour's 'B' row
//   hs, tp, tm01, tm02, dm, dp, dspr   the set's parameters at the buoy
// Every value a file does not have is its variable's _FillValue. The time
// series and efth are compressed (deflate with shuffle) and chunked by time,
// efth one hour a chunk, so that a year is written in bounded memory.
// A run without any spectral set writes freq as an empty (unlimited)
// dimension.
#pragma once

#include <memory>

#include "output/exports.hpp"

namespace buoyspec {

// The factory of the table's row (output/export_formats.cpp).
std::unique_ptr<HourExporter> make_netcdf_exporter(const ExportRequest& request,
                                                   const ExportSettings& settings);

}  // namespace buoyspec
