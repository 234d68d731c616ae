#include "cli/command_line_kit.hpp"

#include <charconv>
#include <cmath>

#include "fields/console.hpp"
#include "formats/archive_lines.hpp"

namespace buoyspec::cli {
namespace {

// Lines of --help are wrapped to this many columns.
constexpr std::size_t kHelpWidth = 80;

// The options every program takes, after its own.
const Option kStandardOptions[] = {{"--help", 'h', "", "this text", "", ""},
                                   {"--version", 'V', "", "the version", "", ""}};

// Calls `f` with each option of the program in the order --help shows them,
// and the group it stands in (the standard ones in the last group).
template <typename F>
void each_option(const Program& p, F&& f) {
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    for (const Option& o : p.groups[g].options) f(g, o);
  }
  const std::size_t last = p.groups.empty() ? 0 : p.groups.size() - 1;
  for (const Option& o : kStandardOptions) f(last, o);
}

const Option* find_long(const Program& p, std::string_view name) {
  const Option* found = nullptr;
  each_option(p, [&](std::size_t, const Option& o) {
    if (found == nullptr && o.name == name) found = &o;
  });
  return found;
}

const Option* find_letter(const Program& p, char letter) {
  const Option* found = nullptr;
  each_option(p, [&](std::size_t, const Option& o) {
    if (found == nullptr && o.letter != 0 && o.letter == letter) found = &o;
  });
  return found;
}

std::string label_of(const Option& o) {
  if (!o.label.empty()) return o.label;
  std::string text;
  if (o.letter != 0) text += std::string("-") + o.letter + ", ";
  text += o.name;
  if (!o.value.empty()) text += " " + o.value;
  return text;
}

// The lines of `text` (split at '\n') with each longer than its room broken
// at its last blank before the limit: `first_room` for the first line,
// `room` for the others.
std::vector<std::string> wrapped(std::string_view text, std::size_t first_room, std::size_t room) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    for (std::size_t r = lines.empty() ? first_room : room; line.size() > r; r = room) {
      std::size_t cut = line.rfind(' ', r);
      if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', r);
      if (cut == std::string_view::npos) break;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// A table cell's text: a '|' would end the cell, and a '*' outside a code
// span start emphasis.
std::string escaped_for_table(std::string_view text) {
  std::string out;
  bool in_code = false;
  for (char c : text) {
    if (c == '`') in_code = !in_code;
    if (c == '|' || (c == '*' && !in_code)) out += '\\';
    out += c;
  }
  return out;
}

// Inside a code span only the '|' needs its backslash.
std::string escaped_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

const std::string* Arguments::value(std::string_view name) const {
  auto it = given_.find(name);
  return it == given_.end() ? nullptr : &it->second.value;
}

std::string Arguments::spelled(std::string_view name) const {
  auto it = given_.find(name);
  return it == given_.end() ? std::string(name) : it->second.spelled;
}

Arguments parse_arguments(const Program& program, const std::vector<std::string>& args) {
  Arguments parsed;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      parsed.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string spelled = arg;
    std::string value;
    bool has_value = false;
    const Option* option = nullptr;
    if (arg[1] == '-') {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        spelled = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
      option = find_long(program, spelled);
    } else {
      option = find_letter(program, arg[1]);
      if (option != nullptr) {
        spelled = arg.substr(0, 2);
        if (arg.size() > 2) {
          // A one-letter switch takes nothing glued on.
          if (option->value.empty()) option = nullptr;
          value = arg.substr(2);
          has_value = true;
        }
      }
    }
    if (option == nullptr) throw UsageError("unknown flag " + printable(arg));
    if (option->value.empty()) {
      if (has_value) throw UsageError(spelled + " takes no value");
    } else if (!has_value) {
      if (i + 1 >= args.size()) throw UsageError(spelled + " needs a value");
      value = args[++i];
    }
    auto [it, fresh] = parsed.given_.try_emplace(option->name, Arguments::Given{spelled, value});
    if (!fresh) throw UsageError(spelled + " is given twice");
    parsed.order_.push_back(option->name);
  }
  return parsed;
}

std::string help_text(const Program& program) {
  std::string text = program.synopsis;
  const std::size_t column = program.help_column;
  const std::size_t room = kHelpWidth > column ? kHelpWidth - column : 20;
  std::size_t group_shown = static_cast<std::size_t>(-1);
  each_option(program, [&](std::size_t g, const Option& o) {
    if (g != group_shown) {
      group_shown = g;
      text += "\n";
      if (g < program.groups.size()) text += program.groups[g].heading;
    }
    if (o.help.empty()) return;
    std::string line = "  " + label_of(o);
    line += line.size() < column ? std::string(column - line.size(), ' ') : "  ";
    const std::size_t first_room = kHelpWidth > line.size() ? kHelpWidth - line.size() : 1;
    bool first = true;
    for (const std::string& l : wrapped(o.help, first_room, room)) {
      if (!first) line = std::string(column, ' ');
      first = false;
      text += line + l + "\n";
    }
  });
  if (!program.epilogue.empty()) text += "\n" + program.epilogue;
  return text;
}

std::string markdown_rows(const Program& program) {
  std::string rows;
  each_option(program, [&](std::size_t, const Option& o) {
    if (o.help.empty()) return;
    std::string meaning;
    for (const std::string& l : wrapped(o.help, std::string::npos, std::string::npos)) {
      std::string_view part = l;
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      if (part.empty()) continue;
      if (!meaning.empty()) meaning += ' ';
      meaning += part;
    }
    // The details are sentences of their own after the help text.
    if (!o.details.empty()) {
      if (!meaning.empty() && std::string_view(".;:!?").find(meaning.back()) == std::string_view::npos)
        meaning += '.';
      meaning += (meaning.empty() ? "" : " ") + o.details;
    }
    rows += "| `" + escaped_label(label_of(o)) + "` | " + escaped_for_table(meaning) + " |\n";
  });
  return rows;
}

std::string usage_error_text(std::string_view program, std::string_view message) {
  std::string text(program);
  text += ": ";
  text += message;
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

// --- Values ---------------------------------------------------------------

void bad_value(std::string_view flag, std::string_view value, std::string_view why) {
  throw UsageError(std::string(flag) + " " + printable(value) + ": " + std::string(why));
}

std::int32_t int_value(std::string_view flag, std::string_view text, std::int32_t lowest,
                       std::int32_t highest, std::string_view accepted) {
  std::int32_t v = 0;
  if (!parse_int_token(text, v) || v < lowest || v > highest) bad_value(flag, text, accepted);
  return v;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as 0.DIGITS times ten to the power `point`, its digits
// without leading or trailing zeros (none for zero).
struct DecimalText {
  bool negative = false;
  std::string digits;
  long point = 0;
};

bool read_decimal(std::string_view s, DecimalText& d) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::string all;
  long before_point = 0;
  bool point = false;
  for (; i < s.size() && (is_digit(s[i]) || (s[i] == '.' && !point)); ++i) {
    if (s[i] == '.') {
      point = true;
      continue;
    }
    all += s[i];
    if (!point) ++before_point;
  }
  if (all.empty()) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    const std::size_t start = i;
    // Exponents beyond any bound are held at a size that keeps the sums.
    for (; i < s.size() && is_digit(s[i]); ++i)
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    if (i == start) return false;
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return false;
  std::size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  std::size_t end = all.size();
  while (end > lead && all[end - 1] == '0') --end;
  d.digits = all.substr(lead, end - lead);
  d.point = before_point - static_cast<long>(lead) + exponent;
  return true;
}

}  // namespace

int compare_decimal(std::string_view a, std::string_view b, bool& ok) {
  DecimalText x, y;
  ok = read_decimal(a, x) && read_decimal(b, y);
  if (!ok) return 0;
  const int sx = x.digits.empty() ? 0 : x.negative ? -1 : 1;
  const int sy = y.digits.empty() ? 0 : y.negative ? -1 : 1;
  if (sx != sy || sx == 0) return sx - sy;
  int magnitude = x.point != y.point ? (x.point < y.point ? -1 : 1) : x.digits.compare(y.digits);
  magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
  return sx * magnitude;
}

bool decimal_within(std::string_view text, std::string_view lowest, std::string_view highest,
                    bool lowest_included) {
  bool ok_low = false, ok_high = false;
  const int low = compare_decimal(text, lowest, ok_low);
  const int high = compare_decimal(text, highest, ok_high);
  return ok_low && ok_high && high <= 0 && (lowest_included ? low >= 0 : low > 0);
}

float real_value(std::string_view flag, std::string_view text, std::string_view lowest,
                 std::string_view highest, bool lowest_included, std::string_view accepted) {
  float v = 0;
  if (!parse_real_token(text, v) || !std::isfinite(v) ||
      !decimal_within(text, lowest, highest, lowest_included))
    bad_value(flag, text, accepted);
  return v;
}

double double_value(std::string_view flag, std::string_view text, std::string_view lowest,
                    std::string_view highest, std::string_view accepted) {
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (!text.empty() && *first == '+') ++first;
  const auto result = std::from_chars(first, last, v);
  if (text.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(v) ||
      !decimal_within(text, lowest, highest))
    bad_value(flag, text, accepted);
  return v;
}

int jobs_value(std::string_view flag, std::string_view text) {
  return int_value(flag, text, 1, kMostJobs, "accepted: 1 to " + std::to_string(kMostJobs));
}

std::size_t choice_value(std::string_view flag, std::string_view text,
                         std::span<const std::string_view> names, std::string_view accepted) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return i;
  bad_value(flag, text, accepted);
}

