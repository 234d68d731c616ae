// Writes the generated hours as archive lines, each composed through the
// archive line tables (formats/archive_line_writer.hpp) and collected in a
// large buffer that goes to the file in big blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "formats/archive_line_writer.hpp"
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
  void write_i(const DateFields& date, const std::vector<Band>& bands);
  void write_k(const DateFields& date, const std::vector<Band>& bands);
  template <typename PutFields>
  void write_bands(char type, const ArchiveField& band_count, const BandGroup& group,
                   const DateFields& date, const std::vector<Band>& bands, PutFields put_fields);
  void end_line(const ArchiveLine& line);

  std::FILE* out_;
  WriterConfig config_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace buoyspec::gen
