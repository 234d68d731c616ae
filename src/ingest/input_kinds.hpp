// The kinds of input file the importer reads, in one table: per kind its
// name, how a file of it is recognised (by its contents first: the first
// line of a text file, the variables of a NetCDF file; then by its name),
// and the reader that adds what the file holds to the station's data.
//
// Adding a kind is one file that defines its recognisers and its reader
// (declared below, beside the others) and one row in the table
// (input_kinds.cpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fields/run_error.hpp"
#include "ingest/station_data.hpp"
#include "ingest/text_input.hpp"

namespace buoyspec::import {

struct Position {
  double latitude = 0;   // degrees north
  double longitude = 0;  // degrees east
  std::string source;    // the file it came from, or "--position"
};

// "27.59, -82.931 (42098w9999.nc)", for messages and the report.
std::string position_text(const Position& p);

// What the readers add to and tell the run: the rows and hours of the
// files, the station they belong to and the buoy's position.
class Intake {
 public:
  explicit Intake(bool anemometer_given) : anemometer_given_(anemometer_given) {}

  StationBuilder& builder() { return builder_; }
  // Whether --anemometer-height was given, which met files need.
  bool anemometer_given() const { return anemometer_given_; }

  // The station a name, a file or --station tells (`from` says which).
  // Throws UsageError for a station that is not a number, and for a second
  // station.
  void take_station(const std::string& station, const std::string& from);
  // A position a file holds; of several, the last counts, with a note when
  // they differ.
  void take_position(const Position& position);

  const std::optional<std::string>& station() const { return station_; }
  const std::optional<Position>& position() const { return position_; }
  const std::vector<std::string>& position_notes() const { return position_notes_; }

 private:
  bool anemometer_given_;
  StationBuilder builder_;
  std::optional<std::string> station_;
  std::string station_from_;
  std::optional<Position> position_;
  std::vector<std::string> position_notes_;
};

// The two forms of file the importer opens: text (plain or gzip) and NetCDF
// (classic or netCDF-4, never compressed).
enum class InputForm { Text, NetCdf };

// What a file's contents show before a reader takes it; a kind looks at the
// part of its form.
struct Probe {
  std::string_view first_line;                          // text: the first line not blank
  const std::vector<std::string>* variables = nullptr;  // NetCDF: its variables' names
};

// What a name says to a kind, before any file is opened.
struct NameHint {
  bool fits = false;                   // a name of the kind's files
  std::optional<std::string> station;  // the station it names (letters and digits, lower case)
  std::optional<std::string> refusal;  // such files are not read: why (a usage error)
};

// A file handed to its reader: open, a text file read up to its first line
// that is not blank.
struct InputFile {
  const std::string& path;
  TextInput& in;
  std::string_view first_line;  // text files
};

struct InputKind {
  const char* name;  // "NDBC historical text"
  InputForm form;
  // The files it reads, in the list of what the importer reads ("its
  // realtime files {station}.txt, ...").
  const char* files;
  // NetCDF kinds: what a NetCDF file that none of them recognises is not.
  const char* not_one;
  bool (*by_contents)(const Probe& probe);
  NameHint (*by_name)(std::string_view path);
  // Adds the file's rows or hours to intake.builder(), tells the station
  // and position it finds; throws RunError or UsageError naming the file.
  void (*read)(const InputFile& file, Intake& intake);
};

std::span<const InputKind> input_kinds();

// The kind a file of `form` is read as: the first of the form whose
// recogniser takes the probe (a NetCDF probe without variables, of a file
// the library cannot read, takes none), else the first of the form whose
// name rule fits `path`; nothing when none does.
const InputKind* kind_of(InputForm form, const Probe& probe, std::string_view path);

// What the importer reads, for messages: "the importer reads NDBC's
// historical text files ..., its realtime files ..., and its spectral
// NetCDF files (e.g. 42098w9999.nc)".
std::string readable_files_text();

// A file among the inputs that holds nothing the importer reads (NDBC's
// realtime spectral summary, a README): it is left out with a note, and is
// an error only when no file is read at all. what() is "PATH: WHY".
class FileNotRead : public UsageError {
 public:
  FileNotRead(const std::string& path, const std::string& why)
      : UsageError(printable(path) + ": " + why), path_(path) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The note on a file left out: "left out PATH: WHY".
std::string left_out_note(const FileNotRead& file);

// What the names alone tell, before any file is opened: the stations they
// name (taken in order) and the files whose names say they are not read,
// which are returned and tell no station.
std::vector<FileNotRead> check_names(const std::vector<std::string>& paths, Intake& intake);

// Reads one file through the kind its contents say, else the kind its name
// says. Throws FileNotRead for a file that fits no kind and for the
// realtime summary; UsageError for a directory, a web page and a compressed
// NetCDF file; RunError for an empty file and what the readers refuse.
void read_input(const std::string& path, Intake& intake);

// The kinds' recognisers and readers, one file each.

// ndbc_text.cpp: NDBC's historical and realtime text tables.
bool ndbc_historical_contents(const Probe& probe);
NameHint ndbc_historical_name(std::string_view path);
bool ndbc_realtime_contents(const Probe& probe);
NameHint ndbc_realtime_name(std::string_view path);
void read_ndbc_text(const InputFile& file, Intake& intake);

// ndbc_netcdf.cpp: NDBC's spectral NetCDF files.
extern const char kNdbcNetCdfNotOne[];
bool ndbc_netcdf_contents(const Probe& probe);
NameHint ndbc_netcdf_name(std::string_view path);
void read_ndbc_netcdf(const InputFile& file, Intake& intake);

}  // namespace buoyspec::import
