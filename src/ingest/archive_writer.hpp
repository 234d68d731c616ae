// Writing archive station files from common hours (archive_hour.hpp): per
// hour an 'A' line (the band count), a 'B' line (meteorology and the wave
// summary), 'I' lines of three bands and 'K' lines of five bands, composed
// through the archive line tables (formats/archive_line_writer.hpp,
// formats/band_lines.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/archive_lines.hpp"
#include "ingest/archive_hour.hpp"

namespace buoyspec::import {

struct WriteSettings {
  int station = 0;
  int anemometer_tenths = 0;  // anemometer height, tenths of a metre
};

// The anemometer height a user gives ("4", "3.8") in tenths of a metre, for
// the 'B' lines of meteorological files, which do not hold it. Throws
// UsageError naming `flag` for what is no number of metres, and for heights
// outside 2.1 to 19.9 m: the tool reads any other height as 5 m.
int anemometer_tenths_value(const std::string& flag, const std::string& text);

// Missing markers of the 'B' line, chosen for what the tool does with them.
inline constexpr int kMissingTemperature = 9999;  // 999.9 degrees: the tool's "> 900"
inline constexpr int kMissingPressure = 99999;    // 9999.9 hPa: outside 800-1500
inline constexpr int kMissingWindSpeed = 9900;    // 99.00 m/s: no 10-m reduction, shown as 99.0
inline constexpr int kMissingWindDir = 9990;      // 999.0 degrees: shown as 999
inline constexpr int kMissingSeaTemp = kMissingSeaTempField;  // 99.99 degrees
inline constexpr int kMissingWaveValue = 990;     // 99.0 m or s, beside other wave values
inline constexpr int kMissingWaveDir = 0;         // the tool's "no direction"

// The archive lines of one hour. Throws RunError naming the file, the time
// and, for band values, the band, when a value does not fit its field.
std::string hour_lines(const ArchiveHour& hour, const WriteSettings& settings);

// The band count the hour's 'A' line announces.
int band_count(const ArchiveHour& hour);

// The bands of an hour written without direction (r1 = r2 = 0), and how
// many of them hold energy.
struct BandsWithoutDirection {
  int bands = 0;
  int with_energy = 0;
};
BandsWithoutDirection bands_without_direction(const ArchiveHour& hour);

// The hours of a file or a run whose bands go without direction, for the
// note that names the first few of them and counts the rest.
class DirectionlessHours {
 public:
  static constexpr std::size_t kShown = 5;

  // Counts the hour's bands without direction, if it has any.
  void add(const ArchiveHour& hour);
  std::size_t hours() const { return hours_; }
  int bands() const { return bands_; }
  // "WHERE: 1435 band(s) without direction, 0 of them with energy, written
  // with r1 = r2 = 0, in 149 hours: 2020-06-01 00:50 (11), ... and 144 more";
  // empty when no band went without direction.
  std::string note(const std::string& where) const;

 private:
  std::size_t hours_ = 0;
  int bands_ = 0, with_energy_ = 0;
  std::vector<std::string> first_;  // "2020-06-01 00:50 (11)", at most kShown
};

}  // namespace buoyspec::import
