// One hour as the archive writer writes it, whatever files it came from: its
// time, its met values and its bands. NDBC's five spectral files and its met
// rows become such hours when matched (hours.hpp); a file that holds whole
// hours gives them as they are (StationBuilder::add_hour).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ingest/clock.hpp"
#include "ingest/decimal.hpp"
#include "formats/station_file.hpp"

namespace buoyspec::import {

// The met quantities the 'B' line carries.
enum class MetField {
  WindDir,
  WindSpeed,
  Gust,
  WaveHeight,
  DominantPeriod,
  AveragePeriod,
  WaveDir,
  Pressure,
  AirTemp,
  SeaTemp,
  DewPoint
};
inline constexpr int kMetFields = 11;

// A met value with the file and time it came from, for messages.
struct MetValue {
  Decimal value;  // in the units of NDBC's met files (m/s, hPa, degC, degrees, m, s)
  const std::string* path = nullptr;
  Clock time;
};

// One band. The directional values are each known or not: a band lacking
// any of them is written without direction (r1 = r2 = 0).
struct HourBand {
  int freq_e4 = 0;                // Hz x 10000, as the archive holds it
  Decimal energy;                 // energy density, m^2/Hz
  std::optional<Decimal> r1, r2;  // fractions 0..1
  std::optional<Decimal> alpha1;  // mean direction, compass degrees, where the waves come from
  std::optional<Decimal> alpha2;  // principal direction, compass degrees

  bool directed() const { return r1 && r2 && alpha1 && alpha2; }
};

struct ArchiveHour {
  Clock time;                 // written on every line of the hour
  std::int64_t minutes = 0;   // of `time`
  std::int64_t start = 0;     // the hour the tool counts the lines in (minutes)

  bool met_rows = false;  // the hour has met rows (whose values may all be missing)
  std::array<std::optional<MetValue>, kMetFields> met;  // by MetField

  // The bands, when the energy density is known for every one of them; the
  // 'B' line's wave summary comes from them where the met values lack it.
  std::vector<HourBand> bands;
  // The bands go onto 'I' and 'K' lines; without, the 'A' line announces
  // none and only the 'B' line is written.
  bool lines = false;
  const std::string* bands_from = nullptr;  // the file of the energy densities, for messages
  // The kind of file the bands came from, for the station file; a reader of
  // whole hours sets it where it knows it.
  std::optional<HourSource> source;
  // The source's own quality flags, for an hour it flagged that was kept
  // (CDIP's primary and secondary flag; the secondary -1 where not given).
  std::optional<std::pair<int, int>> source_flags;
  // NDBC's separation frequency of the hour (Hz), where its input gave one;
  // it goes to the archive's separation file, not onto its lines.
  std::optional<Decimal> separation;

  const std::optional<MetValue>& operator[](MetField f) const {
    return met[static_cast<std::size_t>(f)];
  }
};

}  // namespace buoyspec::import
