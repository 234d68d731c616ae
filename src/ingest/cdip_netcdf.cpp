// CDIP's wave NetCDF files (a station's whole record {stn}p1_historic.nc,
// one per deployment {stn}p1_dNN.nc, the last weeks {stn}p1_rt.nc), read
// through the netCDF C library (netcdf_file.hpp): per sample (waveTime,
// seconds since 1970, half-hourly) the energy density and the first four
// Fourier coefficients of each band's directional distribution in the
// compass frame, a primary and a secondary QC flag; the bands on
// waveFrequency with their widths; the deployment's position and depth and
// the station's name in the meta variables. Recognised by those variables,
// else by CDIP's names.
//
// Each sample becomes a whole hour (StationBuilder::add_hour), counted in
// the hour the tool counts its minutes in; of several in one hour the one
// nearest the full hour is kept. CDIP's own Hs, Tp and Dp are not read: the
// tool computes its own from the bands.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "fields/run_error.hpp"
#include "formats/band_widths.hpp"
#include "ingest/clock.hpp"
#include "ingest/input_kinds.hpp"
#include "ingest/netcdf_file.hpp"

namespace buoyspec::import {

const char kCdipNetCdfNotOne[] =
    "not one of CDIP's wave NetCDF files: it lacks the dimensions waveTime and waveFrequency or "
    "the variables waveTime, waveFrequency, waveEnergyDensity";

namespace {

constexpr std::size_t kMaxFrequencies = 99;
// 1950-01-01 00:00 and 2050-01-01 00:00 in seconds since 1970: the years a
// stamp yymmddhh names.
constexpr double kFirstSecond = -7305.0 * 86400;
constexpr double kEndSecond = 29220.0 * 86400;
// A ratio from coefficients within +-1 may exceed 1 by the float rounding
// of its coefficients; such a ratio is taken as 1.
constexpr double kRatioSlack = 1e-6;
// Band widths agree when they differ by less than this (Hz): the file's
// floats against the tiling's exact widths.
constexpr double kWidthTolerance = 1e-6;

// CDIP's primary flags that leave a sample out by default.
constexpr struct {
  int flag;
  const char* meaning;
} kLeftOutFlags[] = {{3, "questionable"}, {4, "bad"}, {9, "missing"}};

const char* left_out_meaning(int primary) {
  for (const auto& f : kLeftOutFlags)
    if (f.flag == primary) return f.meaning;
  return nullptr;
}

enum Coefficient { A1, B1, A2, B2 };
constexpr const char* kCoefficients[] = {"waveA1Value", "waveB1Value", "waveA2Value",
                                         "waveB2Value"};

// A variable of the file on (waveTime[, waveFrequency]) read a block of
// samples at a time (one call of the library for many samples), with its
// fill values.
struct Series {
  const char* name = nullptr;
  std::optional<int> var;
  std::vector<double> fills;
  std::vector<double> values;  // of samples first .. first + count - 1
  std::size_t first = 0, count = 0;
};

// Samples read by one call: 256 samples of 64 bands are 128 kB a variable.
constexpr std::size_t kBlockSamples = 256;
// The most memory the chunk cache of one variable may take.
constexpr std::size_t kMostChunkCache = 64u << 20;

// A compressed netCDF-4 variable is read by chunks, each decompressed whole:
// a cache smaller than the chunks that one block of samples spans would
// decompress them again for every block (a historic file's chunks can hold
// 100000 samples). The cache is made to hold them, within kMostChunkCache.
void cache_chunks(const NcFile& nc, int var) {
  int storage = NC_CONTIGUOUS;
  std::size_t chunks[NC_MAX_VAR_DIMS] = {};
  const std::vector<int> dims = nc.dims_of(var);
  if (nc_inq_var_chunking(nc.id(), var, &storage, chunks) != NC_NOERR || storage != NC_CHUNKED)
    return;
  const nc_type type = nc.type_of(var);
  const std::size_t size = type == NC_BYTE || type == NC_UBYTE   ? 1
                           : type == NC_SHORT || type == NC_USHORT ? 2
                           : type == NC_DOUBLE || type == NC_INT64 || type == NC_UINT64 ? 8
                                                                                       : 4;
  double bytes = static_cast<double>(size) * static_cast<double>(chunks[0]);
  // Every chunk across the bands of a sample.
  for (std::size_t d = 1; d < dims.size(); ++d)
    bytes *= static_cast<double>(std::max<std::size_t>(chunks[d], 1)) *
             std::ceil(static_cast<double>(nc.length(dims[d])) /
                       static_cast<double>(std::max<std::size_t>(chunks[d], 1)));
  const std::size_t wanted =
      static_cast<std::size_t>(std::min(bytes * 1.125, static_cast<double>(kMostChunkCache)));
  nc_set_var_chunk_cache(nc.id(), var, wanted, 1009, 0.75f);
}

bool is_fill(const Series& s, double v) {
  return std::isnan(v) || std::find(s.fills.begin(), s.fills.end(), v) != s.fills.end();
}

// Finds `name`, checks it holds numbers on `dims` and takes its fill values;
// `needed`: its absence fails the file.
Series series(const NcFile& nc, const char* name, const std::vector<int>& dims, bool needed) {
  Series s;
  s.name = name;
  s.var = nc.variable(name);
  if (!s.var) {
    if (needed) nc.fail(std::string("the variable ") + name + " is missing");
    return s;
  }
  nc.require_numbers(*s.var, name);
  if (nc.dims_of(*s.var) != dims)
    nc.fail(std::string("variable ") + name +
            (dims.size() == 1 ? " does not lie on (waveTime)"
                              : " does not lie on (waveTime, waveFrequency)"));
  nc.require_room(*s.var, name);
  const Scaling scaling = scaling_of(nc, *s.var, name);
  if (scaling.scale != 1) nc.fail(std::string("variable ") + name + ": a scale_factor");
  s.fills = scaling.fills;
  cache_chunks(nc, *s.var);
  return s;
}

// The values of sample t (`width` of them), reading the block it lies in
// when it is not the one read last; null for a variable the file lacks.
const double* sample(const NcFile& nc, Series& s, std::size_t t, std::size_t width,
                     std::size_t nt) {
  if (!s.var) return nullptr;
  if (s.count == 0 || t < s.first || t >= s.first + s.count) {
    s.first = t - t % kBlockSamples;
    s.count = std::min(kBlockSamples, nt - s.first);
    const std::size_t start[2] = {s.first, 0}, count[2] = {s.count, width};
    s.values.resize(s.count * width);
    nc.check(nc_get_vara_double(nc.id(), *s.var, start, count, s.values.data()), s.name);
  }
  return s.values.data() + (t - s.first) * width;
}

// A character variable's text (metaStationName), bounded: a name is a line.
std::optional<std::string> text_variable(const NcFile& nc, const char* name) {
  const std::optional<int> var = nc.variable(name);
  if (!var || nc.type_of(*var) != NC_CHAR) return std::nullopt;
  const std::vector<int> dims = nc.dims_of(*var);
  if (dims.size() != 1 || nc.length(dims[0]) > 256) return std::nullopt;
  std::string s(nc.length(dims[0]), '\0');
  if (!s.empty()) nc.check(nc_get_var_text(nc.id(), *var, s.data()), name);
  s.resize(std::min(s.size(), s.find('\0')));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A scalar number of the meta variables; nothing when absent, not one
// value, a fill value or not finite.
std::optional<double> meta_number(const NcFile& nc, const char* name) {
  const std::optional<int> var = nc.variable(name);
  if (!var || !nc.dims_of(*var).empty()) return std::nullopt;
  nc.require_numbers(*var, name);
  double v = 0;
  nc.check(nc_get_var_double(nc.id(), *var, &v), name);
  const Scaling s = scaling_of(nc, *var, name);
  if (!std::isfinite(v) || std::find(s.fills.begin(), s.fills.end(), v) != s.fills.end())
    return std::nullopt;
  // A float as its shortest decimal: 28.906f is 28.906, not 28.9060001.
  const std::optional<Decimal> d = decimal_of_binary(v, s.single);
  return d ? std::optional<double>(d->to_double()) : std::nullopt;
}

// The first run of exactly five digits in `text`: an NDBC station number
// ("CANAVERAL EAST (NDBC 41010 data)", "41010_cdip.nc").
std::optional<std::string> five_digits(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i == 5) return std::string(text.substr(i, 5));
    i = j;
  }
  return std::nullopt;
}

std::string file_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// CDIP's names: three digits, 'p' and the stream's digit, then "_historic",
// "_rt" or "_d" and the deployment's digits, ".nc". The stream's digit in
// `stream`.
bool cdip_name(std::string_view name, char* stream) {
  auto digits = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(),
                                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  if (name.size() < 9 || !digits(name.substr(0, 3)) || name[3] != 'p' ||
      !digits(name.substr(4, 1)) || name.substr(name.size() - 3) != ".nc")
    return false;
  const std::string_view rest = name.substr(5, name.size() - 8);
  if (stream != nullptr) *stream = name[4];
  return rest == "_historic" || rest == "_rt" || (rest.substr(0, 2) == "_d" && digits(rest.substr(2)));
}

std::string flag_text(const std::map<int, std::size_t>& counts,
                      const std::map<int, std::string>& meanings) {
  std::string text;
  for (const auto& [flag, n] : counts) {
    const auto m = meanings.find(flag);
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " x " +
            (flag < 0 ? std::string("none given")
                      : std::to_string(flag) + (m == meanings.end() ? "" : " " + m->second));
  }
  return text;
}

// flag_values and flag_meanings of a flag variable: meaning by value.
std::map<int, std::string> flag_meanings(const NcFile& nc, int var) {
  std::map<int, std::string> meanings;
  const std::optional<std::string> words = nc.text(var, "flag_meanings");
  nc_type t = NC_NAT;
  std::size_t n = 0;
  if (!words || nc_inq_att(nc.id(), var, "flag_values", &t, &n) != NC_NOERR || n == 0 ||
      n > 256 || t == NC_CHAR || t == NC_STRING)
    return meanings;
  std::vector<double> values(n);
  if (nc_get_att_double(nc.id(), var, "flag_values", values.data()) != NC_NOERR) return meanings;
  std::size_t at = 0;
  for (double value : values) {
    const int v = static_cast<int>(value);
    const std::size_t first = words->find_first_not_of(' ', at);
    if (first == std::string::npos) break;
    const std::size_t end = std::min(words->find(' ', first), words->size());
    meanings[v] = printable(words->substr(first, end - first));
    at = end;
  }
  return meanings;
}

// A direction in degrees wrapped to [0, 360), as a float.
float wrapped(double d) {
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360.0;
  const float f = static_cast<float>(d);
  return f >= 360.0f ? 0.0f : f;
}

double degrees_of(float y, float x) {
  return std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / std::numbers::pi;
}

// The principal direction of ½·atan2(b2, a2), of its two opposite readings
// the one nearer the mean direction `alpha1` (of two equally near, the one
// below 180): the second moments cannot tell them apart, and NDBC's
// files give the one along the mean direction.
float principal_direction(float b2, float a2, float alpha1) {
  double half = 0.5 * degrees_of(b2, a2);  // (-90, 90]
  if (half < 0) half += 180.0;                  // [0, 180)
  const double other = half + 180.0;
  auto apart = [alpha1](double d) {
    const double diff = std::fabs(std::fmod(d - alpha1, 360.0));
    return std::min(diff, 360.0 - diff);
  };
  return wrapped(apart(other) < apart(half) ? other : half);
}

}  // namespace

