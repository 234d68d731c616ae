#include "netcdf_spectra.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <numbers>
#include <string>
#include <vector>

#include "fields/child_reader.hpp"
#include "fields/run_error.hpp"
#include "formats/stamps.hpp"
#include "formats/archive_lines.hpp"
#include "formats/band_widths.hpp"
#include "formats/calendar.hpp"
#include "formats/netcdf_classic_size.hpp"
#include "formats/netcdf_export_names.hpp"
#include "layouts.hpp"
#include "spectrum/quality_flags.hpp"

namespace buoyspec::plot {

bool has_netcdf_signature(std::string_view b) {
  if (b.size() >= 4 && b.substr(0, 3) == "CDF" && (b[3] == 1 || b[3] == 2 || b[3] == 5)) return true;
  return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89HDF\r\n\x1a\n", 8);
}

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Whether hours since 1970 lie in the years 1950-2049 that a stamp yymmddhh
// names: 1950-01-01 is day -7305, 2050-01-01 day 29220.
bool is_stamp_hour(double hours) { return hours >= -7305.0 * 24 && hours < 29220.0 * 24; }
// The hours of those years: no export holds more.
constexpr std::size_t kMostSeriesHours = (29220 + 7305) * 24;

std::string first_bytes(const std::filesystem::path& path) {
  char head[4] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return std::string(head, n);
}

namespace names = netcdf_export;

// What is read of the export: its spectra hour by hour, or the series of
// its hourly parameters.
enum class Contents { Spectra, Series };

// The series' values of an hour, in the order of a message.
constexpr std::size_t kSeriesValues = 8;
// Hours of the series in one message.
constexpr std::size_t kSeriesBlock = 4096;

// The file read through the library: run in the child only.
class NetcdfFile : public SpectrumReader {
 public:
  explicit NetcdfFile(const std::filesystem::path& path, Contents contents = Contents::Spectra)
      : name_(printable(path.filename().string())), contents_(contents) {
    std::error_code error;
    size_ = std::filesystem::file_size(path, error);
    if (error) throw RunError("cannot read " + name_ + " as NetCDF: " + error.message());
    // A classic header that cannot be read to its end within the file is
    // never handed to the library, which allocates what its lengths claim.
    if (std::string head = first_bytes(path); head.size() >= 4 && head.substr(0, 3) == "CDF" &&
                                              !netcdf_classic_header_whole_in_file(path.c_str()))
      throw RunError(name_ + ": its classic header is cut short or declares more than the file's " +
                     std::to_string(size_) + " bytes hold");
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id_);
    if (status != NC_NOERR)
      throw RunError("cannot read " + name_ + " as NetCDF: " + nc_strerror(status));
    open_ = true;
    int format = 0;
    if (nc_inq_format(id_, &format) == NC_NOERR)
      classic_ = format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET ||
                 format == NC_FORMAT_CDF5;
    try {
      if (classic_)
        if (const std::optional<std::uint64_t> needed = netcdf_classic_size_of_file(path.c_str());
            needed && *needed > size_)
          throw RunError(name_ + ": its header declares values up to byte " + std::to_string(*needed) +
                         ", but the file has " + std::to_string(size_) +
                         " bytes: it is cut short or its header is wrong");
      if (contents_ == Contents::Spectra)
        read_layout();
      else
        read_series_layout();
    } catch (...) {
      nc_close(id_);
      open_ = false;
      throw;
    }
  }
  ~NetcdfFile() override {
    if (open_) nc_close(id_);
  }
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  std::size_t times() const { return ntime_; }

