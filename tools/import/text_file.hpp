// Reading a whole text file, plain or gzip-compressed, as lines.
#pragma once

#include <string>
#include <vector>

namespace buoyspec::import {

// The lines of the file without their line ends ("\n" or "\r\n"). zlib reads
// plain files as they are, so the file name's ".gz" is not needed to tell
// them apart. Throws DataError when the file cannot be opened or read (a
// damaged or cut-off gzip stream included).
std::vector<std::string> read_lines(const std::string& path);

}  // namespace buoyspec::import
