#include "line_reader.hpp"

#include "errors.hpp"

namespace buoyspec::plot {

LineReader::LineReader(const std::filesystem::path& path)
    : file_(path, std::ios::binary), name_(path.filename().string()) {
  if (!file_) throw DataError("cannot open " + path.string());
}

bool LineReader::next(std::string& line) {
  if (!std::getline(file_, line)) {
    if (file_.bad()) throw DataError("cannot read " + name_);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++number_;
  return true;
}

std::string LineReader::where(const std::string& what) const {
  return name_ + " line " + std::to_string(number_) + ": " + what;
}

}  // namespace buoyspec::plot
