#include "options.hpp"

#include <cctype>
#include <tuple>

#include "decimal.hpp"
#include "errors.hpp"
#include "fields/run_error.hpp"

namespace buoyspec::import {
namespace {

// Heights the tool takes as given: it reads anything else as 5 m.
constexpr int kLowestHeight = 21;  // tenths of a metre
constexpr int kHighestHeight = 199;

int parse_height(const std::string& text) {
  std::optional<Decimal> d = parse_decimal(text);
  std::optional<std::int64_t> tenths = d ? d->scaled(1) : std::nullopt;
  if (!tenths)
    throw UsageError("--anemometer-height: \"" + printable(text) + "\" is not a number of metres");
  if (*tenths < kLowestHeight || *tenths > kHighestHeight)
    throw UsageError("--anemometer-height: " + printable(text) +
                     " m is outside 2.1 to 19.9 m, the heights the tool takes as given");
  return static_cast<int>(*tenths);
}

// "28.5,-84.5": degrees north, degrees east.
std::pair<double, double> parse_position(const std::string& text) {
  const std::size_t comma = text.find(',');
  std::optional<Decimal> lat, lon;
  if (comma != std::string::npos) {
    lat = parse_decimal(text.substr(0, comma));
    lon = parse_decimal(text.substr(comma + 1));
  }
  if (!lat || !lon)
    throw UsageError("--position: \"" + printable(text) +
                     "\" is not LATITUDE,LONGITUDE in degrees (e.g. 27.59,-82.931)");
  const double la = lat->to_double(), lo = lon->to_double();
  if (la < -90 || la > 90) throw UsageError("--position: latitude " + printable(text.substr(0, comma)) + " is not -90 to 90 degrees");
  if (lo < -180 || lo > 360)
    throw UsageError("--position: longitude " + printable(text.substr(comma + 1)) +
                     " is not -180 to 360 degrees");
  return {la, lo};
}

std::string parse_station(const std::string& text) {
  bool ok = text.size() == 5;
  for (char c : text) ok = ok && std::isdigit(static_cast<unsigned char>(c));
  if (!ok)
    throw UsageError("--station: \"" + printable(text) +
                     "\" is not a station number of five digits");
  return text;
}

}  // namespace

std::string usage_text() {
  return "Usage: buoyspec-import [options] FILE...\n"
         "Turns one station's NDBC files into archive station files for buoyspec, one\n"
         "per month, named like 41010_19.02 (station, year, month).\n"
         "\n"
         "FILE... are the station's files, plain or gzip-compressed, of these kinds:\n"
         "  historical  {station}{letter}{year}[...].txt[.gz] with the letter\n"
         "    h  standard meteorological data     w  spectral energy density\n"
         "    d  alpha1 (mean direction)          i  alpha2 (principal direction)\n"
         "    j  r1                               k  r2\n"
         "  realtime    {station}.txt (meteorology), .data_spec, .swdir, .swdir2, .swr1,\n"
         "              .swr2\n"
         "  NetCDF      NDBC's spectral files, {station}w{year}.nc\n"
         "The contents tell the kind where they can, so renamed files import too.\n"
         "\n"
         "Options:\n"
         "  --anemometer-height METRES  the anemometer's height above the sea, 2.1 to 19.9\n"
         "                              (needed with meteorological files: NDBC's files\n"
         "                              do not hold it)\n"
         "  --position LAT,LON          the buoy's position in degrees (north, east), for\n"
         "                              the station file; NetCDF files bring their own\n"
         "  --station NUMBER            the station, where no file name tells it\n"
         "  -o DIR, --output DIR        write the archive files into DIR (default: .)\n"
         "  -h, --help                  show this text and exit\n"
         "  -V, --version               show the version and exit\n"
         "\n"
         "Exit status: 0 done, 1 a file could not be read or written or holds data the\n"
         "archive cannot take, 2 a bad command line.\n";
}

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    // The value of an option: after "=", glued to "-o", or the next argument.
    auto value_of = [&](const std::string& name, std::size_t glued_at) -> std::string {
      if (glued_at < arg.size()) return arg.substr(glued_at);
      if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
      return args[++i];
    };
    auto long_value = [&](const std::string& name) -> std::optional<std::string> {
      if (arg == name) return value_of(name, arg.size());
      if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
      return std::nullopt;
    };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version" || arg == "-V") {
      options.version = true;
    } else if (arg.rfind("-o", 0) == 0 && arg.rfind("--", 0) != 0) {
      options.output_dir = value_of("-o", 2);
    } else if (auto dir = long_value("--output")) {
      options.output_dir = *dir;
    } else if (auto height = long_value("--anemometer-height")) {
      options.anemometer_tenths = parse_height(*height);
    } else if (auto position = long_value("--position")) {
      std::tie(options.latitude, options.longitude) = parse_position(*position);
    } else if (auto station = long_value("--station")) {
      options.station = parse_station(*station);
    } else {
      throw UsageError("unknown option " + printable(arg));
    }
    if (options.output_dir.empty()) throw UsageError("the output directory name is empty");
  }
  if (options.help || options.version) return options;
  if (options.files.empty()) throw UsageError("no NDBC files given");
  return options;
}

}  // namespace buoyspec::import
