// The files and kinds of input an archive file's hours came from, gathered
// hour by hour as they are written: the station file's facts of the file.
#pragma once

#include <map>
#include <string>

#include "formats/separation_file.hpp"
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
  // NDBC's separation frequencies of the hours added: none where no input
  // gave one.
  const SeparationFrequencies& separation() const { return separation_; }
  // The facts, the input files by their names (without folders); the
  // separation file's name (formats/separation_file.hpp) where the hours
  // have frequencies and the archive a name.
  ArchiveSources finish();

 private:
  ArchiveSources facts_;
  std::map<std::string, HourSource> inputs_;  // by path, in name order
  SeparationFrequencies separation_;
  bool open_ = false;
};

}  // namespace buoyspec::import