DateText date_value(std::string_view flag, std::string_view text, DateEdge edge) {
  const std::string accepted = "accepted: " + std::string(date_forms_text()) + " (for example " +
                               std::string(date_examples_text()) + ")";
  const DateTextResult r = parse_date_text(text);
  if (r.fault == DateTextFault::Form) bad_value(flag, text, accepted);
  if (!r.ok()) bad_value(flag, text, date_fault_text(r));
  DateText d = r.date;
  if (d.day_only && edge == DateEdge::Last) d.hour.hour = 23;
  if (d.minute >= 30) d.hour = hour_of_epoch_hours(epoch_hours_of(d.hour) + 1);
  d.minute = 0;
  const int year = d.hour.year;
  if (d.four_digit_year && (year < kFirstArchiveYear || year > kLastArchiveYear))
    bad_value(flag, text,
              "the archive's two-digit years hold " + std::to_string(kFirstArchiveYear) + " to " +
                  std::to_string(kLastArchiveYear) + " only");
  return d;
}

std::optional<GeoPosition> position_value(const Arguments& args) {
  const bool has_lat = args.has("--lat"), has_lon = args.has("--lon");
  if (!has_lat && !has_lon) return std::nullopt;
  if (has_lat != has_lon)
    throw UsageError(std::string(has_lat ? "--lat" : "--lon") +
                     " needs its partner: give --lat and --lon together");
  return GeoPosition{
      double_value("--lat", *args.value("--lat"), "-90", "90", "accepted: -90 to 90 degrees north"),
      double_value("--lon", *args.value("--lon"), "-180", "360",
                   "accepted: -180 to 360 degrees east")};
}

Option jobs_option(std::string help) { return {"--jobs", 'j', "N", std::move(help), "", ""}; }

Option lat_option(std::string help) {
  return {"--lat", 0, "DEG", std::move(help), "--lat DEG --lon DEG", ""};
}

Option lon_option() { return {"--lon", 0, "DEG", "", "", ""}; }

bool wants_help(const Arguments& args) { return args.has("--help"); }

bool wants_version(const Arguments& args) { return args.has("--version"); }

}  // namespace buoyspec::cli
