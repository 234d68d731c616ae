// Writes archive lines: a 9-column tag, the type letter, the station number
// and a 104-column tail of fixed-width fields. Lines are assembled in a
// blank-filled array, trimmed of trailing blanks and collected in a large
// buffer that goes to the file in big blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "calendar.hpp"
#include "sea_state.hpp"
#include "spectrum.hpp"

namespace buoyspec::gen {

// The meteorological value of a 'B' line written as its missing marker.
enum class Missing { None, AirTemp, DewPoint, Pressure, WindDir, SeaTemp };
inline constexpr int kMissingChoices = 5;  // AirTemp .. SeaTemp

struct WriterConfig {
  int station = 46042;
  int minute = 0;
  int anemometer = 50;  // tenths of a metre
  bool write_i = true;
  bool write_k = true;
};

struct HourRecord {
  Stamp when;
  SeaState sea;
  WaveSummary waves;
  Missing missing = Missing::None;
};

class ArchiveWriter {
 public:
  ArchiveWriter(std::FILE* out, const WriterConfig& config);

  void write_hour(const HourRecord& hour, const std::vector<Band>& bands);

  // Writes what is buffered; false if any write failed.
  bool flush();

 private:
  static constexpr int kLineWidth = 120;

  void begin_line(char type);
  // Field of `width` columns starting at tail column `tail_col` (1-based).
  void put_int(int tail_col, int width, long value);
  void end_line();

  std::FILE* out_;
  WriterConfig config_;
  char line_[kLineWidth];
  char date_[10];
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace buoyspec::gen
