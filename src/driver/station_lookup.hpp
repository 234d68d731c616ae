// The buoy's position for the exports when the command line gives none: the
// station file STATION.station beside the archive, for the station of the
// archive's first line (or of its name NNNNN_YY.MM).
#pragma once

#include <cstdint>
#include <string>

#include "driver/settings.hpp"

namespace buoyspec {

// The station of an archive for its station file: that of its first line,
// or the number its name NNNNN_YY.MM begins with; 0 when neither has one.
std::int32_t station_of_archive(const std::string& path);

// Sets `s.position` from the station file when the run exports and has no
// position yet, or `s.position_note` saying why the file gave none.
void find_position(Settings& s);
// The same from the station file of `station` in the folder of `beside`.
void find_position_beside(Settings& s, const std::string& beside, std::int32_t station);

}  // namespace buoyspec