  bool next(PolarSpectrum& s) override {
    if (index_ >= ntime_) return false;
    const std::size_t t = index_++;
    s = PolarSpectrum();
    s.source = SpectrumSource::NetCdf;
    s.stamp = stamp_of_time(t);
    s.freq = freq_;
    s.from_compass = dir_;
    s.bin_width = 360.0 / static_cast<double>(dir_.size());
    // The densities stay in the file's unit; Hs and the rest are formed per
    // radian.
    s.unit = to_per_radian_ == 1.0 ? DensityUnit::PerRadian : DensityUnit::PerDegree;
    s.direction_step =
        s.unit == DensityUnit::PerDegree ? s.bin_width : s.bin_width * std::numbers::pi / 180.0;
    const std::size_t nf = freq_.size(), nd = dir_.size();
    std::vector<float> slab(nf * nd);
    const std::size_t start[3] = {t, 0, 0}, count[3] = {1, nf, nd};
    check(nc_get_vara_float(id_, efth_, start, count, slab.data()),
          std::string("the densities of ") + names::kEfth.name);
    s.density.assign(nf * nd, 0.0);
    for (std::size_t i = 0; i < slab.size(); ++i) {
      const float v = slab[i];
      // An hour with a fill value (or a NaN) holds no spectrum.
      if (std::isnan(v) || !std::isfinite(v) || (has_fill_ && v == fill_)) {
        s.has_spectrum = false;
        break;
      }
      s.density[i] = static_cast<double>(v);
    }
    if (!s.has_spectrum) s.density.assign(nf * nd, 0.0);
    s.wind_speed = per_time(wspd_, t);
    s.wind_from_compass = std::isnan(s.wind_speed) ? kMissing : direction(per_time(wdir_, t));
    s.reported_from_compass = direction(per_time(dp_, t));
    if (s.has_spectrum) parameters(s, t);
    return true;
  }

  double fraction_read() const override {
    return ntime_ == 0 ? 1.0 : static_cast<double>(index_) / static_cast<double>(ntime_);
  }

  // The series: a message of the count of hours and whether the file
  // carries sea and swell heights, then the hours a block at a time, each
  // its hours since 1970 and kSeriesValues values (NaN for a fill value):
  // hs, tp, tm01, dm, wspd, wdir, hs_sea, hs_swell.
  void send_series(ReplyChannel& channel) const {
    MessageWriter m;
    channel.send(m.i64(static_cast<std::int64_t>(ntime_)).u8(sea_swell() ? 1 : 0).bytes());
    const std::vector<double> seconds = whole(time_var_, ntime_, "the times");
    const PerTime* columns[kSeriesValues] = {&hs_, &tp_, &tm01_, &dm_, &wspd_, &wdir_, &hs_sea_, &hs_swell_};
    std::vector<std::vector<double>> values;
    for (const PerTime* c : columns) values.push_back(whole_per_time(*c));
    for (std::size_t start = 0; start < ntime_; start += kSeriesBlock) {
      const std::size_t n = std::min(kSeriesBlock, ntime_ - start);
      m.clear();
      m.u32(static_cast<std::uint32_t>(n));
      for (std::size_t t = start; t < start + n; ++t) {
        m.i64(hours_of_time(t, seconds[t]));
        for (const std::vector<double>& v : values) m.f64(v[t]);
      }
      channel.send(m.bytes());
    }
  }

 private:
  // A variable over time: its id (-1 where the file has none) and its fill
  // value.
  struct PerTime {
    int var = -1;
    std::optional<double> fill;
  };

  void check(int status, const std::string& what) const {
    if (status != NC_NOERR)
      throw RunError("cannot read " + what + " of " + name_ + ": " + nc_strerror(status));
  }

  [[noreturn]] void wrong(const std::string& what) const {
    throw RunError(name_ + " is a NetCDF file, but not the tool's " +
                   (contents_ == Contents::Spectra ? "spectrum export: " : "export: ") + what);
  }

  std::size_t dimension(const char* name) const {
    int dim = 0;
    if (nc_inq_dimid(id_, name, &dim) != NC_NOERR)
      wrong(std::string("it has no dimension '") + name + "'");
    std::size_t length = 0;
    check(nc_inq_dimlen(id_, dim, &length), std::string("the dimension ") + name);
    return length;
  }

