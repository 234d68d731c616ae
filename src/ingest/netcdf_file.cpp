/*
 * Checks a NetCDF file against its size on disk and turns its stored numbers into exact decimals.
 * The NcFile constructor does the checks and opens the file; the other methods query the open id,
 * and hard failures leave through fail() as a RunError that starts with the path. scaling_of
 * gathers a variable's type, scale factor and fill values once, so cell_of can convert its numbers
 * without going back to the file. decimal_of_binary converts floating-point numbers for both
 * cell_of and the position.
 */
#include "ingest/netcdf_file.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fields/run_error.hpp"
#include "formats/netcdf_classic_size.hpp"

namespace buoyspec::import {
namespace {

// The power of ten a scale factor is (1e-05 -> -5), if it is one.
std::optional<int> power_of_ten(double scale) {
  // Compares with a relative tolerance, since neither the stored factor nor std::pow need be
  // exact: 1e-05 matches p = -5 when it is within 1e-14 of it. Factors such as 2e-05, negative
  // ones and those outside 1e-12 to 1e12 give nothing, and cell_of then multiplies in floating
  // point.
  for (int p = -12; p <= 12; ++p) {
    const double ten = std::pow(10.0, p);
    if (std::fabs(scale - ten) <= 1e-9 * ten) return p;
  }
  return std::nullopt;
}

bool is_integer_type(nc_type t) {
  return t == NC_BYTE || t == NC_SHORT || t == NC_INT || t == NC_INT64 || t == NC_UBYTE ||
         t == NC_USHORT || t == NC_UINT || t == NC_UINT64;
}

// The library's fill value of a type, for variables without _FillValue.
double default_fill(nc_type t) {
  switch (t) {
    case NC_BYTE:
      return NC_FILL_BYTE;
    case NC_SHORT:
      return NC_FILL_SHORT;
    case NC_INT:
      return NC_FILL_INT;
    // The 64-bit fills are not exact as doubles: -9223372036854775806 becomes
    // -9223372036854775808. The stored value is compared as a double too, so it rounds the same
    // way and still matches.
    case NC_INT64:
      return static_cast<double>(NC_FILL_INT64);
    case NC_UBYTE:
      return NC_FILL_UBYTE;
    case NC_USHORT:
      return NC_FILL_USHORT;
    case NC_UINT:
      return NC_FILL_UINT;
    case NC_UINT64:
      return static_cast<double>(NC_FILL_UINT64);
    case NC_FLOAT:
      return NC_FILL_FLOAT;
    default:
      return NC_FILL_DOUBLE;
  }
}

std::optional<double> first_value(const NcFile& nc, const char* name) {
  std::optional<int> var = nc.variable(name);
  if (!var) return std::nullopt;
  // A scalar has no dimensions, so the product stays 1 and start below is empty; dimensions of 1 x
  // 1 also pass. A dimension of length 0 gives a count of 0 and fails just as a count of 2 does.
  std::size_t count = 1;
  for (int dim : nc.dims_of(*var)) count *= nc.length(dim);
  if (count != 1) nc.fail(std::string(name) + " holds " + std::to_string(count) +
                          " values; the importer takes the files of one buoy at one position");
  const std::vector<std::size_t> start(nc.dims_of(*var).size(), 0);
  double v = 0;
  nc.check(nc_get_var1_double(nc.id(), *var, start.data(), &v), name);
  const nc_type t = nc.type_of(*var);
  const double fill = nc.number(*var, "_FillValue").value_or(default_fill(t));
  if (!std::isfinite(v) || v == fill) return std::nullopt;
  // The shortest decimal of a float position: 27.59f is 27.59.
  if (std::optional<Decimal> d = decimal_of_binary(v, t == NC_FLOAT)) return d->to_double();
  return std::nullopt;
}

// "27.590 N 82.931 W", the global attribute "location".
std::optional<std::pair<double, double>> parse_location(const std::string& text) {
  double lat = 0, lon = 0;
  char ns = 0, ew = 0;
  // Requires all four conversions, so a text with a hemisphere missing is refused, while text
  // after the second hemisphere letter is ignored. The sample gives 27.59 and, negated for W,
  // -82.931.
  if (std::sscanf(text.c_str(), "%lf %c %lf %c", &lat, &ns, &lon, &ew) != 4) return std::nullopt;
  if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
  return std::make_pair(ns == 'S' ? -lat : lat, ew == 'W' ? -lon : lon);
}

bool is_classic_file(const std::string& path) {
  char head[4] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && is_netcdf_signature(std::string_view(head, n)) && head[0] == 'C';
}

}  // namespace

bool is_netcdf_signature(std::string_view bytes) {
  static constexpr std::string_view kHdf5("\x89HDF\r\n\x1a\n", 8);
  // The fourth byte is the version: 1 is classic, 2 is 64-bit offset, 5 is CDF-5. Testing the
  // length first keeps bytes[3] in range; the substr below clamps, so a short input compares
  // unequal.
  if (bytes.size() >= 4 && bytes.substr(0, 3) == "CDF" &&
      (bytes[3] == '\x01' || bytes[3] == '\x02' || bytes[3] == '\x05'))
    return true;
  return bytes.substr(0, kHdf5.size()) == kHdf5;
}

NcFile::NcFile(const std::string& path) : path_(path) {
  std::error_code error;
  size_ = std::filesystem::file_size(path, error);
  if (error) fail("cannot read as NetCDF: " + error.message());
  // A classic header that cannot be read to its end within the file is
  // never handed to the library, which allocates what its lengths claim.
  if (is_classic_file(path) && !netcdf_classic_header_whole_in_file(path.c_str()))
    fail("its classic header is cut short or declares more than the file's " +
         std::to_string(size_) + " bytes hold");
  const int status = nc_open(path.c_str(), NC_NOWRITE, &id_);
  if (status != NC_NOERR) {
    id_ = -1;
    fail(std::string("cannot read as NetCDF: ") + nc_strerror(status));
  }
  int format = 0;
  check(nc_inq_format(id_, &format), "format");
  classic_ = format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET ||
             format == NC_FORMAT_CDF5;
  // A classic file must hold every value its header declares: the library
  // reads the values of a file cut short as zeros.
  if (classic_) {
    const std::optional<std::uint64_t> needed = netcdf_classic_size_of_file(path.c_str());
    // A size that could not be worked out skips the check, and a file longer than needed passes.
    // With 5000 bytes needed and 4096 on disk the file is refused here, before a value is read.
    if (needed && *needed > size_)
      fail("its header declares values up to byte " + std::to_string(*needed) + ", but the file has " +
           std::to_string(size_) + " bytes: it is cut short or its header is wrong");
  }
}

void NcFile::require_numbers(int var, const char* name) const {
  const nc_type t = type_of(var);
  if (!is_integer_type(t) && t != NC_FLOAT && t != NC_DOUBLE)
    fail(std::string("variable ") + name + " is not numeric");
}

void NcFile::require_room(int var, const char* name) const {
  const std::vector<int> dims = dims_of(var);
  if (!dims.empty() && length(dims[0]) > size_)
    fail(std::string("variable ") + name + " declares " + std::to_string(length(dims[0])) +
         " steps of its first dimension, more than the file's " + std::to_string(size_) +
         " bytes can hold");
}

NcFile::~NcFile() {
  if (id_ >= 0) nc_close(id_);
}

void NcFile::fail(const std::string& why) const { throw RunError(printable(path_) + ": " + why); }

void NcFile::check(int status, const std::string& what) const {
  if (status != NC_NOERR) fail(what + ": " + nc_strerror(status));
}

std::optional<int> NcFile::dimension(const char* name) const {
  int dim = -1;
  if (nc_inq_dimid(id_, name, &dim) != NC_NOERR) return std::nullopt;
  return dim;
}

std::size_t NcFile::length(int dim) const {
  std::size_t n = 0;
  check(nc_inq_dimlen(id_, dim, &n), "dimension length");
  return n;
}

std::optional<int> NcFile::variable(const char* name) const {
  int var = -1;
  if (nc_inq_varid(id_, name, &var) != NC_NOERR) return std::nullopt;
  return var;
}

nc_type NcFile::type_of(int var) const {
  nc_type t = NC_NAT;
  check(nc_inq_vartype(id_, var, &t), "variable type");
  return t;
}

std::vector<int> NcFile::dims_of(int var) const {
  int n = 0;
  check(nc_inq_varndims(id_, var, &n), "variable dimensions");
  std::vector<int> dims(static_cast<std::size_t>(n));
  if (n > 0) check(nc_inq_vardimid(id_, var, dims.data()), "variable dimensions");
  return dims;
}

std::optional<double> NcFile::number(int var, const char* name) const {
  nc_type t = NC_NAT;
  std::size_t n = 0;
  // Text types are turned away before the read, and so is an attribute of several values, which
  // would write past the single double v.
  if (nc_inq_att(id_, var, name, &t, &n) != NC_NOERR || n != 1 || t == NC_CHAR ||
      t == NC_STRING)
    return std::nullopt;
  double v = 0;
  if (nc_get_att_double(id_, var, name, &v) != NC_NOERR) return std::nullopt;
  return v;
}

std::vector<std::string> NcFile::variable_names() const {
  int count = 0;
  check(nc_inq_nvars(id_, &count), "variables");
  std::vector<std::string> names;
  char name[NC_MAX_NAME + 1];
  for (int var = 0; var < count; ++var) {
    check(nc_inq_varname(id_, var, name), "variable name");
    names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> NcFile::text(int var, const char* name) const {
  nc_type t = NC_NAT;
  std::size_t n = 0;
  if (nc_inq_att(id_, var, name, &t, &n) != NC_NOERR || t != NC_CHAR || n > 4096)
    return std::nullopt;
  // The library adds no terminator to attribute text, so the string takes its length from n; NULs
  // or spaces stored at the end are trimmed afterwards.
  std::string s(n, '\0');
  if (n > 0 && nc_get_att_text(id_, var, name, s.data()) != NC_NOERR) return std::nullopt;
  while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
  return s;
}

std::optional<Decimal> decimal_of_binary(double v, bool single) {
  if (!std::isfinite(v) || std::fabs(v) > kMostMagnitude) return std::nullopt;
  // A float stored as a double (0.000373f is 0.00037300001713447273) is
  // the float's shortest decimal: the value its writer had.
  if (!single && static_cast<double>(static_cast<float>(v)) == v) single = true;
  char buf[128];
  const std::to_chars_result r = single
                                     ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                     std::chars_format::fixed)
                                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return std::nullopt;
  // The exact text is tried first, and 0.5 ends here. 0.000033333333333333335 has 21 places, so it
  // is written again with 18, as 0.000033333333333333.
  if (std::optional<Decimal> d =
          parse_decimal(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))))
    return d;
  // More places than a decimal holds: rounded to the places it can.
  const std::to_chars_result rounded =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, kMostPlaces);
  if (rounded.ec != std::errc()) return std::nullopt;
  return parse_decimal(std::string_view(buf, static_cast<std::size_t>(rounded.ptr - buf)));
}

