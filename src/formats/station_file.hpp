// The station file: a few facts about a station that the archive's lines do
// not hold, kept beside its archive files as STATION.station (for example
// 42098.station). buoyspec-import writes it: the buoy's position when it
// knows it, and for every archive file it wrote the files its hours came
// from and their kind; the tool reads it for the position of its exports
// and for what they say of each hour's source.
//
//     # buoyspec station file
//     station 42098
//     latitude 27.59
//     longitude -82.931
//     source 42098w9999.nc
//     archive 42098_15.06
//     input netcdf 42098w9999.nc
//     hours netcdf 2015-06-09T11 2015-06-13T14
//     separation 42098_15.06.fsep
//
// A file from CDIP's NetCDF files also has the water depth ("depth 890",
// metres) and, for hours CDIP flagged that the importer kept, one line each
// with CDIP's primary and secondary flag ("flagged 2019-02-08T05 3 0").
//
// One "key value" per line; blank lines and lines starting with "#" are
// passed over, as are keys this version does not know. "input" and "hours"
// lines belong to the "archive" line before them: the input files of that
// archive file with their kind, and runs of its hours (the hours the tool
// counts, UTC, both ends included) whose spectra came from files of one
// kind; "separation" names the file of NDBC's separation frequencies of
// its hours beside it (formats/separation_file.hpp). A file without them (written before they were) reads as one whose
// sources are not known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace buoyspec {

// A buoy's position.
struct GeoPosition {
  double latitude_deg = 0;   // north, -90..90
  double longitude_deg = 0;  // east, -180..360
};

// The kinds of file an hour's spectrum can come from.
enum class HourSource : std::uint8_t {
  Historical,  // NDBC's historical text files
  Realtime,    // NDBC's realtime text files (densities and directions rounded)
  Netcdf,      // NDBC's spectral NetCDF files
  Cdip,        // CDIP's wave NetCDF files
};
// "historical", "realtime", "netcdf", "cdip": the station file's words.
std::string_view hour_source_name(HourSource source);
std::optional<HourSource> hour_source_named(std::string_view name);

// An input file of an archive file, and its kind.
struct SourceFile {
  HourSource source = HourSource::Historical;
  std::string name;
};

// Consecutive hours whose spectra came from files of one kind; hours since
// 1970-01-01 00 h UTC, both ends included.
struct SourceSpan {
  HourSource source = HourSource::Historical;
  std::int64_t first_hour = 0, last_hour = 0;
};

// An hour whose source flagged it (CDIP's primary flag 3 questionable, 4
// bad, 9 missing) and that was kept: the flags as the source gave them.
struct FlaggedHour {
  std::int64_t hour = 0;  // since 1970-01-01 00 h UTC
  int primary = 0;        // 0..255
  int secondary = 0;      // 0..255; -1 where the source gave none
};

// What the station file holds of one archive file.
struct ArchiveSources {
  std::string archive;             // the archive file's name, without folders
  std::vector<SourceFile> inputs;  // in the order written
  std::vector<SourceSpan> spans;   // in time order
  std::vector<FlaggedHour> flagged;  // in time order
  // The file beside the archive with NDBC's separation frequencies of its
  // hours (formats/separation_file.hpp); empty where the input gave none.
  std::string separation{};

  // The kind of the hour (hours since 1970), when a span holds it.
  std::optional<HourSource> source_of(std::int64_t epoch_hour) const;
  // The source's flags of the hour, when it was kept flagged.
  const FlaggedHour* flags_of(std::int64_t epoch_hour) const;
};

struct StationInfo {
  std::int32_t station = 0;
  std::optional<double> latitude_deg;   // degrees north, -90..90
  std::optional<double> longitude_deg;  // degrees east, -180..360
  std::string source;                   // where the position came from
  std::optional<double> depth_m;        // the water depth, metres, when a file gave it
  std::vector<ArchiveSources> archives;

  // The facts of the archive file `name` (without folders); null when the
  // file has none.
  const ArchiveSources* archive_named(std::string_view name) const;
};

// An hour since 1970 as the station file writes it ("2019-02-06T00", UTC),
// and read back (nothing for another text or an impossible date).
std::string epoch_hour_text(std::int64_t epoch_hour);
std::optional<std::int64_t> read_epoch_hour(std::string_view text);

// The station file's name for a station, in `dir` ("" for the current one).
std::string station_file_path(const std::string& dir, std::int32_t station);

// The text of a station file.
std::string station_file_text(const StationInfo& info);

// Reads a station file's text. Returns nothing, with `error` saying why,
// when a line does not read or a value lies outside its range.
std::optional<StationInfo> parse_station_file(const std::string& text, std::string& error);

}  // namespace buoyspec
