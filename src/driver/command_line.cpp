#include "driver/command_line.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "driver/export_usage.hpp"
#include "fields/console.hpp"
#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "formats/calendar.hpp"
#include "output/export_formats.hpp"

namespace buoyspec {
namespace {

constexpr std::int32_t kFirstHour = 0;         // the dialogue's "0": from the first hour
constexpr std::int32_t kLastHour = 99999999;   // and "99999999": to the last
constexpr int kLongestInterval = 24;           // 24 and more keep hour 0 alone
constexpr float kDeepestSeaM = 11000.0f;
constexpr int kMostJobs = 1024;

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

int digits_of(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

[[noreturn]] void bad_value(const std::string& flag, const std::string& value,
                            const std::string& accepted) {
  throw UsageError(flag + " " + printable(value) + ": " + accepted);
}

std::int32_t int_value(const std::string& flag, const std::string& value, std::int32_t lowest,
                       std::int32_t highest, const std::string& accepted) {
  std::int32_t v = 0;
  if (!parse_int_token(value, v) || v < lowest || v > highest) bad_value(flag, value, accepted);
  return v;
}

float real_value(const std::string& flag, const std::string& value, float lowest, float highest,
                 bool lowest_included, const std::string& accepted) {
  float v = 0;
  if (!parse_real_token(value, v) || !std::isfinite(v) || v > highest ||
      (lowest_included ? v < lowest : v <= lowest))
    bad_value(flag, value, accepted);
  return v;
}

// The flags that take a value, and the option-2 flags; the exports' flags
// (output/export_formats.hpp) take one too.
const std::set<std::string> kValueFlags = {
    "--start", "--end", "--interval", "--option", "-o", "--output", "--shore", "--buoy-depth",
    "--grid-depth", "--frequencies", "--output-dir", "-j", "--jobs", "--export", "--lat", "--lon",
    "--estimator"};

double degrees_value(const std::string& flag, const std::string& value, double lowest,
                     double highest, const std::string& accepted) {
  double v = 0;
  const char* first = value.data();
  const char* last = value.data() + value.size();
  if (!value.empty() && *first == '+') ++first;
  const auto result = std::from_chars(first, last, v);
  if (value.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(v) ||
      v < lowest || v > highest)
    bad_value(flag, value, accepted);
  return v;
}

// The command line as a shell would take it back: words of other
// characters than these in single quotes.
std::string command_text(const std::vector<std::string>& args) {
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
    for (char c : shown) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

}  // namespace

std::int32_t parse_stamp(const std::string& text, const std::string& flag) {
  const std::string accepted =
      "accepted: yymmddhh, yyyymmddhh or yyyy-mm-ddThh (for example 19020800, 2019020800 or "
      "2019-02-08T00)";
  int year = 0, month = 0, day = 0, hour = 0;
  bool four_digit_year = true;
  if (text.size() == 8 && all_digits(text)) {
    four_digit_year = false;
    year = full_year(digits_of(text.substr(0, 2)));
    month = digits_of(text.substr(2, 2));
    day = digits_of(text.substr(4, 2));
    hour = digits_of(text.substr(6, 2));
  } else if (text.size() == 10 && all_digits(text)) {
    year = digits_of(text.substr(0, 4));
    month = digits_of(text.substr(4, 2));
    day = digits_of(text.substr(6, 2));
    hour = digits_of(text.substr(8, 2));
  } else if (text.size() == 13 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
             all_digits(text.substr(0, 4)) && all_digits(text.substr(5, 2)) &&
             all_digits(text.substr(8, 2)) && all_digits(text.substr(11, 2))) {
    year = digits_of(text.substr(0, 4));
    month = digits_of(text.substr(5, 2));
    day = digits_of(text.substr(8, 2));
    hour = digits_of(text.substr(11, 2));
  } else {
    bad_value(flag, text, accepted);
  }
  if (four_digit_year && (year < kFirstArchiveYear || year > kLastArchiveYear))
    bad_value(flag, text,
              "the archive's two-digit years hold " + std::to_string(kFirstArchiveYear) + " to " +
                  std::to_string(kLastArchiveYear) + " only");
  if (!is_valid_date(year, month, day) || hour > 23)
    bad_value(flag, text, "no such date and hour; " + accepted);
  return stamp_of({two_digit_year(year), month, day, hour, 0});
}

std::string usage_text() {
  return "Usage: buoyspec                      (the dialogue, one question at a time)\n"
         "       buoyspec [settings] ARCHIVE...\n"
         "Turns NDBC archive station files into wave and wind input for a spectral wave\n"
         "model: the wave-parameter file (*.out), the full-plane 2-D spectral file\n"
         "(option 1) or the model's boundary files *.txt, *.eng, *.dat (option 2).\n"
         "\n"
         "  --start STAMP      first hour: yymmddhh, yyyymmddhh or yyyy-mm-ddThh\n"
         "                     (default: the first hour)\n"
         "  --end STAMP        last hour, same forms (default: the last)\n"
         "  --interval HOURS   output interval, 0 to 24 (default 1; 0 and 1: every hour)\n"
         "  --option 0|1|2     output option: 0 the *.out file, 1 and the full-plane 2-D\n"
         "                     spectral file, 2 and the boundary files\n"
         "  -o, --output NAME  the name the dialogue asks for (*.out for option 0, the\n"
         "                     spectrum file otherwise; run1.eng gives run1.out,\n"
         "                     run1.txt and run1.dat)\n"
         "  --shore DEG        option 2: shoreline orientation, as typed in the dialogue\n"
         "                     (the compass bearing of the grid's y-axis, -360 to 360)\n"
         "  --buoy-depth M     option 2: buoy depth, m\n"
         "  --grid-depth M     option 2: seaward grid boundary depth, m\n"
         "  --wind | --no-wind option 2: include the wind in the model files, or not\n"
         "  --frequencies 1|2|3  option 2: the model frequency set (1: 30 frequencies\n"
         "                     0.04-0.33 Hz, 2: 40 of 0.06-0.45 Hz, 3: 42 of 0.04-0.45 Hz)\n"
         "  --output-dir DIR   outputs named after each archive, in DIR (ARCHIVE.out,\n"
         "                     ARCHIVE.2d, ARCHIVE.txt, ARCHIVE.eng, ARCHIVE.dat)\n"
         "\n"
         "Exports, in any option: every kept hour's directional spectrum at the buoy\n"
         "(m2/Hz/degree on the directions the waves come from, 0 to 357.5 by 2.5),\n"
         "its wind and its parameters:\n" +
         export_usage_lines() +
         "\n"
         "  --estimator NAME   the directional estimate of every band: closed-form (the\n"
         "                     default, the dialogue's), exact (the maximum-entropy\n"
         "                     distribution that keeps the band's moments) or\n"
         "                     lygre-krogstad\n"
         "  -j, --jobs N       archives run at the same time (default: the processors)\n"
         "  -q, --quiet        nothing on standard output but errors and warnings\n"
         "  -h, --help         this text\n"
         "  -V, --version      the version\n"
         "\n"
         "Exit status: 0 when every archive ran, 1 when one failed, 2 for a command\n"
         "line the tool cannot run. Warnings go to standard error.\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  std::map<std::string, std::string> values;  // flag (long form) -> value
  std::set<std::string> given;
  bool wind = false, no_wind = false;
  bool options_done = false;
  auto long_form = [](const std::string& f) {
    if (f == "-o") return std::string("--output");
    if (f == "-j") return std::string("--jobs");
    return f;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      line.archives.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string flag = arg, value;
    bool has_value = false;
    const std::size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (flag == "-h" || flag == "--help") {
      line.help = true;
    } else if (flag == "-V" || flag == "--version") {
      line.version = true;
    } else if (flag == "-q" || flag == "--quiet") {
      line.quiet = true;
    } else if (flag == "--wind") {
      wind = true;
    } else if (flag == "--no-wind") {
      no_wind = true;
    } else if (kValueFlags.count(flag) || export_format_of_flag(flag)) {
      if (!has_value) {
        if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
        value = args[++i];
      }
      const std::string name = long_form(flag);
      if (values.count(name)) throw UsageError(flag + " is given twice");
      values[name] = value;
    } else {
      throw UsageError("unknown flag " + printable(arg));
    }
    if (flag != "-h" && flag != "--help" && flag != "-V" && flag != "--version")
      given.insert(long_form(flag));
    if ((flag == "--wind" || flag == "--no-wind" || flag == "-q" || flag == "--quiet") && has_value)
      throw UsageError(flag + " takes no value");
  }
  if (line.help || line.version) return line;

  Settings& s = line.answers;
  s.window = {kFirstHour, kLastHour, 1};
  if (values.count("--start")) s.window.first_stamp = parse_stamp(values["--start"], "--start");
  if (values.count("--end")) s.window.last_stamp = parse_stamp(values["--end"], "--end");
  if (values.count("--start") && values.count("--end")) {
    // Stamps of two centuries cannot be ordered by the archive's two-digit
    // years: the window would be empty.
    const auto year_of = [](const std::string& t) {
      return t.size() == 8 ? full_year(digits_of(t.substr(0, 2))) : digits_of(t.substr(0, 4));
    };
    const int first_year = year_of(values["--start"]);
    const int last_year = year_of(values["--end"]);
    if (first_year < 2000 && last_year >= 2000)
      throw UsageError("--start " + values["--start"] + " and --end " + values["--end"] +
                       " span the turn of the century, which the archive's two-digit stamps "
                       "cannot order; run the years before and after 2000 apart");
  }
  if (values.count("--interval")) {
    s.window.interval_hours = int_value("--interval", values["--interval"], 0, kLongestInterval,
                                        "accepted: 0 to 24 hours (0 and 1: every hour)");
    if (s.window.interval_hours == 0) s.window.interval_hours = 1;
  }
  if (!values.count("--option"))
    throw UsageError(
        "--option is needed: 0 (the *.out file), 1 (and the full-plane 2-D spectral file) or 2 "
        "(and the model's boundary files)");
  s.option = output_option_of(int_value("--option", values["--option"], 0, 2, "accepted: 0, 1 or 2"));

  const std::vector<std::string> boundary_flags = {"--shore", "--buoy-depth", "--grid-depth",
                                                   "--frequencies"};
  if (s.option == OutputOption::Boundary) {
    std::string missing;
    for (const std::string& f : boundary_flags)
      if (!values.count(f)) missing += (missing.empty() ? "" : ", ") + f;
    if (!wind && !no_wind) missing += (missing.empty() ? "" : ", ") + std::string("--wind or --no-wind");
    if (!missing.empty())
      throw UsageError("--option 2 needs --shore, --buoy-depth, --grid-depth, --wind or --no-wind, "
                       "and --frequencies; missing: " + missing);
    if (wind && no_wind) throw UsageError("--wind and --no-wind: give one of them");
    s.shoreline_orientation_deg = real_value("--shore", values["--shore"], -360.0f, 360.0f, true,
                                             "accepted: -360 to 360 degrees");
    s.buoy_depth_m = real_value("--buoy-depth", values["--buoy-depth"], 0.0f, kDeepestSeaM, false,
                                "accepted: above 0 up to 11000 m");
    s.grid_depth_m = real_value("--grid-depth", values["--grid-depth"], 0.0f, kDeepestSeaM, false,
                                "accepted: above 0 up to 11000 m");
    s.wind_answer = wind ? 1 : 0;
    s.frequency_answer =
        int_value("--frequencies", values["--frequencies"], 1, 3,
                  "accepted: 1 (30 frequencies 0.04-0.33 Hz), 2 (40, 0.06-0.45 Hz) or 3 (42, "
                  "0.04-0.45 Hz)");
  } else {
    for (const std::string& f : boundary_flags)
      if (given.count(f)) throw UsageError(f + " is for --option 2 only");
    if (wind || no_wind)
      throw UsageError(std::string(wind ? "--wind" : "--no-wind") + " is for --option 2 only");
  }

  if (values.count("--jobs"))
    line.jobs = int_value("--jobs", values["--jobs"], 1, kMostJobs, "accepted: 1 to 1024");
  if (values.count("--estimator")) {
    const std::optional<Estimator> e = parse_estimator(values["--estimator"]);
    if (!e) bad_value("--estimator", values["--estimator"], "accepted: closed-form, exact or lygre-krogstad");
    s.estimator = *e;
  }
  if (line.archives.empty()) throw UsageError("no archive file given");
  const bool has_output = values.count("--output") != 0;
  const bool has_dir = values.count("--output-dir") != 0;
  if (has_output && has_dir) throw UsageError("-o and --output-dir: give one of them");
  if (!has_output && !has_dir)
    throw UsageError("-o NAME (one archive) or --output-dir DIR is needed for the output names");
  if (has_output) {
    line.output_name = values["--output"];
    if (line.archives.size() > 1)
      throw UsageError("-o names the outputs of one archive; " +
                       std::to_string(line.archives.size()) +
                       " are given: use --output-dir DIR");
    if (line.output_name.empty() || line.output_name.back() == '/')
      throw UsageError("-o " + printable(line.output_name) + ": a file name is needed");
    if (line.output_name.find('\0') != std::string::npos)
      throw UsageError("-o: the name holds a NUL byte");
  } else {
    line.output_dir = values["--output-dir"];
    if (line.output_dir.empty()) throw UsageError("--output-dir needs a directory name");
    // Two archives of one name would write the same files.
    std::map<std::string, std::string> by_name;
    for (const std::string& a : line.archives) {
      const std::string name = std::filesystem::path(a).filename().string();
      if (name.empty() || name == "." || name == "..")
        throw UsageError(printable(a) + ": not an archive file name");
      auto [it, fresh] = by_name.emplace(name, a);
      if (!fresh)
        throw UsageError("archives " + printable(it->second) + " and " + printable(a) +
                         " would write the same files in " + printable(line.output_dir));
    }
  }

  // The exports.
  for (const ExportFormat& f : export_formats()) {
    const std::string flag(f.flag);
    if (!values.count(flag)) continue;
    const std::string& name = values[flag];
    if (line.archives.size() > 1)
      throw UsageError(flag + " names the export of one archive; " +
                       std::to_string(line.archives.size()) + " are given: use --export " +
                       std::string(f.name) + " with --output-dir DIR");
    if (name.empty() || name.back() == '/')
      throw UsageError(flag + " " + printable(name) + ": a file name is needed");
    if (name.find('\0') != std::string::npos)
      throw UsageError(flag + ": the name holds a NUL byte");
    s.requested_exports.push_back({&f, name});
  }
  if (values.count("--export")) {
    const std::string& list = values["--export"];
    const std::string accepted = "accepted: " + export_format_list() + ", separated by commas";
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = list.find(',', start);
      const std::string name =
          list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const ExportFormat* format = export_format_named(name);
      if (format == nullptr) bad_value("--export", list, accepted);
      for (const ExportFormat* named : line.export_formats)
        if (named == format)
          throw UsageError("--export " + printable(list) + ": " + name + " is named twice");
      if (values.count(std::string(format->flag)))
        throw UsageError(std::string(format->flag) + " and --export " + name + ": give one of them");
      line.export_formats.push_back(format);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const bool has_lat = values.count("--lat") != 0, has_lon = values.count("--lon") != 0;
  if (has_lat || has_lon) {
    if (s.requested_exports.empty() && line.export_formats.empty())
      throw UsageError("--lat and --lon give the position of the exports: add " +
                       export_flags_text());
    if (has_lat != has_lon)
      throw UsageError(std::string(has_lat ? "--lat" : "--lon") +
                       " needs its partner: give --lat and --lon together");
    s.position = GeoPosition{
        degrees_value("--lat", values["--lat"], -90, 90, "accepted: -90 to 90 degrees north"),
        degrees_value("--lon", values["--lon"], -180, 360, "accepted: -180 to 360 degrees east")};
  }
  s.command_text = command_text(args);
  return line;
}

namespace {

// The names of the option's files.
void name_outputs(const CommandLine& line, const std::string& archive, Settings& s) {
  if (!line.output_dir.empty()) {
    const std::filesystem::path dir(line.output_dir);
    const std::string base = (dir / std::filesystem::path(archive).filename()).string();
    s.wave_path = base + ".out";
    if (s.option == OutputOption::FullPlane) s.spectrum_path = base + ".2d";
    if (s.option == OutputOption::Boundary) {
      s.table_path = base + ".txt";
      s.spectrum_path = base + ".eng";
      s.half_plane_path = base + ".dat";
    }
    return;
  }
  if (s.option == OutputOption::WaveParameters) {
    s.wave_path = line.output_name;
    return;
  }
  s.spectrum_path = line.output_name;
  const DerivedPaths derived = derive_paths(line.output_name);
  s.table_path = derived.table;
  s.half_plane_path = derived.half_plane;
  s.wave_path = derived.wave;
}

}  // namespace

Settings settings_for(const CommandLine& line, const std::string& archive) {
  Settings s = line.answers;
  s.archive_path = archive;
  name_outputs(line, archive, s);
  for (const ExportFormat* format : line.export_formats) {
    const std::string extension(format->extension);
    std::filesystem::path path;
    if (!line.output_dir.empty())
      path = (std::filesystem::path(line.output_dir) / std::filesystem::path(archive).filename())
                 .string() + extension;
    else
      path = std::filesystem::path(s.wave_path).replace_extension(extension);
    s.requested_exports.push_back({format, path.string()});
  }
  // In the table's order, whichever flag named them.
  std::stable_sort(s.requested_exports.begin(), s.requested_exports.end(),
                   [](const ExportRequest& a, const ExportRequest& b) {
                     return std::less<const ExportFormat*>()(a.format, b.format);
                   });
  return s;
}

}  // namespace buoyspec
