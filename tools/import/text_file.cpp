/*
 * Inflates the whole file into one string through zlib, then cuts that string into lines. Errors
 * are checked at each gzread and again at gzclose, so a file that fails part way gives an
 * exception and no lines.
 */
#include "text_file.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "errors.hpp"

namespace buoyspec::import {
namespace {

std::string zlib_message(gzFile file, int code) {
  int err = code;
  const char* text = gzerror(file, &err);
  if (err == Z_ERRNO) return std::strerror(errno);
  return text != nullptr && *text != '\0' ? text : "read error";
}

}  // namespace

std::vector<std::string> read_lines(const std::string& path) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr)
    throw DataError(path +
                    ": cannot open: " + (errno != 0 ? std::strerror(errno) : "out of memory"));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      // The reason is copied out first, since gzclose frees the text that gzerror points to.
      std::string why = zlib_message(file, n);
      gzclose(file);
      throw DataError(path + ": cannot read: " + why);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  int closed = gzclose(file);
  if (closed == Z_BUF_ERROR)
    throw DataError(path + ": cannot read: the compressed data end too early");
  if (closed != Z_OK) throw DataError(path + ": cannot read");

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    // An empty line has stop == start, and the character before it belongs to the previous line or
    // does not exist, hence the guard.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text, start, stop - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace buoyspec::import