Scaling scaling_of(const NcFile& nc, int var, const char* name) {
  Scaling s;
  nc.require_numbers(var, name);
  const nc_type t = nc.type_of(var);
  s.integers = is_integer_type(t);
  s.single = t == NC_FLOAT;
  // Without the attribute the scale is 1, whose power is 0, so plain integers take the exact path
  // of cell_of. Zero is refused because it would turn every value into 0.
  s.scale = nc.number(var, "scale_factor").value_or(1.0);
  if (!std::isfinite(s.scale) || s.scale == 0)
    nc.fail(std::string("variable ") + name + ": scale_factor is not a usable number");
  if (std::optional<double> offset = nc.number(var, "add_offset"); offset && *offset != 0)
    nc.fail(std::string("variable ") + name +
            ": an add_offset, which NDBC's spectral files do not have");
  if (s.integers) s.power = power_of_ten(s.scale);
  // These are stored numbers, before scaling, and cell_of compares them that way. A missing_value
  // is added to the fill value and does not replace it.
  s.fills.push_back(nc.number(var, "_FillValue").value_or(default_fill(t)));
  if (std::optional<double> missing = nc.number(var, "missing_value")) s.fills.push_back(*missing);
  return s;
}

Cell cell_of(const Scaling& s, double stored, long long stored_integer) {
  Cell c;
  // A default Cell stands for a missing value. NaN needs its own test because it compares unequal
  // even to a fill value that is NaN.
  if (std::isnan(stored)) return c;
  for (double fill : s.fills)
    if (stored == fill) return c;
  std::optional<Decimal> d;
  if (s.integers && s.power) {
    // The integer's digits are kept and the power just places the point: 6831000 with power -5
    // becomes 6831000 with 5 places, which the loop below shortens to 6831 with 2, or 68.31.
    if (*s.power <= 0) {
      d = Decimal{stored_integer, -*s.power};
    } else {
      std::int64_t v = stored_integer;
      bool fits = true;
      for (int i = 0; i < *s.power && fits; ++i) {
        fits = v < INT64_MAX / 10 && v > INT64_MIN / 10;
        v *= 10;
      }
      if (fits) d = Decimal{v, 0};
    }
  } else {
    d = decimal_of_binary(stored * s.scale, s.single && s.scale == 1.0);
  }
  if (!d) return c;
  // 6800000 x 1e-05 is 68, not 68.00000, in messages.
  while (d->scale > 0 && d->digits % 10 == 0) {
    // Dropping a trailing zero together with a place leaves the value unchanged. A value of 0
    // stops too, once its scale reaches 0.
    d->digits /= 10;
    --d->scale;
  }
  return {d->digits, d->scale, true};
}

