// Why a band's directional distribution is the closed form's instead of the
// requested estimator's, and how many bands of a run fell back for each
// reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace buoyspec {

// Every value has a row in kFallbackReasons, in the same order.
enum class Fallback : std::uint8_t {
  None,               // the requested estimator's result
  RatioOutOfRange,    // r1 or r2 outside 0..1 (or not a number), or a
                      // direction that is not finite
  NotRealisable,      // no non-negative distribution on the circle has these
                      // moments, or only one made of point masses
                      // (|c1| >= 1 or |c2 - c1^2| >= 1 - |c1|^2)
  NoConvergence,      // exact: the moments were not reached within the
                      // iteration limit (the line search stalled or the
                      // covariance became singular: too close to the edge of
                      // what 144 directions can represent)
  DegenerateDensity,  // lygre-krogstad: the density is not finite at every
                      // direction (a denominator root exactly at one; past
                      // the realisability test only rounding gets there)
};

struct FallbackReason {
  Fallback fallback;
  std::string_view phrase;  // for reports: "moments not realisable" and so on
};

inline constexpr FallbackReason kFallbackReasons[] = {
    {Fallback::None, "none"},
    {Fallback::RatioOutOfRange, "ratio outside 0..1"},
    {Fallback::NotRealisable, "moments not realisable"},
    {Fallback::NoConvergence, "moments not reached"},
    {Fallback::DegenerateDensity, "density not finite"},
};

// The reason's phrase; "unlisted reason" for a value without a row.
std::string_view fallback_reason(Fallback f);

// The bands of a run that fell back, by reason, and the stamp of the first.
// One count for every value the type can hold, so no reason, however many
// are added, is counted past the end.
class FallbackCounts {
 public:
  // One band of the set `stamp` fell back for `why`; None is no fallback
  // and is not counted.
  void add(Fallback why, std::int32_t stamp) {
    if (why == Fallback::None) return;
    if (total_++ == 0) first_stamp_ = stamp;
    ++counts_[index(why)];
  }
  long total() const { return total_; }
  long count(Fallback why) const { return counts_[index(why)]; }
  // The stamp of the first band counted; 0 before any.
  std::int32_t first_stamp() const { return first_stamp_; }
  // visit(Fallback, long count) for every reason counted, in the order of
  // the values.
  template <typename Visit>
  void for_each_counted(Visit&& visit) const {
    for (std::size_t i = 0; i < counts_.size(); ++i)
      if (counts_[i] != 0) visit(static_cast<Fallback>(i), counts_[i]);
  }

 private:
  using Value = std::underlying_type_t<Fallback>;
  static std::size_t index(Fallback f) { return static_cast<Value>(f); }

  std::array<long, std::size_t{std::numeric_limits<Value>::max()} + 1> counts_{};
  long total_ = 0;
  std::int32_t first_stamp_ = 0;
};

}  // namespace buoyspec