  int dimension_id(const char* name) const {
    int dim = 0;
    nc_inq_dimid(id_, name, &dim);
    return dim;
  }

  // A variable over the dimensions named; -1 when `optional` and absent.
  int variable(const char* name, std::initializer_list<const char*> dims, bool optional = false) const {
    int var = -1;
    if (nc_inq_varid(id_, name, &var) != NC_NOERR) {
      if (optional) return -1;
      wrong(std::string("it has no variable '") + name + "'");
    }
    int ndims = 0;
    check(nc_inq_varndims(id_, var, &ndims), std::string("the variable ") + name);
    std::vector<int> ids(static_cast<std::size_t>(std::max(ndims, 0)));
    check(nc_inq_vardimid(id_, var, ids.data()), std::string("the variable ") + name);
    std::vector<int> want;
    for (const char* d : dims) want.push_back(dimension_id(d));
    if (ids != want) {
      std::string shape;
      for (const char* d : dims) shape += std::string(shape.empty() ? "" : ", ") + d;
      wrong(std::string("its variable '") + name + "' is not over (" + shape + ")");
    }
    nc_type type = 0;
    check(nc_inq_vartype(id_, var, &type), std::string("the variable ") + name);
    if (!is_number_type(type))
      wrong(std::string("its variable '") + name + "' holds " +
            (type == NC_CHAR || type == NC_STRING ? "text" : "values of a type of its own") +
            ", not numbers");
    require_room(var, name);
    return var;
  }

  std::string text_attribute(int var, const char* name) const {
    std::size_t length = 0;
    nc_type type = 0;
    if (nc_inq_att(id_, var, name, &type, &length) != NC_NOERR || type != NC_CHAR) return {};
    std::string text(length, '\0');
    if (nc_get_att_text(id_, var, name, text.data()) != NC_NOERR) return {};
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    return text;
  }

  // The built-in numeric types: a byte to a 64-bit integer, float, double.
  // A type of the file's own (compound, enumerated, opaque, variable
  // length) is refused before the library is asked for its values or its
  // fill value, whose size is the file's to choose.
  static bool is_number_type(nc_type t) {
    return t == NC_BYTE || t == NC_SHORT || t == NC_INT || t == NC_FLOAT || t == NC_DOUBLE ||
           t == NC_UBYTE || t == NC_USHORT || t == NC_UINT || t == NC_INT64 || t == NC_UINT64;
  }
  // Each step of the variable's first dimension (time) takes at least a
  // byte of the file: a few kB declaring millions of steps is refused. (A
  // classic file is checked against what its header declares at the start.)
  void require_room(int var, const char* name) const {
    int ndims = 0;
    check(nc_inq_varndims(id_, var, &ndims), std::string("the variable ") + name);
    std::vector<int> ids(static_cast<std::size_t>(std::max(ndims, 0)));
    if (ndims > 0) check(nc_inq_vardimid(id_, var, ids.data()), std::string("the variable ") + name);
    std::size_t first = 0;
    if (!ids.empty()) check(nc_inq_dimlen(id_, ids[0], &first), std::string("the variable ") + name);
    if (first > size_)
      throw RunError(name_ + ": its variable '" + name + "' declares more values than the file's " +
                     std::to_string(size_) + " bytes can hold: it is cut short or its header is wrong");
  }
  std::vector<double> whole(int var, std::size_t n, const char* what) const {
    std::vector<double> v(n);
    if (n > 0) check(nc_get_var_double(id_, var, v.data()), what);
    return v;
  }