std::optional<Position> position_of(const NcFile& nc, const std::string& path) {
  std::optional<double> lat = first_value(nc, "latitude");
  std::optional<double> lon = first_value(nc, "longitude");
  // If either is missing, both come from the attribute, so a position never mixes the two sources.
  if (!lat || !lon) {
    std::optional<std::string> location = nc.text(NC_GLOBAL, "location");
    std::optional<std::pair<double, double>> parsed =
        location ? parse_location(*location) : std::nullopt;
    if (!parsed) return std::nullopt;
    lat = parsed->first;
    lon = parsed->second;
  }
  // Longitudes of both customs pass, -180 to 180 and 0 to 360, and are kept as written: 277.069 is
  // not turned into -82.931.
  if (*lat < -90 || *lat > 90 || *lon < -180 || *lon > 360)
    nc.fail("the position " + std::to_string(*lat) + ", " + std::to_string(*lon) +
            " is not a latitude and longitude");
  std::size_t slash = path.find_last_of('/');
  return Position{*lat, *lon, slash == std::string::npos ? path : path.substr(slash + 1)};
}

bool seconds_since_1970(const std::string& units) {
  static constexpr std::string_view kStart = "seconds since 1970-01-01";
  // The start must match exactly, case included, and the remainder must equal one of the listed
  // spellings. Units that start at 06:00:00 are refused, since their seconds would count from
  // another moment.
  if (units.rfind(kStart, 0) != 0) return false;
  std::string_view rest = std::string_view(units).substr(kStart.size());
  for (std::string_view zero : {"T00:00:00+00:00", "T00:00:00Z", " 00:00:00 UTC", " 00:00:00",
                                "T00:00:00", " 00:00 UTC", " UTC", ""})
    if (rest == zero) return true;
  return false;
}

}  // namespace buoyspec::import
