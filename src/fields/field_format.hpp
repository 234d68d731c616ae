// Rendering of one value into one fixed-width output field.
//
// Each function writes exactly `width` characters to `out`: the value
// right-aligned (I, F) or left-aligned (A), or `width` asterisks when the
// value does not fit.
#pragma once

#include <cstdint>
#include <string_view>

namespace buoyspec {

// Iw: decimal digits, a minus sign directly before the first digit.
void format_int(char* out, int width, std::int32_t value);
// Iw.m: at least `digits` digits, zero-padded on the left ("07" in I2.2).
void format_int(char* out, int width, int digits, std::int32_t value);

// Fw.d: rounded to d decimals, to the nearest on the exact binary value, ties
// to the even digit. The 0 before the point of a magnitude below 1 is dropped
// when the field has no room for it. A value whose sign bit is set keeps its
// minus sign even when it rounds to zero ("-0." in F6.0). NaN is written
// "NaN"; +infinity "Infinity" (or "Inf" below 8 columns); -infinity
// "-Infinity" (or "-Inf" below 9 columns); asterisks only when even the short
// form does not fit.
void format_real(char* out, int width, int decimals, float value);

// The F writer for a given number of decimals, chosen once per layout field
// (the writer of every field is fixed when its layout is parsed).
using RealFormatter = void (*)(char* out, int width, int decimals, float value);
RealFormatter real_formatter(int decimals);

// The same field through std::to_chars alone: the reference the fast path of
// format_real is checked against.
void format_real_reference(char* out, int width, int decimals, float value);

// Aw: the text left-aligned, blank-padded, cut to `width` characters.
void format_text(char* out, int width, std::string_view text);

}  // namespace buoyspec
