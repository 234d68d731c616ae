// Writes the generated hours as archive lines, each composed through the
// archive line tables (formats/archive_line_writer.hpp, the bands' lines
// through formats/band_lines.hpp) and collected in a large buffer that goes
// to the file in big blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "formats/archive_line_writer.hpp"
#include "formats/band_lines.hpp"
#include "sea_state.hpp"
#include "spectrum.hpp"
#include "stamp.hpp"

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
  void write_a(const DateFields& date, int nbands);
  void write_b(const DateFields& date, const HourRecord& hour);
  void write_band_lines(const DateFields& date, const std::vector<Band>& bands);
  void end_line(const ArchiveLine& line);

  std::FILE* out_;
  WriterConfig config_;
  std::string buffer_;
  std::vector<LineBand> line_bands_;  // the hour's bands as the lines hold them
  bool ok_ = true;
};

}  // namespace buoyspec::gen
