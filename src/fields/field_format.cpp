/*
 * Renders integers, reals and text into fields of fixed width, without a terminating null. Numbers
 * are first written to a local buffer by std::to_chars, then right_align pads them or fills the
 * field with asterisks when they are too long. Reals go through a writer picked by the number of
 * decimals, either a specialised one or the general reference, which also handles NaN and the
 * infinities. No state is kept between calls; the caller provides room for the full width.
 */
#include "fields/field_format.hpp"

#include "fields/fixed_point.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace buoyspec {
namespace {

void fill_stars(char* out, int width) { std::memset(out, '*', static_cast<std::size_t>(width)); }

void right_align(char* out, int width, const char* text, int length) {
  if (length > width) {
    fill_stars(out, width);
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - length));
  std::memcpy(out + (width - length), text, static_cast<std::size_t>(length));
}

void format_special(char* out, int width, float value) {
  if (std::isnan(value)) {
    right_align(out, width, "NaN", 3);
  } else if (value > 0) {
    // The long form needs its own length in columns; below that the short one is tried, and
    // right_align still writes asterisks if that is too wide.
    if (width >= 8)
      right_align(out, width, "Infinity", 8);
    else
      right_align(out, width, "Inf", 3);
  } else {
    if (width >= 9)
      right_align(out, width, "-Infinity", 9);
    else
      right_align(out, width, "-Inf", 4);
  }
}

}  // namespace

void format_int(char* out, int width, std::int32_t value) {
  char buf[16];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  right_align(out, width, buf, static_cast<int>(result.ptr - buf));
}

// With width 6 and digits 3, -5 has shown 3 and total 4, giving two blanks and "-005". The
// magnitude is negated as unsigned because -2147483648 has no positive 32-bit counterpart.
void format_int(char* out, int width, int digits, std::int32_t value) {
  if (digits <= 1) {
    format_int(out, width, value);
    return;
  }
  // Blanks, the sign, zeros up to `digits`, then the magnitude's digits.
  const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                            : static_cast<std::uint32_t>(value);
  char buf[16];
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
  const int length = static_cast<int>(result.ptr - buf);
  const int shown = length > digits ? length : digits;
  const int total = shown + (value < 0 ? 1 : 0);
  if (total > width) {
    fill_stars(out, width);
    return;
  }
  char* p = out;
  std::memset(p, ' ', static_cast<std::size_t>(width - total));
  p += width - total;
  if (value < 0) *p++ = '-';
  std::memset(p, '0', static_cast<std::size_t>(shown - length));
  p += shown - length;
  std::memcpy(p, buf, static_cast<std::size_t>(length));
}


namespace {
// Fixes the decimals at compile time while keeping the RealFormatter signature, so that the
// instances can sit in one table.
template <int D>
void format_fixed_call(char* out, int width, int decimals, float value) {
  detail::format_fixed<D>(out, width, decimals, value);
}
}  // namespace

RealFormatter real_formatter(int decimals) {
  static constexpr RealFormatter kFast[] = {
      format_fixed_call<0>, format_fixed_call<1>, format_fixed_call<2>,
      format_fixed_call<3>, format_fixed_call<4>, format_fixed_call<5>,
      format_fixed_call<6>, format_fixed_call<7>, format_fixed_call<8>};
  // The table is indexed by the decimals themselves, so its order matters; counts outside 0 to 8
  // use the reference.
  return decimals >= 0 && decimals <= 8 ? kFast[decimals] : format_real_reference;
}

void format_real(char* out, int width, int decimals, float value) {
  real_formatter(decimals)(out, width, decimals, value);
}

void format_real_reference(char* out, int width, int decimals, float value) {
  if (!std::isfinite(value)) {
    format_special(out, width, value);
    return;
  }
  // The largest float has 39 integer digits; decimals are at most a field
  // width, so 64 + width characters always suffice.
  char buf[192];
  // One byte is held back for the point added below, since to_chars writes none when decimals is
  // 0.
  char* end = buf + sizeof buf - 1;
  auto result = std::to_chars(buf, end, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) {
    fill_stars(out, width);
    return;
  }
  char* p = result.ptr;
  if (decimals == 0) *p++ = '.';
  int length = static_cast<int>(p - buf);
  char* text = buf;
  if (length > width) {
    // Drop the optional 0 before the point: "0.5000" -> ".5000", "-0.5" -> "-.5".
    char* zero = (buf[0] == '-') ? buf + 1 : buf;
    // For -0.5 with one decimal in 3 columns, "-0.5" is one too long; moving ".5" over the zero
    // leaves "-.5", which fits.
    if (zero[0] == '0' && zero[1] == '.') {
      std::memmove(zero, zero + 1, static_cast<std::size_t>(p - zero - 1));
      --length;
    }
  }
  right_align(out, width, text, length);
}

void format_text(char* out, int width, std::string_view text) {
  std::size_t n = text.size() < static_cast<std::size_t>(width) ? text.size()
                                                                 : static_cast<std::size_t>(width);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', static_cast<std::size_t>(width) - n);
}

}  // namespace buoyspec