  void read_layout() {
    ntime_ = dimension(names::kTimeDimension);
    const std::size_t nf = dimension(names::kFreqDimension), nd = dimension(names::kDirDimension);
    if (nf == 0 || nd == 0) wrong("it has no frequencies or no directions");
    if (static_cast<double>(nf) * static_cast<double>(nd) > kMostNetcdfCells)
      throw RunError(name_ + ": " + std::to_string(nf) + " frequencies by " + std::to_string(nd) +
                      " directions are more cells than the plot draws (" +
                      std::to_string(kMostNetcdfCells) + ")");
    efth_ = variable(names::kEfth.name,
                     {names::kTimeDimension, names::kFreqDimension, names::kDirDimension});
    const std::string units = text_attribute(efth_, "units");
    if (units == names::kEfth.units || units == "m2 s deg-1" || units == "m2/Hz/degree")
      to_per_radian_ = 1.0 / kRadiansPerDegree;
    else if (units == "m2 s rad-1" || units == "m2/Hz/rad")
      to_per_radian_ = 1.0;
    else
      wrong(std::string(names::kEfth.name) + " is in '" + printable(units) + "', not in " +
            names::kEfth.units);
    if (const std::optional<double> fill = fill_value(efth_)) {
      has_fill_ = true;
      fill_ = static_cast<float>(*fill);
    }

    freq_ = whole(variable(names::kFreq.name, {names::kFreqDimension}), nf, "the frequencies");
    check_frequencies(freq_, "frequency", name_ + ", its variable " + names::kFreq.name);
    dir_ = whole(variable(names::kDir.name, {names::kDirDimension}), nd, "the directions");
    const double step = 360.0 / static_cast<double>(nd);
    for (std::size_t k = 0; k < nd; ++k) {
      char text[64];
      std::snprintf(text, sizeof text, "%.6g", dir_[k]);
      if (!(dir_[k] >= 0 && dir_[k] < 360))
        throw RunError(name_ + ": direction " + std::to_string(k + 1) + " is " + text +
                        " degrees, outside 0 to 360");
      if (k > 0 && !(std::fabs(dir_[k] - dir_[k - 1] - step) <= 1e-3 * step))
        throw RunError(name_ + ": direction " + std::to_string(k + 1) + " is " + text +
                        " degrees; the " + std::to_string(nd) +
                        " directions must go round the circle in even, increasing steps of " +
                        std::to_string(step).substr(0, 6) + " degrees");
    }

    read_time();
    for (auto [v, name] : {std::pair{&wspd_, names::kWspd.name}, {&wdir_, names::kWdir.name},
                           {&hs_, names::kHs.name}, {&tp_, names::kTp.name},
                           {&dm_, names::kDm.name}, {&dp_, names::kDp.name}})
      read_per_time(*v, name);
    band_quality_ = variable(names::kBandQuality.name,
                             {names::kTimeDimension, names::kFreqDimension}, true);
    if (band_quality_ >= 0) band_fill_ = fill_value(band_quality_);
  }

  // A variable over time and its fill value; var -1 where it is absent and
  // `optional`.
  void read_per_time(PerTime& p, const char* name, bool optional = true) const {
    p.var = variable(name, {names::kTimeDimension}, optional);
    if (p.var >= 0) p.fill = fill_value(p.var);
  }

  void read_time() {
    time_var_ = variable(names::kTime.name, {names::kTimeDimension});
    const std::string time_units = text_attribute(time_var_, "units");
    if (time_units.rfind(names::kSecondsSinceEpoch, 0) != 0)
      wrong(std::string("its ") + names::kTime.name + " is in '" + printable(time_units) +
            "', not in " + names::kSecondsSinceEpoch);
  }

