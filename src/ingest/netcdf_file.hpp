// NetCDF files read through the netCDF C library: the file opened with its
// failures as messages naming it, what it holds (for the kinds' recognisers),
// and the conversions every NetCDF reader needs: stored numbers to exact
// decimals with their scale factor and fill values, time units, the buoy's
// position.
#pragma once

#include <netcdf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/decimal.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/netcdf_library.hpp"
#include "ingest/station_data.hpp"

namespace buoyspec::import {

// Whether `bytes` (a file's first bytes) begin a NetCDF file: classic,
// 64-bit offset, CDF-5, or netCDF-4 (HDF5).
bool is_netcdf_signature(std::string_view bytes);

// What a NetCDF file holds, for the kinds to recognise it by.
struct NetCdfContents {
  std::optional<std::string> failure;  // the message when the library cannot read it
  std::vector<std::string> variables;  // the names of its variables
};
NetCdfContents netcdf_contents(const std::string& path);

// An open file. Every failure throws RunError naming the file.
class NcFile {
 public:
  explicit NcFile(const std::string& path);
  ~NcFile();
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;

  int id() const { return id_; }
  [[noreturn]] void fail(const std::string& why) const;
  void check(int status, const std::string& what) const;

  std::optional<int> dimension(const char* name) const;
  // Fails unless the variable holds numbers of a built-in type (a byte to
  // a 64-bit integer, a float or a double): compound, enumerated, opaque,
  // variable-length and text variables are refused before any of their
  // values or attributes is read.
  void require_numbers(int var, const char* name) const;
  // Fails when the variable declares more steps of its first dimension
  // (time) than the file has bytes: each takes at least one. (A classic
  // file's values are checked against its size when it is opened.)
  void require_room(int var, const char* name) const;
  std::size_t length(int dim) const;
  std::optional<int> variable(const char* name) const;
  nc_type type_of(int var) const;
  std::vector<int> dims_of(int var) const;
  std::vector<std::string> variable_names() const;
  // A numeric attribute as a double; nothing when absent or not one value.
  std::optional<double> number(int var, const char* name) const;
  // A text attribute; nothing when absent or not text. Bounded: a text
  // attribute of a buoy's file is a line or two.
  std::optional<std::string> text(int var, const char* name) const;

 private:
  std::string path_;
  int id_ = -1;
  std::uintmax_t size_ = 0;  // the file's size in bytes
  bool classic_ = false;      // classic, 64-bit offset or CDF-5
};

// The largest magnitude a stored value may have: beyond it (or infinite) a
// value is an error, not a missing one.
inline constexpr double kMostMagnitude = 1e12;
// The places after the point a decimal of a binary number keeps at most.
inline constexpr int kMostPlaces = 18;

// The shortest decimal that reads back as `v` (as a float where the file
// stores floats, or a double that is a float): 0.101f is 0.101, not
// 0.10100000351667404; rounded to kMostPlaces where it needs more.
// Nothing when not finite or beyond kMostMagnitude.
std::optional<Decimal> decimal_of_binary(double v, bool single);

// How a variable's stored numbers become values.
struct Scaling {
  bool integers = false;
  bool single = false;       // floats
  std::optional<int> power;  // integers times 10^power, exactly
  double scale = 1;
  std::vector<double> fills;
};

// The scaling of variable `var` (`name` in messages): its type, its
// scale_factor, its fill values (_FillValue, missing_value, else the
// library's default). An add_offset is refused.
Scaling scaling_of(const NcFile& nc, int var, const char* name);

// A stored number as a value: missing for a fill value or NaN; integers
// times a power of ten exactly, other numbers as their shortest decimal.
Cell cell_of(const Scaling& s, double stored, long long stored_integer);

// The buoy's position: the latitude and longitude variables (one value
// each), else the global attribute "location" ("27.590 N 82.931 W");
// nothing when the file holds neither. Its source is the file's name.
std::optional<Position> position_of(const NcFile& nc, const std::string& path);

// Whether time units are seconds since 1970-01-01 00:00 UTC, in one of the
// ways files write it.
bool seconds_since_1970(const std::string& units);

}  // namespace buoyspec::import
