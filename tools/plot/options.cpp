/*
 * Turns the command line of the plotting tool into one checked Options value, and holds the table
 * of options from which both the parser and the help text work. parse_options first lets the cli
 * code split the arguments by that table, then reads each value through the small converters at
 * the top, and last checks how the chosen options go together. The order matters: the mode flags
 * are read before --time, whose meaning depends on them, and the combination checks need the
 * values to be in place. What does not fit is thrown as a UsageError that names the option, so a
 * returned Options has passed the checks, except when help or version was asked for.
 */
#include "options.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fields/run_error.hpp"
#include "fields/field_reader.hpp"
#include "layouts.hpp"
#include "formats/stamps.hpp"
#include "spectrum/partitions.hpp"

namespace buoyspec::plot {

namespace {

// Numbers are typed as the tool's F fields are written (blanks around them
// allowed); whole numbers as digits alone.
double real_value(const std::string& option, const std::string& text) {
  // The test below asks whether a number was found, not whether it is nonzero, so a typed 0 comes
  // back as a value. Ranges are left to the callers, since each option has its own.
  auto v = number_of(text);
  if (!v) throw UsageError(option + " needs a number, not '" + printable(text) + "'");
  return *v;
}

// A bound compared with the number as typed, its blanks aside, so that a
// value just past it is not taken for it by the rounding to double.
bool typed_at_most(const std::string& text, std::string_view highest) {
  // Works on the typed digits because a double cannot tell 10 from 10.0000000000000000001: both
  // are stored as 10. Text of blanks alone counts as not within the bound.
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  bool ok = false;
  // The slice runs from the first to the last character that is not a blank, both included, hence
  // the + 1. For " 10 " first is 1 and last is 2, which gives two characters, "10".
  const int order = cli::compare_decimal(std::string_view(text).substr(first, last - first + 1),
                                         highest, ok);
  // When the comparison reports through ok that it could not be made, the bound counts as kept.
  // The caller must therefore have read the text as a number and compared that number with the
  // limit as well, as --fmax does.
  return !ok || order <= 0;
}

// Both bounds are included and appear in the message. With 1 and 12, as for --decades, 12 is
// returned and 13 throws.
int int_value(const std::string& option, const std::string& text, int lo, int hi) {
  std::int32_t v = 0;
  // Empty text and text with a blank anywhere are turned away before the field parser sees them,
  // so " 12" is refused here whatever that parser would make of it.
  const bool digits = !text.empty() && text.find(' ') == std::string::npos;
  if (!digits || !parse_int_field(text, v) || v < lo || v > hi)
    throw UsageError(option + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + printable(text) + "'");
  return v;
}

// A date in any of the forms every program takes, as a stamp yymmddhh.
std::int32_t stamp_value(const std::string& option, const std::string& text,
                         cli::DateEdge edge = cli::DateEdge::First) {
  // The date becomes an hour first and a stamp second, so every accepted form of the same hour
  // ends as the same number: 2019-02-08T18 gives 19020818. The edge matters for a day typed
  // without an hour.
  return stamp_of_hour(cli::date_value(option, text, edge).hour);
}

}  // namespace

const cli::Program& program() {
  // A function-local static: the table is built on the first call, once even with several threads,
  // and lives until the program ends. Callers may therefore keep the reference.
  static const cli::Program p = [] {
    cli::Program g;
    g.name = "buoyspec-plot";
    g.summary = "draw buoyspec's output files: polar spectra, spectrograms, 1-D spectra, time series";
    g.synopsis =
        "Usage:\n"
        "  buoyspec-plot FILE -o OUT.png [--time STAMP] [--shore DEG] [--log] [options]\n"
        "  buoyspec-plot FILE --all DIR [--from STAMP] [--to STAMP] [options]\n"
        "  buoyspec-plot --spectrogram FILE... -o OUT.png [--from STAMP] [--to STAMP]\n"
        "  buoyspec-plot --spectrum FILE... -o OUT.png [--time STAMP,STAMP,...]\n"
        "  buoyspec-plot --series FILE... -o OUT.png [--from STAMP] [--to STAMP]\n"
        "\n"
        "Draws the output files of buoyspec. The kind of FILE is recognised from its\n"
        "content:\n"
        "  full-plane 2-D spectral file (option 1)   polar plot of one time stamp\n"
        "  half-plane spectrum file *.eng (option 2) polar plot, needs --shore\n"
        "  NetCDF spectrum export                    polar plot of one hour\n"
        "  any of these three                        spectrogram or 1-D spectrum\n"
        "  wave-parameter file *.out, *.dat          time series, with --series\n"
        "  NetCDF export *.nc, CSV export *.csv      time series, Hs with sea and swell\n"
        "The picture is PNG, or SVG or PDF when OUT ends in .svg or .pdf. A STAMP is\n"
        "yymmddhh, yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or yyyy-mm-ddThh:mm (a day\n"
        "alone is its first hour, for --to its last).\n";
    g.help_column = 24;
    // The long names in these rows are the keys parse_options asks for, so a renamed option must
    // change in both places. The limits in the texts (1-12, 1-20, up to 10) are typed by hand,
    // while the checks use their own bounds and constants; they have to be changed together. The
    // --to row has empty texts because the --from row speaks for both.
    g.groups.push_back(
        {"Polar plots: radius frequency, angle the compass direction the waves come\n"
         "from (north up), density as colour.\n",
         {
             {"--output", 'o', "OUT", "the picture to write", "",
              "It ends in `.png`, `.svg` or `.pdf`."},
             {"--time", 0, "STAMP",
              "the set to draw (default: the first of the file); with\n"
              "--spectrum a list of hours, STAMP,STAMP,...",
              "", ""},
             {"--all", 0, "DIR", "one picture per set, DIR/yymmddhh.png (DIR is created)", "",
              "A stamp seen again gets `_2`, `_3`, ..."},
             {"--from", 0, "STAMP",
              "with --all, --spectrogram or --series: only the sets or\n"
              "rows from, or up to, this hour",
              "--from, --to STAMP", "Both ends are included; 1999 comes before 2000."},
             {"--to", 0, "STAMP", "", "", ""},
             {"--format", 0, "F", "format of the --all pictures: png (default), svg, pdf", "",
              ""},
             {"--shore", 0, "DEG",
              "shoreline orientation typed in the dialogue; needed for\n"
              "*.eng files, shades the land side (also for 2-D files)",
              "", ""},
             {"--wind-frame", 0, "F", "*.eng wind directions: auto (default), grid, compass", "",
              "How the wind directions of `*.eng` headers are read is told below."},
             {"--log", 0, "", "logarithmic colour scale, for weak wave systems\n"
                              "(--spectrum: a logarithmic density axis)", "", ""},
             {"--decades", 0, "N", "its range below the top, 1-12 (default 3)", "", ""},
             {"--max", 0, "V",
              "fixed top of the colour scale (default: each set's peak;\n"
              "--spectrogram: the span's, --spectrum: of the density axis)",
              "", "For example to compare the pictures of `--all`. In the density's unit: per degree for a NetCDF export."},
             {"--fmax", 0, "HZ",
              "outer radius in Hz, up to 10 (default: the highest\n"
              "frequency); the top of the frequency axis",
              "", "The highest frequency is rounded up to the next ring."},
             {"--partitions", 0, "N",
              "outline the N largest watershed partitions of the set\n"
              "(1-20) and label each with its height, period and peak\n"
              "direction",
              "",
              "The partitions are the tool's own (`buoyspec --partitions watershed`), worked "
              "out from the picture's densities; a half plane (`*.eng`) has none."},
         }});
    g.groups.push_back(
        {"Spectrogram and 1-D spectrum, of any of the spectrum files (its directions\n"
         "summed into the energy density, m2/Hz):\n",
         {
             {"--spectrogram", 0, "",
              "frequency against time over the sets of FILE... (in time\n"
              "order; --from, --to), the density as colour, Hs and Tp\n"
              "drawn over it",
              "--spectrogram FILE...", "Several files (the monthly exports of a year) go on one time axis."},
             {"--spectrum", 0, "",
              "the density against frequency of one hour, or of each\n"
              "hour of --time in each FILE, overlaid (at most 6 curves)",
              "--spectrum FILE...", ""},
         }});
    // The grouping described here is done by group_series, which parse_options calls. The limit of
    // 6 is on series and not on files, so a year of monthly files from one station counts once.
    g.groups.push_back(
        {"Time series:\n",
         {
             {"--series", 0, "",
              "draw Hs, peak and mean period, wind speed and the wave\n"
              "and wind directions against time, of *.out and *.dat\n"
              "files and of the NetCDF (*.nc) and CSV (*.csv) exports,\n"
              "with the heights of the wind sea and the swell where an\n"
              "export has them (buoyspec --partitions split); the files\n"
              "of one station and kind are one series, up to 6 series\n"
              "on one time axis (e.g. the *.out at the buoy and the\n"
              "*.dat at the boundary); missing values (99, 999,\n"
              "asterisks, NaN, fill values, empty fields) are gaps",
              "--series FILE...",
              "A file's station is the start of its name up to the first character other than a "
              "letter or digit (`41010` of `41010_19.02.out`), its kind `*.dat` for a name ending "
              "in `.dat`, `*.nc` (the NetCDF export) for `.nc`, `*.csv` (the CSV export) for "
              "`.csv`, `*.out` for any other; a file that holds another kind than its name says is "
              "refused. The monthly files of a year join in time order. An export's `hs_sea` and "
              "`hs_swell` (CSV: `hs sea [m]`, `hs swell [m]`) are drawn beside Hs, an hour without "
              "them as a gap."},
         }});
    g.groups.push_back(
        {"All pictures:\n",
         {
             {"--width", 0, "PX",
              "picture width, 400-6000 (polar and spectrum 1000,\n"
              "spectrogram and series 1200)",
              "", "The height follows from what the width holds."},
             cli::jobs_option("pictures drawn at once with --all (default: processors;\n"
                              "never more than the processors or the memory allow)"),
             {"--verbose", 'v', "", "print where the plot frame and every text lie, in pixels",
              "", "The tests use it."},
             {"--quiet", 'q', "", "no progress and no list of the pictures written", "", ""},
         }});
    g.epilogue =
        "Exit status: 0 done, 1 a file could not be read, recognised or written,\n"
        "2 a bad command line.\n";
    g.examples = {
        {"buoyspec-plot 41010.2d --time 2019-02-08T18 --shore 340 -o polar.png",
         "the polar picture of one hour of a 2-D spectral file, the land side shaded"},
        {"buoyspec-plot --spectrogram 41010_2019.nc -o 2019.png",
         "frequency against time over a year's NetCDF export, Hs and Tp drawn over it"},
        {"buoyspec-plot --series 41010_19.*.out -o 2019-series.png",
         "a year of monthly *.out files drawn as one series"},
        {"buoyspec-plot --series 41010_2019.nc -o 2019-sea-swell.png",
         "a year's Hs with its sea and swell heights, from the NetCDF export of a run with "
         "--partitions split"},
    };
    return g;
  }();
  return p;
}

std::string usage_text() { return cli::help_text(program()); }

// Throws UsageError at the first thing that does not fit, so the order of the checks decides which
// message a command line with several mistakes gets.
Options parse_options(const std::vector<std::string>& args) {
  const cli::Arguments a = cli::parse_arguments(program(), args);
  Options o;
  o.help = cli::wants_help(a);
  o.version = cli::wants_version(a);
  // Help and version return before any other option is read or checked, so they work without an
  // input file. A caller has to look at these two flags before it uses anything else in the
  // result.
  if (o.help || o.version) return o;
  const std::vector<std::string>& files = a.operands();
  if (const std::string* v = a.value("--output")) {
    o.output = *v;
    if (o.output.empty()) throw UsageError(a.spelled("--output") + " needs a file name");
  }
  // These three are read ahead of --time, which is a list of hours under --spectrum and a single
  // stamp otherwise.
  o.series = a.has("--series");
  o.spectrogram = a.has("--spectrogram");
  o.spectrum = a.has("--spectrum");
  // Each flag counts as 0 or 1, so a sum above 1 means at least two modes were asked for. With
  // none of them set, the polar plot is drawn.
  if (int(o.series) + int(o.spectrogram) + int(o.spectrum) > 1)
    throw UsageError("--series, --spectrogram and --spectrum exclude each other");
  if (const std::string* v = a.value("--time")) {
    if (o.spectrum) {
      // A list of hours, each in any of the forms.
      std::size_t start = 0;
      // The <= lets an empty last piece through to stamp_value, so a trailing comma is not
      // silently dropped. For "19020818,19020819" (17 characters) the first comma is at 8, the
      // second piece starts at 9 and ends at 17, and start becomes 18, which ends the loop.
      while (start <= v->size()) {
        // A search that finds no comma returns the largest size_t. Cut down to the text's length,
        // it ends the last piece there; left as it is, adding 1 would wrap start to 0 and the loop
        // would never end.
        const std::size_t comma = std::min(v->find(',', start), v->size());
        o.times.push_back(stamp_value("--time", v->substr(start, comma - start)));
        start = comma + 1;
      }
    } else {
      o.time = stamp_value("--time", *v);
    }
  }
  if (const std::string* v = a.value("--from")) o.from = stamp_value("--from", *v);
  // The last edge makes a day alone cover the whole day: --from 2019-02-08 gives 19020800, while
  // --to 2019-02-08 gives 19020823.
  if (const std::string* v = a.value("--to")) o.to = stamp_value("--to", *v, cli::DateEdge::Last);
  if (const std::string* v = a.value("--shore")) {
    // The condition below is written as a negated <= so that NaN, for which every such comparison
    // is false, is refused together with values too large for a float. The sign does not matter,
    // as the absolute value is compared.
    o.shoreline_orientation_deg = real_value("--shore", *v);
    // The tool keeps the orientation in single precision.
    if (!(std::fabs(*o.shoreline_orientation_deg) <= std::numeric_limits<float>::max()))
      throw UsageError("--shore needs an orientation the tool can hold, in degrees");
  }
  o.log = a.has("--log");
  if (const std::string* v = a.value("--decades")) o.decades = int_value("--decades", *v, 1, 12);
  if (const std::string* v = a.value("--partitions"))
    o.partitions = int_value("--partitions", *v, 1, kMostPartitions);
  if (const std::string* v = a.value("--max")) {
    o.top = real_value("--max", *v);
    // Written as not above 0 rather than as at most 0, so that NaN is refused too.
    if (!(*o.top > 0)) throw UsageError("--max needs a value above 0");
  }
  if (const std::string* v = a.value("--fmax")) {
    o.fmax = real_value("--fmax", *v);
    // The limit is tested twice: on the double, and on the text for a value just above 10 that
    // rounds to 10. The text "10" and the message must keep in step with kHighestFrequencyHz.
    if (!(*o.fmax > 0) || *o.fmax > kHighestFrequencyHz || !typed_at_most(*v, "10"))
      throw UsageError("--fmax needs a frequency in Hz above 0 and at most 10");
  }
  if (const std::string* v = a.value("--all")) {
    o.all_dir = *v;
    if (o.all_dir.empty()) throw UsageError("--all needs a directory");
  }
  if (const std::string* v = a.value("--format")) {
    constexpr std::string_view names[] = {"png", "svg", "pdf"};
    constexpr ImageFormat formats[] = {ImageFormat::Png, ImageFormat::Svg, ImageFormat::Pdf};
    // choice_value returns the position of the word in names, which is used directly as the index
    // into formats. The two arrays must keep the same order and length: "svg" is at 1, and so is
    // ImageFormat::Svg.
    o.all_format = formats[cli::choice_value("--format", *v, names, "accepted: png, svg or pdf")];
  }
  if (const std::string* v = a.value("--wind-frame")) {
    constexpr std::string_view names[] = {"auto", "grid", "compass"};
    constexpr WindFrame frames[] = {WindFrame::Auto, WindFrame::Grid, WindFrame::Compass};
    // The same pairing by position as for --format: "grid" is at 1 and picks WindFrame::Grid.
    o.wind_frame =
        frames[cli::choice_value("--wind-frame", *v, names, "accepted: auto, grid or compass")];
  }
  if (const std::string* v = a.value("--width"))
    o.width = int_value("--width", *v, kNarrowestPicture, kWidestPicture);
  if (const std::string* v = a.value("--jobs")) o.jobs = cli::jobs_value("--jobs", *v);
  o.verbose = a.has("--verbose");
  o.quiet = a.has("--quiet");

  // From here on the options are checked against each other and against the number of files, which
  // needs all of them to have been read.
  if (files.empty()) throw UsageError("no input file given");
  o.inputs = files;
  // The stamps are compared as hours because their two-digit years do not sort as numbers: the
  // last hour of 1999 is 99123123, while the first of 2000 is 00010100, stored as 10100. Equal
  // stamps pass and give a span of one hour.
  if (o.from && o.to && stamp_hours(*o.from) > stamp_hours(*o.to))
    throw UsageError("--from " + std::to_string(*o.from) + " lies after --to " +
                     std::to_string(*o.to));
  if (o.series) {
    o.series_groups = group_series(files);
    // Counts the groups, not the files: twelve monthly *.out files of one station are one series
    // against this limit.
    if (o.series_groups.size() > kMostSeriesFiles)
      throw UsageError("--series draws at most " + std::to_string(kMostSeriesFiles) +
                       " series at once, not " + std::to_string(o.series_groups.size()) +
                       " (the files of one station and kind, *.out, *.dat, *.nc or *.csv, are one "
                       "series)");
    if (o.output.empty()) throw UsageError("--series needs -o OUT.png");
    if (!o.all_dir.empty() || o.time || o.shoreline_orientation_deg || o.log || o.top ||
        o.fmax)
      throw UsageError("--series takes none of --all, --time, --shore, --log, --max, --fmax");
  } else if (o.spectrogram || o.spectrum) {
    const std::string flag = o.spectrogram ? "--spectrogram" : "--spectrum";
    // For --wind-frame the next check asks whether the option was typed instead of looking at its
    // value, so even the default, --wind-frame auto, is refused in these modes.
    if (o.output.empty()) throw UsageError(flag + " needs -o OUT.png");
    // The directions are summed: no shoreline or wind frame is needed.
    if (!o.all_dir.empty() || o.shoreline_orientation_deg || a.has("--wind-frame"))
      throw UsageError(flag + " takes none of --all, --shore, --wind-frame");
    // Only o.time needs a look here, because the list o.times is filled under --spectrum alone.
    if (o.spectrogram && o.time)
      throw UsageError("--spectrogram draws a span: --from and --to give it, not --time");
    if (o.spectrum && (o.from || o.to))
      throw UsageError("--spectrum draws hours: --time gives them, not --from and --to");
    // Without --time each file still gives one curve, hence the minimum of 1. Two files with three
    // hours make 2 x 3 = 6 curves; two files without --time make 2. The number is only held
    // against the limit for --spectrum.
    const std::size_t curves = files.size() * std::max<std::size_t>(1, o.times.size());
    if (o.spectrum && curves > kMostSpectrumCurves)
      throw UsageError("--spectrum overlays at most " + std::to_string(kMostSpectrumCurves) +
                       " curves, not " + std::to_string(curves) + " (" +
                       std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") +
                       " times " + std::to_string(std::max<std::size_t>(1, o.times.size())) +
                       (o.times.size() > 1 ? " hours)" : " hour)"));
  } else {
    if (files.size() > 1)
      throw UsageError("one input file only, not '" + printable(files[1]) +
                       "' as well (several files go together in --series)");
    // This check and the next together leave exactly one of -o and --all, so the two after them
    // can take an empty all_dir to mean a single picture.
    if (o.output.empty() && o.all_dir.empty()) throw UsageError("give -o OUT.png or --all DIR");
    if (!o.output.empty() && !o.all_dir.empty())
      throw UsageError("-o and --all exclude each other");
    if (!o.all_dir.empty() && o.time)
      throw UsageError("--time and --all exclude each other: --from and --to give --all a time window");
    // A single picture shows one stamp, picked by --time, so a span would have nothing to act on.
    // With --all it is the other way round, and the check above refuses --time.
    if (o.all_dir.empty() && (o.from || o.to))
      throw UsageError("--from and --to go with --all or --series; one picture takes --time");
  }
  // Called only for its exception; the format it returns is dropped. Doing it here makes a wrong
  // ending fail before the options are handed back. With --all the output name is empty and
  // all_format applies instead.
  if (!o.output.empty()) format_of_name(o.output);  // throws for another ending
  return o;
}

}  // namespace buoyspec::plot
