/*
 * Builds message text; throw_io_error passes the file name through printable, so control bytes in
 * a name cannot act on a terminal.
 */
#include "fields/run_error.hpp"

#include <cstring>

namespace buoyspec {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, because a negative char would make the shift below a negative index into kHex.
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

void throw_io_error(std::string_view action, std::string_view file, int err) {
  std::string message(action);
  message += ' ';
  message += printable(file);
  message += ": ";
  message += std::strerror(err);
  throw RunError(message);
}

}  // namespace buoyspec
