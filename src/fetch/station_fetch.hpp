// A station's plan (station_plan.hpp) fetched into the cache, or into a
// temporary folder of the run: the files the importer then reads, the notes
// of what was not there, and the station's position from NDBC's table.
//
// The cache holds a file once it is complete: fetched under a hidden
// temporary name beside it (fields/staged_file.hpp), checked (the announced
// length, a gzip stream to its end) and renamed into place. A complete file
// is never fetched again, except a realtime one (and the station table)
// older than an hour. What was not found is asked for again on the next
// run. Its layout: CACHE/{source}/{station}/{name} and
// CACHE/{source}/station_table.txt, {source} being the base address with
// every character but letters, digits, '.' and '-' as '_'
// ("https_www.ndbc.noaa.gov").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fetch/http_client.hpp"
#include "fetch/station_plan.hpp"

namespace buoyspec::fetch {

// NDBC's public site.
inline constexpr const char* kDefaultSource = "https://www.ndbc.noaa.gov/";

// The base address as given, with a '/' at its end. Throws UsageError for
// anything but an http:// or https:// address of printable characters
// without blanks.
std::string source_address(const std::string& text, const std::string& flag);

// $XDG_CACHE_HOME/buoyspec, or ~/.cache/buoyspec; throws RunError when
// neither HOME nor an absolute XDG_CACHE_HOME is set.
std::string default_cache_dir();

// The folder of a base address in the cache ("https_www.ndbc.noaa.gov").
std::string source_folder(const std::string& source);

struct FetchSettings {
  std::string source = kDefaultSource;  // as source_address gives it
  std::optional<std::string> cache;     // nothing: --no-cache
  HttpSettings http;
  int progress_fd = -1;  // files and bytes shown there; -1: none
};

struct FetchedStation {
  std::vector<std::string> files;  // paths, in the plan's order
  std::vector<std::string> notes;
  std::optional<TablePosition> position;
  std::string position_source = "station_table.txt";
};

// What a command line says of the fetching: --source, --cache,
// --no-cache, -q.
struct FetchFlags {
  std::optional<std::string> source;
  std::optional<std::string> cache;
  bool no_cache = false;
  bool quiet = false;
};

// The settings of the flags: the source from --source, else
// $BUOYSPEC_SOURCE, else NDBC's site; the cache from --cache, else the
// default folder, none with --no-cache; progress on `progress_fd` when it
// is a terminal, unless quiet. Throws UsageError for a bad source,
// RunError without a cache folder.
FetchSettings settings_of(const FetchFlags& flags, const HttpSettings& http, int progress_fd);

class StationFetch {
 public:
  explicit StationFetch(FetchSettings settings);
  // Removes the run's temporary folder (without a cache).
  ~StationFetch();
  StationFetch(const StationFetch&) = delete;
  StationFetch& operator=(const StationFetch&) = delete;

  // Fetches what the plan names. Throws RunError when nothing at all is
  // found (naming where it looked) and when a fetch fails. A plan without
  // the meteorological files (no anemometer height to read them with) is
  // noted first.
  FetchedStation run(const StationPlan& plan);

  int requests() const { return client_.requests(); }

 private:
  // The file's path when it is there (fetched now or cached), else nothing.
  std::optional<std::string> obtain(const PlannedFile& file, const std::string& dir, int number,
                                    int count);

  FetchSettings settings_;
  HttpClient client_;
  std::string root_;  // the cache's folder of the source, or the temporary folder
  bool temporary_ = false;
};

}  // namespace buoyspec::fetch
