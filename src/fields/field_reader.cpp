#include "fields/field_reader.hpp"

#include <stdexcept>
#include <string>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

[[noreturn]] void read_error(std::string_view text, const TextOrigin& origin,
                             const ReadLayout::Field& f) {
  int first = origin.first_column + f.column;
  int last = first + f.width - 1;
  std::string message = printable(origin.file);
  if (origin.line > 0) message += ": line " + std::to_string(origin.line);
  message += ": columns " + std::to_string(first) + "-" + std::to_string(last);
  message += ": \"" + printable(field_text(text, f.column, f.width)) + "\" is not an integer";
  throw RunError(message);
}

}  // namespace

bool parse_int_field(std::string_view field, std::int32_t& value) {
  std::int64_t v = 0;
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (v > 2147483648LL) return false;
      digit_seen = true;
    } else if ((c == '-' || c == '+') && !sign_seen && !digit_seen) {
      sign_seen = true;
      negative = (c == '-');
    } else {
      return false;
    }
  }
  if (sign_seen && !digit_seen) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

ReadLayout::ReadLayout(std::string_view layout_text) : layout_(layout_text) {
  int column = 0;
  for (const LayoutOp& op : layout_.ops()) {
    switch (op.kind) {
      case ItemKind::Int:
      case ItemKind::Text:
        if (op.width == 0)
          throw std::logic_error("read layout needs widths: " + std::string(layout_.text()));
        fields_.push_back({op.kind, column, op.width});
        column += op.width;
        break;
      case ItemKind::Skip:
        column += op.width;
        break;
      default:
        throw std::logic_error("field code not readable: " + std::string(layout_.text()));
    }
  }
}

void ReadLayout::read(std::string_view text, const TextOrigin& origin, std::size_t count,
                      std::int32_t* ints, std::string_view* texts) const {
  if (count > fields_.size()) {
    std::string message = printable(origin.file);
    if (origin.line > 0) message += ": line " + std::to_string(origin.line);
    message += ": the line holds " + std::to_string(fields_.size()) +
               " fields of layout " + std::string(layout_.text()) + ", " +
               std::to_string(count) + " are asked for";
    throw RunError(message);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Field& f = fields_[k];
    std::string_view s = field_text(text, f.column, f.width);
    if (f.kind == ItemKind::Int) {
      if (!parse_int_field(s, *ints)) read_error(text, origin, f);
      ++ints;
    } else {
      *texts++ = s;
    }
  }
}

}  // namespace buoyspec
