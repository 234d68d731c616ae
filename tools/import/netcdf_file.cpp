/*
 * Reads NDBC's spectral NetCDF files into a StationBuilder and tells a NetCDF file by its first
 * bytes. Dimensions, position, frequencies and time units are checked before any spectrum is read;
 * then each spectral variable present is read one time step after another, and its stored numbers
 * become decimal cells. Values are kept as exact decimals wherever the stored form allows it, so
 * that binary rounding does not reach the archive. What cannot be interpreted throws a DataError
 * naming the file, while absent or fill values become empty cells.
 */
#include "netcdf_file.hpp"

#include <netcdf.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "errors.hpp"
#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::import {
namespace {

// Ties the variable names to the kinds of spectral data. The order here is also the order in which
// the variables are read and listed in the facts.
constexpr struct {
  const char* name;
  Kind kind;
} kVariables[] = {{"spectral_wave_density", Kind::Density},
                  {"mean_wave_dir", Kind::Alpha1},
                  {"principal_wave_dir", Kind::Alpha2},
                  {"wave_spectrum_r1", Kind::R1},
                  {"wave_spectrum_r2", Kind::R2}};

// More bands than the archive holds cannot be imported, and a dimension
// that claims millions of them must not size a buffer.
constexpr std::size_t kMaxFrequencies = 99;
// Times are read in pieces of this many, so the buffer does not grow with the length the file
// claims for its time dimension.
constexpr std::size_t kTimeChunk = 4096;

// Owns one open dataset and closes it on every way out, exceptions included. It cannot be copied,
// because two owners would close the same id twice.
class NcFile {
 public:
  NcFile(const std::string& path) : path_(path) {
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id_);
    if (status != NC_NOERR) {
      id_ = -1;
      fail(std::string("cannot read as NetCDF: ") + nc_strerror(status));
    }
  }
  ~NcFile() {
    if (id_ >= 0) nc_close(id_);
  }
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;

  int id() const { return id_; }
  [[noreturn]] void fail(const std::string& why) const {
    throw DataError(printable(path_) + ": " + why);
  }
  void check(int status, const std::string& what) const {
    if (status != NC_NOERR) fail(what + ": " + nc_strerror(status));
  }

  // Any failure of the lookup counts as absent; the caller decides whether that matters.
  std::optional<int> dimension(const char* name) const {
    int dim = -1;
    if (nc_inq_dimid(id_, name, &dim) != NC_NOERR) return std::nullopt;
    return dim;
  }
  std::size_t length(int dim) const {
    std::size_t n = 0;
    check(nc_inq_dimlen(id_, dim, &n), "dimension length");
    return n;
  }
  std::optional<int> variable(const char* name) const {
    int var = -1;
    if (nc_inq_varid(id_, name, &var) != NC_NOERR) return std::nullopt;
    return var;
  }
  nc_type type_of(int var) const {
    nc_type t = NC_NAT;
    check(nc_inq_vartype(id_, var, &t), "variable type");
    return t;
  }
  // A scalar variable has no dimensions and gives an empty vector.
  std::vector<int> dims_of(int var) const {
    int n = 0;
    check(nc_inq_varndims(id_, var, &n), "variable dimensions");
    std::vector<int> dims(static_cast<std::size_t>(n));
    if (n > 0) check(nc_inq_vardimid(id_, var, dims.data()), "variable dimensions");
    return dims;
  }
  // A numeric attribute as a double; nothing when absent or not one value.
  std::optional<double> number(int var, const char* name) const {
    nc_type t = NC_NAT;
    std::size_t n = 0;
    if (nc_inq_att(id_, var, name, &t, &n) != NC_NOERR || n != 1 || t == NC_CHAR ||
        t == NC_STRING)
      return std::nullopt;
    double v = 0;
    if (nc_get_att_double(id_, var, name, &v) != NC_NOERR) return std::nullopt;
    return v;
  }
  // A text attribute; nothing when absent or not text. Bounded: a text
  // attribute of an NDBC file is a line or two.
  std::optional<std::string> text(int var, const char* name) const {
    nc_type t = NC_NAT;
    std::size_t n = 0;
    if (nc_inq_att(id_, var, name, &t, &n) != NC_NOERR || t != NC_CHAR || n > 4096)
      return std::nullopt;
    // The library stores a length and no terminator, so the string is sized first and trailing
    // NULs and blanks are trimmed afterwards.
    std::string s(n, '\0');
    if (n > 0 && nc_get_att_text(id_, var, name, s.data()) != NC_NOERR) return std::nullopt;
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
  }

