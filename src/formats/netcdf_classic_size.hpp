// The size a classic NetCDF file (CDF-1, CDF-2 or CDF-5) must have for the
// values its header declares: the end of the last variable's data, its
// records included. The netCDF library reads the values of a file cut
// short as zeros; its readers compare this size with the file's first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace buoyspec {

// The bytes the file must have, from its header (`header`: the file's
// first bytes, the whole header among them). Nothing when the bytes do not
// begin a classic header that can be read to its end, or when the record
// count is the streaming mark (the library counts the records then).
std::optional<std::uint64_t> netcdf_classic_size(std::string_view header);

// The most bytes a classic header is read from.
inline constexpr std::size_t kMostClassicHeader = 1 << 20;

// The same for the file at `path`, from its first kMostClassicHeader bytes.
std::optional<std::uint64_t> netcdf_classic_size_of_file(const char* path);

// Whether `header` is a classic header that can be read to its end: every
// dimension, attribute and variable it declares, with their names and
// values, within its bytes. A header whose lengths claim more (a name of
// 4 GB) would have the library allocate what it claims.
bool netcdf_classic_header_whole(std::string_view header);
bool netcdf_classic_header_whole_in_file(const char* path);

}  // namespace buoyspec
