// Whether a file holds gzip streams that decompress to their end with their
// checksums and lengths right: a transfer cut short, or bytes changed on
// the way, do not.
#pragma once

#include <optional>
#include <string>

namespace buoyspec::fetch {

// Nothing when the file at `path` checks, else why not ("the gzip stream
// ends early").
std::optional<std::string> gzip_fault(const std::string& path);

}  // namespace buoyspec::fetch
