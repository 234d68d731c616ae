/*
 * Turns the command line into an Options value and rejects bad input with a UsageError. One table
 * of options serves both the argument parser and the help text, so a new option needs a row there
 * and a matching step in parse_options. Numbers go through strict parsers that must use up the
 * whole argument. The check that ties the start hour to the run length comes last, since it needs
 * both values.
 */
#include "options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "fields/run_error.hpp"
#include "formats/archive_lines.hpp"
#include "spectrum.hpp"

namespace buoyspec::gen {

namespace {

// Succeeds only if the number fills the whole text, so "12x", " 12" and "+12" all fail. A value
// too large for T fails as well, and for an unsigned T so does a minus sign.
template <typename T>
bool parse_number(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// from_chars also reads "inf" and "nan". The finite test matters most for NaN, which would slip
// through range checks written as v < lo || v > hi, since both comparisons are false.
bool parse_real(std::string_view text, double& value) {
  return parse_number(text, value) && std::isfinite(value);
}

// Comma-separated frequencies in Hz, each written to 0.0001 Hz, which must
// then still increase.
bool parse_freqs(std::string_view text, std::vector<int>& out, std::string& why) {
  // On failure the list may be left partly filled, so callers should use it only when the result
  // is true.
  out.clear();
  std::size_t pos = 0;
  // Each pass takes the text up to the next comma. Empty text, a doubled comma or a trailing comma
  // yields an empty item, which parse_real refuses.
  while (true) {
    const std::size_t comma = text.find(',', pos);
    const std::string_view item =
        text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    double f = 0.0;
    if (!parse_real(item, f) || f <= 0.0 || f >= 1.0) {
      why = "each frequency must be a number of Hz between 0 and 1, got '" +
            std::string(item) + "'";
      return false;
    }
    // Rounding rather than truncating keeps a product just below a whole number from losing a
    // unit: 0.0325 Hz becomes 325.
    const long e4 = std::lround(f * 10000.0);
    if (e4 < 1 || e4 > 9999) {
      why = "frequency '" + std::string(item) + "' rounds to 0 at 0.0001 Hz";
      return false;
    }
    // The comparison uses the rounded values, so 0.10001 and 0.10004, both 1000, are refused
    // although the numbers typed do increase.
    if (!out.empty() && e4 <= out.back()) {
      why = "frequencies must increase (at a resolution of 0.0001 Hz)";
      return false;
    }
    out.push_back(static_cast<int>(e4));
    // Checked after each push, so an overlong list stops at the first band too many.
    if (out.size() > static_cast<std::size_t>(kMaxBands)) {
      why = "at most 99 bands";
      return false;
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return true;
}

}  // namespace

const cli::Program& program() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid.
  static const cli::Program p = [] {
    cli::Program g;
    g.name = "buoyspec-gen";
    g.summary = "write a synthetic buoy archive station file";
    g.synopsis =
        "Usage: buoyspec-gen [options]\n"
        "Writes a synthetic buoy archive station file (old CD-ROM line format)\n"
        "to standard output, or to FILE with -o.\n";
    g.help_column = 22;
    // Each row starts with the long name, the short letter (0 for none) and the name of the value,
    // which is empty for plain switches such as --no-k.
    g.groups.push_back(
        {"",
         {
             {"--output", 'o', "FILE", "write to FILE instead of standard output", "", ""},
             {"--hours", 0, "N", "number of hours (default 72)", "", ""},
             {"--station", 0, "N", "station number, 1..99999 (default 46042)", "", ""},
             {"--start", 0, "STAMP",
              "first hour: yymmddhh (years 50-99 are 19xx, 00-49 are\n"
              "20xx), yyyymmddhh, yyyy-mm-dd, yyyy-mm-ddThh or\n"
              "yyyy-mm-ddThh:mm (default 95110100); the run must end\n"
              "by 49123123",
              "", ""},
             {"--bands", 0, "38|47",
              "band layout: 38 bands 0.03-0.40 Hz in steps of\n"
              "0.01, or the 47-band layout 0.02-0.485 Hz (default 38)",
              "", ""},
             {"--freqs", 0, "f1,f2,...",
              "explicit band centres in Hz, 1 to 99, increasing\n"
              "(the last of --bands and --freqs counts)",
              "", ""},
             {"--seed", 0, "N", "random seed, 0..2^64-1 (default 1)", "", ""},
             {"--minute", 0, "M", "minute written on every line, 0..59 (default 0)", "", ""},
             {"--anemometer", 0, "T", "anemometer height, tenths of a metre, 0..999 (default 50)",
              "", ""},
             {"--no-k", 0, "", "write no 'K' lines", "", ""},
             {"--no-i", 0, "", "write no 'I' lines", "", ""},
             {"--missing-rate", 0, "P",
              "fraction of hours with one meteorological value\n"
              "missing, 0..1 (default 0.02)",
              "", "The value is written as its missing marker."},
         }});
    g.epilogue =
        "Options taking a value accept it as the next argument or after '='.\n"
        "The output is a pure function of the options.\n";
    g.examples = {
        {"buoyspec-gen -o 46042_95.11", "72 hours of the 38-band layout from 1995-11-01 00 h"},
        {"buoyspec-gen --hours 8760 --bands 47 --start 2019-01-01 -o 41010_19.yr",
         "a year of hourly sets in the 47-band layout"},
        {"buoyspec-gen --no-k --minute 40 -o ionly_95.11",
         "'I' lines only, every line at minute 40: the tool's 'I'-only sets"},
    };
    return g;
  }();
  return p;
}

std::string usage_text() { return cli::help_text(program()); }

Options parse_options(const std::vector<std::string>& args) {
  const cli::Arguments a = cli::parse_arguments(program(), args);
  Options o;
  // Set here because the default in Options is an empty list; --bands or --freqs replaces it
  // below.
  o.freq_e4 = preset_38_bands();
  o.help = cli::wants_help(a);
  o.version = cli::wants_version(a);
  // Returning here skips the operand and value checks below, and the remaining fields keep their
  // defaults.
  if (o.help || o.version) return o;
  if (!a.operands().empty())
    throw UsageError("unexpected argument " + printable(a.operands().front()) +
                     ": the generator reads no files");
  const auto value = [&](const char* name) { return a.value(name); };
  const auto bad = [](const char* flag, std::string_view text, const std::string& why) {
    cli::bad_value(flag, text, why);
  };
  if (const std::string* v = value("--output")) {
    // An empty name must be refused because an empty output stands for standard output.
    if (v->empty()) throw UsageError("-o needs a file name");
    o.output = *v;
  }
  if (const std::string* v = value("--hours"))
    if (!parse_number(*v, o.hours) || o.hours < 0) bad("--hours", *v, "accepted: a count of hours, 0 or more");
  if (const std::string* v = value("--station"))
    if (!parse_number(*v, o.station) || o.station < 1 || o.station > 99999)
      bad("--station", *v, "accepted: a station number 1..99999");
  if (const std::string* v = value("--start")) {
    // Only the hour is taken; the minute written on the lines comes from --minute.
    const CivilHour h = cli::date_value("--start", *v).hour;
    o.start = h;
  }
  // Of --bands and --freqs the later one counts.
  for (const std::string& name : a.order()) {
    const std::string& v = *value(name.c_str());
    // Each match overwrites freq_e4, so walking the options in the order given leaves the last one
    // in force: --freqs 0.1,0.2 --bands 47 ends with the 47-band preset.
    if (name == "--bands") {
      if (v == "38") o.freq_e4 = preset_38_bands();
      else if (v == "47") o.freq_e4 = preset_47_bands();
      else bad("--bands", v, "accepted: 38 or 47");
    } else if (name == "--freqs") {
      std::string why;
      // Parsed into a local list so that a failed parse does not touch o.freq_e4.
      std::vector<int> freqs;
      if (!parse_freqs(v, freqs, why)) bad("--freqs", v, why);
      o.freq_e4 = std::move(freqs);
    }
  }
  if (const std::string* v = value("--seed"))
    if (!parse_number(*v, o.seed)) bad("--seed", *v, "accepted: an integer 0..18446744073709551615");
  if (const std::string* v = value("--minute"))
    if (!parse_number(*v, o.minute) || o.minute < 0 || o.minute > 59)
      bad("--minute", *v, "accepted: a minute 0..59");
  if (const std::string* v = value("--anemometer"))
    if (!parse_number(*v, o.anemometer) || o.anemometer < 0 || o.anemometer > 999)
      bad("--anemometer", *v, "accepted: tenths of a metre, 0..999");
  if (const std::string* v = value("--missing-rate"))
    if (!parse_real(*v, o.missing_rate) || o.missing_rate < 0.0 || o.missing_rate > 1.0)
      bad("--missing-rate", *v, "accepted: a fraction 0..1");
  // The switches are independent; with both given, the hours still get their 'A' and 'B' lines.
  o.write_k = !a.has("--no-k");
  o.write_i = !a.has("--no-i");

  // Two-digit years: the last hour must stay in 2049, or it would read as 1950.
  const Stamp last{kLastArchiveYear, 12, 31, 23};
  // The 1 counts the start hour itself: a start at 49123100 leaves 23 - 0 + 1 = 24 hours, and one
  // at 49123123 leaves a single hour.
  const long room = hours_since_first(last) - hours_since_first(o.start) + 1;
  if (o.hours > room)
    throw UsageError("--hours " + std::to_string(o.hours) +
                     " from the start hour runs past 49123123 (at most " + std::to_string(room) +
                     " hours)");
  return o;
}

}  // namespace buoyspec::gen
