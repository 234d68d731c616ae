#include "ingest/decimal.hpp"

#include <cmath>

namespace buoyspec::import {
namespace {

constexpr int kMaxDigits = 18;

std::optional<std::int64_t> pow10(int n) {
  if (n < 0 || n > kMaxDigits) return std::nullopt;
  std::int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Both values brought to the larger scale; nothing when that overflows.
bool common_scale(const Decimal& a, const Decimal& b, __int128& x, __int128& y) {
  int s = a.scale > b.scale ? a.scale : b.scale;
  auto pa = pow10(s - a.scale);
  auto pb = pow10(s - b.scale);
  if (!pa || !pb) return false;
  x = static_cast<__int128>(a.digits) * *pa;
  y = static_cast<__int128>(b.digits) * *pb;
  return true;
}

}  // namespace

double Decimal::to_double() const { return static_cast<double>(digits) / std::pow(10.0, scale); }

std::optional<std::int64_t> Decimal::scaled(int power) const {
  int shift = power - scale;
  if (shift >= 0) {
    auto p = pow10(shift);
    if (!p) return digits == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    __int128 v = static_cast<__int128>(digits) * *p;
    if (v > INT64_MAX || v < INT64_MIN) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  auto p = pow10(-shift);
  if (!p) return 0;  // more than 18 places below the unit: rounds to zero
  std::int64_t whole = digits / *p;
  std::int64_t rest = digits % *p;
  // Halves away from zero: compare twice the remainder with the divisor.
  if (2 * static_cast<__int128>(rest < 0 ? -rest : rest) >= *p) whole += digits < 0 ? -1 : 1;
  return whole;
}

bool Decimal::operator==(const Decimal& other) const {
  __int128 x = 0, y = 0;
  if (!common_scale(*this, other, x, y)) return false;
  return x == y;
}

bool Decimal::operator<(const Decimal& other) const {
  __int128 x = 0, y = 0;
  if (!common_scale(*this, other, x, y)) return to_double() < other.to_double();
  return x < y;
}

std::optional<Decimal> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  Decimal d;
  int ndigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros do not count against the digit limit.
    if (ndigits > 0 || c != '0') ++ndigits;
    if (ndigits > kMaxDigits) return std::nullopt;
    d.digits = d.digits * 10 + (c - '0');
    if (point) ++d.scale;
  }
  // At least one digit, and no more than 18 places after the point.
  bool any_digit = text.find_first_of("0123456789") != std::string_view::npos;
  if (!any_digit || d.scale > kMaxDigits) return std::nullopt;
  if (negative) d.digits = -d.digits;
  return d;
}

Decimal decimal_of(std::int64_t value) { return Decimal{value, 0}; }

}  // namespace buoyspec::import
