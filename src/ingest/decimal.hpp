// Numbers as NDBC's text files write them ("1017.3", ".0200", "-1.5", "85"),
// kept as exact decimals so that scaling them to the archive's integer fields
// involves no binary rounding: 0.29 m^2/Hz becomes 290 thousandths exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace buoyspec::import {

struct Decimal {
  std::int64_t digits = 0;  // the value is digits / 10^scale
  int scale = 0;

  double to_double() const;
  // The value times 10^power, rounded to the nearest integer with halves away
  // from zero; nothing when that leaves the range of a 64-bit integer.
  std::optional<std::int64_t> scaled(int power) const;
  bool operator==(const Decimal& other) const;  // same value, however written
  bool operator<(const Decimal& other) const;
};

// Parses an optionally signed number with an optional decimal point and at
// least one digit ("5.", ".5", "-0.25"). No exponents, no blanks, at most 18
// digits.
std::optional<Decimal> parse_decimal(std::string_view text);

// A decimal for an integer value.
Decimal decimal_of(std::int64_t value);

}  // namespace buoyspec::import
