// The size a classic NetCDF file (CDF-1, CDF-2 or CDF-5) must have for the
// values its header declares: the end of the last variable's data, its
// records included. The netCDF library reads the values of a file cut
// short as zeros; its readers compare this size with the file's first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace buoyspec {

// The bytes the file must have, from its header (`header`: the file's
// first bytes, the whole header among them). Nothing when the bytes do not
// begin a classic header that can be read to its end, or when the record
// count is the streaming mark (the library counts the records then).
std::optional<std::uint64_t> netcdf_classic_size(std::string_view header);

// The same for the file at `path`, from its first megabyte.
std::optional<std::uint64_t> netcdf_classic_size_of_file(const char* path);

}  // namespace buoyspec