  // The series needs the export's shape (its spectra over time, frequency
  // and direction, which it does not read), its time and its hs; the other
  // quantities are read where the file has them, the sea and swell heights
  // both or neither.
  void read_series_layout() {
    ntime_ = dimension(names::kTimeDimension);
    if (ntime_ > kMostSeriesHours)
      throw RunError(name_ + ": its " + std::to_string(ntime_) +
                     " times are more hours than the years 1950-2049 hold");
    dimension(names::kFreqDimension);
    dimension(names::kDirDimension);
    variable(names::kEfth.name, {names::kTimeDimension, names::kFreqDimension, names::kDirDimension});
    read_time();
    read_per_time(hs_, names::kHs.name, false);
    for (auto [v, name] : {std::pair{&tp_, names::kTp.name}, {&tm01_, names::kTm01.name},
                           {&dm_, names::kDm.name}, {&wspd_, names::kWspd.name},
                           {&wdir_, names::kWdir.name}, {&hs_sea_, names::kHsSea.name},
                           {&hs_swell_, names::kHsSwell.name}})
      read_per_time(*v, name);
    if ((hs_sea_.var >= 0) != (hs_swell_.var >= 0))
      wrong(std::string("it has the variable '") +
            (hs_sea_.var >= 0 ? names::kHsSea.name : names::kHsSwell.name) + "' but not '" +
            (hs_sea_.var >= 0 ? names::kHsSwell.name : names::kHsSea.name) +
            "': the export writes the wind sea and the swell together");
  }

  bool sea_swell() const { return hs_sea_.var >= 0 && hs_swell_.var >= 0; }

  // The fill value of a variable (its _FillValue, or the library's default
  // for its type while filling is on), whatever its numeric type.
  std::optional<double> fill_value(int var) const {
    nc_type type = 0;
    if (nc_inq_vartype(id_, var, &type) != NC_NOERR || !is_number_type(type)) return std::nullopt;
    int no_fill = 0;
    // A built-in number's fill value: at most 8 bytes.
    alignas(8) unsigned char bytes[16] = {};
    if (nc_inq_var_fill(id_, var, &no_fill, bytes) != NC_NOERR || no_fill) return std::nullopt;
    auto as = [&](auto v) {
      std::memcpy(&v, bytes, sizeof v);
      return static_cast<double>(v);
    };
    switch (type) {
      case NC_FLOAT: return as(float{});
      case NC_DOUBLE: return as(double{});
      case NC_BYTE: return as(static_cast<signed char>(0));
      case NC_UBYTE: return as(static_cast<unsigned char>(0));
      case NC_SHORT: return as(short{});
      case NC_USHORT: return as(static_cast<unsigned short>(0));
      case NC_INT: return as(int{});
      case NC_UINT: return as(0u);
      case NC_INT64: return as(static_cast<long long>(0));
      case NC_UINT64: return as(static_cast<unsigned long long>(0));
      default: return std::nullopt;
    }
  }

  // The value of a per-time variable; NaN where it is absent, filled or not
  // finite.
  double per_time(const PerTime& p, std::size_t t) const {
    if (p.var < 0) return kMissing;
    double v = 0;
    if (nc_get_var1_double(id_, p.var, &t, &v) != NC_NOERR) return kMissing;
    if (p.fill && static_cast<float>(v) == static_cast<float>(*p.fill)) return kMissing;
    return std::isfinite(v) ? v : kMissing;
  }

  // A per-time variable whole: NaN where it is absent, filled or not
  // finite, as per_time has it.
  std::vector<double> whole_per_time(const PerTime& p) const {
    std::vector<double> v(ntime_, kMissing);
    if (p.var < 0 || ntime_ == 0) return v;
    check(nc_get_var_double(id_, p.var, v.data()), "the values of a variable");
    for (double& x : v)
      if ((p.fill && static_cast<float>(x) == static_cast<float>(*p.fill)) || !std::isfinite(x))
        x = kMissing;
    return v;
  }

  static double at_least(double v, double low, bool above) {
    return (above ? v > low : v >= low) ? v : kMissing;
  }
  static double direction(double v) { return v >= 0 && v <= 360 ? (v == 360 ? 0 : v) : kMissing; }

