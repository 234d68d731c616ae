// The boundary files of the wave models: WAVEWATCH III's spectral NetCDF
// (output/ww3_export.cpp), SWAN's parametric TPAR file (tpar_export.cpp)
// and XBeach's spectral and parametric boundaries (xbeach_export.cpp), the
// lines and names of formats/model_files.hpp.
//
// The models check almost nothing of what they read, so these exports
// write only what the model takes as it is meant: an hour a model file
// cannot carry truthfully is left out, and the run's warnings name it:
//   - an hour without a spectral set, or with densities that are not
//     finite (never a fill value or a NaN where a model reads energy);
//   - an hour whose bands without direction hold most of its energy (no
//     mean direction: docs/parameters.md), unless --keep-undirected asks
//     for its even spread in the spectral files; the parametric files need
//     its direction and leave it out always;
//   - for the parametric files, an hour of which a value is missing, not
//     finite or printed as zero (SWAN stops on them), and for XBeach's
//     spectral list an hour without energy.
// Hours left out are skipped in time: in XBeach's lists the entry before
// them lasts until the next entry, so that the model's clock stays on the
// buoy's hours.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/exports.hpp"

namespace buoyspec {

// The hours an export left out, by reason, for its warnings.
class LeftOutHours {
 public:
  // `interval_hours`: the run's step; hours this far apart make one run.
  explicit LeftOutHours(std::int32_t interval_hours) : interval_(interval_hours > 1 ? interval_hours : 1) {}
  void add(const std::string& reason, std::int32_t stamp);
  long count() const;
  // One warning per reason: "WHAT: 3 hours left out, REASON: 2019-02-06T03,
  // 2019-02-07T00 to 2019-02-07T05" (at most eight runs of hours named).
  std::vector<std::string> warnings(const std::string& what) const;

 private:
  struct Reason {
    std::string text;
    std::vector<std::int64_t> hours;  // since 1970, in the order left out
  };
  std::int32_t interval_;
  std::vector<Reason> reasons_;
};

// Why a spectral model file cannot take the hour: empty when it can.
std::string spectral_refusal(const ExportHour& hour, bool keep_undirected);

// Whether `v` prints as a number other than zero in an F field of
// `decimals` decimals (false for a value that is not finite).
bool prints_nonzero(float v, int decimals);

// The values of a parametric line, as its layout prints them (the F fields
// in order): the index of the first that is missing, not finite or printed
// as zero, or -1 when none is. The direction at `direction` is refused only
// when not finite: one that prints as zero is set to 360, the same
// direction, which the models take.
int refused_value(std::span<float> values, std::string_view layout, int direction);

// The factories of the table's rows (output/export_formats.cpp).
std::unique_ptr<HourExporter> make_ww3_exporter(const ExportRequest& request,
                                                const ExportSettings& settings);
std::unique_ptr<HourExporter> make_tpar_exporter(const ExportRequest& request,
                                                 const ExportSettings& settings);
std::unique_ptr<HourExporter> make_xbeach_exporter(const ExportRequest& request,
                                                   const ExportSettings& settings);

}  // namespace buoyspec
