#include "driver/station_lookup.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/line_decoder.hpp"
#include "driver/run_files.hpp"
#include "fields/line_source.hpp"
#include "fields/run_error.hpp"
#include "formats/station_file.hpp"

namespace buoyspec {

std::int32_t station_of_archive(const std::string& path) {
  // Only a regular file is looked into: a pipe or a device is read once,
  // by the run itself, and nothing may read ahead of it.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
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
  }
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.size() >= 6 && name[5] == '_' &&
      std::all_of(name.begin(), name.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
    return std::stoi(name.substr(0, 5));
  return 0;
}

namespace {

// The station file's text, or why there is none: it must be a regular file
// of at most kLongestStationFile bytes (a pipe is not waited for, a device
// and a huge or sparse file are not read). A missing file gives neither.
std::optional<std::string> read_station_file(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (st.st_size > kLongestStationFile) {
    why = "it is larger than " + std::to_string(kLongestStationFile / 1024) + " kB";
  } else {
    // At most one byte more than the limit: a file that grew meanwhile.
    char buf[kLongestStationFile + 1];
    std::size_t used = 0;
    while (used < sizeof buf) {
      const ssize_t n = ::read(fd, buf + used, sizeof buf - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    if (why.empty() && used > static_cast<std::size_t>(kLongestStationFile))
      why = "it is larger than " + std::to_string(kLongestStationFile / 1024) + " kB";
    if (why.empty()) text.assign(buf, used);
  }
  ::close(fd);
  if (!why.empty()) return std::nullopt;
  return text;
}

}  // namespace

void find_station_facts(Settings& s) {
  if (s.requested_exports.empty()) return;
  find_station_facts(s, {s.archive_path}, station_of_archive(s.archive_path));
}

void find_station_facts(Settings& s, const std::vector<std::string>& inputs, std::int32_t station) {
  if (s.requested_exports.empty() || inputs.empty()) return;
  if (station == 0) return;
  const std::string dir = std::filesystem::path(inputs.front()).parent_path().string();
  const std::string path = station_file_path(dir, station);
  std::string unreadable;
  const std::optional<std::string> text = read_station_file(path, unreadable);
  if (!text) {
    if (!unreadable.empty())
      s.position_note = "the station file " + printable(path) + " cannot be read (" + unreadable +
                        "): the exports carry no position";
    return;
  }
  std::string error;
  const std::optional<StationInfo> info = parse_station_file(*text, error);
  const bool of_this_station = info && (info->station == 0 || info->station == station);
  if (of_this_station) {
    for (const std::string& input : inputs) {
      const std::string name = std::filesystem::path(input).filename().string();
      const ArchiveSources* a = info->archive_named(name);
      if (a == nullptr) continue;
      if (!s.sources) {
        s.sources = *a;
        continue;
      }
      s.sources->inputs.insert(s.sources->inputs.end(), a->inputs.begin(), a->inputs.end());
      s.sources->spans.insert(s.sources->spans.end(), a->spans.begin(), a->spans.end());
    }
    // The spans in time order, whatever the order the files were given in.
    if (s.sources)
      std::stable_sort(s.sources->spans.begin(), s.sources->spans.end(),
                       [](const SourceSpan& a, const SourceSpan& b) { return a.first_hour < b.first_hour; });
  }
  if (s.position) return;
  if (!info) {
    s.position_note = "the station file " + printable(path) + " does not read (" + error +
                      "): the exports carry no position";
  } else if (info->station != 0 && info->station != station) {
    s.position_note = "the station file " + printable(path) + " is of station " +
                      std::to_string(info->station) + ", not " + std::to_string(station) +
                      ": the exports carry no position";
  } else if (!info->latitude_deg && !info->longitude_deg) {
    // A station file of the sources alone: the importer knew no position.
  } else if (!info->latitude_deg || !info->longitude_deg) {
    s.position_note = "the station file " + printable(path) + " holds " +
                      (info->latitude_deg ? "a latitude but no longitude" : "a longitude but no latitude") +
                      ": the exports carry no position";
  } else {
    s.position = GeoPosition{*info->latitude_deg, *info->longitude_deg};
  }
}

}  // namespace buoyspec
