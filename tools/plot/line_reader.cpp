/*
 * Hands out a file's lines one by one while counting lines and bytes, so that callers can word
 * messages with a position and show progress.
 */
#include "line_reader.hpp"

#include <algorithm>

#include "fields/run_error.hpp"

namespace buoyspec::plot {

LineReader::LineReader(const std::filesystem::path& path)
    : file_(path, std::ios::binary), name_(printable(path.filename().string())) {
  if (!file_) throw RunError("cannot open " + printable(path.string()));
  std::error_code ec;
  size_ = std::filesystem::file_size(path, ec);
  if (ec) size_ = 0;
}

bool LineReader::next(std::string& line) {
  if (!std::getline(file_, line)) {
    if (file_.bad()) throw RunError("cannot read " + name_);
    return false;
  }
  // getline strips the newline, hence the 1; a last line without one overshoots by a byte, which
  // fraction_read caps at 1.
  consumed_ += line.size() + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++number_;
  return true;
}

std::string LineReader::where(const std::string& what) const {
  return name_ + " line " + std::to_string(number_) + ": " + what;
}

double LineReader::fraction_read() const {
  if (size_ == 0) return 1.0;
  return std::min(1.0, static_cast<double>(consumed_) / static_cast<double>(size_));
}

}  // namespace buoyspec::plot