  // The hour of time t as a stamp yymmddhh: the seconds rounded to the
  // nearest hour, in the years a two-digit stamp can name.
  std::int32_t stamp_of_time(std::size_t t) const {
    double seconds = 0;
    check(nc_get_var1_double(id_, time_var_, &t, &seconds), "the time");
    const std::int64_t h = hours_of_time(t, seconds);
    const std::int64_t days = (h >= 0 ? h : h - 23) / 24;
    const CivilDate d = civil_from_days(days);
    const auto hour = static_cast<int>(h - days * 24);
    return (d.year % 100) * 1000000 + d.month * 10000 + d.day * 100 + hour;
  }

  // The hours since 1970 of time t: its seconds rounded to the nearest
  // hour, in the years a two-digit stamp can name.
  std::int64_t hours_of_time(std::size_t t, double seconds) const {
    const double hours = std::round(seconds / 3600.0);
    if (!is_stamp_hour(hours))
      throw RunError(name_ + ": time " + std::to_string(t + 1) +
                     " lies outside the years 1950-2049 that a time stamp yymmddhh names");
    return static_cast<std::int64_t>(hours);
  }

  // Hs, Tp and the mean direction: the file's own (the tool wrote them by
  // its definitions, and the picture says what the file says, a fill value
  // included), and the bands its band_quality flags as without direction.
  // What the file lacks is worked out from efth by the same definitions.
  void parameters(PolarSpectrum& s, std::size_t t) const {
    const std::size_t nf = freq_.size();
    if (band_quality_ >= 0) {
      std::vector<int> flags(nf);
      const std::size_t start[2] = {t, 0}, count[2] = {1, nf};
      check(nc_get_vara_int(id_, band_quality_, start, count, flags.data()),
            std::string("the flags of ") + names::kBandQuality.name);
      s.undirected.assign(nf, false);
      for (std::size_t i = 0; i < nf; ++i)
        s.undirected[i] = !(band_fill_ && flags[i] == static_cast<int>(*band_fill_)) &&
                          (static_cast<QualityFlags>(flags[i]) & kFlagNoDirection) != 0;
    }
    buoy_parameters_of(s);
    // A height below 0 or a period of 0 or less is none: missing.
    if (hs_.var >= 0) s.hs = at_least(per_time(hs_, t), 0.0, false);
    if (tp_.var >= 0) s.tp = at_least(per_time(tp_, t), 0.0, true);
    if (dm_.var >= 0) {
      s.mean_from_compass = direction(per_time(dm_, t));
      // The file's dm is a fill value where the bands without direction hold
      // most of the energy.
      s.no_direction_data = std::isnan(s.mean_from_compass) && !s.undirected.empty();
    }
  }

  std::string name_;
  Contents contents_;
  std::uintmax_t size_ = 0;  // the file's size in bytes
  bool classic_ = false;      // classic, 64-bit offset or CDF-5
  int id_ = -1;
  bool open_ = false;
  std::size_t ntime_ = 0, index_ = 0;
  int efth_ = -1, time_var_ = -1;
  PerTime wspd_, wdir_, hs_, tp_, dm_, dp_;
  PerTime tm01_, hs_sea_, hs_swell_;  // read for the series
  int band_quality_ = -1;
  std::optional<double> band_fill_;
  bool has_fill_ = false;
  float fill_ = 0;
  double to_per_radian_ = 1;
  std::vector<double> freq_, dir_;
};

// An hour as a message, and back: every field of PolarSpectrum the reader
// sets (a field added there must be added here, or the child drops it).
void put_values(MessageWriter& m, const std::vector<double>& v) {
  m.u32(static_cast<std::uint32_t>(v.size()));
  for (double x : v) m.f64(x);
}

std::vector<double> values(MessageReader& in) {
  std::vector<double> v(in.count(sizeof(double)));
  for (double& x : v) x = in.f64();
  return v;
}

