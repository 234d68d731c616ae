// Fixed-column fields of the tool's output lines, and a line reader that
// knows where it is for error messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace buoyspec::plot {

// Columns first..last (1-based, inclusive) of `line`; shorter or empty when
// the line ends before.
std::string_view columns(std::string_view line, int first, int last);

// A real number written in fixed columns (blanks around it allowed, "12." and
// ".5" accepted). Empty for a blank field, asterisks (a value that did not
// fit), NaN, Inf or anything else that is not a finite number.
std::optional<double> parse_real(std::string_view field);

// An integer in fixed columns; empty unless the whole field is one.
std::optional<std::int64_t> parse_int(std::string_view field);

// Whether the field holds only blanks (or nothing).
bool is_blank(std::string_view field);

// Reads a text file line by line (a trailing carriage return is dropped) and
// counts the lines, so that messages can say where a problem lies.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path);
  bool next(std::string& line);
  long line_number() const { return number_; }
  const std::string& name() const { return name_; }
  // "NAME line N: what" for the line read last.
  std::string where(const std::string& what) const;

 private:
  std::ifstream file_;
  std::string name_;
  long number_ = 0;
};

}  // namespace buoyspec::plot
