// One station's NDBC files read and checked: the spectral rows of each of the
// five kinds and the standard met rows, each kind in time order with
// repeated rows merged, and the missing codes turned into "no value".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock.hpp"
#include "decimal.hpp"
#include "ndbc_table.hpp"

namespace buoyspec::import {

// A spectral file: its band frequencies and how its values scale.
struct SpectralFile {
  std::string path;
  Kind kind = Kind::Density;
  std::vector<Decimal> freqs;  // Hz, from the header
  std::vector<int> freq_e4;    // Hz x 10000, as the archive holds them
  // r1/r2 files only: the power of ten that takes a value to hundredths, 0
  // for files of r x 100 integers, 2 for files of fractions.
  int to_hundredths = 0;
};

struct SpectralRow {
  Clock time;
  std::int64_t minutes = 0;
  const SpectralFile* file = nullptr;
  long line = 0;
  bool complete = true;         // false: a band holds a missing code
  std::vector<Decimal> values;  // one per band when complete
};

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

struct MetRow {
  Clock time;
  std::int64_t minutes = 0;
  const std::string* path = nullptr;
  long line = 0;
  std::array<std::optional<Decimal>, kMetFields> values;  // nothing: missing
  const std::optional<Decimal>& operator[](MetField f) const {
    return values[static_cast<std::size_t>(f)];
  }
};

struct StationData {
  int station = 0;
  // Kept for the rows to point into; std::vector would move them.
  std::vector<std::unique_ptr<SpectralFile>> spectral_files;
  std::vector<std::unique_ptr<std::string>> met_paths;
  std::array<std::vector<SpectralRow>, 5> spectral;  // by spectral_index, time order
  std::vector<MetRow> met;                           // time order
  std::vector<std::string> notes;                    // told on standard error
};

// Turns the parsed tables of one station into its rows. Throws DataError for
// values that cannot be right (a direction of 500 degrees, a negative
// density or speed, band frequencies that do not increase) and for two rows
// of one kind at one time with different values.
StationData gather(int station, std::vector<Table> tables);

}  // namespace buoyspec::import
