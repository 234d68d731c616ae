/*
 * Carries one archive's run from its settings to finished files and a report of what happened. The
 * job frame calls a body that opens the archive, stages the outputs and executes the run, then
 * turns the result or the exception into an outcome. Staging has to come before execution, because
 * execution hands the staged descriptors to the output set. The run object is the shared state:
 * what the engine saw and whether the run completed are read from it afterwards to build the
 * warnings and the list of written files.
 */
#include "driver/archive_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/run_progress.hpp"
#include "driver/series.hpp"
#include "driver/station_lookup.hpp"
#include "driver/warnings.hpp"
#include "fields/console.hpp"
#include "fields/run_error.hpp"
#include "output/exports.hpp"

namespace buoyspec {
namespace {

// The wave parameter set is the fallback: both WaveParameters and Other leave the switch and reach
// the last return.
std::unique_ptr<OutputSet> option_output_set(const Settings& s) {
  switch (s.option) {
    case OutputOption::FullPlane: return make_full_plane_output();
    case OutputOption::Boundary: return make_boundary_output(s.boundary());
    case OutputOption::WaveParameters:
    case OutputOption::Other: break;
  }
  return make_wave_parameter_output();
}

// The option's output set, wrapped by the exports when the run has any.
std::unique_ptr<OutputSet> output_set_for(const Settings& s) {
  std::unique_ptr<OutputSet> outputs = option_output_set(s);
  const ExportSettings exports = s.exports();
  if (!exports.any()) return outputs;
  return make_export_output(std::move(outputs), exports);
}

// The flush pushes the lines out while the commit is still waiting on this call, so that a failed
// write can show before the files are renamed.
void end_of_run(const RunSummary& summary, TextSink& console) {
  list_line(console, {" "});
  list_line(console, {"station id number = ", summary.station});
  list_line(console, {"ending wave parameter time stamp = ", summary.met_stamp});
  list_line(console, {"ending wave spectrum  time stamp = ", summary.spectral_stamp});
  console.flush();
}

}  // namespace

// A partial write drops only what was taken: if 4 of 10 bytes go out, the loop tries again with
// the other 6. An interrupted call is repeated with the same text.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ArchiveRun::execute(const Settings& settings, TextSink& console) {
  outputs = output_set_for(settings);
  // The descriptor moves from the staged file to the output set here, while the staged file itself
  // stays in `files` for the commit or the abandoning.
  for (OpenedOutput& o : files.outputs())
    outputs->file(o.role)->attach(o.file->release_fd(), o.path);
  outputs->start();
  LineInput& lines = input ? *input : static_cast<LineInput&>(archive);
  const RunSummary summary =
      run_engine(lines, settings.window, settings.estimator, *outputs, console, seen, progress,
                 settings.thread_shares().estimates);
  archive.close();
  input.reset();
  outputs->finish();
  // Every file synced, the summary shown, then all renamed at once: a
  // summary that cannot be written (a closed or full standard output)
  // leaves every earlier file as it was.
  StagedCommit commit;
  files.add_to(commit);
  outputs->add_to(commit);
  commit.complete([&] { end_of_run(summary, console); });
  files.release_lock();
  // Set last, so an exception from any earlier step leaves it false and no files are reported as
  // written.
  completed = true;
}

void ArchiveRun::abandon() noexcept {
  archive.close();
  input.reset();
  // A failure before execute has made the output set leaves this pointer null.
  if (outputs) outputs->abandon();
  files.abandon_outputs();
}

std::vector<std::string> ArchiveRun::warnings(const Settings& settings) const {
  // Without an output set there are no findings to pass, so a run that failed early still gets its
  // warnings from the settings and from what was seen.
  return run_warnings(settings, seen, outputs ? outputs->findings() : OutputFindings{},
                      completed);
}
void tell_warnings(int fd, const std::vector<std::string>& warnings, const std::string& prefix) {
  std::string text;
  for (const std::string& w : warnings) text += "buoyspec: " + prefix + "warning: " + w + "\n";
  write_all(fd, text);
}

