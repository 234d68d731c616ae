/*
 * Reads text files with fixed columns: LineReader hands out one line at a time, columns() cuts a
 * field from it, and the parsers turn the field into a number or nothing. A malformed field is
 * thus left to the caller, who can use where() to name the current line, while a file that cannot
 * be opened or read throws DataError.
 */
#include "columns.hpp"

#include <charconv>
#include <cmath>

#include "errors.hpp"

namespace buoyspec::plot {

// Columns count from 1 and `last` is included: 2 to 4 of "ABCDE" is "BCD". A short line gives what
// it has, or an empty view. The result points into the line's own characters, so it must not
// outlive them.
std::string_view columns(std::string_view line, int first, int last) {
  const auto begin = static_cast<std::size_t>(first - 1);
  if (begin >= line.size() || last < first) return {};
  return line.substr(begin, static_cast<std::size_t>(last - first + 1));
}

static std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_blank(std::string_view field) { return trim(field).empty(); }

std::optional<double> parse_real(std::string_view field) {
  std::string_view s = trim(field);
  // from_chars does not accept a leading plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  // from_chars also reads "nan" and "inf"; only digits, a sign, a point and
  // an exponent make a number here.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E'))
      return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole field must be used up, so "1.2.3" is refused, as is "1e999", which is out of range.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_int(std::string_view field) {
  std::string_view s = trim(field);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // "12.0" fails because reading stops at the point; a value beyond 64 bits fails too.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

LineReader::LineReader(const std::filesystem::path& path)
    : file_(path, std::ios::binary), name_(path.filename().string()) {
  if (!file_) throw DataError("cannot open " + path.string());
}

bool LineReader::next(std::string& line) {
  if (!std::getline(file_, line)) {
    // Tells a read error from the plain end of the file.
    if (file_.bad()) throw DataError("cannot read " + name_);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Counted only after a successful read, so where() refers to the line last returned.
  ++number_;
  return true;
}

std::string LineReader::where(const std::string& what) const {
  return name_ + " line " + std::to_string(number_) + ": " + what;
}

}  // namespace buoyspec::plot
