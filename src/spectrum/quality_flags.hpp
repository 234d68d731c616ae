// The quality flags of the exported hours and their bands: what the
// exports say of each hour beside its values, in NetCDF as integer
// variables with CF's flag_masks and flag_meanings, in CSV as a column.
// One bit each; a band's flags are those marked `band`, an hour's flags its
// bands' flags or-ed together and its own. docs/parameters.md lists them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "spectrum/fallbacks.hpp"

namespace buoyspec {

using QualityFlags = std::uint32_t;

// A band with energy but no direction (r1 = r2 = 0): spread evenly.
inline constexpr QualityFlags kFlagNoDirection = 1u << 0;
// A band whose r1 or r2 lies outside 0..1 (or is no number) as the archive
// holds it: a moment no distribution has; the estimate takes it as it is.
inline constexpr QualityFlags kFlagRatioOutOfRange = 1u << 1;
// The closed form's multipliers exceeded their bound and were scaled down
// (its "no MEM soluation" notice): the band's moments were cut to what it
// reaches.
inline constexpr QualityFlags kFlagMultipliersScaled = 1u << 2;
// The requested estimator fell back to the closed form, one bit a reason
// (fallback_flag).
inline constexpr QualityFlags kFlagFallbackRatio = 1u << 3;
inline constexpr QualityFlags kFlagFallbackNotRealisable = 1u << 4;
inline constexpr QualityFlags kFlagFallbackNotReached = 1u << 5;
inline constexpr QualityFlags kFlagFallbackDensity = 1u << 6;
// The hour's own: where its spectrum came from (as the importer recorded
// it; none of them when not known), a gap before it, its wind.
inline constexpr QualityFlags kFlagSourceHistorical = 1u << 7;
inline constexpr QualityFlags kFlagSourceRealtime = 1u << 8;
inline constexpr QualityFlags kFlagSourceNetcdf = 1u << 9;
inline constexpr QualityFlags kFlagGapBefore = 1u << 10;
inline constexpr QualityFlags kFlagWindUnknown = 1u << 11;
inline constexpr QualityFlags kFlagWindHeightAdjusted = 1u << 12;
// Spectra from CDIP's files, and the hours CDIP flagged that the importer
// kept (--keep-flagged): its primary flag 3, 4 or 9, one bit each. The
// files whose hours have none of them leave these rows out of their
// flag_masks, so that they read as they did before these flags existed.
inline constexpr QualityFlags kFlagSourceCdip = 1u << 13;
inline constexpr QualityFlags kFlagSourceQuestionable = 1u << 14;
inline constexpr QualityFlags kFlagSourceBad = 1u << 15;
inline constexpr QualityFlags kFlagSourceMissing = 1u << 16;
inline constexpr QualityFlags kFirstCdipFlag = kFlagSourceCdip;

struct QualityFlag {
  QualityFlags mask;
  std::string_view name;     // one word, for CF's flag_meanings and the CSV
  std::string_view meaning;  // for the files' descriptions and the docs
  bool band;                 // a flag of bands (and so of their hours)
};

inline constexpr QualityFlag kQualityFlags[] = {
    {kFlagNoDirection, "no_direction",
     "bands with energy but no directional values (r1 = r2 = 0): their energy spread evenly over "
     "the directions, no direction derived from them",
     true},
    {kFlagRatioOutOfRange, "ratio_out_of_range",
     "bands whose r1 or r2 lies outside 0..1 as the archive holds it", true},
    {kFlagMultipliersScaled, "multipliers_scaled",
     "bands whose closed-form multipliers exceeded their bound and were scaled down", true},
    {kFlagFallbackRatio, "fallback_ratio_out_of_range",
     "bands where the estimator fell back to the closed form: a ratio outside 0..1", true},
    {kFlagFallbackNotRealisable, "fallback_not_realisable",
     "bands where the estimator fell back to the closed form: moments no distribution has", true},
    {kFlagFallbackNotReached, "fallback_not_reached",
     "bands where the estimator fell back to the closed form: moments not reached", true},
    {kFlagFallbackDensity, "fallback_density_not_finite",
     "bands where the estimator fell back to the closed form: a density not finite", true},
    {kFlagSourceHistorical, "source_historical", "spectrum from NDBC's historical text files",
     false},
    {kFlagSourceRealtime, "source_realtime_rounded",
     "spectrum from NDBC's realtime files, whose densities are rounded to 1/100 of the hour's "
     "peak and whose directions to 4 degrees",
     false},
    {kFlagSourceNetcdf, "source_netcdf", "spectrum from NDBC's spectral NetCDF files", false},
    {kFlagGapBefore, "gap_before",
     "the hour before it in the export lies further back than the run's interval", false},
    {kFlagWindUnknown, "wind_unknown", "no wind speed or direction for the hour", false},
    {kFlagWindHeightAdjusted, "wind_from_adjusted_height",
     "the wind was reduced to 10 m from another anemometer height than its 'B' line gives", false},
    {kFlagSourceCdip, "source_cdip", "spectrum from CDIP's wave NetCDF files", false},
    {kFlagSourceQuestionable, "source_flagged_questionable",
     "CDIP flagged the hour questionable (primary flag 3); kept by the importer's --keep-flagged",
     false},
    {kFlagSourceBad, "source_flagged_bad",
     "CDIP flagged the hour bad (primary flag 4); kept by the importer's --keep-flagged", false},
    {kFlagSourceMissing, "source_flagged_missing",
     "CDIP flagged the hour missing (primary flag 9); kept by the importer's --keep-flagged",
     false},
};
inline constexpr std::size_t kQualityFlagCount = std::size(kQualityFlags);

// The flags of the bands only, or-ed.
QualityFlags band_flag_masks();

// The flag of a source's primary QC flag (CDIP's 3, 4, 9); 0 for others.
QualityFlags source_primary_flag(int primary);

// The band flag of a fallback; 0 for Fallback::None.
QualityFlags fallback_flag(Fallback why);

// The names of the flags set, separated by one blank ("no_direction
// source_historical"); empty for none.
std::string quality_flag_names(QualityFlags flags);

// How many hours had each flag.
class QualityCounts {
 public:
  void add(QualityFlags flags) {
    ++hours_;
    for (std::size_t i = 0; i < kQualityFlagCount; ++i)
      if ((flags & kQualityFlags[i].mask) != 0) ++counts_[i];
  }
  long hours() const { return hours_; }
  long count(QualityFlags mask) const;
  // visit(const QualityFlag&, long hours) for every flag an hour had, in
  // the table's order.
  template <typename Visit>
  void for_each_counted(Visit&& visit) const {
    for (std::size_t i = 0; i < kQualityFlagCount; ++i)
      if (counts_[i] != 0) visit(kQualityFlags[i], counts_[i]);
  }

 private:
  long hours_ = 0;
  std::array<long, kQualityFlagCount> counts_{};
};

}  // namespace buoyspec
