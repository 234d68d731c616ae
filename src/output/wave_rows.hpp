// Rows of the full-plane wave-parameter file (*.out) and of the half-plane
// parameter file (*.dat): one shared layout.
#pragma once

#include "fields/line_writer.hpp"
#include "formats/output_files.hpp"
#include "formats/records.hpp"

namespace buoyspec {

class WaveRowWriter {
 public:
  void write(TextSink& file, const DateFields& date, const WaveRow& row) const;

 private:
  LineWriter row_{kWaveRowLayout};
};

}  // namespace buoyspec
