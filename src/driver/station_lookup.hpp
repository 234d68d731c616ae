// What the exports take from the station file STATION.station beside the
// archive, for the station of the archive's first line (or of its name
// NNNNN_YY.MM): the buoy's position when the command line gives none, and
// where the archive's hours came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/settings.hpp"

namespace buoyspec {

// The longest station file read (a few lines are all it holds).
inline constexpr long kLongestStationFile = 8 * 1024;

// The station of an archive for its station file: that of its first line
// when the archive is a regular file (a pipe or a device is left to the
// run, which reads it once), or the number its name NNNNN_YY.MM begins
// with; 0 when neither has one.
std::int32_t station_of_archive(const std::string& path);

// For a run that exports: sets `s.position` from the station file when the
// run has no position yet, or `s.position_note` saying why the file gave
// none; and `s.sources` from the file's facts of the archive file. A station
// file that is not a regular file of at most kLongestStationFile bytes is
// not read.
void find_station_facts(Settings& s);
// The same for a run over several files of `station`: the station file in
// the folder of the first input, and the sources of every input it names,
// joined in the order given.
void find_station_facts(Settings& s, const std::vector<std::string>& inputs, std::int32_t station);

}  // namespace buoyspec
