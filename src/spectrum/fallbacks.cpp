/*
 * Finds the report phrase of a fallback by using its value as the row number, which holds only
 * while rows follow the enum's order.
 */
#include "spectrum/fallbacks.hpp"

#include <cstddef>
#include <iterator>

#include "spectrum/value_tables.hpp"

namespace buoyspec {

static_assert(rows_in_value_order(kFallbackReasons, &FallbackReason::fallback),
              "kFallbackReasons: one row per Fallback, in its order");

std::string_view fallback_reason(Fallback f) {
  const auto i = static_cast<std::size_t>(f);
  return i < std::size(kFallbackReasons) ? kFallbackReasons[i].phrase : "unlisted reason";
}

}  // namespace buoyspec
