// The command line: every dialogue answer as a flag, checked before anything
// is opened, and the archives to run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line_kit.hpp"
#include "driver/settings.hpp"

namespace buoyspec {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool quiet = false;  // -q: nothing on standard output but errors and warnings
  // The answers common to every archive: window, interval, option and, for
  // option 2, the boundary's. The file names are set per archive.
  Settings answers;
  std::string output_name;  // -o: the name the dialogue asks for
  std::string output_dir;   // --output-dir
  // The archives and NDBC files (inputs.hpp sorts them into runs).
  std::vector<std::string> archives;
  // --anemometer-height, for NDBC's meteorological files, in tenths of a metre.
  std::optional<int> anemometer_tenths;
  int jobs = 0;  // -j; 0: the number of processors
  // --export: the formats named after each archive's outputs; the formats'
  // own flags (--netcdf FILE, ...) name theirs in `answers`.
  std::vector<const ExportFormat*> export_formats;
};

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The settings of one archive: its path and the names of its outputs, from
// -o (the dialogue's derivation, applied to the file name alone) or from the
// archive's name in --output-dir, or in the current folder without either
// (ARCHIVE.out, and ARCHIVE.2d for option 1, or ARCHIVE.txt, ARCHIVE.eng and
// ARCHIVE.dat for option 2). The formats of --export are named like the
// *.out file with their format's extension in its place (run1.out:
// run1.nc), or ARCHIVE with the extension (ARCHIVE.nc). The exports are in
// the table's order.
Settings settings_for(const CommandLine& line, const std::string& archive);

// The same for a station's files, named after `name` (the station and its
// span, "41010_20190101-20191231") where -o does not name them; `inputs`
// lists the files for the exports' descriptions.
Settings settings_for_station(const CommandLine& line, const std::string& name,
                              const std::string& inputs);

// The tool's options, the one table --help and the README are made from.
const cli::Program& tool_program();
std::string usage_text();

// A time stamp as the archive holds it (yymmddhh) from yymmddhh, yyyymmddhh
// or yyyy-mm-ddThh; `flag` names it in messages. Throws UsageError for a date
// that does not exist or a year outside 1950..2049.
std::int32_t parse_stamp(const std::string& text, const std::string& flag);

}  // namespace buoyspec
