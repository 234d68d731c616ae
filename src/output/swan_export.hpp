// The SWAN export: SWAN's standard spectral file of 2-D spectra at one
// location, a file per band layout.
//
//   SWAN 1, comment lines ($), TIME (coding option 1), LONLAT with the
//   buoy's position (LOCATIONS 0 0 without one), AFREQ with the layout's
//   band frequencies, NDIR with the compass directions the waves come from
//   (0, 2.5, ... 357.5), QUANT: VaDens in m2/Hz/degr, exception value -99
// then per hour its date (yyyymmdd.hhmmss; its comment says how many bands
// have energy but no direction, where any have: their energy is spread
// evenly, as the format has no mark for an unknown direction) and either
//   FACTOR, the factor, and per frequency one line of 144 integers in the
//          NDIR order (density = integer x factor; the largest about 9998),
//   ZERO   for a set whose densities are all zero, or
//   NODATA for an hour without a spectral set.
// Keywords and numbers fill the first 40 columns, comments start at 41;
// every integer has a blank before it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fields/text_sink.hpp"
#include "output/exports.hpp"

namespace buoyspec {

struct SwanHead {
  std::optional<GeoPosition> position;  // none: LOCATIONS 0 0
  const BandLayout* layout = nullptr;   // none: no frequencies
  std::string tool_version;
  std::optional<std::int32_t> station;
  std::string archive_path;
  std::string estimator;
};

class SwanWriter {
 public:
  void write_head(TextSink& file, const SwanHead& head) const;
  // An hour of `band_count` bands, densities in m2/Hz/degree as ExportHour
  // holds them: FACTOR and its lines, or ZERO. `undirected`: the bands with
  // energy but no direction, named in the date's comment.
  void write_hour(TextSink& file, std::int32_t stamp, const float* efth, int band_count,
                  int undirected = 0) const;
  void write_no_data(TextSink& file, std::int32_t stamp) const;
};

// The factor's text as the file holds it, 0.DDDDDDDDE+XX (8 digits), and the
// factor read back from it: the one the integers are formed with.
struct SwanFactor {
  char text[24];
  double value;
};
SwanFactor swan_factor(double largest_density);

// The factory of the table's row (output/export_formats.cpp).
std::unique_ptr<HourExporter> make_swan_exporter(const ExportRequest& request,
                                                 const ExportSettings& settings);

}  // namespace buoyspec
