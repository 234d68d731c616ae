#include "driver/inputs.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/line_decoder.hpp"
#include "fields/run_error.hpp"
#include "ingest/file_name.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/ndbc_table.hpp"
#include "ingest/netcdf_file.hpp"

namespace buoyspec {
namespace {

// The first bytes of a file, enough for a signature and a header line.
std::string head_of(const std::string& path) {
  std::string head;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return head;
  head.resize(4096);
  ssize_t n;
  do {
    n = ::read(fd, head.data(), head.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  head.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return head;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The station an archive's first line names (the head of the file holds
// it); 0 when it does not read, and for what is not a regular file.
std::int32_t archive_station(const std::string& path) {
  if (!regular_file(path)) return 0;
  const std::string head = head_of(path);
  std::string_view line = std::string_view(head).substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  try {
    return LineDecoder().envelope(line, {path, 1, 1}).station;
  } catch (const RunError&) {
    return 0;
  }
}

// The station an NDBC file's name tells, as the importer takes it.
std::optional<std::int32_t> ndbc_station(const std::string& path) {
  for (const import::InputKind& kind : import::input_kinds()) {
    const import::NameHint hint = kind.by_name(path);
    if (!hint.fits) continue;
    if (hint.station) {
      import::Intake check(false);
      check.take_station(*hint.station, path);  // a station the archive cannot hold
      return std::stoi(*hint.station);
    }
    break;
  }
  const import::NameFacts facts = import::facts_of_name(path);
  if (facts.station && std::all_of(facts.station->begin(), facts.station->end(),
                                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::stoi(*facts.station);
  return std::nullopt;
}

// "46042, 46043": the stations of the runs (a file's name where its
// station is not known).
std::string stations_text(const std::vector<Job>& jobs) {
  std::string text;
  for (const Job& j : jobs)
    text += (text.empty() ? "" : ", ") +
            (j.station > 0 ? std::to_string(j.station) : printable(j.files().front()));
  return text;
}

}  // namespace

std::string Job::label() const {
  if (lone_archive() || station == 0) return files().front();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(station));
  return buf;
}

std::vector<std::string> Job::files() const {
  std::vector<std::string> all = archives;
  all.insert(all.end(), ndbc_files.begin(), ndbc_files.end());
  return all;
}

bool is_ndbc_file(const std::string& path) {
  const import::NameFacts facts = import::facts_of_name(path);
  // NDBC's realtime summary, to be left out with a note.
  if (facts.summary) return true;
  // A pipe or a device is read once, by its run, as an archive.
  if (!regular_file(path)) return false;
  // Otherwise the contents decide, not the name: an archive may be named
  // anything, run.nc or 41010w2019.txt included.
  const std::string head = head_of(path);
  if (head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b') return true;  // gzip
  if (import::is_netcdf_signature(head)) return true;
  std::size_t at = 0;
  while (at < head.size()) {
    std::size_t end = head.find('\n', at);
    if (end == std::string::npos) end = head.size();
    const std::string_view line = std::string_view(head).substr(at, end - at);
    if (!blank(line)) return import::read_header(line).has_value();
    at = end + 1;
  }
  return false;
}

std::vector<Job> plan_jobs(const CommandLine& line) {
  std::vector<Job> jobs;
  std::map<std::int32_t, std::size_t> by_station;
  std::vector<std::string> unnamed;  // NDBC files whose names tell no station
  auto job_of = [&](std::int32_t station) -> Job& {
    auto [it, fresh] = by_station.emplace(station, jobs.size());
    if (fresh) jobs.push_back({station, {}, {}});
    return jobs[it->second];
  };
  for (const std::string& path : line.archives) {
    if (!is_ndbc_file(path)) {
      const std::int32_t station = archive_station(path);
      if (station > 0) {
        job_of(station).archives.push_back(path);
      } else {
        // Its run says what is wrong with it.
        jobs.push_back({0, {path}, {}});
      }
      continue;
    }
    if (const std::optional<std::int32_t> station = ndbc_station(path))
      job_of(*station).ndbc_files.push_back(path);
    else
      unnamed.push_back(path);
  }
  if (!unnamed.empty()) {
    if (by_station.size() > 1)
      throw UsageError(printable(unnamed.front()) +
                       ": its name tells no station, and the files are of several stations (" +
                       stations_text(jobs) + "); name it as NDBC does ({station}w{year}.txt.gz)");
    // The station the files tell, or the one their contents tell (a
    // NetCDF file's attribute).
    Job& job = by_station.empty() ? job_of(0) : jobs[by_station.begin()->second];
    job.ndbc_files.insert(job.ndbc_files.end(), unnamed.begin(), unnamed.end());
  }

  if (jobs.size() > 1) {
    const std::string several = std::to_string(jobs.size());
    if (!line.output_name.empty())
      throw UsageError("-o names the outputs of one station's files; the files are of " + several +
                       " stations (" + stations_text(jobs) + "): use --output-dir DIR");
    for (const ExportRequest& r : line.answers.requested_exports)
      throw UsageError(std::string(r.format->flag) +
                       " names the export of one station's files; the files are of " + several +
                       " stations (" + stations_text(jobs) + "): use --export " +
                       std::string(r.format->name) + " with --output-dir DIR");
  }
  // Two lone archives of one name would write the same files.
  std::map<std::string, std::string> by_name;
  for (const Job& job : jobs) {
    if (!job.lone_archive()) continue;
    const std::string& a = job.archives.front();
    const std::string name = std::filesystem::path(a).filename().string();
    if (name.empty() || name == "." || name == "..")
      throw UsageError(printable(a) + ": not an archive file name");
    auto [it, fresh] = by_name.emplace(name, a);
    if (!fresh)
      throw UsageError("archives " + printable(it->second) + " and " + printable(a) +
                       " would write the same files in " +
                       printable(line.output_dir.empty() ? "." : line.output_dir));
  }
  return jobs;
}

}  // namespace buoyspec
