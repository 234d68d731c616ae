// The command line of every program of the project: one table of options per
// program, parsed by one set of rules and shown by --help from the same
// table, and the value parsers every program shares.
//
// The rules:
//   - an argument that does not begin with '-' (or is "-" alone) is an
//     operand, and so is every argument after "--";
//   - an option with a value takes it as the next argument, after '='
//     (--start=19020800) or, for a one-letter option, glued on (-j4);
//   - an unknown option, a missing value, a value given to a switch and an
//     option given twice are usage errors, reported in the order met.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fields/run_error.hpp"
#include "formats/stamps.hpp"
#include "formats/station_file.hpp"

namespace buoyspec::cli {

// One option of a program's table.
struct Option {
  std::string name;       // the long form, "--start"
  char letter = 0;        // the one-letter form, 'o' for -o; 0 for none
  std::string value;      // what the value is, for --help ("STAMP"); empty: a switch
  // The --help text: words wrapped to the width, '\n' starts a new line.
  // Empty: the option is shown by another one's label.
  std::string help;
  // What --help shows in place of "-o, --output NAME", where it differs
  // ("--wind | --no-wind").
  std::string label;
  // More for the README's table of options, after the help text.
  std::string details;
};

// A heading (any text, printed as it stands) and the options below it.
struct OptionGroup {
  std::string heading;
  std::vector<Option> options;
};

// A worked example: a command line and what it does.
struct Example {
  // "buoyspec-plot --series 41010_19.*.out -o 2019.png"; a '\n' breaks a
  // long one, shown with a backslash at the end of the line before.
  std::string command;
  std::string what;     // "a year of monthly *.out files drawn as one series"
};

// Every program takes -h/--help and -V/--version: the kit adds them after
// the last group's options.
struct Program {
  std::string name;       // "buoyspec-plot", the start of every message
  // What the program does, in a few words, for the manual's NAME line.
  std::string summary;
  std::string synopsis;   // the usage lines and description before the options
  std::vector<OptionGroup> groups;
  std::string epilogue;   // after the options: exit status
  std::vector<Example> examples;  // the end of --help and of the manual
  std::size_t help_column = 21;  // where the help texts start
};

// What a command line gave.
class Arguments {
 public:
  bool has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
  // The value of an option given with one.
  const std::string* value(std::string_view name) const;
  // How the user wrote the option ("-o" or "--output"), for messages; the
  // long form when it was not given.
  std::string spelled(std::string_view name) const;
  const std::vector<std::string>& operands() const { return operands_; }
  // The options given, in the order given (long forms).
  const std::vector<std::string>& order() const { return order_; }