std::vector<WrittenFile> written_files(const Settings& settings, const OutputFindings& findings) {
  std::vector<std::string> paths;
  for (const NamedOutput& o : settings.outputs()) paths.push_back(o.path);
  for (const ExportRequest& r : settings.requested_exports) paths.push_back(r.path);
  for (const LayoutSplit& split : findings.layout_splits)
    paths.insert(paths.end(), split.files.begin(), split.files.end());
  std::vector<WrittenFile> files;
  for (const std::string& path : paths) {
    // A path named twice, for example by an export request and again by a layout split, is listed
    // once, at its first place.
    if (std::any_of(files.begin(), files.end(),
                    [&path](const WrittenFile& f) { return f.path == path; }))
      continue;
    struct stat st {};
    std::uintmax_t bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    // An export folder (XBeach's): the files in it.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // The folder's own size is replaced by the sum of the regular files directly in it; names
      // beginning with a dot and anything in subfolders are left out.
      bytes = 0;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(path, ec))
        if (e.is_regular_file(ec) && e.path().filename().string().front() != '.')
          bytes += e.file_size(ec);
    }
    files.push_back({path, bytes});
  }
  return files;
}

std::string written_text(const std::vector<WrittenFile>& files, const std::string& prefix) {
  std::string text;
  for (const WrittenFile& f : files) {
    char size[48];
    const double b = static_cast<double>(f.bytes);
    // Units are decimal: 999 shows as "999 bytes", 1500 as "1.5 kB" and 2345678 as "2.3 MB".
    if (f.bytes < 1000)
      std::snprintf(size, sizeof size, "%ju bytes", f.bytes);
    else if (b < 1e6)
      std::snprintf(size, sizeof size, "%.1f kB", b / 1e3);
    else if (b < 1e9)
      std::snprintf(size, sizeof size, "%.1f MB", b / 1e6);
    else
      std::snprintf(size, sizeof size, "%.1f GB", b / 1e9);
    text += "buoyspec: " + prefix + "wrote " + printable(f.path) + " (" + size + ")\n";
  }
  return text;
}

std::string notes_text(const std::vector<std::string>& notes, const std::string& prefix) {
  std::string text;
  for (const std::string& n : notes) text += "buoyspec: " + prefix + "note: " + n + "\n";
  return text;
}

// `settings` is a reference to a pointer because the body may set it while running. It may still
// be null after a failure, which skips the warnings, but a body that completes the run must have
// set it, since the list of written files dereferences it.
JobOutcome guarded_job(ArchiveRun& run, TextSink& console, JobProgress* progress,
                       const Settings*& settings, const std::function<void()>& body) {
  JobOutcome outcome;
  try {
    body();
  } catch (const UsageError& e) {
    outcome.error = e.what();
    outcome.status = kExitUsage;
  } catch (const RunError& e) {
    outcome.error = e.what();
  } catch (const std::bad_alloc&) {
    outcome.error = "out of memory";
  } catch (const std::exception& e) {
    outcome.error = std::string("internal error: ") + e.what();
  }
  if (progress != nullptr) progress->done();
  if (!outcome.error.empty()) {
    console.close_quietly();
    run.abandon();
    // Only a UsageError has set a status by now; every other error gets the general failure
    // status.
    if (outcome.status == 0) outcome.status = kExitFailure;
  }
  // The counts are copied after a failure too, so they show how far the run got.
  outcome.hours = run.seen.kept_hours;
  outcome.sets = run.seen.spectral_sets;
  if (settings != nullptr) outcome.warnings = run.warnings(*settings);
  if (run.completed) outcome.written = written_files(*settings, run.outputs->findings());
  return outcome;
}

void stage_outputs(RunFiles& files, const Settings& settings,
                   const std::vector<std::string>& inputs) {
  const std::vector<NamedOutput> outputs = settings.outputs();
  std::vector<NamedOutput> every_file = outputs;
  for (const NamedOutput& o : settings.export_outputs()) every_file.push_back(o);
  // The claim covers the export files as well, but only the option's own files are opened below.
  files.claim(inputs, every_file);
  for (const NamedOutput& o : outputs) files.open_output(o);
}

// One archive without prompts: its files opened in the dialogue's order and
// with its checks, then the same run.
JobOutcome run_job(const Settings& given, TextSink& console, JobProgress* progress) {
  auto run = std::make_unique<ArchiveRun>();
  Settings settings = given;
  find_station_facts(settings);
  // The pointer is known from the start here, so even a failure to open the archive gets its
  // warnings. The copy it points to outlives the call that uses it.
  const Settings* known = &settings;
  return guarded_job(*run, console, progress, known, [&] {
    // A batch may have set the span already, so it is worked out only when missing. If the archive
    // yields no span, the progress goes on without one.
    if (progress != nullptr && progress->enabled() && !progress->has_span())
      if (const std::optional<HourSpan> span = archive_span(settings.archive_path))
        progress->set_span(window_hours(settings.window, *span));
    run->progress = progress;
    run->files.open_archive(run->archive, settings.archive_path);
    stage_outputs(run->files, settings, {settings.archive_path});
    run->execute(settings, console);
  });
}

}  // namespace buoyspec
