// The station file: a few facts about a station that the archive's lines do
// not hold, kept beside its archive files as STATION.station (for example
// 42098.station). buoyspec-import writes it when it knows the buoy's
// position; the tool reads it for the position of its exports.
//
//     # buoyspec station file
//     station 42098
//     latitude 27.59
//     longitude -82.931
//     source 42098w9999.nc
//
// One "key value" per line; blank lines and lines starting with "#" are
// passed over, as are keys this version does not know.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace buoyspec {

// A buoy's position.
struct GeoPosition {
  double latitude_deg = 0;   // north, -90..90
  double longitude_deg = 0;  // east, -180..360
};

struct StationInfo {
  std::int32_t station = 0;
  std::optional<double> latitude_deg;   // degrees north, -90..90
  std::optional<double> longitude_deg;  // degrees east, -180..360
  std::string source;                   // where the position came from
};

// The station file's name for a station, in `dir` ("" for the current one).
std::string station_file_path(const std::string& dir, std::int32_t station);

// The text of a station file.
std::string station_file_text(const StationInfo& info);

// Reads a station file's text. Returns nothing, with `error` saying why,
// when a line does not read or a value lies outside its range.
std::optional<StationInfo> parse_station_file(const std::string& text, std::string& error);

}  // namespace buoyspec