void put_set(MessageWriter& m, const PolarSpectrum& s) {
  m.i64(s.stamp).u8(s.has_spectrum ? 1 : 0);
  put_values(m, s.freq);
  put_values(m, s.from_compass);
  m.f64(s.bin_width);
  put_values(m, s.density);
  m.u8(static_cast<std::uint8_t>(s.unit)).f64(s.direction_step);
  for (double v : {s.hs, s.tp, s.mean_from_compass, s.wind_speed, s.wind_from_compass,
                   s.reported_from_compass})
    m.f64(v);
  m.u32(static_cast<std::uint32_t>(s.undirected.size()));
  for (bool b : s.undirected) m.u8(b ? 1 : 0);
  m.u8(s.no_direction_data ? 1 : 0);
}

void take_set(MessageReader& in, PolarSpectrum& s) {
  s = PolarSpectrum();
  s.source = SpectrumSource::NetCdf;
  const std::int64_t stamp = in.i64();
  if (!is_valid_stamp(static_cast<std::int32_t>(stamp)) || stamp != static_cast<std::int32_t>(stamp))
    throw MalformedMessage{"an hour of no date"};
  s.stamp = static_cast<std::int32_t>(stamp);
  s.has_spectrum = in.flag();
  s.freq = values(in);
  s.from_compass = values(in);
  s.bin_width = in.f64();
  s.density = values(in);
  const std::uint8_t unit = in.u8();
  if (unit != static_cast<std::uint8_t>(DensityUnit::PerRadian) &&
      unit != static_cast<std::uint8_t>(DensityUnit::PerDegree))
    throw MalformedMessage{"a density of no unit"};
  s.unit = static_cast<DensityUnit>(unit);
  s.direction_step = in.f64();
  if (s.freq.empty() || s.from_compass.empty() ||
      static_cast<double>(s.freq.size()) * static_cast<double>(s.from_compass.size()) >
          kMostNetcdfCells ||
      s.density.size() != s.freq.size() * s.from_compass.size())
    throw MalformedMessage{"an hour of other cells than its frequencies and directions"};
  for (double* v : {&s.hs, &s.tp, &s.mean_from_compass, &s.wind_speed, &s.wind_from_compass,
                    &s.reported_from_compass})
    *v = in.f64();
  s.undirected.resize(in.count(1));
  if (s.undirected.size() > s.freq.size()) throw MalformedMessage{"more bands flagged than there are"};
  for (std::size_t i = 0; i < s.undirected.size(); ++i) s.undirected[i] = in.flag();
  s.no_direction_data = in.flag();
  in.end();
}

// The reader the plotter has: the file read in a child, its hours coming
// as messages, checked as they arrive.
class ChildNetcdfReader : public SpectrumReader {
 public:
  explicit ChildNetcdfReader(const std::filesystem::path& path)
      : child_(printable(path.filename().string()), "the NetCDF reader", ChildLimits{},
               [path](ReplyChannel& channel) {
                 NetcdfFile file(path);
                 MessageWriter m;
                 channel.send(m.i64(static_cast<std::int64_t>(file.times())).bytes());
                 PolarSpectrum s;
                 while (file.next(s)) {
                   m.clear();
                   put_set(m, s);
                   channel.send(m.bytes());
                 }
               }) {
    const std::optional<std::string_view> header = child_.next();
    if (!header) child_.malformed("no count of its hours");
    MessageReader in(*header);
    try {
      const std::int64_t n = in.i64();
      in.end();
      if (n < 0) throw MalformedMessage{"a count of hours below 0"};
      times_ = static_cast<std::size_t>(n);
    } catch (const MalformedMessage& m) {
      child_.malformed(m.what);
    }
  }

  bool next(PolarSpectrum& s) override {
    const std::optional<std::string_view> message = child_.next();
    if (!message) return false;
    if (read_ >= times_) child_.malformed("more hours than it counted");
    MessageReader in(*message);
    try {
      take_set(in, s);
    } catch (const MalformedMessage& m) {
      child_.malformed(m.what);
    }
    ++read_;
    return true;
  }