 private:
  std::string path_;
  int id_ = -1;
};

// The shortest decimal that reads back as `v` (as a float where the file
// stores floats): 0.101f is 0.101, not 0.10100000351667404.
std::optional<Decimal> decimal_of_binary(double v, bool single) {
  // Infinities, NaN and magnitudes above 1e12 give nothing, which callers treat as a missing value
  // or an error of their own.
  if (!std::isfinite(v) || std::fabs(v) > 1e12) return std::nullopt;
  char buf[128];
  // The float overload is what yields the short form; the same value printed as a double would
  // show the float's binary tail. Fixed notation keeps exponents out of the text.
  const std::to_chars_result r = single
                                     ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                     std::chars_format::fixed)
                                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // A very small double such as 1e-300 needs more than 128 characters in fixed notation and ends
  // here.
  if (r.ec != std::errc()) return std::nullopt;
  return parse_decimal(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// The power of ten a scale factor is (1e-05 -> -5), if it is one.
std::optional<int> power_of_ten(double scale) {
  for (int p = -12; p <= 12; ++p) {
    const double ten = std::pow(10.0, p);
    // The tolerance is relative, since both the stored factor and std::pow may be off in the last
    // bits. A factor of 0.01 gives -2, while 0.02 matches no power.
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
    case NC_INT64:
      // The fill value loses its last digits as a double, but stored integers are converted the
      // same way before the comparison, so the two still match.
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

// How a variable's stored numbers become values.
struct Scaling {
  bool integers = false;
  bool single = false;       // floats
  std::optional<int> power;  // integers times 10^power, exactly
  // Used only where power is empty.
  double scale = 1;
  // In stored units: they are compared before any scaling.
  std::vector<double> fills;
};

// Refuses what cell_of could not convert: text variables, a factor that is zero or not finite, and
// an offset other than zero.
Scaling scaling_of(const NcFile& nc, int var, const char* name) {
  Scaling s;
  const nc_type t = nc.type_of(var);
  if (!is_integer_type(t) && t != NC_FLOAT && t != NC_DOUBLE)
    nc.fail(std::string("variable ") + name + " is not numeric");
  s.integers = is_integer_type(t);
  s.single = t == NC_FLOAT;
  s.scale = nc.number(var, "scale_factor").value_or(1.0);
  if (!std::isfinite(s.scale) || s.scale == 0)
    nc.fail(std::string("variable ") + name + ": scale_factor is not a usable number");
  if (std::optional<double> offset = nc.number(var, "add_offset"); offset && *offset != 0)
    nc.fail(std::string("variable ") + name +
            ": an add_offset, which NDBC's spectral files do not have");
  // Only integers take the exact route; floating-point variables are always scaled in binary.
  if (s.integers) s.power = power_of_ten(s.scale);
  // There is always at least one fill value, the variable's own or the library's default. A
  // missing_value attribute adds a second one and does not replace it.
  s.fills.push_back(nc.number(var, "_FillValue").value_or(default_fill(t)));
  if (std::optional<double> missing = nc.number(var, "missing_value")) s.fills.push_back(*missing);
  return s;
}

// Makes one cell from one stored number, which comes in twice: as a double for the tests and as an
// integer for exact scaling. An untouched Cell is returned where there is no value.
Cell cell_of(const Scaling& s, double stored, long long stored_integer) {
  Cell c;
  // NaN equals nothing, not even itself, so the comparison with the fill values would miss it.
  if (std::isnan(stored)) return c;
  for (double fill : s.fills)
    if (stored == fill) return c;
  std::optional<Decimal> d;
  if (s.integers && s.power) {
    if (*s.power <= 0) {
      // The power only moves the decimal point: 12345 with a factor of 1e-05 becomes digits 12345
      // at scale 5, that is 0.12345, with no binary arithmetic between.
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
    // Once a factor has been applied the product is a double, so the short float form is asked for
    // only with a factor of exactly 1.
    d = decimal_of_binary(stored * s.scale, s.single && s.scale == 1.0);
  }
  // A value with no decimal form, such as an infinity, is treated as missing and does not stop the
  // import.
  if (!d) return c;
  // 6800000 x 1e-05 is 68, not 68.00000, in messages.
  while (d->scale > 0 && d->digits % 10 == 0) {
    d->digits /= 10;
    --d->scale;
  }
  return {d->digits, d->scale, true};
}

// Checks that `var` lies on (time, frequency[, latitude, longitude]) with one
// position.
void check_shape(const NcFile& nc, int var, const char* name, int time_dim, int freq_dim) {
  // The order of the first two dimensions matters, because the reading loop puts the time index in
  // place 0 and the band count in place 1. Further dimensions must have length 1, since that loop
  // reads only their first entry.
  const std::vector<int> dims = nc.dims_of(var);
  bool ok = dims.size() >= 2 && dims[0] == time_dim && dims[1] == freq_dim;
  for (std::size_t i = 2; ok && i < dims.size(); ++i) ok = nc.length(dims[i]) == 1;
  if (!ok)
    nc.fail(std::string("variable ") + name +
            " does not lie on (time, frequency, latitude, longitude) with one position");
}

// Returns nothing when the variable is absent or holds its fill value, but throws when it holds
// any number of values other than one.
std::optional<double> first_value(const NcFile& nc, const char* name) {
  std::optional<int> var = nc.variable(name);
  if (!var) return std::nullopt;
  // A scalar variable keeps the product at 1 and passes; its start vector is then empty.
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
  // All four parts must be read, and text after the fourth is ignored. The example above gives
  // 27.59 and -82.931, south and west being negative.
  if (std::sscanf(text.c_str(), "%lf %c %lf %c", &lat, &ns, &lon, &ew) != 4) return std::nullopt;
  if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
  return std::make_pair(ns == 'S' ? -lat : lat, ew == 'W' ? -lon : lon);
}

std::optional<Position> position_of(const NcFile& nc, const std::string& path) {
  std::optional<double> lat = first_value(nc, "latitude");
  std::optional<double> lon = first_value(nc, "longitude");
  // If either coordinate is missing, both are taken from the attribute, so a position never mixes
  // the two sources.
  if (!lat || !lon) {
    std::optional<std::string> location = nc.text(NC_GLOBAL, "location");
    std::optional<std::pair<double, double>> parsed =
        location ? parse_location(*location) : std::nullopt;
    if (!parsed) return std::nullopt;
    lat = parsed->first;
    lon = parsed->second;
  }
  // Longitudes may be given from -180 to 180 or from 0 to 360; they are passed on as they stand.
  if (*lat < -90 || *lat > 90 || *lon < -180 || *lon > 360)
    nc.fail("the position " + std::to_string(*lat) + ", " + std::to_string(*lon) +
            " is not a latitude and longitude");
  // The source is the bare file name, without its folders.
  std::size_t slash = path.find_last_of('/');
  return Position{*lat, *lon, slash == std::string::npos ? path : path.substr(slash + 1)};
}

bool seconds_since_1970(const std::string& units) {
  static constexpr std::string_view kStart = "seconds since 1970-01-01";
  if (units.rfind(kStart, 0) != 0) return false;
  std::string_view rest = std::string_view(units).substr(kStart.size());
  // What follows the date must match one of these forms completely, so a start at another hour or
  // in another time zone is refused instead of shifting every time.
  for (std::string_view zero : {"T00:00:00+00:00", "T00:00:00Z", " 00:00:00 UTC", " 00:00:00",
                                "T00:00:00", " 00:00 UTC", " UTC", ""})
    if (rest == zero) return true;
  return false;
}

}  // namespace

bool is_netcdf_signature(std::string_view bytes) {
  static constexpr std::string_view kHdf5("\x89HDF\r\n\x1a\n", 8);
  if (bytes.size() >= 4 && bytes.substr(0, 3) == "CDF" &&
      (bytes[3] == '\x01' || bytes[3] == '\x02' || bytes[3] == '\x05'))
    return true;
  // substr gives only what is there, so input shorter than the signature compares unequal and does
  // not throw.
  return bytes.substr(0, kHdf5.size()) == kHdf5;
}

// Rows go to the builder as they are read. An error in a later variable is therefore thrown after
// the rows of earlier ones have been added.
NetCdfFacts read_netcdf(const std::string& path, StationBuilder& builder) {
  NcFile nc(path);
  NetCdfFacts facts;
  if (std::optional<std::string> station = nc.text(NC_GLOBAL, "station")) {
    std::string lower;
    for (char c : *station) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    facts.station = lower;
  }

  const std::optional<int> time_dim = nc.dimension("time");
  const std::optional<int> freq_dim = nc.dimension("frequency");
  const std::optional<int> time_var = nc.variable("time");
  const std::optional<int> freq_var = nc.variable("frequency");
  bool any = false;
  // One of the variables is enough; the others may come from other files.
  for (const auto& v : kVariables) any = any || nc.variable(v.name).has_value();
  if (!any || !time_dim || !freq_dim || !time_var || !freq_var)
    nc.fail("not one of NDBC's spectral NetCDF files: it lacks the dimensions time and "
            "frequency or all of the variables spectral_wave_density, mean_wave_dir, "
            "principal_wave_dir, wave_spectrum_r1, wave_spectrum_r2");
  facts.position = position_of(nc, path);

  const std::size_t nf = nc.length(*freq_dim);
  const std::size_t nt = nc.length(*time_dim);
  if (nf == 0) nc.fail("no frequencies");
  if (nf > kMaxFrequencies)
    nc.fail(std::to_string(nf) + " frequencies, but the archive holds at most 99 bands an hour");
  // The whole variable is read into a buffer of nf values below, which fits only if this is its
  // one dimension.
  if (nc.dims_of(*freq_var) != std::vector<int>{*freq_dim})
    nc.fail("the variable frequency does not lie on the dimension frequency");
  if (nc.dims_of(*time_var) != std::vector<int>{*time_dim})
    nc.fail("the variable time does not lie on the dimension time");

  std::vector<double> f(nf);
  nc.check(nc_get_var_double(nc.id(), *freq_var, f.data()), "frequency");
  const bool single = nc.type_of(*freq_var) == NC_FLOAT;
  std::vector<Decimal> freqs;
  for (double v : f) {
    std::optional<Decimal> d = decimal_of_binary(v, single);
    if (!d) nc.fail("a frequency that is not a number");
    freqs.push_back(*d);
  }
  // All rows of the file share this one layout.
  const BandLayout* bands = builder.layout_of(freqs, {}, printable(path) + ": frequency: ");

  const std::string units = nc.text(*time_var, "units").value_or("");
  if (!seconds_since_1970(units))
    nc.fail("time units \"" + printable(units) +
            "\": the importer reads times in seconds since 1970-01-01");

  // These buffers are made once and reused for each time step.
  std::vector<double> stored(nf);
  std::vector<long long> stored_integers(nf);
  std::vector<double> seconds(kTimeChunk);
  std::vector<Cell> cells;
  for (const auto& variable : kVariables) {
    std::optional<int> var = nc.variable(variable.name);
    if (!var) continue;
    check_shape(nc, *var, variable.name, *time_dim, *freq_dim);
    const Scaling scaling = scaling_of(nc, *var, variable.name);
    SpectralFile& file =
        builder.open_spectral(path, variable.kind, Layout::NetCdf, /*fractions=*/true);
    const std::size_t ndims = nc.dims_of(*var).size();
    for (std::size_t first = 0; first < nt; first += kTimeChunk) {
      // The last piece may be shorter: 5000 times are read as 4096 and then 904.
      const std::size_t n = std::min(kTimeChunk, nt - first);
      nc.check(nc_get_vara_double(nc.id(), *time_var, &first, &n, seconds.data()), "time");
      for (std::size_t t = 0; t < n; ++t) {
        const double s = seconds[t];
        // 3600 s is minute 60, while 3630 s is refused. The bound also keeps the conversion to an
        // integer below in range and catches the library's large fill value.
        if (!std::isfinite(s) || std::fabs(s) > 1e13 || std::fmod(s, 60.0) != 0)
          nc.fail("time " + std::to_string(s) + " s is not a whole minute since 1970");
        std::vector<std::size_t> start(ndims, 0), count(ndims, 1);
        // Each read takes one time and all bands; any position dimensions keep start 0 and count
        // 1.
        start[0] = first + t;
        count[1] = nf;
        // Integers are read as integers because a double holds only 53 bits exactly, which would
        // spoil large 64-bit values.
        if (scaling.integers)
          nc.check(nc_get_vara_longlong(nc.id(), *var, start.data(), count.data(),
                                        stored_integers.data()),
                   variable.name);
        else
          nc.check(nc_get_vara_double(nc.id(), *var, start.data(), count.data(), stored.data()),
                   variable.name);
        SpectralRow row;
        row.time = clock_of(static_cast<std::int64_t>(s) / 60);
        row.bands = bands;
        cells.clear();
        for (std::size_t b = 0; b < nf; ++b) {
          const double value =
              scaling.integers ? static_cast<double>(stored_integers[b]) : stored[b];
          // For floating-point variables the integer argument means nothing, and cell_of does not
          // look at it.
          cells.push_back(cell_of(scaling, value, stored_integers[b]));
        }
        builder.add_spectral(file, std::move(row), cells);
      }
    }
    builder.close_spectral(file);
    // A kind is listed once its variable has been read to the end, even if the file has no times
    // and no row was added.
    facts.kinds.push_back(variable.kind);
  }
  return facts;
}

}  // namespace buoyspec::import
