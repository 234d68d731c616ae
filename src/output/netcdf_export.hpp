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
//                          (spectrum/buoy_parameters.hpp)
//   quality(time) int, band_quality(time, freq) short   the flags of each
//                          hour and band, with CF's flag_masks and
//                          flag_meanings (spectrum/quality_flags.hpp)
// Every value a file does not have is its variable's _FillValue. The time
// series and efth are compressed (deflate with shuffle, at the level of
// --netcdf-compression, or not at all) and chunked by time, efth one hour a
// chunk: its chunks are compressed by the tool on worker threads and
// written directly (output/shuffled_chunks.hpp), the series (a few bytes an
// hour) are kept and written at the end by the library.
// Global attributes say only what the run knows: the anemometer heights of
// the hours with a wind, the input files the station file names for the
// archive (source_files), and in `history` how many hours came from NDBC's
// realtime files and how they are rounded.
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
