// The help's lines and the messages of the command line that speak of the
// exports, from their table (output/export_formats.hpp).
#pragma once

#include <string>

namespace buoyspec {

// The help's lines of the exports: each format's flag and its text, --export,
// --lat and --lon, and which formats start a file per band layout.
std::string export_usage_lines();

// "--netcdf, --swan, --csv or --export": the flags that ask for an export.
std::string export_flags_text();

}  // namespace buoyspec
