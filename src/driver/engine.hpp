// The engine of a run: reads the archive strictly in file order, decodes
// each line, feeds the set assembler, handles the kept 'B' lines, estimates
// the directional distribution of every completed set's bands, and hands
// rows and sets to the output set. Console lines: the notices and the
// conflict messages. It knows no file format.
#pragma once

#include <cstdint>

#include "archive/set_assembler.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// The state the end-of-run summary shows.
struct RunSummary {
  std::int32_t station = 0;                       // idsta of the latest line (0 before any)
  std::int32_t met_stamp = 0;                     // idi
  std::int32_t spectral_stamp = kNoSpectralStamp;  // kstamp
};

// The loop handles at most this many lines.
inline constexpr std::int32_t kMaxArchiveLines = 99999999;

// Runs until the end of the archive, the first 'B', 'I' or 'K' line beyond
// the window, a conflict or the last line the loop handles. An unreadable
// field throws RunError.
RunSummary run_engine(LineSource& archive, const Window& window, OutputSet& outputs,
                      TextSink& console);

}  // namespace buoyspec
