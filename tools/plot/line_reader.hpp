// A line reader that knows where it is, for error messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace buoyspec::plot {

// Reads a text file line by line (a trailing carriage return is dropped) and
// counts the lines, so that messages can say where a problem lies.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path);
  bool next(std::string& line);
  long line_number() const { return number_; }
  // The file name as messages show it: its last component, other bytes
  // than printable ASCII escaped.
  const std::string& name() const { return name_; }
  // "NAME line N: what" for the line read last.
  std::string where(const std::string& what) const;
  // The part of the file read so far, 0..1.
  double fraction_read() const;

 private:
  std::ifstream file_;
  std::string name_;
  long number_ = 0;
  std::uintmax_t size_ = 0, consumed_ = 0;
};

}  // namespace buoyspec::plot
