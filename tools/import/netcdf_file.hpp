// NDBC's spectral NetCDF files, one per station and year, read through the
// netCDF C library: the variables spectral_wave_density, mean_wave_dir,
// principal_wave_dir, wave_spectrum_r1 and wave_spectrum_r2 on (time,
// frequency, latitude, longitude), time in seconds since 1970, integers with
// a scale_factor and a _FillValue; the buoy's position in the latitude and
// longitude variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_name.hpp"
#include "station_data.hpp"

namespace buoyspec::import {

struct Position {
  double latitude = 0;   // degrees north
  double longitude = 0;  // degrees east
  std::string source;    // the file it came from, or "--position"
};

struct NetCdfFacts {
  std::optional<std::string> station;  // the global attribute "station"
  std::optional<Position> position;
  std::vector<Kind> kinds;  // the spectral variables the file holds
};

// Whether `bytes` (a file's first bytes) begin a NetCDF file: classic,
// 64-bit offset, CDF-5, or netCDF-4 (HDF5).
bool is_netcdf_signature(std::string_view bytes);

// Reads the spectral variables of one file into `builder` (a time at a
// time, so the memory is that of the rows kept). Throws DataError naming
// the file for what the library cannot read, for variables of another shape,
// for a time that is not a whole minute since 1970, and for values out of
// range (through the builder).
NetCdfFacts read_netcdf(const std::string& path, StationBuilder& builder);

}  // namespace buoyspec::import
