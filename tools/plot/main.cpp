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

#include <unistd.h>

#include "batch.hpp"
#include "fields/progress.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "file_kind.hpp"
#include "formats/stamps.hpp"
#include "frequency_spectra.hpp"
#include "interrupt.hpp"
#include "netcdf_spectra.hpp"
#include "options.hpp"
#include "polar_plot.hpp"
#include "series.hpp"
#include "series_plot.hpp"
#include "spectra.hpp"
#include "spectrogram_plot.hpp"
#include "spectrum_plot.hpp"

#ifndef BUOYSPEC_VERSION
// Printed by --version when the build does not define the macro.
#define BUOYSPEC_VERSION "unknown"
#endif

namespace buoyspec::plot {
namespace {

// Run before a file's kind is detected, so that a missing file or a directory gets its own
// message. The error-code overloads return false instead of throwing when the path cannot be
// examined.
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

// "812 bytes", "52 kB", "1.3 MB".
std::string size_text(std::uintmax_t bytes) {
  char buf[32];
  // The units are powers of 1000, not 1024: 52300 bytes give "52 kB" and 1300000 give "1.3 MB".
  if (bytes < 1000)
    std::snprintf(buf, sizeof buf, "%ju bytes", bytes);
  else if (bytes < 1000000)
    std::snprintf(buf, sizeof buf, "%.0f kB", static_cast<double>(bytes) / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

// The end of a run that drew one picture: which, and how large, unless -q.
void say_written(const Options& o) {
  if (o.quiet) return;
  // The picture is already written, so a size that cannot be read is no failure: the message then
  // leaves out the brackets.
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(o.output, ec);
  std::fprintf(stderr, "buoyspec-plot: wrote %s%s\n", printable(o.output).c_str(),
               ec ? "" : (" (" + size_text(bytes) + ")").c_str());
}

bool wants_progress(const Options& o) { return progress_wanted(STDERR_FILENO, o.quiet); }

// The spectrum file's kind, or a RunError that says what the file is.
FileKind spectrum_kind(const std::string& input) {
  check_input(input);
  const std::string name = display_name(input);
  const FileKind kind = detect_kind(input);
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a FileKind is added. The kinds that can be drawn leave the switch by break; the others
  // throw.
  switch (kind) {
    case FileKind::SpectralTable:
    case FileKind::Unknown:
      throw RunError(name + (kind == FileKind::Unknown ? " is " : " is " + describe(kind) + ": ") +
                      "not a spectrum or series file of buoyspec");
    case FileKind::WaveRows:
    case FileKind::CsvExport:
      throw RunError(name + " is " + describe(kind) + ", a time series: draw it with --series");
    case FileKind::Full2d:
    case FileKind::HalfPlane:
    case FileKind::NetCdf:
      break;
  }
  return kind;
}

// A reader of the sets' energy against frequency: a *.eng file's directions
// are summed away, so any shoreline orientation reads it (the one given, or
// 0), and its wind is not drawn.
std::unique_ptr<SpectrumReader> open_for_frequencies(const std::string& input, FileKind kind,
                                                     const Options& o) {
  // The wind frame is given outright as Grid, because the wind is not drawn here; run_polar, which
  // does need it, works Auto out from the file first.
  if (kind == FileKind::HalfPlane)
    return open_half_plane(input, GridFrame(o.shoreline_orientation_deg.value_or(0)), WindFrame::Grid);
  if (kind == FileKind::NetCdf) return open_netcdf(input);
  return open_full_2d(input);
}

// The colour scale or density axis and the frequency axis as asked for.
ChartStyle chart_style(const Options& o, int default_width) {
  // A width of 0 or less counts as not given and takes the caller's default: 1200 for the
  // spectrogram, 1000 for the spectrum.
  ChartStyle style;
  style.width = o.width > 0 ? o.width : default_width;
  style.log = o.log;
  style.decades = o.decades;
  style.top = o.top;
  style.fmax = o.fmax;
  return style;
}

// Reads the inputs one after the other, reduces each set in the span to energy against frequency,
// sorts the sets by time across files and draws them as one picture.
int run_spectrogram(const Options& o) {
  // An end not given becomes a number far beyond the hours of a stamp, so the one comparison in
  // the loop serves open and closed spans alike. Both ends are inclusive.
  const double from = o.from ? stamp_hours(*o.from) : -1e300;
  const double to = o.to ? stamp_hours(*o.to) : 1e300;
  std::vector<FrequencySpectrum> sets;
  std::vector<FileKind> kinds;
  // The kinds of all inputs are settled before the first is read, so a wrong last file is refused
  // at once and not after the long reading.
  for (const std::string& input : o.inputs) kinds.push_back(spectrum_kind(input));
  const std::string first = display_name(o.inputs.front());
  const std::string source =
      o.inputs.size() == 1 ? first : first + " and " + std::to_string(o.inputs.size() - 1) +
                                         (o.inputs.size() == 2 ? " other file" : " other files");
  {
    // Reading is the long part: a year of 2-D sets takes a while.
    ProgressMeter progress(STDERR_FILENO, wants_progress(o), first, "sets");
    for (std::size_t i = 0; i < o.inputs.size(); ++i) {
      std::unique_ptr<SpectrumReader> reader = open_for_frequencies(o.inputs[i], kinds[i], o);
      PolarSpectrum set;
      while (reader->next(set)) {
        const double hours = stamp_hours(set.stamp);
        // Only the reduced spectrum is kept, not the 2-D set, which the next call of the reader
        // overwrites. Sets outside the span are dropped here but still count as progress below.
        if (hours >= from && hours <= to) sets.push_back(frequency_spectrum_of(set));
        // Each file counts as an equal share whatever its size: halfway through the second of two
        // files, this is (1 + 0.5) / 2 = 0.75.
        const double read = (static_cast<double>(i) + reader->fraction_read()) /
                            static_cast<double>(o.inputs.size());
        // The number of sets is not known beforehand, so the total is estimated from the part
        // read: with 149 sets done and this one at 0.75, it is 150 / 0.75 = 200. Very small parts
        // are skipped, as dividing by them would give wild totals, or fail at 0.
        if (read > 0.001)
          progress.set_total(std::lround(static_cast<double>(progress.done() + 1) / read));
        progress.advance();
      }
    }
  }
  // Every set in time order; sets of one hour in the order read.
  std::stable_sort(sets.begin(), sets.end(), [](const FrequencySpectrum& a, const FrequencySpectrum& b) {
    return a.hours < b.hours;
  });
  // none_of is also true of an empty list, so this catches both no sets in the span and sets
  // without a spectrum; the message tells them apart. If at least one set has a spectrum, those
  // without stay in the list handed to the drawing.
  if (std::none_of(sets.begin(), sets.end(), [](const FrequencySpectrum& s) { return s.has_spectrum; }))
    throw RunError(sets.empty() ? "no sets between " +
                                      (o.from ? stamp_text(*o.from) : std::string("the start")) +
                                      " and " + (o.to ? stamp_text(*o.to) : std::string("the end")) +
                                      " in " + source
                                : source + " holds no spectrum in the span drawn");
  const SpectrogramGeometry g = draw_spectrogram(sets, source, o.inputs.size(), chart_style(o, 1200),
                                                 format_of_name(o.output), o.output);
  if (o.verbose) {
    const ChartFrame& f = g.frame;
    std::printf("spectrogram x0=%.2f y0=%.2f x1=%.2f y1=%.2f t0=%.3f t1=%.3f fmax=%.4f hs1=%g sets=%zu\n",
                f.x0, f.y0, f.x1, f.y1, g.t0, g.t1, g.fmax, g.hs_top, g.sets);
    print_picture(g);
  }
  say_written(o);
  return 0;
}

// Collects one curve for each file and hour asked for, ordered by file and then by the order of
// the hours: two files and three hours give six curves. A missing hour in one file ends the run
// before anything is drawn.
int run_spectrum(const Options& o) {
  std::vector<SpectrumCurve> curves;
  for (const std::string& input : o.inputs) {
    const FileKind kind = spectrum_kind(input);
    const std::string name = display_name(input);
    std::unique_ptr<SpectrumReader> reader = open_for_frequencies(input, kind, o);
    // Each hour asked for, or the file's first; in the order asked.
    std::vector<std::optional<FrequencySpectrum>> found(std::max<std::size_t>(1, o.times.size()));
    std::int32_t first = 0, last = 0;
    long count = 0;
    PolarSpectrum set;
    while (reader->next(set)) {
      // first and last serve only the message about a missing hour. The loop breaks early only
      // when each slot is filled, so when that message is needed the file was read to its end and
      // last is its final set.
      if (count++ == 0) first = set.stamp;
      last = set.stamp;
      for (std::size_t t = 0; t < found.size(); ++t)
        if (!found[t] && (o.times.empty() || o.times[t] == set.stamp)) found[t] = frequency_spectrum_of(set);
      // Stops reading once nothing is left to look for. A slot keeps the first set that matches
      // it, so a repeated stamp later in the file changes nothing, and an hour asked for twice
      // fills both its slots from the same set.
      if (std::all_of(found.begin(), found.end(), [](const auto& f) { return f.has_value(); })) break;
    }
    // Must come before the loop below: without hours asked for, the single slot is filled by any
    // first set, so past this check an empty slot means that o.times has an entry t to name.
    if (count == 0) throw RunError(name + " has no spectral sets");
    for (std::size_t t = 0; t < found.size(); ++t) {
      if (!found[t])
        throw RunError("no set with the time stamp " + stamp_text(o.times[t]) + " in " + name +
                       " (its sets run from " + stamp_text(first) + " to " + stamp_text(last) + ")");
      if (!found[t]->has_spectrum)
        throw RunError(name + " holds no spectrum for " + stamp_text(found[t]->stamp) +
                       " (its densities are fill values)");
      // The spectrum is moved out of its slot, which is not read again; found is built anew for
      // the next file.
      curves.push_back({name, std::move(*found[t])});
    }
  }
  const SpectrumGeometry g = draw_spectrum(curves, chart_style(o, 1000), format_of_name(o.output), o.output);
  if (o.verbose) {
    const ChartFrame& f = g.frame;
    std::printf("spectrum x0=%.2f y0=%.2f x1=%.2f y1=%.2f fmax=%.4f e0=%g e1=%g log=%d curves=%zu\n",
                f.x0, f.y0, f.x1, f.y1, g.fmax, g.bottom, g.top, g.log ? 1 : 0, curves.size());
    print_picture(g);
  }
  say_written(o);
  return 0;
}

// A file of a series read as its kind, which its name tells (series_key);
// a file that holds another kind is refused, saying what it holds.
Series read_series_file(const std::string& input, const SeriesGroup& group) {
  check_input(input);
  const std::string name = display_name(input);
  const FileKind kind = detect_kind(input);
  // The name decides what the file should be and detect_kind what it is; the file is read only
  // where the two agree, save for the CSV case below.
  const SeriesSource wanted = source_of_kind(group.key.kind);
  if (kind == FileKind::WaveRows && wanted == SeriesSource::WaveRows) return read_series(input);
  if (kind == FileKind::NetCdf && wanted == SeriesSource::NetcdfExport)
    return read_netcdf_series(input);
  // A *.csv that is not the export gets the CSV reader's words for why.
  if ((kind == FileKind::CsvExport || kind == FileKind::Unknown) && wanted == SeriesSource::CsvExport)
    return read_csv_series(input);
  // A spectrum file is no part of a series whatever its name, so the message points to the other
  // way of drawing it instead of explaining the name endings.
  if (kind == FileKind::Full2d || kind == FileKind::HalfPlane)
    throw RunError(name + " is " + describe(kind) + ", not a series file: draw it without --series");
  if (kind == FileKind::Unknown || kind == FileKind::SpectralTable)
    throw RunError(name + (kind == FileKind::Unknown ? " is " : " is " + describe(kind) + ": ") +
                   "not a spectrum or series file of buoyspec");
  // What gets this far is a series file of a kind other than its name promises. The first other
  // path of the group is named too, to show which files it was put together with.
  std::string others;
  for (const std::string& path : group.paths)
    if (path != input && others.empty()) others = ", with " + display_name(path);
  throw RunError(name + " is " + describe(kind) + ", but its name makes it one of the series " +
                 printable(group.key.station) + " " + group.key.kind + " (" +
                 kind_contents(group.key.kind) + others +
                 "): the files of one series are of one kind, told by the ending of their names: "
                 ".nc the NetCDF export, .csv the CSV export, .dat half-plane parameters, any "
                 "other wave-parameter rows");
}

// Draws one SeriesFile for each group of the options: the group's files are read, joined into one
// series and then cut to the span asked for.
int run_series(const Options& o) {
  std::vector<SeriesFile> files;
  const double from = o.from ? stamp_hours(*o.from) : -1e300;
  const double to = o.to ? stamp_hours(*o.to) : 1e300;
  bool any = false;
  for (const SeriesGroup& group : o.series_groups) {
    // In the braces of SeriesFile below, initializers are evaluated left to right, so the name is
    // copied out of parts before join_series takes them over. Moving the name after the series
    // would read a moved-from vector.
    std::vector<SeriesPart> parts;
    for (const std::string& input : group.paths)
      parts.push_back({display_name(input), read_series_file(input, group)});
    // One file keeps its name; the files of a station and kind are named by
    // both ("41010*.out").
    SeriesFile f{group.paths.size() == 1 ? parts.front().name
                                         : printable(group.key.station) + group.key.kind,
                 join_series(std::move(parts), group.key), group.paths.size()};
    // The cut comes after the join, so join_series sees the rows of each file whole. Rows exactly
    // at from or to are kept.
    std::erase_if(f.series.rows, [&](const SeriesRow& r) { return r.hours < from || r.hours > to; });
    // A group left without rows stays in the list; only when all groups are empty does the run end
    // with an error.
    any = any || !f.series.rows.empty();
    files.push_back(std::move(f));
  }
  if (!any)
    throw RunError("no rows between " + (o.from ? stamp_text(*o.from) : std::string("the start")) +
                    " and " + (o.to ? stamp_text(*o.to) : std::string("the end")) + " in " +
                    files.front().name + (files.size() > 1 ? " or the other files" : ""));
  SeriesDrawing d = draw_series(files, o.width > 0 ? o.width : 1200, format_of_name(o.output), o.output);
  for (const std::string& why : d.left_out)
    std::fprintf(stderr, "buoyspec-plot: note: %s; its panel is left out\n", why.c_str());
  // These lines go to standard output, whereas the notes and the closing message go to standard
  // error, so the two can be redirected apart.
  if (o.verbose) {
    for (const PanelGeometry& g : d.panels)
      std::printf("panel %s x0=%.2f y0=%.2f x1=%.2f y1=%.2f t0=%.3f t1=%.3f v0=%g v1=%g\n",
                  g.name.c_str(), g.x0, g.y0, g.x1, g.y1, g.t0, g.t1, g.v0, g.v1);
    print_picture(d);
  }
  say_written(o);
  return 0;
}

// Draws one set as a polar picture or, with a directory for all of them, each set the batch takes.
// Both ways share the style and the reader set up first.
int run_polar(const Options& o, const std::string& input, FileKind kind) {
  const std::string name = display_name(input);
  PolarStyle style;
  style.width = o.width > 0 ? o.width : 1000;
  style.log = o.log;
  style.decades = o.decades;
  style.partitions = o.partitions;
  style.top = o.top;
  style.fmax = o.fmax;
  // Left empty when no orientation was given, which is how the half-plane branch below can tell a
  // missing value from an orientation of 0.
  if (o.shoreline_orientation_deg) style.grid_frame.emplace(*o.shoreline_orientation_deg);

  std::unique_ptr<SpectrumReader> reader;
  if (kind == FileKind::HalfPlane) {
    // Thrown as a UsageError, not a RunError, because the command line lacks something; main then
    // answers with the usage text and its own exit status.
    if (!style.grid_frame)
      throw UsageError(name + " is " + describe(kind) +
                       ": give --shore DEG, the shoreline orientation typed in the dialogue");
    WindFrame frame = o.wind_frame;
    // Auto is resolved here, before the reader is opened, so the reader gets a definite frame. A
    // frame given on the command line skips the inference and its note.
    if (frame == WindFrame::Auto) {
      const WindEvidence evidence = infer_wind_frame(input);
      frame = evidence.frame;
      if (evidence.ambiguous) {
        // Carried in the style so that the drawing, too, knows the frame was assumed. The note on
        // standard error appears even with -q.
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
    // hardware_concurrency may return 0 when the number is unknown, which would leave the batch
    // without a thread.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    batch.jobs = o.jobs > 0 ? static_cast<unsigned>(o.jobs) : processors;
    batch.progress = wants_progress(o);
    BatchPictures pictures;
    BatchResult r = draw_all(*reader, name, style, o.all_format, o.all_dir, batch, pictures);
    // The whole summary is put together before the pictures are put in place, so that the step
    // below only has to print it.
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
    // Said only when a number was asked for and not reached: with --jobs 16 and 8 threads the line
    // ends in "8 drawn at a time (--jobs 16: ...)". Without --jobs the number used goes
    // unmentioned.
    if (o.jobs > 0 && r.threads < static_cast<unsigned>(o.jobs))
      line += "; " + std::to_string(r.threads) + " drawn at a time (--jobs " +
              std::to_string(o.jobs) + ": the processors and the memory allow no more)";
    // Every picture is in its temporary file, synced; the summary comes
    // before they are all put in place, so that a standard output that
    // cannot take it leaves every earlier picture as it was. An interrupt
    // waits until they are in place or removed.
    StagingHold hold;
    // Done before complete starts, and only if the lock is held.
    if (pictures.lock.held()) pictures.staged.record_in(pictures.lock);
    pictures.staged.complete([&] {
      if (!o.quiet) std::fprintf(stderr, "%s\n", line.c_str());
      if (o.verbose)
        std::printf("%ld pictures in %s, %s to %s\n", r.pictures, printable(o.all_dir).c_str(),
                    stamp_text(r.first).c_str(), stamp_text(r.last).c_str());
      // Standard output is buffered, so a full disk may show only when it is flushed. ferror also
      // catches a write that failed earlier. The throw has to happen inside this callback to stop
      // the pictures from being put in place.
      if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw RunError(std::string("cannot write standard output: ") + std::strerror(errno));
    });
    // Reached only after complete has returned, so the lock is still held while the pictures are
    // put in place.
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
    // Without a time asked for, the first set matches. The break leaves the set wanted in set,
    // where the code after the loop uses it.
    if (!o.time || set.stamp == *o.time) {
      found = true;
      break;
    }
  }
  if (count == 0) throw RunError(name + " has no spectral sets");
  // Past the count check, a set not found means that a time was asked for, since otherwise the
  // first one would have matched; so o.time holds a value here. The loop then also reached the
  // end, and last is the file's final stamp.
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
    print_picture(g);
  }
  say_written(o);
  return 0;
}

// The first mode set wins, in the order series, spectrogram, spectrum; the polar picture is what
// remains. It draws the first input only, and its kind is checked before run_polar starts.
int run(const Options& o) {
  if (o.series) return run_series(o);
  if (o.spectrogram) return run_spectrogram(o);
  if (o.spectrum) return run_spectrum(o);
  const std::string& input = o.inputs.front();
  return run_polar(o, input, spectrum_kind(input));
}

}  // namespace
}  // namespace buoyspec::plot

// Cairo's text goes through fontconfig, which keeps its configuration for
// the life of the process and frees it only on a call the program cannot
// make through cairo. In a build with the leak checker, that one allocation
// is not reported; in any other build this function is never called.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Keeps the leak checker from printing a list of the suppressions it matched at the end of a run.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Sets up the signals before the options are parsed, so they are in force before a picture is
// begun, then runs the mode asked for and turns exceptions into a message and an exit status.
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
    // Handlers are tried in order, so this one stands before the handler for std::exception, which
    // would give status 1 and no usage text.
    std::fputs(buoyspec::cli::usage_error_text("buoyspec-plot", e.what()).c_str(), stderr);
    status = buoyspec::kExitUsage;
  } catch (const std::exception& e) {
    // An error that surfaces once an interrupt has come may be only its consequence, so
    // await_the_end is called before a message is printed.
    if (interrupted()) await_the_end();
    std::fprintf(stderr, "buoyspec-plot: %s\n", e.what());
    status = 1;
  }
  // Frees the caches cairo keeps for the whole process, so that a leak checker does not count
  // them. Cairo objects must be gone by then, which is why this stands after the try block, where
  // the locals of run have been destroyed on success and on error alike.
  cairo_debug_reset_static_data();
  return status;
}
