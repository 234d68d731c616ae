// What is fetched for a station and a span of years, in NDBC's layout of
// its site (relative to the base address):
//
//   yearly     data/historical/{folder}/{station}{letter}{year}.txt.gz
//   monthly    data/{folder}/{Mon}/{station}{m}{year}.txt.gz, for a year
//              not yet published as a yearly file; Mon is Jan..Dec, m the
//              month as 1..9, a, b, c
//   realtime   data/realtime2/{station}{extension} (the last 45 days)
//   stations   data/stations/station_table.txt (the positions)
//
// with, per kind, NDBC's letter, folder and realtime extension:
//
//   w swden  .data_spec   spectral energy density
//   d swdir  .swdir       alpha1
//   i swdir2 .swdir2      alpha2
//   j swr1   .swr1        r1
//   k swr2   .swr2        r2
//   h stdmet .txt         standard meteorological data
//
// Every file is kept under the name the importer reads it by: the yearly
// and realtime ones under NDBC's own names, a monthly one as
// {station}{letter}{year}{mm}.txt.gz ("41010w202403.txt.gz").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace buoyspec::fetch {

// Letters and digits only, 1 to 10 of them: nothing else may become part
// of an address or a file name.
bool valid_station_id(std::string_view id);

struct StationRequest {
  std::string station;  // letters and digits, any case
  int first_year = 0, last_year = 0;  // 0: no historical years
  bool realtime = false;
  bool meteorology = true;  // the 'h' files and the realtime .txt
};

// One file to fetch.
struct PlannedFile {
  std::string path;  // under the base address: "data/historical/swden/41010w2019.txt.gz"
  std::string name;  // the name it is kept and read under: "41010w2019.txt.gz"
  bool realtime = false;  // fetched again when older than an hour
  bool gzip = false;
};

// A kind of one year (or the realtime files of a kind): its yearly file,
// and the monthly files tried when that is not there.
struct PlanItem {
  std::string what;  // "spectral energy density (w) of 2019", for notes
  PlannedFile file;
  std::vector<PlannedFile> months;
};

struct StationPlan {
  std::string station;  // lower case
  std::vector<PlanItem> items;  // year by year, kind by kind, then realtime
  PlannedFile station_table;
  bool meteorology = true;  // the meteorological files among the items
};

// The plan for `request`, on the date `year`-`month` (UTC, today): monthly
// files are tried for this year (its months so far) and the last, which
// NDBC may not have published as yearly files yet. Throws UsageError for
// an id that is not letters and digits.
StationPlan plan_station(const StationRequest& request, int year, int month);
// The same for today (UTC).
StationPlan plan_station(const StationRequest& request);

// The station's position in NDBC's station table (lines
// "41010|owner|type|hull|name|payload|28.878 N 78.485 W (...)|..."), or
// nothing when the table does not have it.
struct TablePosition {
  double latitude = 0, longitude = 0;  // degrees north and east
};
std::optional<TablePosition> station_position(std::string_view table, std::string_view station);

}  // namespace buoyspec::fetch
