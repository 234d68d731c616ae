#include "formats/station_file.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace buoyspec {
namespace {

bool read_number(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto result = std::from_chars(first, last, value);
  return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

}  // namespace

std::string station_file_path(const std::string& dir, std::int32_t station) {
  char name[32];
  std::snprintf(name, sizeof name, "%05d.station", static_cast<int>(station));
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string station_file_text(const StationInfo& info) {
  char buf[64];
  std::string text = "# buoyspec station file\n";
  std::snprintf(buf, sizeof buf, "station %05d\n", static_cast<int>(info.station));
  text += buf;
  if (info.latitude_deg) {
    std::snprintf(buf, sizeof buf, "latitude %.6g\n", *info.latitude_deg);
    text += buf;
  }
  if (info.longitude_deg) {
    std::snprintf(buf, sizeof buf, "longitude %.6g\n", *info.longitude_deg);
    text += buf;
  }
  if (!info.source.empty()) text += "source " + info.source + "\n";
  return text;
}

std::optional<StationInfo> parse_station_file(const std::string& text, std::string& error) {
  StationInfo info;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t space = line.find_first_of(" \t", first);
    const std::string key = line.substr(first, space == std::string::npos ? std::string::npos : space - first);
    std::string value;
    if (space != std::string::npos) {
      const std::size_t v = line.find_first_not_of(" \t", space);
      if (v != std::string::npos) value = line.substr(v);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    auto bad = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (key == "station") {
      double v = 0;
      if (!read_number(value, v) || v < 0 || v > 99999 || v != std::floor(v))
        return bad("the station is no number of at most five digits");
      info.station = static_cast<std::int32_t>(v);
    } else if (key == "latitude") {
      double v = 0;
      if (!read_number(value, v) || v < -90 || v > 90) return bad("the latitude is not -90 to 90");
      info.latitude_deg = v;
    } else if (key == "longitude") {
      double v = 0;
      if (!read_number(value, v) || v < -180 || v > 360)
        return bad("the longitude is not -180 to 360");
      info.longitude_deg = v;
    } else if (key == "source") {
      info.source = value;
    }
  }
  return info;
}

}  // namespace buoyspec
