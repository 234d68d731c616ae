// The boundary files of the wave models, described once: the lines of
// SWAN's parametric file (TPAR) and of XBeach's JONSWAP table in the layout
// notation, and the names of WAVEWATCH III's spectral NetCDF file as its
// boundary program reads them. The writers are output/model_exports.cpp;
// the README's sections "WAVEWATCH III", "SWAN TPAR" and "XBeach" give the
// models' own input lines that read them.
#pragma once

#include <string_view>

#include "formats/netcdf_names.hpp"

namespace buoyspec {

// ---------------------------------------------------------------------------
// SWAN TPAR: the line "TPAR", then per hour
//   year, month, day, hour, minute (yyyymmdd.hhmm), Hs (m), period (s: the
//   peak period or Tm01), mean direction (degrees, nautical: where the waves
//   come from, clockwise from north), directional spread (degrees)
inline constexpr std::string_view kTparFirstLine = "TPAR";
inline constexpr std::string_view kTparLineLayout = "(I4.4,2I2.2,'.',2I2.2,F9.3,F9.3,F9.2,F9.2)";

// ---------------------------------------------------------------------------
// XBeach: the list of spectral files, "FILELIST" then per file
//   duration (s), boundary time step dtbc (s), file name
// and the JONSWAP table, per hour
//   Hm0 (m), Tp (s), mainang (degrees, nautical: where the waves come
//   from), gammajsp, s (cos^2s spreading power), duration (s), dtbc (s)
inline constexpr std::string_view kXbeachListFirstLine = "FILELIST";
inline constexpr std::string_view kXbeachListLineLayout = "(I8,1X,I4,1X,A)";
inline constexpr std::string_view kJonswapLineLayout = "(F8.3,F8.3,F8.2,F7.3,F9.2,I8,1X,I4)";
inline constexpr std::string_view kXbeachFileList = "filelist.txt";
inline constexpr std::string_view kXbeachJonswapTable = "jonstable.txt";
inline constexpr std::string_view kXbeachParams = "boundary-params.txt";
inline constexpr int kXbeachDtbcSeconds = 1;

// ---------------------------------------------------------------------------
// WAVEWATCH III spectral NetCDF, as its boundary program ww3_bounc reads it:
//   dimensions time (unlimited), station (1), string40 (40), frequency,
//              direction
//   efth(time, station, frequency, direction)  m2 s rad-1, with _FillValue
//   frequency(frequency) Hz, geometric; direction(direction) degrees,
//   nautical where the waves travel to, decreasing by 2.5
//   time(time) days since 1990-01-01 00:00:00, standard calendar
//   station_name(station, string40), latitude, longitude(time, station)
//   wnd, wnddir, dpt(time, station) where the run knows them
namespace ww3 {

inline constexpr const char* kTimeDimension = "time";
inline constexpr const char* kStationDimension = "station";
inline constexpr const char* kStringDimension = "string40";
inline constexpr const char* kFrequencyDimension = "frequency";
inline constexpr const char* kDirectionDimension = "direction";
inline constexpr int kStationNameLength = 40;

inline constexpr NetcdfVariableName kTime = {"time", "days since 1990-01-01 00:00:00", "time",
                                             "julian day (UT)"};
inline constexpr NetcdfVariableName kStationName = {"station_name", nullptr, nullptr,
                                                    "station name"};
inline constexpr NetcdfVariableName kLatitude = {"latitude", "degree_north", "latitude",
                                                 "latitude"};
inline constexpr NetcdfVariableName kLongitude = {"longitude", "degree_east", "longitude",
                                                  "longitude"};
inline constexpr NetcdfVariableName kFrequency = {"frequency", "Hz", "sea_surface_wave_frequency",
                                                  "frequency of center band"};
inline constexpr NetcdfVariableName kDirection = {"direction", "degree",
                                                  "sea_surface_wave_to_direction",
                                                  "sea surface wave to direction"};
inline constexpr NetcdfVariableName kEfth = {
    "efth", "m2 s rad-1", "sea_surface_wave_directional_variance_spectral_density",
    "sea surface wave directional variance spectral density"};
inline constexpr NetcdfVariableName kDpt = {"dpt", "m", "depth", "depth"};
inline constexpr NetcdfVariableName kWnd = {"wnd", "m s-1", "wind_speed", "wind speed"};
inline constexpr NetcdfVariableName kWnddir = {"wnddir", "degree", "wind_from_direction",
                                               "wind direction"};

}  // namespace ww3

}  // namespace buoyspec
