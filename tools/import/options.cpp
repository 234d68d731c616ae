/*
 * Turns the argument list into an Options value, with one table serving both the parser and the
 * help text. parse_options hands program() to the shared command line kit, then looks the options
 * up by their spelling, so a name changed in the table must change in the lookups too. Values with
 * a form of their own go through parse_position and parse_station, and bad ones end in UsageError.
 * Checks that span several options, such as a position given twice, are made here as well.
 */
#include "options.hpp"

#include <cctype>
#include <tuple>

#include "fields/run_error.hpp"
#include "ingest/archive_writer.hpp"
#include "ingest/decimal.hpp"

namespace buoyspec::import {
namespace {

// "28.5,-84.5": degrees north, degrees east.
std::pair<double, double> parse_position(const std::string& text) {
  // Without a comma both optionals stay empty and the next check throws, so the later substr calls
  // can rely on comma being a real index.
  const std::size_t comma = text.find(',');
  std::optional<Decimal> lat, lon;
  if (comma != std::string::npos) {
    lat = parse_decimal(text.substr(0, comma));
    lon = parse_decimal(text.substr(comma + 1));
  }
  if (!lat || !lon)
    throw UsageError("--position: \"" + printable(text) +
                     "\" is not LATITUDE,LONGITUDE in degrees (e.g. 27.59,-82.931)");
  // These doubles are what is returned; the range checks below go by the text instead.
  // 90.0000000000000001 becomes exactly 90 as a double, so a check on la would let it pass.
  const double la = lat->to_double(), lo = lon->to_double();
  // The bounds against the digits as typed, before any rounding.
  const std::string lat_text = text.substr(0, comma), lon_text = text.substr(comma + 1);
  if (!cli::decimal_within(lat_text, "-90", "90"))
    throw UsageError("--position: latitude " + printable(lat_text) + " is not -90 to 90 degrees");
  // Both ways of writing a longitude are accepted, -82.931 as well as 277.069 for the same
  // meridian, and the value is returned as given, not brought to one range.
  if (!cli::decimal_within(lon_text, "-180", "360"))
    throw UsageError("--position: longitude " + printable(text.substr(comma + 1)) +
                     " is not -180 to 360 degrees");
  return {la, lo};
}

// Exactly five ASCII digits, returned as text so that leading zeros survive.
std::string parse_station(const std::string& text) {
  bool ok = text.size() == 5;
  // The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (char c : text) ok = ok && std::isdigit(static_cast<unsigned char>(c));
  if (!ok)
    throw UsageError("--station: \"" + printable(text) +
                     "\" is not a station number of five digits");
  return text;
}

}  // namespace

const cli::Program& program() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // The initialisation of a function's static is thread-safe.
  static const cli::Program p = [] {
    cli::Program g;
    g.name = "buoyspec-import";
    g.summary = "turn NDBC's station files into archive station files for buoyspec";
    g.synopsis =
        "Usage: buoyspec-import [options] FILE...\n"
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
        "The contents tell the kind where they can, so renamed files import too.\n";
    g.help_column = 30;
    // The names here are the keys parse_options asks for with value() and has().
    g.groups.push_back(
        {"Options:\n",
         {
             {"--anemometer-height", 0, "METRES",
              "the anemometer's height above the sea, 2.1 to 19.9\n"
              "(needed with meteorological files: NDBC's files\n"
              "do not hold it)",
              "",
              "The tool reads any other height as 5 m, so the importer refuses them. Without "
              "meteorological files the 'B' lines carry no wind and the tool's default height, "
              "5 m."},
             cli::lat_option("the buoy's position in degrees (north, east), for\n"
                             "the station file; NetCDF files bring their own"),
             cli::lon_option(),
             {"--position", 0, "LAT,LON", "the same in one value (27.59,-82.931)", "",
              "Either form wins over a NetCDF file's position, with a note when they differ."},
             {"--station", 0, "NUMBER", "the station, where no file name tells it", "",
              "Five digits, as for renamed files."},
             {"--output", 'o', "DIR", "write the archive files into DIR, made if needed\n(default: .)", "", ""},
         }});
    g.epilogue =
        "Exit status: 0 done, 1 a file could not be read or written or holds data the\n"
        "archive cannot take, 2 a bad command line.\n";
    g.examples = {
        {"buoyspec-import 41010?2019.txt.gz",
         "a year of station 41010's five spectral files (w, d, i, j, k) into the monthly "
         "archives 41010_19.01 to 41010_19.12, here"},
        {"buoyspec-import --anemometer-height 4.1 46097?2019.txt.gz",
         "the same with the meteorological file (h) among them, whose wind needs the "
         "anemometer's height"},
        {"buoyspec-import 42098w2015.nc",
         "NDBC's spectral NetCDF file, and the station file 42098.station with its position"},
    };
    return g;
  }();
  return p;
}

std::string usage_text() { return cli::help_text(program()); }

Options parse_options(const std::vector<std::string>& args) {
  const cli::Arguments a = cli::parse_arguments(program(), args);
  Options options;
  options.help = cli::wants_help(a);
  options.version = cli::wants_version(a);
  // Leaves before the other options are looked at, so a request for help needs no FILE and a bad
  // --station beside it is not reported here. The remaining fields keep their defaults.
  if (options.help || options.version) return options;
  // A null pointer means the option was not given and output_dir stays "."; an option given with
  // an empty value is an error, not a request for the default.
  if (const std::string* dir = a.value("--output")) {
    if (dir->empty()) throw UsageError("the output directory name is empty");
    options.output_dir = *dir;
  }
  // Held as whole tenths of a metre, so 4.1 becomes 41.
  if (const std::string* height = a.value("--anemometer-height"))
    options.anemometer_tenths = anemometer_tenths_value("--anemometer-height", *height);
  // Must come before either form is read: the --lat/--lon block further down assigns the same
  // fields and would silently replace what --position set. One of the pair beside --position is
  // enough to be refused.
  if (a.has("--position") && (a.has("--lat") || a.has("--lon")))
    throw UsageError("--position and --lat/--lon give the same position: give one of them");
  if (const std::string* position = a.value("--position")) {
    std::tie(options.latitude, options.longitude) = parse_position(*position);
    options.position_flag = "--position";
  }
  // position_flag records which form was typed, so that a later note can name it; without a
  // position it stays empty and both coordinates stay unset.
  if (const std::optional<GeoPosition> p = cli::position_value(a)) {
    options.latitude = p->latitude_deg;
    options.longitude = p->longitude_deg;
    options.position_flag = "--lat/--lon";
  }
  if (const std::string* station = a.value("--station")) options.station = parse_station(*station);
  options.files = a.operands();
  // Checked last, so a bad option value is reported ahead of a missing FILE.
  if (options.files.empty()) throw UsageError("no NDBC files given");
  return options;
}

}  // namespace buoyspec::import
