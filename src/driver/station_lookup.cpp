#include "driver/station_lookup.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/line_decoder.hpp"
#include "driver/run_files.hpp"
#include "fields/line_source.hpp"
#include "fields/run_error.hpp"
#include "formats/station_file.hpp"

namespace buoyspec {

std::int32_t station_of_archive(const std::string& path) {
  LineSource source;
  try {
    RunFiles().open_archive(source, path);
    std::string_view line;
    if (source.next(line)) {
      const EnvelopeRecord e = LineDecoder().envelope(line, {source.name(), 1, 1});
      source.close();
      if (e.station > 0) return e.station;
    }
  } catch (const RunError&) {
    // The run itself will say what is wrong with the archive.
  }
  source.close();
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.size() >= 6 && name[5] == '_' &&
      std::all_of(name.begin(), name.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
    return std::stoi(name.substr(0, 5));
  return 0;
}

void find_position(Settings& s) {
  if (s.requested_exports.empty() || s.position) return;
  find_position_beside(s, s.archive_path, station_of_archive(s.archive_path));
}

void find_position_beside(Settings& s, const std::string& beside, std::int32_t station) {
  if (s.requested_exports.empty() || s.position) return;
  if (station == 0) return;
  const std::string dir = std::filesystem::path(beside).parent_path().string();
  const std::string path = station_file_path(dir, station);
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  const std::optional<StationInfo> info = parse_station_file(text.str(), error);
  if (!info) {
    s.position_note = "the station file " + printable(path) + " does not read (" + error +
                      "): the exports carry no position";
  } else if (info->station != 0 && info->station != station) {
    s.position_note = "the station file " + printable(path) + " is of station " +
                      std::to_string(info->station) + ", not " + std::to_string(station) +
                      ": the exports carry no position";
  } else if (!info->latitude_deg || !info->longitude_deg) {
    s.position_note = "the station file " + printable(path) +
                      " holds no latitude and longitude: the exports carry no position";
  } else {
    s.position = GeoPosition{*info->latitude_deg, *info->longitude_deg};
  }
}

}  // namespace buoyspec
