#include "driver/archive_run.hpp"

#include <cerrno>
#include <exception>
#include <unistd.h>

#include "driver/station_lookup.hpp"
#include "driver/warnings.hpp"
#include "fields/console.hpp"
#include "fields/run_error.hpp"
#include "output/exports.hpp"

namespace buoyspec {
namespace {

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

void end_of_run(const RunSummary& summary, TextSink& console) {
  list_line(console, {" "});
  list_line(console, {"station id number = ", summary.station});
  list_line(console, {"ending wave parameter time stamp = ", summary.met_stamp});
  list_line(console, {"ending wave spectrum  time stamp = ", summary.spectral_stamp});
  console.flush();
}

}  // namespace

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
  for (OpenedOutput& o : files.outputs())
    outputs->file(o.role)->attach(o.file->release_fd(), o.path);
  outputs->start();
  const RunSummary summary =
      run_engine(archive, settings.window, settings.estimator, *outputs, console, seen,
                 settings.thread_shares().estimates);
  archive.close();
  outputs->finish();
  // Every file synced, the summary shown, then all renamed at once: a
  // summary that cannot be written (a closed or full standard output)
  // leaves every earlier file as it was.
  StagedCommit commit;
  files.add_to(commit);
  outputs->add_to(commit);
  commit.complete([&] { end_of_run(summary, console); });
  files.release_lock();
  completed = true;
}

void ArchiveRun::abandon() noexcept {
  archive.close();
  if (outputs) outputs->abandon();
  files.abandon_outputs();
}

std::vector<std::string> ArchiveRun::warnings(const Settings& settings) const {
  return run_warnings(settings, seen, outputs ? outputs->findings() : OutputFindings{},
                      completed);
}
void tell_warnings(int fd, const std::vector<std::string>& warnings, const std::string& prefix) {
  std::string text;
  for (const std::string& w : warnings) text += "buoyspec: " + prefix + "warning: " + w + "\n";
  write_all(fd, text);
}

// One archive without prompts: its files opened in the dialogue's order and
// with its checks, then the same run.
JobOutcome run_job(const Settings& given, TextSink& console) {
  JobOutcome outcome;
  auto run = std::make_unique<ArchiveRun>();
  Settings settings = given;
  find_station_facts(settings);
  try {
    run->files.open_archive(run->archive, settings.archive_path);
    const std::vector<NamedOutput> outputs = settings.outputs();
    std::vector<NamedOutput> every_file = outputs;
    for (const NamedOutput& o : settings.export_outputs()) every_file.push_back(o);
    run->files.claim(settings.archive_path, every_file);
    for (const NamedOutput& o : outputs) run->files.open_output(o);
    run->execute(settings, console);
  } catch (const RunError& e) {
    outcome.error = e.what();
  } catch (const std::bad_alloc&) {
    outcome.error = "out of memory";
  } catch (const std::exception& e) {
    outcome.error = std::string("internal error: ") + e.what();
  }
  if (!outcome.error.empty()) {
    console.close_quietly();
    run->abandon();
    outcome.status = 1;
  }
  outcome.hours = run->seen.kept_hours;
  outcome.sets = run->seen.spectral_sets;
  outcome.warnings = run->warnings(settings);
  return outcome;
}

}  // namespace buoyspec