bool cdip_netcdf_contents(const Probe& probe) {
  const auto has = [&](const char* name) {
    return std::find(probe.variables->begin(), probe.variables->end(), name) !=
           probe.variables->end();
  };
  return has("waveEnergyDensity") || has("waveA1Value");
}

NameHint cdip_netcdf_name(std::string_view path) {
  NameHint hint;
  hint.fits = cdip_name(file_name_of(path), nullptr);
  return hint;
}

void read_cdip_netcdf(const InputFile& file, Intake& intake) {
  const std::string& path = file.path;
  const std::string name = file_name_of(path);
  StationBuilder& builder = intake.builder();
  NcFile nc(path);

  const std::optional<int> time_dim = nc.dimension("waveTime");
  const std::optional<int> freq_dim = nc.dimension("waveFrequency");
  if (!time_dim || !freq_dim || !nc.variable("waveTime") || !nc.variable("waveFrequency") ||
      !nc.variable("waveEnergyDensity"))
    nc.fail(kCdipNetCdfNotOne);
  const std::size_t nt = nc.length(*time_dim);
  const std::size_t nf = nc.length(*freq_dim);
  if (nf == 0) nc.fail("no frequencies");
  if (nf > kMaxFrequencies)
    nc.fail(std::to_string(nf) + " frequencies, but the archive holds at most 99 bands an hour");

  const std::vector<int> on_time{*time_dim}, on_freq{*freq_dim}, on_both{*time_dim, *freq_dim};
  Series time = series(nc, "waveTime", on_time, true);
  Series freq_series = series(nc, "waveFrequency", on_freq, true);
  Series energy = series(nc, "waveEnergyDensity", on_both, true);
  std::array<Series, 4> coef;
  for (int c = 0; c < 4; ++c) coef[static_cast<std::size_t>(c)] = series(nc, kCoefficients[c], on_both, false);
  Series primary = series(nc, "waveFlagPrimary", on_time, false);
  Series secondary = series(nc, "waveFlagSecondary", on_time, false);
  Series bandwidth = series(nc, "waveBandwidth", on_freq, false);
  const bool directed = std::all_of(coef.begin(), coef.end(), [](const Series& s) { return s.var.has_value(); });
  if (!directed) {
    std::string lacking;
    for (const Series& s : coef)
      if (!s.var) lacking += (lacking.empty() ? "" : ", ") + std::string(s.name);
    builder.note(printable(path) + ": no " + lacking +
                 ": every band is written without direction (r1 = r2 = 0)");
  }

  const std::string units = nc.text(*time.var, "units").value_or("");
  if (!seconds_since_1970(units))
    nc.fail("waveTime units \"" + printable(units) +
            "\": the importer reads times in seconds since 1970-01-01");

  // The bands: the centres as the archive holds them, the widths checked
  // against the tiling the tool gives them.
  std::vector<double> f(nf);
  nc.check(nc_get_var_double(nc.id(), *freq_series.var, f.data()), "waveFrequency");
  std::vector<int> freq_e4(nf);
  std::size_t rounded_centres = 0;
  for (std::size_t b = 0; b < nf; ++b) {
    const std::optional<Decimal> d =
        is_fill(freq_series, f[b]) ? std::nullopt : decimal_of_binary(f[b], true);
    const std::optional<std::int64_t> e4 = d ? d->scaled(4) : std::nullopt;
    if (!e4 || *e4 < 1 || *e4 > 9999)
      nc.fail("waveFrequency: band " + std::to_string(b + 1) +
              " is not a frequency of 0.0001 to 0.9999 Hz");
    freq_e4[b] = static_cast<int>(*e4);
    if (!(Decimal{*e4, 4} == *d)) ++rounded_centres;
    if (b > 0 && freq_e4[b] <= freq_e4[b - 1])
      nc.fail("waveFrequency: the band frequencies do not increase at band " +
              std::to_string(b + 1));
  }
  if (rounded_centres > 0)
    builder.note(printable(path) + ": " + std::to_string(rounded_centres) +
                 " band centre(s) rounded to 0.0001 Hz, as the archive holds them");
  if (bandwidth.var) {
    std::vector<double> w(nf);
    nc.check(nc_get_var_double(nc.id(), *bandwidth.var, w.data()), "waveBandwidth");
    const std::vector<double> tiling = band_widths_tiling(freq_e4);
    std::string differ;
    std::size_t count = 0;
    for (std::size_t b = 0; b < nf && b < tiling.size(); ++b)
      if (is_fill(bandwidth, w[b]) || !(std::fabs(w[b] - tiling[b]) < kWidthTolerance)) {
        ++count;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f Hz (%.6g, the tool %.6g)", freq_e4[b] / 10000.0,
                      w[b], tiling[b]);
        if (count <= 8) differ += (differ.empty() ? "" : ", ") + std::string(buf);
      }
    if (count > 0)
      builder.note(printable(path) + ": waveBandwidth differs from the bands' tiling in " +
                   std::to_string(count) + " of " + std::to_string(nf) + " bands: " + differ +
                   (count > 8 ? ", ..." : "") +
                   "; the tool's parameters (Hs, periods) use the tiling's widths");
  }

  std::map<int, std::string> primary_meanings{{1, "good"}, {2, "not_evaluated"}};
  for (const auto& m : kLeftOutFlags) primary_meanings[m.flag] = m.meaning;
  if (primary.var)
    for (const auto& [v, m] : flag_meanings(nc, *primary.var)) primary_meanings[v] = m;
  const std::map<int, std::string> secondary_meanings =
      secondary.var ? flag_meanings(nc, *secondary.var) : std::map<int, std::string>{};

  std::map<int, std::size_t> left_out_primary, left_out_secondary, kept_primary;
  std::size_t without_energy = 0, off_minute = 0;
  for (std::size_t t = 0; t < nt; ++t) {
    const double s = *sample(nc, time, t, 1, nt);
    if (is_fill(time, s)) nc.fail("waveTime " + std::to_string(t + 1) + " is a fill value");
    if (!std::isfinite(s) || s < kFirstSecond || s >= kEndSecond)
      nc.fail("waveTime " + std::to_string(s) +
              " s lies outside the years 1950-2049 that an archive's stamps name");
    // A sample is taken at the minute it starts in.
    const double minute = std::floor(s / 60.0);
    if (minute * 60.0 != s) ++off_minute;
    const Clock when = clock_of(static_cast<std::int64_t>(minute));

    int flag = 1, reason = -1;
    if (primary.var) {
      const double p = *sample(nc, primary, t, 1, nt);
      // A fill value says the flag is missing: the sample counts as missing.
      flag = is_fill(primary, p) ? 9 : static_cast<int>(p);
    }
    if (secondary.var) {
      const double q = *sample(nc, secondary, t, 1, nt);
      if (!is_fill(secondary, q)) reason = static_cast<int>(q);
    }
    const bool flagged = left_out_meaning(flag) != nullptr;
    if (flagged && !intake.keep_flagged()) {
      ++left_out_primary[flag];
      ++left_out_secondary[reason];
      continue;
    }

    const double* e_values = sample(nc, energy, t, nf, nt);
    if (std::any_of(e_values, e_values + nf, [&](double v) { return is_fill(energy, v); })) {
      ++without_energy;
      continue;
    }
    std::array<const double*, 4> c_values{};
    for (std::size_t c = 0; c < 4; ++c) c_values[c] = sample(nc, coef[c], t, nf, nt);

    ArchiveHour hour;
    hour.time = when;
    hour.lines = true;
    hour.source = HourSource::Cdip;
    if (flagged) {
      hour.source_flags = std::pair<int, int>{flag, reason};
      ++kept_primary[flag];
    }
    hour.bands.resize(nf);
    for (std::size_t b = 0; b < nf; ++b) {
      HourBand& band = hour.bands[b];
      band.freq_e4 = freq_e4[b];
      const std::optional<Decimal> e = decimal_of_binary(e_values[b], true);
      if (!e || e_values[b] < 0)
        nc.fail("waveEnergyDensity at " + text_of(when) + ", band " + std::to_string(b + 1) +
                ": " + std::to_string(e_values[b]) + " is not an energy density of 0 or more");
      band.energy = *e;
      if (!directed) continue;
      std::array<float, 4> v{};
      bool missing = false;
      for (std::size_t c = 0; c < 4; ++c) {
        const double x = c_values[c][b];
        if (is_fill(coef[c], x)) {
          missing = true;
          continue;
        }
        if (!(std::fabs(x) <= 1.0))
          nc.fail(std::string(kCoefficients[c]) + " at " + text_of(when) + ", band " +
                  std::to_string(b + 1) + ": " + std::to_string(x) +
                  " lies outside -1..1, where a Fourier coefficient of a distribution lies");
        v[c] = static_cast<float>(x);
      }
      if (missing) continue;  // a band without direction
      std::array<float, 2> r{};
      for (int k = 0; k < 2; ++k) {
        const double a = v[static_cast<std::size_t>(2 * k)], bb = v[static_cast<std::size_t>(2 * k + 1)];
        const double ratio = std::sqrt(a * a + bb * bb);
        if (ratio > 1.0 + kRatioSlack)
          nc.fail(std::string(k == 0 ? "r1" : "r2") + " at " + text_of(when) + ", band " +
                  std::to_string(b + 1) + ": the coefficients give " + std::to_string(ratio) +
                  ", above 1, which no distribution has");
        r[static_cast<std::size_t>(k)] = static_cast<float>(std::min(ratio, 1.0));
      }
      band.r1 = decimal_of_binary(r[0], true);
      band.r2 = decimal_of_binary(r[1], true);
      const float alpha1 = wrapped(degrees_of(v[B1], v[A1]));
      band.alpha1 = decimal_of_binary(alpha1, true);
      band.alpha2 = decimal_of_binary(principal_direction(v[B2], v[A2], alpha1), true);
    }
    builder.add_hour(path, std::move(hour));
  }

  if (!left_out_primary.empty()) {
    std::size_t n = 0;
    for (const auto& [flag, count] : left_out_primary) n += count;
    builder.note(printable(path) + ": " + std::to_string(n) +
                 " sample(s) CDIP flagged questionable (3), bad (4) or missing (9) left out (" +
                 flag_text(left_out_primary, primary_meanings) + "; secondary flags: " +
                 flag_text(left_out_secondary, secondary_meanings) +
                 "); --keep-flagged keeps them");
  }
  if (!kept_primary.empty()) {
    std::size_t n = 0;
    for (const auto& [flag, count] : kept_primary) n += count;
    builder.note(printable(path) + ": " + std::to_string(n) +
                 " sample(s) CDIP flagged kept (" + flag_text(kept_primary, primary_meanings) +
                 "), their flags in the station file");
  }
  if (without_energy > 0)
    builder.note(printable(path) + ": " + std::to_string(without_energy) +
                 " sample(s) with fill values in waveEnergyDensity left out");
  if (off_minute > 0)
    builder.note(printable(path) + ": " + std::to_string(off_minute) +
                 " sample time(s) not on a whole minute, taken at the minute they start in");

  // The station: an NDBC number in the station's name, else in the file's
  // name; a CDIP name ("067p1_rt.nc") names CDIP's station, which the
  // archive's five-digit numbers cannot hold.
  const std::optional<std::string> station_name = text_variable(nc, "metaStationName");
  std::optional<std::string> station = station_name ? five_digits(*station_name) : std::nullopt;
  char stream = '1';
  const bool cdip_named = cdip_name(name, &stream);
  if (!station && !cdip_named) station = five_digits(name.substr(0, name.find('.')));
  if (cdip_named && stream != '1')
    builder.note(printable(path) + ": CDIP's stream p" + std::string(1, stream) +
                 ", not its processed stream p1");
  if (station) intake.take_station(*station, path);

  const std::optional<double> lat = meta_number(nc, "metaDeployLatitude");
  const std::optional<double> lon = meta_number(nc, "metaDeployLongitude");
  if (lat && lon) {
    if (*lat < -90 || *lat > 90 || *lon < -180 || *lon > 360)
      nc.fail("the position " + std::to_string(*lat) + ", " + std::to_string(*lon) +
              " is not a latitude and longitude");
    intake.take_position({*lat, *lon, name});
  }
  if (const std::optional<double> depth = meta_number(nc, "metaWaterDepth");
      depth && *depth >= 0 && *depth <= 12000)
    intake.take_depth(*depth, name);
}

}  // namespace buoyspec::import
