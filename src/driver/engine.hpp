// The engine of a run: reads the archive strictly in file order, decodes
// each line, feeds the set assembler, handles the kept 'B' lines, estimates
// the directional distribution of every completed set's bands, and hands
// rows and sets to the output set. Console lines: the notices and the
// conflict messages. It knows no file format.
#pragma once

#include <cstdint>
#include <string>

#include "archive/set_assembler.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"
#include "output/output_set.hpp"
#include "spectrum/estimators.hpp"

namespace buoyspec {

// The state the end-of-run summary shows.
struct RunSummary {
  std::int32_t station = 0;                       // idsta of the latest line (0 before any)
  std::int32_t met_stamp = 0;                     // idi
  std::int32_t spectral_stamp = kNoSpectralStamp;  // kstamp
};

// How often a console notice was printed, and the values of the first one.
struct NoticeCount {
  long count = 0;
  std::int32_t first[2] = {0, 0};
};

// What the engine saw of the archive, for the warnings at the end of a run.
// It is filled as the lines come, so a run that stops at an error still
// tells what it saw up to there.
struct RunDiagnostics {
  std::string first_line;  // the archive's first line, as read (at most 80 characters)
  long kept_hours = 0;     // rows of the *.out file
  long spectral_sets = 0;  // completed sets
  // The stamps of the 'B' lines read, whatever the window.
  long met_lines = 0;
  std::int32_t first_met_stamp = 0;
  std::int32_t last_met_stamp = 0;
  bool wind_seen = false;  // a handled 'B' line carried a wind
  NoticeCount height_conflicts;  // "ihum, hum (conflict) = "
  NoticeCount negative_winds;    // "somthing is wrong; ws<0 !"
  NoticeCount unbounded_estimates;  // "no MEM soluation at"
  // Bands whose requested estimate fell back to the closed form, by reason,
  // and the stamp of the first.
  FallbackCounts fallbacks;
};

// Told the stamp of every hour the engine reaches (its 'A' lines), for the
// progress of a long run.
class HourProgress {
 public:
  virtual ~HourProgress() = default;
  virtual void reached(std::int32_t stamp) = 0;
};

// The loop handles at most this many lines.
inline constexpr std::int32_t kMaxArchiveLines = 99999999;

// Runs until the end of the archive, the first 'B', 'I' or 'K' line beyond
// the window, a conflict or the last line the loop handles. An unreadable
// field throws RunError.
// `estimator` gives each band's directional distribution; with ClosedForm
// only the outputs that use the distributions pay for them.
// `workers`: threads besides the caller's that estimate sets while the
// caller reads on; whatever their number, every line, notice and row comes
// out in the archive's order, the same to the byte.
RunSummary run_engine(LineInput& archive, const Window& window, Estimator estimator,
                      OutputSet& outputs, TextSink& console, RunDiagnostics& diagnostics,
                      HourProgress* progress = nullptr, unsigned workers = 0);

}  // namespace buoyspec
