/*
 * Translates between the bits of kQualityFlags and what callers have: a fallback reason, a
 * source's primary flag, a list of names or an hour count. The static_assert ties bit i to row i,
 * so names come out in bit order.
 */
#include "spectrum/quality_flags.hpp"

namespace buoyspec {
namespace {

constexpr bool one_bit_each_in_order() {
  for (std::size_t i = 0; i < kQualityFlagCount; ++i)
    if (kQualityFlags[i].mask != (QualityFlags{1} << i)) return false;
  return true;
}
static_assert(one_bit_each_in_order(), "kQualityFlags: bit i in row i");

}  // namespace

QualityFlags band_flag_masks() {
  QualityFlags masks = 0;
  for (const QualityFlag& f : kQualityFlags)
    if (f.band) masks |= f.mask;
  return masks;
}

QualityFlags source_primary_flag(int primary) {
  switch (primary) {
    case 3: return kFlagSourceQuestionable;
    case 4: return kFlagSourceBad;
    case 9: return kFlagSourceMissing;
    default: return 0;
  }
}

QualityFlags fallback_flag(Fallback why) {
  // No default: a new reason has to be given its flag here.
  switch (why) {
    case Fallback::None: return 0;
    case Fallback::RatioOutOfRange: return kFlagFallbackRatio;
    case Fallback::NotRealisable: return kFlagFallbackNotRealisable;
    case Fallback::NoConvergence: return kFlagFallbackNotReached;
    case Fallback::DegenerateDensity: return kFlagFallbackDensity;
  }
  // Reached only by a value that has no case above.
  return 0;
}

std::string quality_flag_names(QualityFlags flags) {
  std::string names;
  for (const QualityFlag& f : kQualityFlags)
    if ((flags & f.mask) != 0) {
      if (!names.empty()) names += ' ';
      names += f.name;
    }
  return names;
}

// The mask must be exactly one row's bit, because rows are compared for equality: 1u << 1 finds
// row 1, but two flags or-ed together match no row and give 0.
long QualityCounts::count(QualityFlags mask) const {
  for (std::size_t i = 0; i < kQualityFlagCount; ++i)
    if (kQualityFlags[i].mask == mask) return counts_[i];
  return 0;
}

}  // namespace buoyspec
