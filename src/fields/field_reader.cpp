#include "fields/field_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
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
  const std::vector<Field>& first = lines_.front();
  fours_.resize(first.size());
  for (std::size_t k = 0; k + 4 <= first.size(); ++k) {
    FourLoad& load = fours_[k];
    std::size_t needs = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const Field& f = first[k + i];
      if (f.kind != ItemKind::Int || f.width > 8) {
        needs = 0;
        break;
      }
      const int end = f.column + f.width;
      load.offset[i] = end >= 8 ? end - 8 : 0;
      load.shift_bits[i] = end >= 8 ? 0 : static_cast<std::uint64_t>(8 * (8 - end));
      load.below[i] = f.width == 8 ? 0 : (std::uint64_t{1} << (8 * (8 - f.width))) - 1;
      needs = std::max(needs, static_cast<std::size_t>(std::max(end, 8)));
    }
    load.needs = needs;
  }
}

namespace {

#if defined(__x86_64__)
bool read_with_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Four I fields of the common form (blanks, then digits to the end of the
// field; blanks only read 0), each given as the eight bytes ending with it
// with the bytes below it blank. False when one of them has another form
// (a sign, blanks among the digits, anything else): parse_int_field then
// reads them one by one. No branch on the characters but the last.
[[gnu::target("avx2"), gnu::always_inline]] inline bool parse_four_common(__m256i words,
                                                                           std::int32_t* ints) {
  const __m256i digits = _mm256_sub_epi8(words, _mm256_set1_epi8('0'));
  const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
  const __m256i is_blank = _mm256_cmpeq_epi8(words, _mm256_set1_epi8(' '));
  const std::uint32_t d = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_digit));
  const std::uint32_t b = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_blank));
  // Every byte a digit or a blank, and within each field (eight bits of the
  // masks, the field's first byte lowest) no blank after a digit.
  if ((d | b) != 0xFFFFFFFFu || ((b >> 1) & ~b & 0x7F7F7F7Fu) != 0) return false;
  // The digits, most significant first, blanks as zeros: pairs, fours, eights.
  const __m256i v = _mm256_and_si256(digits, is_digit);
  const __m256i pairs = _mm256_maddubs_epi16(v, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i eights = _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)),
                                          _mm256_srli_epi64(fours, 32));
  const __m256i packed = _mm256_permutevar8x32_epi32(eights, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ints), _mm256_castsi256_si128(packed));
  return true;
}

#endif

}  // namespace

#if defined(__x86_64__)
// The four fields' words, built in vector registers.
[[gnu::target("avx2")]] bool ReadLayout::read_four_avx2(const char* text, const FourLoad& load,
                                                        std::int32_t* ints) {
  auto eight = [text](std::int32_t offset) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + offset));
  };
  const __m128i w01 = _mm_unpacklo_epi64(eight(load.offset[0]), eight(load.offset[1]));
  const __m128i w23 = _mm_unpacklo_epi64(eight(load.offset[2]), eight(load.offset[3]));
  __m256i words = _mm256_inserti128_si256(_mm256_castsi128_si256(w01), w23, 1);
  words = _mm256_sllv_epi64(words,
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(load.shift_bits)));
  const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(load.below));
  words = _mm256_or_si256(_mm256_andnot_si256(below, words),
                          _mm256_and_si256(below, _mm256_set1_epi8(' ')));
  return parse_four_common(words, ints);
}
#endif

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
#if defined(__x86_64__)
  const bool four_at_a_time = read_with_avx2();
#else
  const bool four_at_a_time = false;
#endif
  for (std::size_t k = 0; k < count; ++k) {
    if (four_at_a_time && k + 4 <= count && fours_[k].needs != 0 &&
        text.size() >= fours_[k].needs && read_four_avx2(text.data(), fours_[k], ints)) {
      ints += 4;
      k += 3;
      continue;
    }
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
