// buoyspec-gen: writes a synthetic, deterministic buoy archive station file
// for examples, tests and benchmarks.
#include <cstdio>
#include <string>
#include <vector>

#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"

#include "archive_writer.hpp"
#include "options.hpp"
#include "rng.hpp"
#include "sea_state.hpp"
#include "spectrum.hpp"
#include "stamp.hpp"

namespace {

// Generates the hours one by one and hands each to the writer. Returns 1 when the output cannot be
// created, written or put in place. With zero hours the loop is skipped and an empty file is still
// committed.
int run(const buoyspec::gen::Options& o) {
  using namespace buoyspec::gen;

  // A file is written under a hidden name and put in place when complete.
  std::FILE* out = stdout;
  buoyspec::StagedFile staged;
  if (!o.output.empty()) {
    try {
      staged.create(o.output, buoyspec::printable(o.output));
    } catch (const buoyspec::RunError& e) {
      std::fprintf(stderr, "buoyspec-gen: %s\n", e.what());
      return 1;
    }
    // The stream takes over the descriptor, so the fclose below is what closes it.
    out = ::fdopen(staged.release_fd(), "wb");
    if (out == nullptr) {
      std::perror("buoyspec-gen: cannot write");
      return 1;
    }
  }

  const BandLayout layout = make_layout(o.freq_e4);
  SeaStateModel model(o.seed);
  // Both generators live outside the loop and carry their state from hour to hour; seeding them
  // inside it would repeat the same draws every hour.
  Rng spectrum_rng = make_stream(o.seed, Stream::Spectrum);
  Rng missing_rng = make_stream(o.seed, Stream::Missing);

  WriterConfig config;
  config.station = o.station;
  config.minute = o.minute;
  config.anemometer = o.anemometer;
  config.write_i = o.write_i;
  config.write_k = o.write_k;
  ArchiveWriter writer(out, config);

  std::vector<Band> bands;
  HourRecord hour;
  hour.when = o.start;
  for (long h = 0; h < o.hours; ++h) {
    // Stepping before use keeps the first hour at o.start and never moves the stamp past the last
    // hour written.
    if (h > 0) advance_hour(hour.when);
    hour.sea = model.step(hour.when);
    build_bands(layout, hour.sea, spectrum_rng, bands);
    hour.waves = summarize(layout, bands);

    // Two draws every hour, so that the rate changes nothing but the markers.
    const double u_hit = missing_rng.uniform();
    const double u_which = missing_rng.uniform();
    hour.missing = Missing::None;
    if (u_hit < o.missing_rate) {
      const int which = static_cast<int>(u_which * kMissingChoices);
      // Adding 1 skips Missing::None: a u_which of 0.5 gives 2.5, cut to 2, then 3, which is
      // Pressure. The bound keeps the cast inside the enum should the product ever round up to 5.
      hour.missing = static_cast<Missing>(1 + (which < kMissingChoices ? which : kMissingChoices - 1));
    }
    writer.write_hour(hour, bands);
  }

  bool ok = writer.flush();
  // Closing can still report a failed write, so its result counts too. Standard output is left
  // open.
  if (out != stdout && std::fclose(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "buoyspec-gen: write error on %s\n",
                 o.output.empty() ? "standard output" : buoyspec::printable(o.output).c_str());
    return 1;
  }
  // The commit waits for a successful close, so a file with a write error is not put in place.
  if (!o.output.empty()) {
    try {
      staged.commit();
    } catch (const buoyspec::RunError& e) {
      std::fprintf(stderr, "buoyspec-gen: %s\n", e.what());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  buoyspec::install_staging_cleanup();
  buoyspec::gen::Options options;
  try {
    options = buoyspec::gen::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const buoyspec::UsageError& e) {
    const std::string text = buoyspec::cli::usage_error_text("buoyspec-gen", e.what());
    std::fwrite(text.data(), 1, text.size(), stderr);
    return buoyspec::kExitUsage;
  }
  if (options.help) {
    const std::string text = buoyspec::gen::usage_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("buoyspec-gen %s\n", BUOYSPEC_VERSION);
    return 0;
  }
  return run(options);
}
