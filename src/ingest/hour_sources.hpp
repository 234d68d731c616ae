// The files and kinds of input an archive file's hours came from, gathered
// hour by hour as they are written: the station file's facts of the file.
#pragma once

#include <map>
#include <string>

#include "formats/station_file.hpp"
#include "ingest/archive_hour.hpp"
#include "ingest/hours.hpp"
#include "ingest/station_data.hpp"

namespace buoyspec::import {

class HourSources {
 public:
  explicit HourSources(std::string archive) { facts_.archive = std::move(archive); }

  // An hour as written (`written` is `hour` filled by fill_archive_hour).
  void add(const Hour& hour, const ArchiveHour& written, const StationData& data);
  // The facts, the input files by their names (without folders).
  ArchiveSources finish();

 private:
  ArchiveSources facts_;
  std::map<std::string, HourSource> inputs_;  // by path, in name order
  bool open_ = false;
};

}  // namespace buoyspec::import
