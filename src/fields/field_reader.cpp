#include "fields/field_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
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

namespace {

// The data fields of the steps `begin` .. `end` of a layout, split into lines
// at each slash.
std::vector<std::vector<ReadLayout::Field>> fields_by_line(const Layout& layout,
                                                           std::size_t begin) {
  std::vector<std::vector<ReadLayout::Field>> lines(1);
  int column = 0;
  const std::vector<LayoutOp>& ops = layout.ops();
  for (std::size_t i = begin; i < ops.size(); ++i) {
    const LayoutOp& op = ops[i];
    switch (op.kind) {
      case ItemKind::Int:
      case ItemKind::Real:
      case ItemKind::Text:
        if (op.width == 0)
          throw std::logic_error("read layout needs widths: " + std::string(layout.text()));
        lines.back().push_back({op.kind, column, op.width, op.decimals});
        column += op.width;
        break;
      case ItemKind::Skip:
        column += op.width;
        break;
      case ItemKind::Slash:
        lines.emplace_back();
        column = 0;
        break;
      default:
        throw std::logic_error("field code not readable: " + std::string(layout.text()));
    }
  }
  return lines;
}

}  // namespace

RealField read_real_field(std::string_view field, double& value) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return RealField::Blank;
  std::size_t last = field.find_last_not_of(' ');
  std::string_view s = field.substr(first, last - first + 1);
  if (s.find_first_not_of('*') == std::string_view::npos) return RealField::Overflow;
  std::string_view unsigned_part = s;
  if (unsigned_part[0] == '-' || unsigned_part[0] == '+') unsigned_part.remove_prefix(1);
  if (unsigned_part == "NaN" || unsigned_part == "Inf" || unsigned_part == "Infinity")
    return RealField::Special;
  // Sign, digits with at most one point and at least one digit, then an
  // optional exponent: the forms an F field and a typed real take.
  std::size_t i = 0;
  if (s[i] == '-' || s[i] == '+') ++i;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return RealField::Invalid;
  if (i < s.size()) {
    if (s[i] != 'E' && s[i] != 'e') return RealField::Invalid;
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (i == s.size()) return RealField::Invalid;
    for (; i < s.size(); ++i)
      if (s[i] < '0' || s[i] > '9') return RealField::Invalid;
  }
  // from_chars takes neither a leading '+' nor a point without digits before
  // it in every library, so it is given the digits in a plain form.
  std::string text(s[0] == '+' ? s.substr(1) : s);
  std::size_t at = text[0] == '-' ? 1 : 0;
  if (text[at] == '.') text.insert(at, 1, '0');
  double v = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(v))
    return RealField::Invalid;
  value = v;
  return RealField::Number;
}

ReadLayout::ReadLayout(std::string_view layout_text) : layout_(layout_text) {
  lines_ = fields_by_line(layout_, 0);
  if (layout_.reversion_has_data()) reversion_ = fields_by_line(layout_, layout_.reversion_op());
}

const std::vector<ReadLayout::Field>& ReadLayout::line_fields(std::size_t line) const {
  if (line < lines_.size() || reversion_.empty()) return lines_[std::min(line, lines_.size() - 1)];
  return reversion_[(line - lines_.size()) % reversion_.size()];
}

void ReadLayout::read(std::string_view text, const TextOrigin& origin, std::size_t count,
                      std::int32_t* ints, std::string_view* texts) const {
  const std::vector<Field>& line = lines_.front();
  if (count > line.size()) {
    std::string message = printable(origin.file);
    if (origin.line > 0) message += ": line " + std::to_string(origin.line);
    message += ": the line holds " + std::to_string(line.size()) +
               " fields of layout " + std::string(layout_.text()) + ", " +
               std::to_string(count) + " are asked for";
    throw RunError(message);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Field& f = line[k];
    std::string_view s = field_text(text, f.column, f.width);
    if (f.kind == ItemKind::Int) {
      if (!parse_int_field(s, *ints)) read_error(text, origin, f);
      ++ints;
    } else if (f.kind == ItemKind::Real) {
      throw std::logic_error("F fields are read with read_real_field: " +
                             std::string(layout_.text()));
    } else {
      *texts++ = s;
    }
  }
}

}  // namespace buoyspec
