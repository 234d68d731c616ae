// The files of the command line, sorted into the runs they make: the
// tool's archives and NDBC's own files (historical and realtime text,
// spectral NetCDF) grouped by station, each station one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/command_line.hpp"

namespace buoyspec {

// One run of the command line: a station's archives and NDBC files.
struct Job {
  std::int32_t station = 0;  // 0: not known (an archive whose first line does not read)
  std::vector<std::string> archives;    // in the order given
  std::vector<std::string> ndbc_files;  // in the order given

  // A lone archive, which runs, and is named, as it always has.
  bool lone_archive() const { return archives.size() == 1 && ndbc_files.empty(); }
  // The run in messages and in a batch's table: the archive's name for a
  // lone archive, else the station ("41010").
  std::string label() const;
  // Every file of the run, archives first.
  std::vector<std::string> files() const;
};

// Whether a file is one of NDBC's own, by its contents (gzip, NetCDF, an
// NDBC header line) or, for the realtime summary, its name; anything else
// is taken as an archive.
bool is_ndbc_file(const std::string& path);

// The runs of the command line's files, in the order their stations first
// come. An NDBC file whose name tells no station joins the one station of
// the others. Throws UsageError for such a file among several stations, for
// -o or an export's FILE with several stations, and for two lone archives
// of one name in --output-dir.
std::vector<Job> plan_jobs(const CommandLine& line);

}  // namespace buoyspec
