#include "driver/run.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "archive/line_decoder.hpp"
#include "driver/command_line.hpp"
#include "driver/dialogue.hpp"
#include "driver/engine.hpp"
#include "driver/warnings.hpp"
#include "fields/console.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"
#include "formats/station_file.hpp"
#include "output/exports.hpp"

#ifndef BUOYSPEC_VERSION
#define BUOYSPEC_VERSION "unknown"
#endif

namespace buoyspec {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

// The station of an archive for its station file: that of its first line,
// or the number its name NNNNN_YY.MM begins with; 0 when neither has one.
std::int32_t station_of_archive(const std::string& path) {
  LineSource source;
  try {
    RunFiles().open_archive(source, path);
    std::string_view line;
    if (source.next(line)) {
      const EnvelopeRecord e = LineDecoder().envelope(line, {source.name(), 1, 1});
      source.close();
      if (e.station > 0) return e.station;
    }
  } catch (const RunError&) {
    // The run itself will say what is wrong with the archive.
  }
  source.close();
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.size() >= 6 && name[5] == '_' &&
      std::all_of(name.begin(), name.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
    return std::stoi(name.substr(0, 5));
  return 0;
}

// The buoy's position for the exports, when the command line gave none:
// the station file beside the archive.
void find_position(Settings& s) {
  if (!s.exports().any() || s.position) return;
  const std::int32_t station = station_of_archive(s.archive_path);
  if (station == 0) return;
  const std::string dir = std::filesystem::path(s.archive_path).parent_path().string();
  const std::string path = station_file_path(dir, station);
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  const std::optional<StationInfo> info = parse_station_file(text.str(), error);
  if (!info) {
    s.position_note = "the station file " + printable(path) + " does not read (" + error +
                      "): the exports carry no position";
  } else if (info->station != 0 && info->station != station) {
    s.position_note = "the station file " + printable(path) + " is of station " +
                      std::to_string(info->station) + ", not " + std::to_string(station) +
                      ": the exports carry no position";
  } else if (!info->latitude_deg || !info->longitude_deg) {
    s.position_note = "the station file " + printable(path) +
                      " holds no latitude and longitude: the exports carry no position";
  } else {
    s.position = GeoPosition{*info->latitude_deg, *info->longitude_deg};
  }
}

void end_of_run(const RunSummary& summary, TextSink& console) {
  list_line(console, {" "});
  list_line(console, {"station id number = ", summary.station});
  list_line(console, {"ending wave parameter time stamp = ", summary.met_stamp});
  list_line(console, {"ending wave spectrum  time stamp = ", summary.spectral_stamp});
  console.flush();
}

// Everything one archive's run holds, so that a failure can close it.
struct ArchiveRun {
  LineSource archive;
  RunFiles files;
  std::unique_ptr<OutputSet> outputs;
  RunDiagnostics seen;
  bool completed = false;

  // The run once the archive is open and the outputs staged: the output set
  // takes the files and writes its headers; the engine runs; the files are
  // closed and put in place together, then the summary is printed.
  void execute(const Settings& settings, TextSink& console) {
    outputs = output_set_for(settings);
    for (OpenedOutput& o : files.outputs())
      outputs->file(o.role)->attach(o.file->release_fd(), o.path);
    outputs->start();
    const RunSummary summary =
        run_engine(archive, settings.window, settings.estimator, *outputs, console, seen);
    archive.close();
    outputs->finish();
    files.commit_outputs();
    outputs->commit();
    end_of_run(summary, console);
    completed = true;
  }

  // After a failure the staged files are removed: the earlier files stay as
  // they were.
  void abandon() noexcept {
    archive.close();
    if (outputs) outputs->abandon();
    files.abandon_outputs();
  }

  std::vector<std::string> warnings(const Settings& settings) const {
    return run_warnings(settings, seen, outputs ? outputs->findings() : OutputFindings{},
                        completed);
  }
};

void tell_warnings(int fd, const std::vector<std::string>& warnings, const std::string& prefix) {
  std::string text;
  for (const std::string& w : warnings) text += "buoyspec: " + prefix + "warning: " + w + "\n";
  write_all(fd, text);
}

// --- The dialogue -------------------------------------------------------

struct DialogueRun {
  TextSink console;
  AnswerSource answers;
  ArchiveRun run;
};

// --- The command line ---------------------------------------------------

struct JobOutcome {
  int status = 0;
  long hours = 0;
  long sets = 0;
  std::string error;
  std::vector<std::string> warnings;
  std::string console;  // standard output of a job of a batch
};

// One archive without prompts: its files opened in the dialogue's order and
// with its checks, then the same run.
JobOutcome run_job(const Settings& given, TextSink& console) {
  JobOutcome outcome;
  auto run = std::make_unique<ArchiveRun>();
  Settings settings = given;
  find_position(settings);
  try {
    run->files.open_archive(run->archive, settings.archive_path);
    const std::vector<NamedOutput> outputs = settings.outputs();
    std::vector<NamedOutput> every_file = outputs;
    for (const NamedOutput& o : settings.export_outputs()) every_file.push_back(o);
    run->files.refuse_shared(settings.archive_path, every_file);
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

// A job of a batch writes its console lines to a file of its own; they are
// shown, each with the archive's name before it, when the job is done.
JobOutcome run_captured(const Settings& settings, bool quiet) {
  JobOutcome outcome;
  std::FILE* capture = quiet ? nullptr : std::tmpfile();
  const int fd = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : ::fileno(capture);
  TextSink console;
  console.attach(fd, "standard output", /*owned=*/false);
  outcome = run_job(settings, console);
  console.close_quietly();
  if (capture != nullptr) {
    std::rewind(capture);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) outcome.console.append(buf, n);
    std::fclose(capture);
  } else if (fd >= 0) {
    ::close(fd);
  }
  return outcome;
}

std::string with_prefix(const std::string& text, const std::string& prefix) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += prefix;
    out.append(text, start, end - start);
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string batch_table(const std::vector<std::string>& archives,
                        const std::vector<JobOutcome>& outcomes) {
  std::size_t width = 7;
  for (const std::string& a : archives) width = std::max(width, a.size());
  auto pad = [&](const std::string& s) { return s + std::string(width - s.size() + 2, ' '); };
  char buf[64];
  std::string out = pad("archive") + " hours   sets  status\n";
  int failed = 0;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    const JobOutcome& o = outcomes[i];
    std::snprintf(buf, sizeof buf, "%6ld %6ld  ", o.hours, o.sets);
    out += pad(archives[i]) + buf + (o.status == 0 ? "ok" : "failed") + "\n";
    if (o.status != 0) ++failed;
  }
  out += std::to_string(archives.size() - static_cast<std::size_t>(failed)) + " of " +
         std::to_string(archives.size()) + " archives ran" +
         (failed ? ", " + std::to_string(failed) + " failed" : "") + "\n";
  return out;
}

int run_batch(const CommandLine& line, const RunIo& io) {
  const std::size_t count = line.archives.size();
  std::vector<JobOutcome> outcomes(count);
  std::vector<bool> done(count, false);
  std::size_t next_to_show = 0;
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  unsigned processors = std::thread::hardware_concurrency();
  std::size_t jobs = line.jobs > 0 ? static_cast<std::size_t>(line.jobs)
                                   : static_cast<std::size_t>(processors == 0 ? 1 : processors);
  jobs = std::min(jobs, count);

  // Each archive's lines are shown as soon as it and every archive before it
  // are done, so the output keeps the order of the command line.
  auto show_ready = [&]() {
    while (next_to_show < count && done[next_to_show]) {
      const std::string& name = line.archives[next_to_show];
      const JobOutcome& o = outcomes[next_to_show];
      if (!line.quiet) write_all(io.console_fd, with_prefix(o.console, name + ": "));
      tell_warnings(io.error_fd, o.warnings, printable(name) + ": ");
      if (o.status != 0) {
        // Most messages name the archive already.
        const std::string shown = printable(name);
        const bool named = o.error.rfind(shown + ":", 0) == 0;
        write_all(io.error_fd, "buoyspec: " + (named ? "" : shown + ": ") + o.error + "\n");
      }
      ++next_to_show;
    }
  };
  auto worker = [&]() {
    for (std::size_t i = next++; i < count; i = next++) {
      JobOutcome o = run_captured(settings_for(line, line.archives[i]), line.quiet);
      std::lock_guard<std::mutex> lock(mutex);
      outcomes[i] = std::move(o);
      done[i] = true;
      show_ready();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < jobs; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();

  bool failed = false;
  for (const JobOutcome& o : outcomes) failed = failed || o.status != 0;
  if (!line.quiet) write_all(io.console_fd, "\n" + batch_table(line.archives, outcomes));
  return failed ? 1 : 0;
}

int run_command_line(const std::vector<std::string>& args, const RunIo& io) {
  CommandLine line;
  try {
    line = parse_command_line(args);
  } catch (const UsageError& e) {
    write_all(io.error_fd, std::string("buoyspec: ") + e.what() +
                               "\nTry 'buoyspec --help' for more information.\n");
    return 2;
  }
  if (line.help) {
    write_all(io.console_fd, usage_text());
    return 0;
  }
  if (line.version) {
    write_all(io.console_fd, "buoyspec " BUOYSPEC_VERSION "\n");
    return 0;
  }
  if (!line.output_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(line.output_dir, ec);
    if (ec) {
      write_all(io.error_fd, "buoyspec: cannot create the output folder " +
                                 printable(line.output_dir) + ": " + ec.message() + "\n");
      return 1;
    }
  }
  if (line.archives.size() > 1) return run_batch(line, io);

  const Settings settings = settings_for(line, line.archives.front());
  const int fd = line.quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : io.console_fd;
  TextSink console;
  console.attach(fd, "standard output", /*owned=*/line.quiet);
  const JobOutcome o = run_job(settings, console);
  console.close_quietly();
  tell_warnings(io.error_fd, o.warnings, "");
  if (o.status != 0) write_all(io.error_fd, "buoyspec: " + o.error + "\n");
  return o.status;
}

}  // namespace

int run_tool(const RunIo& io) {
  auto d = std::make_unique<DialogueRun>();
  d->console.attach(io.console_fd, "standard output", /*owned=*/false);
  if (io.answers_from_text)
    d->answers.attach_text(io.answers_text);
  else
    d->answers.attach_fd(io.answers_fd);
  Settings settings;
  bool answered = false;
  std::string error;
  try {
    settings = hold_dialogue(d->console, d->answers, d->run.archive, d->run.files);
    answered = true;
    d->run.execute(settings, d->console);
  } catch (const RunError& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::exception& e) {
    error = std::string("internal error: ") + e.what();
  }
  if (answered) tell_warnings(io.error_fd, d->run.warnings(settings), "");
  if (error.empty()) return 0;
  // A failed run: what has been written so far stays in the files, the
  // console shows the transcript up to the fault, and standard error says why.
  d->console.close_quietly();
  d->run.abandon();
  write_all(io.error_fd, "buoyspec: " + error + "\n");
  return 1;
}

int run_main(const std::vector<std::string>& args, const RunIo& io) {
  install_staging_cleanup();
  if (args.empty()) return run_tool(io);
  return run_command_line(args, io);
}

}  // namespace buoyspec
