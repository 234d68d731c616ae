// The tool's NetCDF export read hour by hour into the shape the polar
// picture draws, through the netCDF C library, by the names of
// formats/netcdf_export_names.hpp. The layout:
//   dimensions time, freq, dir
//   efth(time, freq, dir)  float, "m2 s degree-1", _FillValue for an hour
//                          without a spectrum
//   freq(freq) Hz; dir(dir) degrees, nautical: where the waves come from,
//                          clockwise from north
//   time(time)             double, "seconds since 1970-01-01 00:00:00"
//   wspd(time) m s-1, wdir(time) degree (coming from), with _FillValue
//   lat, lon scalars; hs, tp, dm, dspr per time
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "series.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

// Whether the first bytes of a file are a NetCDF signature: "CDF" and a
// version byte 1, 2 or 5 (classic, 64-bit offset, CDF-5), or the HDF5
// signature of NetCDF-4.
bool has_netcdf_signature(std::string_view first_bytes);

// Opens the export; throws RunError for a file of another layout, naming
// what is missing or wrong. The netCDF library reads the file in a child
// process (fields/child_reader.hpp), which sends the hours one at a time as
// plain values, checked as they arrive; a child that fails (a crash, a
// limit, no answer in time, a malformed reply) is a RunError naming the
// file.
std::unique_ptr<SpectrumReader> open_netcdf(const std::filesystem::path& path);

// The export's hourly parameters as a series (series.hpp), read in a child
// as open_netcdf reads the spectra: hs (needed), tp, tm01, dm, wspd, wdir,
// and hs_sea with hs_swell where the run split the hours. A fill value is a
// missing value. Throws RunError for a NetCDF file that is not the tool's
// export, saying what it lacks.
Series read_netcdf_series(const std::filesystem::path& path);

// The most cells (frequencies times directions) of an hour the reader takes.
inline constexpr long kMostNetcdfCells = 360000;

}  // namespace buoyspec::plot
