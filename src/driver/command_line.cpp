/*
 * Turns the words of a command line into checked settings, and those settings into the file names
 * of each run. One table of options, built once, feeds the parser and the help text; the take_
 * functions then read the parsed arguments group by group, each throwing UsageError at the first
 * thing it refuses. They fill one CommandLine whose `answers` hold what the runs have in common.
 * Later, settings_for or settings_for_station copies those answers for one run and adds its input
 * and output paths. The checks run in a fixed order, because later ones read what earlier ones
 * stored.
 */
#include "driver/command_line.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "fields/console.hpp"
#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "formats/calendar.hpp"
#include "formats/stamps.hpp"
#include "driver/model_export_flags.hpp"
#include "ingest/archive_writer.hpp"
#include "output/export_formats.hpp"

namespace buoyspec {
namespace {

constexpr std::int32_t kFirstHour = 0;         // the dialogue's "0": from the first hour
constexpr std::int32_t kLastHour = 99999999;   // and "99999999": to the last
constexpr int kLongestInterval = 24;           // 24 and more keep hour 0 alone

using cli::Arguments;
using cli::Option;

// The exports' options, from the table of exports: a flag naming each
// format's file, --export naming several after the *.out file, and the
// position they carry.
cli::OptionGroup export_options() {
  // The flags, the names --export accepts and the examples in the help are all gathered from
  // export_formats(), the same table take_exports walks, so a format added there is offered and
  // parsed without a change here.
  cli::OptionGroup group;
  group.heading =
      "Exports, in any option: every kept hour's directional spectrum at the buoy\n"
      "(m2/Hz/degree on the directions the waves come from, 0 to 357.5 by 2.5),\n"
      "its wind and its parameters; the model boundary files (ww3, tpar, xbeach)\n"
      "in their models' own units and directions:\n";
  // Each string grows by one piece per format. With the extensions .nc and .csv, `derived` becomes
  // "(run1.nc, run1.csv", its bracket closed where the --export text is put together, and `in_dir`
  // becomes "ARCHIVE.nc, .csv".
  std::string names, derived, in_dir, per_layout, layout_extension;
  std::vector<std::string_view> layout_titles;
  for (const ExportFormat& f : export_formats()) {
    group.options.push_back(
        {std::string(f.flag), 0, std::string(f.value_name), std::string(f.help), "", ""});
    names += (names.empty() ? "" : ",") + std::string(f.name);
    derived += (derived.empty() ? "(run1" : ", run1") + std::string(f.extension);
    in_dir += (in_dir.empty() ? "ARCHIVE" : ", ") + std::string(f.extension);
    if (f.per_layout_files) {
      layout_titles.push_back(f.title);
      // Only the first such format lends its extension to the FILE-2, FILE-3 example, while every
      // such format's title is listed in the sentence before it.
      if (layout_extension.empty()) layout_extension = f.extension;
    }
  }
  // Joins the titles as prose: two give "A and B", three give "A, B and C". The test for the last
  // title comes after the one for the first, so a single title gets no "and".
  for (std::size_t i = 0; i < layout_titles.size(); ++i)
    per_layout += (i == 0 ? "" : i + 1 == layout_titles.size() ? " and " : ", ") +
                  std::string(layout_titles[i]);
  group.options.push_back({"--export", 0, "LIST",
                           names + " named like the *.out file " + derived + "), or " + in_dir +
                               " after the archive or the station",
                           "", ""});
  group.options.push_back({"--netcdf-compression", 0, "none|deflate[:1-9]",
                           "the NetCDF files' compression: none, or deflate with\n"
                           "shuffle at level 1 (fastest, the default) to 9",
                           "",
                           "The spectra are compressed on the run's threads (`-j`), a chunk "
                           "an hour; the data read back are the same at every level."});
  group.options.push_back(cli::lat_option(
      "the buoy's position for the exports (-90 to 90, -180\n"
      "to 360); without them the station file STATION.station\n"
      "beside the archive, if there is one.\n"
      "A change of band layout starts new " + per_layout + "\nfiles: FILE-2" + layout_extension +
      ", FILE-3" + layout_extension + ", ..."));
  group.options.push_back(cli::lon_option());
  add_model_export_options(group);
  group.options.push_back(
      {"--partitions", 0, "split|watershed|both",
       "the wave systems of every hour in the NetCDF and CSV\n"
       "exports: wind sea and swell split at the separation\n"
       "frequency (NDBC's where the input gave it), the\n"
       "watershed partitions of the 2-D spectrum, or both",
       "",
       "The separation frequency is NDBC's where `buoyspec-import` found it in the input "
       "(the realtime files' Sep_Freq, kept in ARCHIVE.fsep beside the archive), otherwise "
       "computed from the spectrum's steepness with the 10-m wind's floor; `fsep_source` says "
       "which, hour by hour."});
  group.options.push_back({"--max-partitions", 0, "N",
                           "the watershed partitions kept per hour, 1 to 20\n"
                           "(default 6); the rest are given as one height",
                           "", ""});
  return group;
}

// "--netcdf, --swan, --csv or --export", for messages.
std::string export_flags_text() {
  std::string text;
  for (const ExportFormat& f : export_formats()) text += std::string(f.flag) + ", ";
  // Every flag was added with ", " behind it, so the last two characters are cut before " or
  // --export" closes the list.
  return text.substr(0, text.size() - 2) + " or --export";
}

// The take_ functions look these options up by their spelled names, so renaming one here means
// renaming it there too. The limits quoted in the help are plain text as well: the checks hold
// their own bounds, and a changed range has to be changed in both places.
cli::Program make_tool_program() {
  cli::Program p;
  p.name = "buoyspec";
  p.summary = "turn NDBC buoy archives into wave and wind input for a spectral wave model";
  p.synopsis =
      "Usage: buoyspec                      (the dialogue, one question at a time)\n"
      "       buoyspec [settings] FILE...\n"
      "       buoyspec [settings] --station NUMBER --years FIRST[-LAST] [--realtime]\n"
      "Turns NDBC archive station files into wave and wind input for a spectral wave\n"
      "model: the wave-parameter file (*.out), the full-plane 2-D spectral file\n"
      "(option 1) or the model's boundary files *.txt, *.eng, *.dat (option 2).\n"
      "FILE... are archives or NDBC's own files (historical and realtime text, plain\n"
      "or gzip, and spectral NetCDF), or CDIP's wave NetCDF files, in any mix: each\n"
      "station's files are one run over its whole span, read in time order.\n";
  p.groups.push_back({"",
                      {
                          {"--start", 0, "STAMP",
                           "first hour: yymmddhh, yyyymmddhh, yyyy-mm-dd (its first\n"
                           "hour), yyyy-mm-ddThh or yyyy-mm-ddThh:mm (default: the\n"
                           "first hour)",
                           "",
                           "Four-digit years are turned into the archive's stamps; a year outside "
                           "1950-2049, which the archive cannot hold, is refused. Minutes 30 to 59 "
                           "count as the next hour, as the archive counts its lines."},
                          {"--end", 0, "STAMP",
                           "last hour, same forms (a day alone: its last hour;\n"
                           "default: the last)",
                           "", ""},
                          {"--interval", 0, "HOURS",
                           "output interval, 0 to 24 (default 1; 0 and 1: every hour)", "", ""},
                          {"--option", 0, "0|1|2",
                           "output option: 0 the *.out file, 1 and the full-plane 2-D\n"
                           "spectral file, 2 and the boundary files",
                           "", "Needed."},
                          {"--output", 'o', "NAME",
                           "the name the dialogue asks for (*.out for option 0, the\n"
                           "spectrum file otherwise; run1.eng gives run1.out,\n"
                           "run1.txt and run1.dat)",
                           "", "The rule looks at the file name, not at its folders, and names are not cut."},
                          {"--shore", 0, "DEG",
                           "option 2: shoreline orientation, as typed in the dialogue\n"
                           "(the compass bearing of the grid's y-axis, -360 to 360)",
                           "",
                           "Option 2 needs all five of `--shore`, `--buoy-depth`, `--grid-depth`, "
                           "`--wind` or `--no-wind`, and `--frequencies`."},
                          {"--buoy-depth", 0, "M", "option 2: buoy depth, 0.001 to 11000 m", "",
                           "The shallowest depth keeps the depth factor and every value of the "
                           "boundary files finite."},
                          {"--grid-depth", 0, "M",
                           "option 2: seaward grid boundary depth, 0.001 to 11000 m", "", ""},
                          {"--wind", 0, "", "option 2: include the wind in the model files, or not",
                           "--wind | --no-wind", ""},
                          {"--no-wind", 0, "", "", "", ""},
                          {"--frequencies", 0, "1|2|3",
                           "option 2: the model frequency set (1: 30 frequencies\n"
                           "0.04-0.33 Hz, 2: 40 of 0.06-0.45 Hz, 3: 42 of 0.04-0.45 Hz)",
                           "", ""},
                          {"--output-dir", 0, "DIR",
                           "outputs named after each archive, in DIR (ARCHIVE.out,\n"
                           "ARCHIVE.2d, ARCHIVE.txt, ARCHIVE.eng, ARCHIVE.dat), or\n"
                           "after the station and its span for several files of a\n"
                           "station (41010_20190101-20191231.out); without -o and\n"
                           "--output-dir, in the current folder",
                           "", "Instead of `-o`; DIR is created if needed."},
                          {"--anemometer-height", 0, "METRES",
                           "the anemometer's height above the sea, 2.1 to 19.9, for\n"
                           "NDBC's meteorological files (which do not hold it)",
                           "", ""},
                          {"--keep-flagged", 0, "",
                           "keep the samples of CDIP's files that CDIP flagged\n"
                           "questionable, bad or missing (left out by default)",
                           "", "The exports' quality flags mark each such hour with CDIP's flag."},
                      }});
  // The fetching options come from the shared command line kit. --station is put in front of them
  // in this group's own list, so that the help shows the station before the years that are fetched
  // for it.
  cli::OptionGroup fetching{"Fetching a station's files, run as if given as FILE...:\n",
                            cli::fetching_options("run them")};
  fetching.options.insert(fetching.options.begin(),
                          {"--station", 0, "NUMBER", "the station whose files --years fetches", "",
                           "Five digits, the station of the archive; letters and digits only "
                           "before it becomes part of an address or a file name."});
  p.groups.push_back(std::move(fetching));
  p.groups.push_back(export_options());
  p.groups.push_back({"",
                      {
                          {"--estimator", 0, "NAME",
                           "the directional estimate of every band: " + estimator_choices_text(),
                           "", ""},
                          cli::jobs_option("the threads at most: runs (stations) at once, and\nthe work of each (default: the processors)"),
                          {"--quiet", 'q', "",
                           "nothing on standard output, no progress and no list of\n"
                           "the files written: only errors, notes and warnings",
                           "", ""},
                      }});
  p.epilogue =
      "Exit status: 0 when every run ran, 1 when one failed, 2 for a command line\n"
      "or files the tool cannot run. Warnings, notes, the progress and the list of\n"
      "the files written go to standard error.\n";
  p.examples = {
      {"buoyspec --option 0 -o 41010.out --netcdf 41010.nc 41010?2019.txt.gz",
       "NDBC's files of a year straight to its wave parameters and one NetCDF file"},
      {"buoyspec --option 2 --shore 340 --buoy-depth 30 --grid-depth 20 --no-wind\n"
       "--frequencies 3 -o run1.eng 41010_19.02",
       "the model's boundary files run1.txt, run1.eng and run1.dat"},
      {"buoyspec --option 1 --export netcdf --output-dir out 41010_19.*",
       "a year of monthly archives as one run: its *.out, 2-D spectrum and NetCDF file,\n"
       "named after the station and span, in out/"},
  };
  return p;
}

// The command line as a shell would take it back: words of other
// characters than these in single quotes.
std::string command_text(const std::vector<std::string>& args) {
  // Only what is shown is quoted, after printable() has gone over the word. An empty word has to
  // become '' or it would vanish from the text, which is why `plain` starts out false for it.
  // Characters a shell would expand, such as * and ?, are not in the plain set and so bring the
  // quotes.
  std::string text = "buoyspec";
  for (const std::string& arg : args) {
    const std::string shown = printable(arg);
    bool plain = !shown.empty();
    for (char c : shown)
      if (!std::isalnum(static_cast<unsigned char>(c)) &&
          std::string_view("_./:=,+-@%").find(c) == std::string_view::npos)
        plain = false;
    text += ' ';
    if (plain) {
      text += shown;
      continue;
    }
    text += '\'';
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // is written and the quoting is opened again: it's becomes 'it'\''s'.
    for (char c : shown) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

// --- The checks of each group of settings, in the order they are reported.

void take_window(const Arguments& args, Settings& s) {
  // Starts from the whole archive at every hour, so a flag that is not given leaves its end of the
  // window open.
  s.window = {kFirstHour, kLastHour, 1};
  const std::string* start = args.value("--start");
  const std::string* end = args.value("--end");
  std::optional<DateText> first, last;
  if (start) {
    first = cli::date_value("--start", *start);
    s.window.first_stamp = stamp_of_hour(first->hour);
  }
  if (end) {
    // The Last edge makes a day without an hour mean its last hour, so --start and --end with the
    // same date cover that whole day.
    last = cli::date_value("--end", *end, cli::DateEdge::Last);
    s.window.last_stamp = stamp_of_hour(last->hour);
  }
  // Stamps of two centuries cannot be ordered by the archive's two-digit
  // years: the window would be empty.
  if (first && last && first->hour.year < 2000 && last->hour.year >= 2000)
    throw UsageError("--start " + *start + " and --end " + *end +
                     " span the turn of the century, which the archive's two-digit stamps "
                     "cannot order; run the years before and after 2000 apart");
  if (const std::string* v = args.value("--interval")) {
    s.window.interval_hours = cli::int_value("--interval", *v, 0, kLongestInterval,
                                             "accepted: 0 to 24 hours (0 and 1: every hour)");
    // 0 and 1 both mean every hour. Storing 1 for both leaves the interval between 1 and 24, so it
    // can serve as a step or a divisor.
    if (s.window.interval_hours == 0) s.window.interval_hours = 1;
  }
}

// There is no default: a command line without --option is refused. This has to run before
// take_boundary, which decides by the stored option.
void take_option(const Arguments& args, Settings& s) {
  const std::string* v = args.value("--option");
  if (v == nullptr)
    throw UsageError(
        "--option is needed: 0 (the *.out file), 1 (and the full-plane 2-D spectral file) or 2 "
        "(and the model's boundary files)");
  s.option = output_option_of(cli::int_value("--option", *v, 0, 2, "accepted: 0, 1 or 2"));
}

// The five answers of option 2, and no option-2 flag with another option.
void take_boundary(const Arguments& args, Settings& s) {
  // --wind and --no-wind are kept out of this list because either one answers the question, while
  // each flag listed must be there itself.
  const std::vector<std::string> boundary_flags = {"--shore", "--buoy-depth", "--grid-depth",
                                                   "--frequencies"};
  const bool wind = args.has("--wind"), no_wind = args.has("--no-wind");
  // An option 2 flag given with option 0 or 1 is refused, not ignored, so that nobody believes a
  // depth or a shoreline was used when it was not.
  if (s.option != OutputOption::Boundary) {
    for (const std::string& f : boundary_flags)
      if (args.has(f)) throw UsageError(f + " is for --option 2 only");
    if (wind || no_wind)
      throw UsageError(std::string(wind ? "--wind" : "--no-wind") + " is for --option 2 only");
    return;
  }
  // Collects every absent answer before throwing, so that one message names them all. With only
  // --shore and --wind given it reads "--buoy-depth, --grid-depth, --frequencies".
  std::string missing;
  for (const std::string& f : boundary_flags)
    if (!args.has(f)) missing += (missing.empty() ? "" : ", ") + f;
  if (!wind && !no_wind) missing += (missing.empty() ? "" : ", ") + std::string("--wind or --no-wind");
  if (!missing.empty())
    throw UsageError("--option 2 needs --shore, --buoy-depth, --grid-depth, --wind or --no-wind, "
                     "and --frequencies; missing: " + missing);
  // Reached only once at least one of the two is present, so from here on `wind` alone tells which
  // answer was given.
  if (wind && no_wind) throw UsageError("--wind and --no-wind: give one of them");
  // The values are dereferenced without a test for null: the list of missing flags above has
  // already made sure that each was given. A new numeric flag for option 2 belongs in
  // `boundary_flags` for the same reason.
  s.shoreline_orientation_deg = cli::real_value("--shore", *args.value("--shore"), "-360", "360",
                                                true, "accepted: -360 to 360 degrees");
  // The bounds are handed on as text, and the same constants go into the message, so the range
  // that is checked and the range that is quoted cannot drift apart.
  const std::string depths = "accepted: " + std::string(kShallowestDepthText) + " to " +
                             std::string(kDeepestSeaText) + " m";
  s.buoy_depth_m = cli::real_value("--buoy-depth", *args.value("--buoy-depth"),
                                   kShallowestDepthText, kDeepestSeaText, true, depths);
  s.grid_depth_m = cli::real_value("--grid-depth", *args.value("--grid-depth"),
                                   kShallowestDepthText, kDeepestSeaText, true, depths);
  s.wind_answer = wind ? 1 : 0;
  s.frequency_answer =
      cli::int_value("--frequencies", *args.value("--frequencies"), 1, 3,
                     "accepted: 1 (30 frequencies 0.04-0.33 Hz), 2 (40, 0.06-0.45 Hz) or 3 (42, "
                     "0.04-0.45 Hz)");
}

void take_estimator(const Arguments& args, Settings& s) {
  const std::string* v = args.value("--estimator");
  // Without the flag the estimator that Settings starts with stays in place.
  if (v == nullptr) return;
  const std::optional<Estimator> e = parse_estimator(*v);
  // The value is dereferenced right after this, so the code relies on bad_value throwing and not
  // returning.
  if (!e) cli::bad_value("--estimator", *v, "accepted: " + estimator_names_text());
  s.estimator = *e;
}

// -o for one station's files, --output-dir for any number, or neither: the
// outputs named after each archive or station in the current folder. The
// checks that need the files' stations come with the runs (inputs.hpp).
void take_output_names(const Arguments& args, CommandLine& line) {
  // A run needs files named on the command line or files to fetch. This reads what take_fetching
  // stored, so that call has to come first.
  if (line.archives.empty() && !line.fetching.fetching()) throw UsageError("no archive file given");
  const std::string* output = args.value("--output");
  const std::string* dir = args.value("--output-dir");
  if (output && dir) throw UsageError("-o and --output-dir: give one of them");
  if (output) {
    line.output_name = *output;
    // An empty output_name is how name_outputs and named_settings recognise that -o was not given.
    // An empty -o let through here would silently name the outputs after the archive. A name
    // ending in a slash is a folder and holds no file name.
    if (line.output_name.empty() || line.output_name.back() == '/')
      throw UsageError("-o " + printable(line.output_name) + ": a file name is needed");
    // The system's file calls end a name at its first NUL, so the file would be created under a
    // shorter name than the one given.
    if (line.output_name.find('\0') != std::string::npos)
      throw UsageError("-o: the name holds a NUL byte");
    return;
  }
  if (!dir) return;
  line.output_dir = *dir;
  // An empty output_dir stands for the current folder later on, so an empty value is refused here
  // and not taken as that default.
  if (line.output_dir.empty()) throw UsageError("--output-dir needs a directory name");
}

void take_exports(const Arguments& args, CommandLine& line) {
  Settings& s = line.answers;
  // Formats are handled as pointers into the export table from here on. The checks for duplicates
  // compare those pointers and named_settings sorts by them, so the table has to stay in place for
  // as long as the settings are used.
  for (const ExportFormat& f : export_formats()) {
    const std::string flag(f.flag);
    const std::string* name = args.value(flag);
    if (name == nullptr) continue;
    if (name->empty() || name->back() == '/')
      throw UsageError(flag + " " + printable(*name) + ": a file name is needed");
    if (name->find('\0') != std::string::npos)
      throw UsageError(flag + ": the name holds a NUL byte");
    s.requested_exports.push_back({&f, *name});
  }
  const std::string* list_value = args.value("--export");
  if (list_value == nullptr) return;
  const std::string& list = *list_value;
  const std::string accepted = "accepted: " + export_format_list() + ", separated by commas";
  std::size_t start = 0;
  // Cuts the list at its commas. For "netcdf,csv" the first comma is at 6, which gives "netcdf"
  // and a new start of 7; no comma follows, so the rest, "csv", is the last name and the loop
  // ends. Spaces are not trimmed. After a closing comma `start` equals the length, which substr
  // accepts, and the empty name is looked up like any other.
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const ExportFormat* format = export_format_named(name);
    if (format == nullptr) cli::bad_value("--export", list, accepted);
    // One format may be asked for once only, whether twice in the list or in the list and by its
    // own flag, because each run gets one file name per request.
    for (const ExportFormat* named : line.export_formats)
      if (named == format)
        throw UsageError("--export " + printable(list) + ": " + name + " is named twice");
    if (args.has(format->flag))
      throw UsageError(std::string(format->flag) + " and --export " + name + ": give one of them");
    line.export_formats.push_back(format);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// --station with --years or --realtime: no FILE then.
void take_fetching(const Arguments& args, CommandLine& line) {
  line.fetching = cli::fetching_value(args);
  const std::string* station = args.value("--station");
  // The three refusals keep the two ways of naming input apart: a station is given exactly when
  // something is fetched, and files on the command line exclude fetching. After this, line.station
  // is set only for a fetching run.
  if (!line.fetching.fetching()) {
    if (station) throw UsageError("--station is for fetching: give it with --years or --realtime");
    return;
  }
  if (!station)
    throw UsageError("--years and --realtime fetch a station's files: give it with --station");
  if (!line.archives.empty())
    throw UsageError("--years and --realtime fetch the station's files: give no FILE with them");
  line.station = cli::station_value("--station", *station, true);
}

// --netcdf-compression: none, deflate (level 1) or deflate:LEVEL.
void take_netcdf_compression(const Arguments& args, CommandLine& line) {
  const std::string* v = args.value("--netcdf-compression");
  if (v == nullptr) return;
  // The format may have been asked for by its own flag, which puts it in requested_exports, or
  // through --export, which puts it in export_formats, so both lists are searched. take_exports
  // must have filled them before.
  bool netcdf = false;
  for (const ExportRequest& r : line.answers.requested_exports)
    netcdf = netcdf || r.format == export_format_named("netcdf");
  for (const ExportFormat* f : line.export_formats) netcdf = netcdf || f == export_format_named("netcdf");
  if (!netcdf)
    throw UsageError("--netcdf-compression sets the NetCDF export's compression: add --netcdf or "
                     "--export netcdf");
  constexpr std::string_view kDeflate = "deflate";
  const std::string accepted = "accepted: none, deflate, or deflate:1 to deflate:9";
  const std::string_view text = *v;
  int& level = line.answers.netcdf_deflate_level;
  if (text == "none")
    level = 0;
  else if (text == kDeflate)
    level = 1;
  else if (text.starts_with("deflate:"))
    level = cli::int_value("--netcdf-compression", text.substr(kDeflate.size() + 1), 1, 9, accepted);
  else
    cli::bad_value("--netcdf-compression", text, accepted);
}

void take_position(const Arguments& args, CommandLine& line) {
  Settings& s = line.answers;
  // A position without any export would have no use, so it is refused with the list of flags that
  // would give it one. The test needs the lists take_exports fills.
  if ((args.has("--lat") || args.has("--lon")) && s.requested_exports.empty() &&
      line.export_formats.empty())
    throw UsageError("--lat and --lon give the position of the exports: add " +
                     export_flags_text());
  s.position = cli::position_value(args);
}

void take_partitions(const Arguments& args, CommandLine& line) {
  Settings& s = line.answers;
  const std::string* mode = args.value("--partitions");
  const std::string* most = args.value("--max-partitions");
  if ((mode || most) && s.requested_exports.empty() && line.export_formats.empty())
    throw UsageError(std::string(mode ? "--partitions" : "--max-partitions") +
                     " adds the wave systems to the exports: add " + export_flags_text());
  if (mode) {
    static constexpr std::string_view kModes[] = {"split", "watershed", "both"};
    const std::size_t m = cli::choice_value("--partitions", *mode, kModes,
                                            "accepted: split, watershed or both");
    // The index follows kModes: 0 (split) sets split alone, 1 (watershed) sets watershed alone and
    // 2 (both) sets both. Changing the order of the names changes this meaning.
    s.partitions.split = m != 1;
    s.partitions.watershed = m != 0;
  }
  if (most) {
    // Tested after --partitions has been stored, so the order of the two flags on the command line
    // does not matter, and "split" with a maximum is refused.
    if (!s.partitions.watershed)
      throw UsageError("--max-partitions limits the watershed partitions: add --partitions "
                       "watershed or both");
    s.partitions.max_partitions =
        cli::int_value("--max-partitions", *most, 1, kMostPartitions, "accepted: 1 to 20");
  }
}

}  // namespace

std::int32_t parse_stamp(const std::string& text, const std::string& flag) {
  // No edge is passed, as for --start, so a day without an hour is read in the same way as there.
  return stamp_of_hour(cli::date_value(flag, text).hour);
}

const cli::Program& tool_program() {
  // Built at the first call and kept until the program ends, so the reference returned stays valid
  // and the parser and the help work from the same object.
  static const cli::Program program = make_tool_program();
  return program;
}

std::string usage_text() { return cli::help_text(tool_program()); }

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  const Arguments parsed = cli::parse_arguments(tool_program(), args);
  line.help = cli::wants_help(parsed);
  line.version = cli::wants_version(parsed);
  line.quiet = parsed.has("--quiet");
  line.archives = parsed.operands();
  // Help and version leave before the checks, so that --help alone is not answered with a
  // complaint that --option or an archive is missing. The answers are then left at their defaults
  // and are not fit to run.
  if (line.help || line.version) return line;
  take_fetching(parsed, line);

  Settings& s = line.answers;
  // The order matters beyond the order of the messages: take_boundary reads the option,
  // take_output_names reads the fetching, and the position, partitions and compression checks read
  // the exports. A new check belongs after the ones whose results it uses.
  take_window(parsed, s);
  take_option(parsed, s);
  take_boundary(parsed, s);
  if (const std::string* v = parsed.value("--jobs")) line.jobs = cli::jobs_value("--jobs", *v);
  take_estimator(parsed, s);
  take_output_names(parsed, line);
  take_exports(parsed, line);
  take_position(parsed, line);
  take_model_export_options(parsed, line);
  take_partitions(parsed, line);
  take_netcdf_compression(parsed, line);
  // Made from the words as they were given and not from the parsed settings, so defaults that were
  // filled in do not appear in it.
  s.command_text = command_text(args);
  s.from_command_line = true;
  if (const std::string* v = parsed.value("--anemometer-height"))
    line.anemometer_tenths = import::anemometer_tenths_value("--anemometer-height", *v);
  line.keep_flagged = parsed.has("--keep-flagged");
  return line;
}

namespace {

// The names of the option's files: after `base` (a path without its
// extension) or from -o.
void name_outputs(const CommandLine& line, const std::string& base, Settings& s) {
  if (line.output_name.empty()) {
    // The extension is added to `base` and replaces nothing, so an archive named 41010_19.02 gives
    // 41010_19.02.out and monthly archives that differ only in their ending keep separate outputs.
    s.wave_path = base + ".out";
    if (s.option == OutputOption::FullPlane) s.spectrum_path = base + ".2d";
    if (s.option == OutputOption::Boundary) {
      s.table_path = base + ".txt";
      s.spectrum_path = base + ".eng";
      s.half_plane_path = base + ".dat";
    }
    return;
  }
  // With option 0 the name from -o is the *.out file itself and is used as typed. With the other
  // options it is the spectrum file, and the rest is derived from it: run1.eng gives run1.out.
  if (s.option == OutputOption::WaveParameters) {
    s.wave_path = line.output_name;
    return;
  }
  s.spectrum_path = line.output_name;
  // The derived paths are filled for option 1 as well, although only option 2 has the table and
  // half-plane files.
  const DerivedPaths derived = derive_paths(line.output_name);
  s.table_path = derived.table;
  s.half_plane_path = derived.half_plane;
  s.wave_path = derived.wave;
}

// The settings of a run whose files are named after `name` in
// --output-dir (or the current folder), or by -o.
Settings named_settings(const CommandLine& line, const std::string& name) {
  // A copy, so that the exports appended below belong to this run alone and do not pile up in the
  // shared command line from one run to the next.
  Settings s = line.answers;
  const std::string base = line.output_dir.empty()
                               ? name
                               : (std::filesystem::path(line.output_dir) / name).string();
  name_outputs(line, base, s);
  s.names_flag = !line.output_name.empty() ? "-o" : !line.output_dir.empty() ? "--output-dir" : "";
  s.threads = line.jobs;
  for (const ExportFormat* format : line.export_formats) {
    const std::string extension(format->extension);
    std::filesystem::path path;
    if (line.output_name.empty())
      path = base + extension;
    else
      path = std::filesystem::path(s.wave_path).replace_extension(extension);
    s.requested_exports.push_back({format, path.string()});
    s.listed_exports.push_back(format);
  }
  // In the table's order, whichever flag named them.
  std::stable_sort(s.requested_exports.begin(), s.requested_exports.end(),
                   [](const ExportRequest& a, const ExportRequest& b) {
                     return std::less<const ExportFormat*>()(a.format, b.format);
                   });
  return s;
}

}  // namespace

Settings settings_for(const CommandLine& line, const std::string& archive) {
  // The folder of the archive is dropped, so data/41010_19.02 writes to the current folder or to
  // --output-dir and not beside the archive. It also keeps the join in named_settings sound: an
  // absolute path appended to a folder would replace that folder.
  Settings s = named_settings(line, std::filesystem::path(archive).filename().string());
  s.archive_path = archive;
  return s;
}

Settings settings_for_station(const CommandLine& line, const std::string& name,
                              const std::string& inputs) {
  Settings s = named_settings(line, name);
  // Here archive_path holds the text that lists the inputs, not one path that could be opened.
  s.archive_path = inputs;
  return s;
}

}  // namespace buoyspec