 private:
  friend Arguments parse_arguments(const Program&, const std::vector<std::string>&);
  struct Given {
    std::string spelled;
    std::string value;
  };
  std::map<std::string, Given, std::less<>> given_;
  std::vector<std::string> order_;
  std::vector<std::string> operands_;
};

// Throws UsageError.
Arguments parse_arguments(const Program& program, const std::vector<std::string>& args);

// The --help text: the synopsis, each group with its options, the
// epilogue, the examples.
std::string help_text(const Program& program);

// The manual page of the program in roff (the man macros), from the same
// table as --help: NAME from the summary, SYNOPSIS from the usage lines,
// DESCRIPTION the rest of the synopsis as it stands, OPTIONS each option
// with its help text and the README's details, EXIT STATUS (the epilogue's
// paragraph that begins "Exit status:") and NOTES (its others), EXAMPLES,
// and SEE ALSO the pages named in `see_also` ("buoyspec-plot").
std::string man_page(const Program& program, std::string_view version,
                     const std::vector<std::string>& see_also);

// A bash completion script for the program: its flags where a word begins
// with '-', the choices of a value named by them ("0|1|2"), directories for
// a value named DIR, file names for FILE, OUT, NAME and the operands, and
// nothing for other values (numbers, dates).
std::string bash_completion(const Program& program);

// The options as the rows of a Markdown table ("| `--start STAMP` | ... |"),
// one per shown option, for the README.
std::string markdown_rows(const Program& program);

// "PROGRAM: MESSAGE\nTry 'PROGRAM --help' for more information.\n"
std::string usage_error_text(std::string_view program, std::string_view message);

// --- Values -------------------------------------------------------------

// "FLAG VALUE: WHY" as a UsageError.
[[noreturn]] void bad_value(std::string_view flag, std::string_view value, std::string_view why);

// A whole number lowest..highest, written as digits with an optional sign.
std::int32_t int_value(std::string_view flag, std::string_view text, std::int32_t lowest,
                       std::int32_t highest, std::string_view accepted);

// The order of two numbers written in decimal (a sign, digits with at most
// one point, an exponent after E or e): negative, zero or positive as `a`
// is below, equal to or above `b`, exactly, however many digits they have.
// False in `ok` when either is not such a number.
int compare_decimal(std::string_view a, std::string_view b, bool& ok);
// Whether the decimal `text` lies within lowest..highest (above `lowest`
// only, when not `lowest_included`), compared exactly.
bool decimal_within(std::string_view text, std::string_view lowest, std::string_view highest,
                    bool lowest_included = true);

// A finite real number as the dialogue reads one (into a float), within the
// bounds given as decimal texts ("0.001", "11000"): above `lowest` (or at
// it, when `lowest_included`) and at most `highest`. The bounds are
// compared with the text as typed, before any rounding, so that a value
// just past a bound is refused even where its float is the bound's.
float real_value(std::string_view flag, std::string_view text, std::string_view lowest,
                 std::string_view highest, bool lowest_included, std::string_view accepted);

// A finite number in double precision within lowest..highest (degrees of a
// position), compared as typed in the same way.
double double_value(std::string_view flag, std::string_view text, std::string_view lowest,
                    std::string_view highest, std::string_view accepted);

// -j, --jobs: 1 to kMostJobs.
inline constexpr int kMostJobs = 1024;
int jobs_value(std::string_view flag, std::string_view text);

// One of `names`; the message lists them as `accepted`.
std::size_t choice_value(std::string_view flag, std::string_view text,
                         std::span<const std::string_view> names, std::string_view accepted);

// A date in any of the forms of formats/stamps.hpp, as the hour of the
// archive it names, within the archive's years 1950..2049. A day alone
// (yyyy-mm-dd) is its first hour for a flag that opens a span (First) and its
// last for one that closes it (Last); minutes 30 to 59 count as the next
// hour, as the archive counts its lines.
enum class DateEdge { First, Last };
DateText date_value(std::string_view flag, std::string_view text,
                    DateEdge edge = DateEdge::First);

// The buoy's position from --lat and --lon, which go together: nothing when
// neither is given.
std::optional<GeoPosition> position_value(const Arguments& args);

// What the flags of fetching a station's files gave: --years FIRST[-LAST],
// --realtime, --source URL, --cache DIR, --no-cache. (The station is each
// program's --station.)
struct FetchingFlags {
  std::optional<std::pair<int, int>> years;  // first and last, 1970 or later
  bool realtime = false;
  std::optional<std::string> source;  // as given; checked where it is used
  std::optional<std::string> cache;
  bool no_cache = false;
  // Whether the command line fetches: --years or --realtime.
  bool fetching() const { return years.has_value() || realtime; }
};
// Throws UsageError for years that are not "2019" or "2019-2021" (in
// order, from 1970), an empty --cache, --cache with --no-cache, and
// --source, --cache or --no-cache without --years or --realtime.
FetchingFlags fetching_value(const Arguments& args);

// A --station value: the five digits of the archive's station. One to
// fetch is first refused when it is not letters and digits only, before it
// becomes part of an address or a file name. Throws UsageError.
std::string station_value(std::string_view flag, std::string_view text, bool to_fetch);

// The options of the shared values, for the programs' tables.
Option jobs_option(std::string help);
// The rows of the fetching flags; `then` tells what follows the fetching
// ("import them").
std::vector<Option> fetching_options(std::string_view then);
Option lat_option(std::string help);
Option lon_option();

// The options every program takes: --help and --version. Call after parsing:
// true when one of them was given (the caller prints and exits 0).
bool wants_help(const Arguments& args);
bool wants_version(const Arguments& args);

}  // namespace buoyspec::cli