  double fraction_read() const override {
    return times_ == 0 ? 1.0 : static_cast<double>(read_) / static_cast<double>(times_);
  }

 private:
  ChildReader child_;
  std::size_t times_ = 0, read_ = 0;
};

// A block of the series' hours, checked as it arrives: hours in the
// stamps' years, each value a number or NaN, then held to what each
// quantity can be.
void take_series_block(MessageReader& in, Series& s) {
  const std::size_t n = in.count(sizeof(std::int64_t) + kSeriesValues * sizeof(double));
  if (n == 0 || n > kSeriesBlock) throw MalformedMessage{"a block of no hours or too many"};
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t hours = in.i64();
    if (!is_stamp_hour(static_cast<double>(hours))) throw MalformedMessage{"an hour of no date"};
    double v[kSeriesValues];
    for (double& x : v) {
      x = in.f64();
      if (std::isinf(x)) throw MalformedMessage{"a value that is not finite"};
    }
    SeriesRow r;
    const std::int64_t days = (hours >= 0 ? hours : hours - 23) / 24;
    const CivilDate d = civil_from_days(days);
    r.year = d.year;
    r.month = d.month;
    r.day = d.day;
    r.hour = static_cast<int>(hours - days * 24);
    r.hours = static_cast<double>(hours);
    r.hs = export_value(v[0], 0, false);
    r.tp = export_value(v[1], 0, true);
    r.tm = export_value(v[2], 0, true);
    r.wave_from_compass = export_direction(v[3]);
    r.wind_speed = export_value(v[4], 0, false);
    r.wind_from_compass = export_direction(v[5]);
    if (s.sea_swell) {
      r.hs_sea = export_value(v[6], 0, false);
      r.hs_swell = export_value(v[7], 0, false);
    } else if (!std::isnan(v[6]) || !std::isnan(v[7])) {
      throw MalformedMessage{"sea and swell heights of a file without them"};
    }
    for (double x : {r.hs, r.tp, r.tm, r.wave_from_compass, r.wind_speed, r.wind_from_compass})
      s.missing += std::isnan(x) ? 1 : 0;
    if (s.sea_swell) s.missing += (std::isnan(r.hs_sea) ? 1 : 0) + (std::isnan(r.hs_swell) ? 1 : 0);
    s.rows.push_back(r);
  }
  in.end();
}

}  // namespace

std::unique_ptr<SpectrumReader> open_netcdf(const std::filesystem::path& path) {
  return std::make_unique<ChildNetcdfReader>(path);
}

Series read_netcdf_series(const std::filesystem::path& path) {
  const std::string name = printable(path.filename().string());
  ChildReader child(name, "the NetCDF reader", ChildLimits{}, [path](ReplyChannel& channel) {
    NetcdfFile(path, Contents::Series).send_series(channel);
  });
  Series s;
  s.source = SeriesSource::NetcdfExport;
  std::size_t times = 0;
  try {
    const std::optional<std::string_view> header = child.next();
    if (!header) child.malformed("no count of its hours");
    MessageReader in(*header);
    const std::int64_t n = in.i64();
    s.sea_swell = in.flag();
    in.end();
    if (n < 0 || n > static_cast<std::int64_t>(kMostSeriesHours))
      throw MalformedMessage{"a count of hours below 0 or beyond the years 1950-2049"};
    times = static_cast<std::size_t>(n);
    while (const std::optional<std::string_view> block = child.next()) {
      MessageReader rows(*block);
      take_series_block(rows, s);
      if (s.rows.size() > times) throw MalformedMessage{"more hours than it counted"};
    }
    if (s.rows.size() != times) throw MalformedMessage{"fewer hours than it counted"};
  } catch (const MalformedMessage& m) {
    child.malformed(m.what);
  }
  if (s.rows.empty()) throw RunError(name + " has no hours");
  return s;
}

}  // namespace buoyspec::plot
