#include "options.hpp"

#include <cmath>
#include <limits>

#include "errors.hpp"
#include "fields/run_error.hpp"
#include "fields/field_reader.hpp"
#include "layouts.hpp"

namespace buoyspec::plot {

const char* usage_text() {
  return R"(Usage:
  buoyspec-plot FILE -o OUT.png [--time yymmddhh] [--shore DEG] [--log] [options]
  buoyspec-plot FILE --all DIR [--from yymmddhh] [--to yymmddhh] [options]
  buoyspec-plot --series FILE... -o OUT.png [--from yymmddhh] [--to yymmddhh]

Draws the output files of buoyspec. The kind of FILE is recognised from its
content:
  full-plane 2-D spectral file (option 1)   polar plot of one time stamp
  half-plane spectrum file *.eng (option 2) polar plot, needs --shore
  NetCDF spectrum export                    polar plot of one hour
  wave-parameter file *.out, *.dat          time series, with --series
The picture is PNG, or SVG or PDF when OUT ends in .svg or .pdf.

Polar plots: radius frequency, angle the compass direction the waves come
from (north up), density as colour.
  -o, --output OUT      the picture to write
  --time yymmddhh       the set to draw (default: the first of the file)
  --all DIR             one picture per set, DIR/yymmddhh.png (DIR is created)
  --from, --to yymmddhh with --all: only the sets from, or up to, this hour
  --format F            format of the --all pictures: png (default), svg, pdf
  --shore DEG           shoreline orientation typed in the dialogue; needed for
                        *.eng files, shades the land side (also for 2-D files)
  --wind-frame F        *.eng wind directions: auto (default), grid, compass
  --log                 logarithmic colour scale, for weak wave systems
  --decades N           its range below the top, 1-12 (default 3)
  --max V               fixed top of the colour scale (default: each set's peak)
  --fmax HZ             outer radius in Hz, up to 10 (default: the highest
                        frequency)
  --jobs N              pictures drawn at once with --all (default: processors;
                        never more than the processors or the memory allow)
Time series:
  --series FILE...      draw Hs, peak and mean period, wind speed and the wave
                        and wind directions against time, up to 6 files on one
                        time axis (e.g. the *.out at the buoy and the *.dat at
                        the boundary); missing values (99, 999, asterisks, NaN)
                        are gaps
  --from, --to yymmddhh the rows from, or up to, this hour
Both:
  --width PX            picture width, 400-6000 (polar 1000, series 1200)
  --verbose             print where the plot frame and every text lie, in pixels
  -h, --help            this text
  -V, --version         the version

Exit status: 0 done, 1 a file could not be read, recognised or written,
2 a bad command line.
)";
}

namespace {

// Numbers are typed as the tool's F fields are written (blanks around them
// allowed); whole numbers as digits alone.
double real_value(const std::string& option, const std::string& text) {
  auto v = number_of(text);
  if (!v) throw UsageError(option + " needs a number, not '" + printable(text) + "'");
  return *v;
}

int int_value(const std::string& option, const std::string& text, int lo, int hi) {
  std::int32_t v = 0;
  const bool digits = !text.empty() && text.find(' ') == std::string::npos;
  if (!digits || !parse_int_field(text, v) || v < lo || v > hi)
    throw UsageError(option + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + printable(text) + "'");
  return v;
}

// A time stamp yymmddhh (a 2000-2009 stamp with or without its leading
// zero) that is a date and an hour.
std::int32_t stamp_value(const std::string& option, const std::string& t) {
  const bool digits =
      !t.empty() && t.size() <= 8 && t.find_first_not_of("0123456789") == std::string::npos;
  if (!digits)
    throw UsageError(option + " needs a time stamp yymmddhh, not '" + printable(t) + "'");
  const auto stamp = static_cast<std::int32_t>(std::stol(t));
  if (!is_valid_stamp(stamp))
    throw UsageError(option + " needs a time stamp yymmddhh that is a date and an hour 00-23, not '" +
                     t + "'");
  return stamp;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> files;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    std::string value;
    bool inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      auto eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inline_value = true;
      }
    }
    auto take = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    auto no_value = [&]() {
      if (inline_value) throw UsageError(arg + " takes no value");
    };
    if (arg == "-h" || arg == "--help") {
      no_value();
      o.help = true;
    } else if (arg == "--version" || arg == "-V") {
      no_value();
      o.version = true;
    } else if (arg == "-o" || arg == "--output") {
      o.output = take();
      if (o.output.empty()) throw UsageError(arg + " needs a file name");
    } else if (arg == "--series") {
      no_value();
      o.series = true;
    } else if (arg == "--time") {
      o.time = stamp_value(arg, take());
    } else if (arg == "--from") {
      o.from = stamp_value(arg, take());
    } else if (arg == "--to") {
      o.to = stamp_value(arg, take());
    } else if (arg == "--shore") {
      o.shoreline_orientation_deg = real_value(arg, take());
      // The tool keeps the orientation in single precision.
      if (!(std::fabs(*o.shoreline_orientation_deg) <= std::numeric_limits<float>::max()))
        throw UsageError("--shore needs an orientation the tool can hold, in degrees");
    } else if (arg == "--log") {
      no_value();
      o.log = true;
    } else if (arg == "--decades") {
      o.decades = int_value(arg, take(), 1, 12);
    } else if (arg == "--max") {
      o.top = real_value(arg, take());
      if (!(*o.top > 0)) throw UsageError("--max needs a value above 0");
    } else if (arg == "--fmax") {
      o.fmax = real_value(arg, take());
      if (!(*o.fmax > 0) || *o.fmax > kHighestFrequencyHz)
        throw UsageError("--fmax needs a frequency in Hz above 0 and at most 10");
    } else if (arg == "--all") {
      o.all_dir = take();
      if (o.all_dir.empty()) throw UsageError("--all needs a directory");
    } else if (arg == "--format") {
      std::string f = take();
      if (f == "png")
        o.all_format = ImageFormat::Png;
      else if (f == "svg")
        o.all_format = ImageFormat::Svg;
      else if (f == "pdf")
        o.all_format = ImageFormat::Pdf;
      else
        throw UsageError("--format needs png, svg or pdf, not '" + printable(f) + "'");
    } else if (arg == "--wind-frame") {
      std::string f = take();
      if (f == "auto")
        o.wind_frame = WindFrame::Auto;
      else if (f == "grid")
        o.wind_frame = WindFrame::Grid;
      else if (f == "compass")
        o.wind_frame = WindFrame::Compass;
      else
        throw UsageError("--wind-frame needs auto, grid or compass, not '" + printable(f) + "'");
    } else if (arg == "--width") {
      o.width = int_value(arg, take(), kNarrowestPicture, kWidestPicture);
    } else if (arg == "--jobs") {
      o.jobs = int_value(arg, take(), 1, 256);
    } else if (arg == "--verbose" || arg == "-v") {
      no_value();
      o.verbose = true;
    } else {
      throw UsageError("unknown option " + printable(arg));
    }
  }
  if (o.help || o.version) return o;

  if (files.empty()) throw UsageError("no input file given");
  o.inputs = files;
  if (o.from && o.to && stamp_hours(*o.from) > stamp_hours(*o.to))
    throw UsageError("--from " + std::to_string(*o.from) + " lies after --to " +
                     std::to_string(*o.to));
  if (o.series) {
    if (files.size() > kMostSeriesFiles)
      throw UsageError("--series draws at most " + std::to_string(kMostSeriesFiles) +
                       " files at once, not " + std::to_string(files.size()));
    if (o.output.empty()) throw UsageError("--series needs -o OUT.png");
    if (!o.all_dir.empty() || o.time || o.shoreline_orientation_deg || o.log || o.top ||
        o.fmax)
      throw UsageError("--series takes none of --all, --time, --shore, --log, --max, --fmax");
  } else {
    if (files.size() > 1)
      throw UsageError("one input file only, not '" + printable(files[1]) +
                       "' as well (several files go together in --series)");
    if (o.output.empty() && o.all_dir.empty()) throw UsageError("give -o OUT.png or --all DIR");
    if (!o.output.empty() && !o.all_dir.empty())
      throw UsageError("-o and --all exclude each other");
    if (!o.all_dir.empty() && o.time)
      throw UsageError("--time and --all exclude each other: --from and --to give --all a time window");
    if (o.all_dir.empty() && (o.from || o.to))
      throw UsageError("--from and --to go with --all or --series; one picture takes --time");
  }
  if (!o.output.empty()) format_of_name(o.output);  // throws for another ending
  return o;
}

}  // namespace buoyspec::plot
