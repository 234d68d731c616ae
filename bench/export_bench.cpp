// The export writers alone: a year of hourly spectra of an archive's band
// layout (the first week's sets as the engine gives them, distributions
// included, repeated hour after hour with the year's stamps) written to
// NetCDF, SWAN and CSV through the exports' output set; prints the wall time
// of each, the median of three after a warm-up, and the file's size.
//
//   bench_exports ARCHIVE WORK_DIR

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/engine.hpp"
#include "formats/calendar.hpp"
#include "output/exports.hpp"

namespace fs = std::filesystem;
using namespace buoyspec;

namespace {

// The archive is read once: run_engine drives Capture, which copies up to kWeek sets into a vector
// in main. For each format, export_year then replays those copies through an export output set
// wrapped round Nothing, so the engine's work stays outside the timed part. It indexes the week
// modulo its length, so main must reject an empty week before calling it. Each format's output is
// measured and deleted before the next format starts.
constexpr int kWeek = 168;
constexpr int kYear = 8760;

// An owned copy of what one met_row and one spectral_set call deliver, kept so that it can be
// replayed after the engine has returned.
struct Hour {
  DateFields date;
  WaveRow row;
  std::int32_t stamp;
  int band_count;
  BandSet bands;
  Wind wind;
  SetSpectra spectra;
};

// Keeps the first week's rows and sets.
class Capture : public OutputSet {
 public:
  explicit Capture(std::vector<std::unique_ptr<Hour>>& hours) : hours_(hours) {}
  TextSink* file(FileRole) override { return nullptr; }
  bool needs_distributions() const override { return true; }
  void start() override {}
  // The set's view carries no met row, so the latest one is kept here. A set is paired with the
  // row that came before it.
  void met_row(const MetRowView& met) override {
    row_ = met.row;
    date_ = met.date;
  }
  void spectral_set(const SpectralSetView& set) override {
    // The limit counts sets, not clock hours, so an archive with gaps gives a week that spans more
    // than seven days.
    if (hours_.size() >= kWeek) return;
    auto h = std::make_unique<Hour>();
    h->date = date_;
    h->row = row_;
    h->stamp = set.stamp;
    h->band_count = set.band_count;
    h->bands = set.bands;
    h->wind = set.wind;
    h->spectra = *set.spectra;
    hours_.push_back(std::move(h));
  }
  void finish() override {}

 private:
  // Belongs to the caller and must outlive this object.
  std::vector<std::unique_ptr<Hour>>& hours_;
  WaveRow row_{};
  DateFields date_{};
};

// The option's output set, writing nothing.
class Nothing : public OutputSet {
 public:
  TextSink* file(FileRole) override { return nullptr; }
  bool needs_distributions() const override { return false; }
  void start() override {}
  void met_row(const MetRowView&) override {}
  void spectral_set(const SpectralSetView&) override {}
  void finish() override {}
};

// Returns the seconds from creating the output set to the end of commit, so set-up and the final
// commit are part of the figure.
double export_year(const std::vector<std::unique_ptr<Hour>>& week, const ExportSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  auto outputs = make_export_output(std::make_unique<Nothing>(), settings);
  outputs->start();
  const std::int64_t first_day = days_from_civil({1995, 1, 1});
  for (int i = 0; i < kYear; ++i) {
    // Hour 168 of a full week takes set 0 again; a shorter archive just repeats sooner.
    const Hour& h = *week[static_cast<std::size_t>(i) % week.size()];
    // 1995 has 365 days, so the last hour, 8759, falls on day 364, 31 December, at 23:00.
    const CivilDate day = civil_from_days(first_day + i / 24);
    const DateFields date{day.year % 100, day.month, day.day, i % 24, 0};
    outputs->met_row({date, h.row, 46042, 10.0f});
    // The stamp is worked out from the new date, not taken from the captured hour, so time keeps
    // advancing while the spectra repeat.
    outputs->spectral_set({stamp_of(date), h.band_count, h.bands, h.wind, date, &h.spectra, 46042});
  }
  outputs->finish();
  outputs->commit();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_exports ARCHIVE WORK_DIR\n");
    return 1;
  }
  const fs::path work = argv[2];
  std::vector<std::unique_ptr<Hour>> week;
  {
    LineSource archive;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[1]);
      return 1;
    }
    archive.attach(fd, argv[1]);
    TextSink console;
    console.attach(::open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null");
    Capture capture(week);
    RunDiagnostics seen;
    run_engine(archive, {0, 99999999, 1}, Estimator::ClosedForm, capture, console, seen);
    console.close();
  }
  // export_year divides by the week's size and the heading below reads its first element.
  if (week.empty()) {
    std::fprintf(stderr, "bench_exports: %s has no spectral set\n", argv[1]);
    return 1;
  }
  std::printf("\nthe export writers alone: a year (%d hours) of %d-band spectra, "
              "median of 3 after a warm-up\n",
              kYear, week.front()->band_count);
  std::printf("%-8s %9s %9s\n", "format", "wall s", "file MB");
  for (const ExportFormat& f : export_formats()) {
    const std::string file = "year" + std::string(f.extension);
    ExportSettings settings;
    settings.requests = {{&f, (work / file).string()}};
    settings.position = GeoPosition{28.9, -78.5};
    // Matches the Estimator::ClosedForm that run_engine was given above.
    settings.estimator = "closed-form";
    settings.tool_version = "bench";
    std::vector<double> times;
    for (int i = 0; i < 4; ++i) {
      const double t = export_year(week, settings);
      // Run 0 is the warm-up. The other three are sorted below, so times[1] is their median.
      if (i > 0) times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    // A format that writes a folder (XBeach): the files in it.
    std::uintmax_t bytes = 0;
    if (fs::is_directory(work / file)) {
      for (const auto& entry : fs::recursive_directory_iterator(work / file))
        if (entry.is_regular_file()) bytes += entry.file_size();
    } else {
      bytes = fs::file_size(work / file);
    }
    const double size = static_cast<double>(bytes) / 1e6;
    // Done only after the size is read; remove_all handles a single file and a folder alike.
    fs::remove_all(work / file);
    std::printf("%-8s %9.3f %9.1f\n", std::string(f.title).c_str(), times[1], size);
    std::fflush(stdout);
  }
  return 0;
}
