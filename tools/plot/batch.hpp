// Every set of a spectrum file drawn into its own picture, several at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fields/run_lock.hpp"
#include "fields/staged_commit.hpp"
#include "polar_plot.hpp"
#include "spectra.hpp"

namespace buoyspec::plot {

struct BatchOptions {
  std::optional<std::int32_t> from, to;  // the time window, both ends drawn
  unsigned jobs = 1;                     // pictures asked to be drawn at once
  bool progress = false;                 // the progress line on standard error
};

struct BatchResult {
  long pictures = 0;
  long outside_window = 0;    // sets passed over for --from and --to
  long without_spectrum = 0;  // hours the file holds no spectrum for
  std::int32_t first = 0, last = 0;
  unsigned threads = 0;       // pictures drawn at once
  double seconds = 0;
};

// The pictures of a run, each staged and synced when drawn; the caller puts
// them in place together (after its summary), under the run's lock, taken
// beside the first picture before anything is written.
struct BatchPictures {
  RunLock lock;
  StagedCommit staged;
};

// Memory the pictures being drawn at once may take together.
inline constexpr double kBatchMemoryBytes = 768.0 * 1024 * 1024;

// How many pictures are drawn at once: as many as asked, but no more than
// the processors (more would only wait for them) and no more than fit in
// kBatchMemoryBytes at the picture's width, and at least one.
unsigned drawing_threads(unsigned asked, unsigned processors, int width);

// "45 s", "3 min 05 s", "2 h 07 min".
std::string duration_text(double seconds);

// Draws every set of `reader` in the window into DIR/yymmddhh.EXT (a stamp
// seen again gets _2, _3, ...), several pictures at a time, into
// `pictures`: none is put in place yet. The sets go from the reading thread
// to the drawing ones through a short queue, so that a long file is never
// held whole. With `progress`, a run that takes longer than a second shows
// the pictures drawn, the estimated total and the time left on standard
// error (fields/progress.hpp). The temporaries of pictures that killed runs
// left in DIR are removed.
BatchResult draw_all(SpectrumReader& reader, const std::string& source, const PolarStyle& style,
                     ImageFormat format, const std::filesystem::path& dir,
                     const BatchOptions& options, BatchPictures& pictures);

// Whether `name` is that of a picture of --all: yymmddhh, maybe _N, and
// .png, .svg or .pdf.
bool is_batch_picture_name(std::string_view name);

}  // namespace buoyspec::plot
