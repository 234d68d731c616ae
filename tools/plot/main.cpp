// buoyspec-plot: pictures of buoyspec's output files, for a look before a
// boundary file goes into a model run.
#include <cairo.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "batch.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "file_kind.hpp"
#include "formats/stamps.hpp"
#include "interrupt.hpp"
#include "netcdf_spectra.hpp"
#include "options.hpp"
#include "polar_plot.hpp"
#include "series.hpp"
#include "series_plot.hpp"
#include "spectra.hpp"

#ifndef BUOYSPEC_VERSION
#define BUOYSPEC_VERSION "unknown"
#endif

namespace buoyspec::plot {
namespace {

void check_input(const std::string& input) {
  const std::filesystem::path in(input);
  std::error_code ec;
  if (!std::filesystem::exists(in, ec))
    throw RunError("cannot open " + printable(input) + ": no such file");
  if (std::filesystem::is_directory(in, ec)) throw RunError(printable(input) + " is a directory");
}

std::string display_name(const std::string& input) {
  return printable(std::filesystem::path(input).filename().string());
}

int run_series(const Options& o) {
  std::vector<SeriesFile> files;
  const double from = o.from ? stamp_hours(*o.from) : -1e300;
  const double to = o.to ? stamp_hours(*o.to) : 1e300;
  bool any = false;
  for (const std::string& input : o.inputs) {
    check_input(input);
    const std::string name = display_name(input);
    const FileKind kind = detect_kind(input);
    if (kind != FileKind::WaveRows)
      throw RunError(name + " is " + describe(kind) +
                      (kind == FileKind::Unknown || kind == FileKind::SpectralTable
                           ? ": not a spectrum or series file of buoyspec"
                           : ", not a series file: draw it without --series"));
    SeriesFile f{name, read_series(input)};
    std::erase_if(f.series.rows, [&](const SeriesRow& r) { return r.hours < from || r.hours > to; });
    any = any || !f.series.rows.empty();
    files.push_back(std::move(f));
  }
  if (!any)
    throw RunError("no rows between " + (o.from ? stamp_text(*o.from) : std::string("the start")) +
                    " and " + (o.to ? stamp_text(*o.to) : std::string("the end")) + " in " +
                    files.front().name + (files.size() > 1 ? " or the other files" : ""));
  SeriesDrawing d = draw_series(files, o.width > 0 ? o.width : 1200, format_of_name(o.output), o.output);
  if (o.verbose) {
    for (const PanelGeometry& g : d.panels)
      std::printf("panel %s x0=%.2f y0=%.2f x1=%.2f y1=%.2f t0=%.3f t1=%.3f v0=%g v1=%g\n",
                  g.name.c_str(), g.x0, g.y0, g.x1, g.y1, g.t0, g.t1, g.v0, g.v1);
    std::printf("picture width=%d height=%d\n", d.width, d.height);
    print_items(d.texts, d.marks);
  }
  return 0;
}

int run_polar(const Options& o, const std::string& input, FileKind kind) {
  const std::string name = display_name(input);
  PolarStyle style;
  style.width = o.width > 0 ? o.width : 1000;
  style.log = o.log;
  style.decades = o.decades;
  style.partitions = o.partitions;
  style.top = o.top;
  style.fmax = o.fmax;
  if (o.shoreline_orientation_deg) style.grid_frame.emplace(*o.shoreline_orientation_deg);

  std::unique_ptr<SpectrumReader> reader;
  if (kind == FileKind::HalfPlane) {
    if (!style.grid_frame)
      throw UsageError(name + " is " + describe(kind) +
                       ": give --shore DEG, the shoreline orientation typed in the dialogue");
    WindFrame frame = o.wind_frame;
    if (frame == WindFrame::Auto) {
      const WindEvidence evidence = infer_wind_frame(input);
      frame = evidence.frame;
      if (evidence.ambiguous) {
        style.wind_frame_assumed = true;
        std::fprintf(stderr,
                     "buoyspec-plot: note: every wind direction in %s lies between 0 and 90 "
                     "degrees; read as grid angles (--wind-frame compass if the run was made "
                     "without wind data)\n",
                     name.c_str());
      }
    }
    reader = open_half_plane(input, *style.grid_frame, frame);
  } else if (kind == FileKind::NetCdf) {
    reader = open_netcdf(input);
  } else {
    reader = open_full_2d(input);
  }

  if (!o.all_dir.empty()) {
    BatchOptions batch;
    batch.from = o.from;
    batch.to = o.to;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    batch.jobs = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : processors;
    BatchPictures pictures;
    BatchResult r = draw_all(*reader, name, style, o.all_format, o.all_dir, batch, pictures);
    std::string line = "buoyspec-plot: " + std::to_string(r.pictures) +
                       (r.pictures == 1 ? " picture" : " pictures") + " in " +
                       printable(o.all_dir) + ", " + stamp_text(r.first) + " to " +
                       stamp_text(r.last) + ", in " + duration_text(r.seconds);
    if (r.outside_window > 0)
      line += "; " + std::to_string(r.outside_window) +
              (r.outside_window == 1 ? " set" : " sets") + " outside --from/--to passed over";
    if (r.without_spectrum > 0)
      line += "; " + std::to_string(r.without_spectrum) +
              (r.without_spectrum == 1 ? " hour" : " hours") + " without a spectrum passed over";
    if (o.jobs > 0 && r.threads < static_cast<unsigned>(o.jobs))
      line += "; " + std::to_string(r.threads) + " drawn at a time (--jobs " +
              std::to_string(o.jobs) + ": the processors and the memory allow no more)";
    // Every picture is in its temporary file, synced; the summary comes
    // before they are all put in place, so that a standard output that
    // cannot take it leaves every earlier picture as it was. An interrupt
    // waits until they are in place or removed.
    StagingHold hold;
    if (pictures.lock.held()) pictures.staged.record_in(pictures.lock);
    pictures.staged.complete([&] {
      std::fprintf(stderr, "%s\n", line.c_str());
      if (o.verbose)
        std::printf("%ld pictures in %s, %s to %s\n", r.pictures, printable(o.all_dir).c_str(),
                    stamp_text(r.first).c_str(), stamp_text(r.last).c_str());
      if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw RunError(std::string("cannot write standard output: ") + std::strerror(errno));
    });
    pictures.lock.release();
    return 0;
  }

  PolarSpectrum set;
  std::int32_t first = 0, last = 0;
  long count = 0;
  bool found = false;
  while (reader->next(set)) {
    if (count++ == 0) first = set.stamp;
    last = set.stamp;
    if (!o.time || set.stamp == *o.time) {
      found = true;
      break;
    }
  }
  if (count == 0) throw RunError(name + " has no spectral sets");
  if (!found)
    throw RunError("no set with the time stamp " + stamp_text(*o.time) + " in " + name +
                    " (its sets run from " + stamp_text(first) + " to " + stamp_text(last) + ")");
  if (!set.has_spectrum)
    throw RunError(name + " holds no spectrum for " + stamp_text(set.stamp) +
                    " (its densities are fill values)");
  PolarGeometry g = draw_polar(set, name, style, format_of_name(o.output), o.output);
  if (o.verbose) {
    std::printf("polar centre=%.2f,%.2f radius=%.2f fmax=%.4f stamp=%s\n", g.cx, g.cy, g.radius,
                g.fmax, stamp_text(set.stamp).c_str());
    std::printf("picture width=%d height=%d\n", g.width, g.height);
    print_items(g.texts, g.marks);
  }
  return 0;
}

int run(const Options& o) {
  if (o.series) return run_series(o);
  const std::string& input = o.inputs.front();
  check_input(input);
  const std::string name = display_name(input);
  const FileKind kind = detect_kind(input);
  switch (kind) {
    case FileKind::SpectralTable:
    case FileKind::Unknown:
      throw RunError(name + (kind == FileKind::Unknown ? " is " : " is " + describe(kind) + ": ") +
                      "not a spectrum or series file of buoyspec");
    case FileKind::WaveRows:
      throw RunError(name + " is " + describe(kind) + ", a time series: draw it with --series");
    case FileKind::Full2d:
    case FileKind::HalfPlane:
    case FileKind::NetCdf:
      return run_polar(o, input, kind);
  }
  return 1;
}

}  // namespace
}  // namespace buoyspec::plot

// Cairo's text goes through fontconfig, which keeps its configuration for
// the life of the process and frees it only on a call the program cannot
// make through cairo. In a build with the leak checker, that one allocation
// is not reported; in any other build this function is never called.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  using namespace buoyspec::plot;
  // A signal removes the pictures half written (the threads that draw them
  // are waited for, interrupt.hpp); a closed pipe and a file size limit are
  // write errors with a message, not the end of the process.
  buoyspec::install_staging_cleanup();
  watch_for_interrupts();
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 0;
  try {
    Options o = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (o.help) {
      std::fputs(usage_text().c_str(), stdout);
    } else if (o.version) {
      std::printf("buoyspec-plot %s\n", BUOYSPEC_VERSION);
    } else {
      status = run(o);
    }
  } catch (const buoyspec::UsageError& e) {
    std::fputs(buoyspec::cli::usage_error_text("buoyspec-plot", e.what()).c_str(), stderr);
    status = buoyspec::kExitUsage;
  } catch (const std::exception& e) {
    if (interrupted()) await_the_end();
    std::fprintf(stderr, "buoyspec-plot: %s\n", e.what());
    status = 1;
  }
  cairo_debug_reset_static_data();
  return status;
}
