#include "options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "formats/archive_lines.hpp"
#include "spectrum.hpp"

namespace buoyspec::gen {

namespace {

template <typename T>
bool parse_number(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool parse_real(std::string_view text, double& value) {
  return parse_number(text, value) && std::isfinite(value);
}

// Comma-separated frequencies in Hz, each written to 0.0001 Hz, which must
// then still increase.
bool parse_freqs(std::string_view text, std::vector<int>& out, std::string& why) {
  out.clear();
  std::size_t pos = 0;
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
    const long e4 = std::lround(f * 10000.0);
    if (e4 < 1 || e4 > 9999) {
      why = "frequency '" + std::string(item) + "' rounds to 0 at 0.0001 Hz";
      return false;
    }
    if (!out.empty() && e4 <= out.back()) {
      why = "frequencies must increase (at a resolution of 0.0001 Hz)";
      return false;
    }
    out.push_back(static_cast<int>(e4));
    if (out.size() > static_cast<std::size_t>(kMaxBands)) {
      why = "at most 99 bands";
      return false;
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return true;
}

bool takes_value(std::string_view name) {
  for (const char* known : {"-o", "--hours", "--station", "--start", "--bands", "--freqs",
                            "--seed", "--minute", "--anemometer", "--missing-rate"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

std::string usage_text() {
  return
      "Usage: buoyspec-gen [options]\n"
      "Writes a synthetic buoy archive station file (old CD-ROM line format)\n"
      "to standard output, or to FILE with -o.\n"
      "\n"
      "  -o FILE             write to FILE instead of standard output\n"
      "  --hours N           number of hours (default 72)\n"
      "  --station N         station number, 1..99999 (default 46042)\n"
      "  --start yymmddhh    first hour; years 50-99 are 19xx, 00-49 are 20xx\n"
      "                      (default 95110100); the run must end by 49123123\n"
      "  --bands 38|47       band layout: 38 bands 0.03-0.40 Hz in steps of\n"
      "                      0.01, or the 47-band layout 0.02-0.485 Hz (default 38)\n"
      "  --freqs f1,f2,...   explicit band centres in Hz, 1 to 99, increasing\n"
      "                      (the last of --bands and --freqs counts)\n"
      "  --seed N            random seed, 0..2^64-1 (default 1)\n"
      "  --minute M          minute written on every line, 0..59 (default 0)\n"
      "  --anemometer T      anemometer height, tenths of a metre, 0..999 (default 50)\n"
      "  --no-k              write no 'K' lines\n"
      "  --no-i              write no 'I' lines\n"
      "  --missing-rate P    fraction of hours with one meteorological value\n"
      "                      missing, 0..1 (default 0.02)\n"
      "  -h, --help          show this text\n"
      "  -V, --version       show the version\n"
      "\n"
      "Options taking a value accept it as the next argument or after '='.\n"
      "The output is a pure function of the options.\n";
}

ParsedOptions parse_options(int argc, const char* const* argv) {
  ParsedOptions result;
  Options& o = result.options;
  o.freq_e4 = preset_38_bands();
  std::string& error = result.error;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    }

    auto flag = [&](bool& target, bool set_to) {
      if (has_value) {
        error = "option " + std::string(name) + " takes no value";
        return false;
      }
      target = set_to;
      return true;
    };
    auto need_value = [&]() {
      if (has_value) return true;
      if (i + 1 >= argc) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto bad = [&](const char* what) {
      error = "bad value '" + std::string(value) + "' for " + std::string(name) + ": " + what;
      return false;
    };

    bool ok = true;
    if (name == "--help" || name == "-h") {
      ok = flag(o.help, true);
    } else if (name == "--version" || name == "-V") {
      ok = flag(o.version, true);
    } else if (name == "--no-k") {
      ok = flag(o.write_k, false);
    } else if (name == "--no-i") {
      ok = flag(o.write_i, false);
    } else if (!takes_value(name)) {
      error = "unknown option '" + std::string(arg) + "'";
      ok = false;
    } else if (!need_value()) {
      ok = false;
    } else if (name == "-o") {
      if (value.empty()) ok = bad("empty file name");
      o.output = std::string(value);
    } else if (name == "--hours") {
      if (!parse_number(value, o.hours) || o.hours < 0) ok = bad("expected a count of hours, 0 or more");
    } else if (name == "--station") {
      if (!parse_number(value, o.station) || o.station < 1 || o.station > 99999)
        ok = bad("expected a station number 1..99999");
    } else if (name == "--start") {
      const auto stamp = parse_stamp(value);
      if (!stamp) ok = bad("expected an existing hour as yymmddhh");
      else o.start = *stamp;
    } else if (name == "--bands") {
      if (value == "38") o.freq_e4 = preset_38_bands();
      else if (value == "47") o.freq_e4 = preset_47_bands();
      else ok = bad("expected 38 or 47");
    } else if (name == "--freqs") {
      std::string why;
      std::vector<int> freqs;
      if (!parse_freqs(value, freqs, why)) ok = bad(why.c_str());
      else o.freq_e4 = std::move(freqs);
    } else if (name == "--seed") {
      if (!parse_number(value, o.seed)) ok = bad("expected an integer 0..18446744073709551615");
    } else if (name == "--minute") {
      if (!parse_number(value, o.minute) || o.minute < 0 || o.minute > 59)
        ok = bad("expected a minute 0..59");
    } else if (name == "--anemometer") {
      if (!parse_number(value, o.anemometer) || o.anemometer < 0 || o.anemometer > 999)
        ok = bad("expected tenths of a metre, 0..999");
    } else if (name == "--missing-rate") {
      if (!parse_real(value, o.missing_rate) || o.missing_rate < 0.0 || o.missing_rate > 1.0)
        ok = bad("expected a fraction 0..1");
    }
    if (!ok) return result;
  }

  // Two-digit years: the last hour must stay in 2049, or it would read as 1950.
  const Stamp last{kLastArchiveYear, 12, 31, 23};
  const long room = hours_since_first(last) - hours_since_first(o.start) + 1;
  if (o.hours > room) {
    error = "--hours " + std::to_string(o.hours) + " from the start hour runs past 49123123 (at most " +
            std::to_string(room) + " hours)";
  }
  return result;
}

}  // namespace buoyspec::gen
