// The exports the tool can write, one row each: how the command line names
// a format, what its help says, what its exporter needs of the run, and the
// factory that makes the exporter. Adding an export is a file of its own in
// src/output/ (its writer, its HourExporter and its factory) and a row here.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace buoyspec {

class HourExporter;
struct ExportRequest;
struct ExportSettings;

struct ExportFormat {
  std::string_view name{};        // as --export knows it: "netcdf"
  std::string_view flag{};        // the flag that names its file: "--netcdf"
  std::string_view value_name{};  // of the flag in the help: FILE, or DIR for a folder
  std::string_view extension{};   // of the names --export derives: ".nc"
  std::string_view title{};       // in messages: "NetCDF"
  // What --help says of the flag, the text beside "--netcdf FILE", its
  // lines separated by '\n'.
  std::string_view help{};
  // What the file gives when the run has no position, for the warning
  // ("gives LOCATIONS 0 0"); null: it needs none.
  const char* without_position = nullptr;
  // Whether each band layout of the run has a file of its own (FILE,
  // FILE-2, ...; output/per_layout_files.hpp).
  bool per_layout_files = false;
  std::unique_ptr<HourExporter> (*make)(const ExportRequest&, const ExportSettings&) = nullptr;
};

// An export the user asked for: the format and the file (or folder) it
// writes.
struct ExportRequest {
  const ExportFormat* format = nullptr;
  std::string path;
};

// The table, in the order the exports are made, written and named in
// messages.
std::span<const ExportFormat> export_formats();
// Null when no format has the name, or the flag.
const ExportFormat* export_format_named(std::string_view name);
const ExportFormat* export_format_of_flag(std::string_view flag);
// The names for messages: "netcdf, swan and csv".
std::string export_format_list();

}  // namespace buoyspec
