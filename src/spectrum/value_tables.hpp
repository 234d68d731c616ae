// Tables with one row per value of an enumeration, in the order of the
// values, so that a value's row is found by its number.
#pragma once

#include <cstddef>

namespace buoyspec {

// Whether row i of `rows` names the value i by its member `value`, for
// every row: a check for a static_assert beside such a table.
template <typename Row, std::size_t N, typename Value>
constexpr bool rows_in_value_order(const Row (&rows)[N], Value Row::*value) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(rows[i].*value) != i) return false;
  return true;
}

}  // namespace buoyspec
