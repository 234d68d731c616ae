#include "driver/batch.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "driver/archive_run.hpp"
#include "driver/job_process.hpp"
#include "driver/run_progress.hpp"
#include "driver/series.hpp"
#include "driver/station_run.hpp"
#include "fields/run_error.hpp"
#include "fields/text_sink.hpp"

namespace buoyspec {
namespace {

// A job of a batch writes its console lines to a file of its own; they are
// shown, each with the job's name before it, when the job is done.
JobOutcome run_captured(const CommandLine& line, const Job& job, JobProgress& share) {
  const bool quiet = line.quiet;
  JobOutcome outcome;
  std::FILE* capture = quiet ? nullptr : std::tmpfile();
  const int fd = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : ::fileno(capture);
  TextSink console;
  console.attach(fd, "standard output", /*owned=*/false);
  outcome = job.lone_archive()
                ? run_job(settings_for(line, job.archives.front()), console, &share)
                : run_station_job(line, job, console, &share);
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

// No job may write another job's input or output: checked for every job
// before any runs. A station's run over several files names its outputs
// after the span it reads, known only then: its inputs are checked here,
// its outputs against them when it runs.
bool refused_crossing(const CommandLine& line, const std::vector<Job>& jobs, const RunIo& io) {
  std::vector<JobFiles> checked;
  for (const Job& job : jobs) {
    if (!job.lone_archive()) {
      checked.push_back({"station " + job.label(), job.files(), {}});
      continue;
    }
    const std::string& archive = job.archives.front();
    const Settings s = settings_for(line, archive);
    JobFiles files{"archive " + printable(archive), {archive}, s.outputs()};
    for (const NamedOutput& o : s.export_outputs()) files.outputs.push_back(o);
    checked.push_back(std::move(files));
  }
  try {
    refuse_crossing_jobs(checked);
  } catch (const RunError& e) {
    write_all(io.error_fd, "buoyspec: " + std::string(e.what()) + "; no archive was run\n");
    return true;
  }
  return false;
}

}  // namespace

int run_batch(const CommandLine& line, const std::vector<Job>& jobs, const RunIo& io,
              RunProgress& progress) {
  if (refused_crossing(line, jobs, io)) return 1;
  const std::size_t count = jobs.size();
  std::vector<std::string> labels;
  for (const Job& job : jobs) labels.push_back(job.label());
  std::vector<JobOutcome> outcomes(count);
  std::vector<bool> done(count, false);
  std::size_t next_to_show = 0;
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  const std::size_t cap = static_cast<std::size_t>(run_threads(line.jobs));
  const std::size_t threads_wanted = std::min(cap, count);
  // -j caps the threads of the whole batch: each job has its share.
  CommandLine share_line = line;
  share_line.jobs = static_cast<int>(std::max<std::size_t>(1, cap / threads_wanted));

  // The hours of every run's archives count from the start; a run of NDBC
  // files adds its own when it has read them.
  std::vector<std::unique_ptr<JobProgress>> shares;
  for (const Job& job : jobs) {
    shares.push_back(std::make_unique<JobProgress>(&progress));
    if (!progress.enabled() || !job.ndbc_files.empty()) continue;
    std::optional<HourSpan> all;
    for (const std::string& a : job.archives)
      if (const std::optional<HourSpan> s = archive_span(a))
        all = all ? HourSpan{std::min(all->first, s->first), std::max(all->last, s->last)} : *s;
    if (all) shares.back()->set_span(window_hours(line.answers.window, *all));
  }

  // Each archive's lines are shown as soon as it and every archive before it
  // are done, so the output keeps the order of the command line.
  auto show_ready = [&]() {
    while (next_to_show < count && done[next_to_show]) {
      const std::string& name = labels[next_to_show];
      const JobOutcome& o = outcomes[next_to_show];
      progress.finish();
      if (!line.quiet) write_all(io.console_fd, with_prefix(o.console, name + ": "));
      write_all(io.error_fd, notes_text(o.notes, printable(name) + ": "));
      tell_warnings(io.error_fd, o.warnings, printable(name) + ": ");
      if (o.status != 0) {
        // Most messages name the archive already.
        const std::string shown = printable(name);
        const bool named = o.error.rfind(shown + ":", 0) == 0;
        write_all(io.error_fd, "buoyspec: " + (named ? "" : shown + ": ") + o.error + "\n");
      }
      if (!line.quiet) write_all(io.error_fd, written_text(o.written, printable(name) + ": "));
      ++next_to_show;
    }
  };
  // Jobs that run beside others run in processes of their own
  // (job_process.hpp: the NetCDF libraries would make them take turns).
  const bool in_children = threads_wanted > 1;
  auto run_one = [&](std::size_t i) {
    auto job = [&](JobProgress& share) { return run_captured(share_line, jobs[i], share); };
    return in_children ? run_in_child(job, *shares[i]) : job(*shares[i]);
  };
  auto worker = [&]() {
    for (std::size_t i = next++; i < count; i = next++) {
      JobOutcome o = run_one(i);
      std::lock_guard<std::mutex> lock(mutex);
      outcomes[i] = std::move(o);
      done[i] = true;
      show_ready();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < threads_wanted; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();

  progress.finish();
  int status = 0;
  for (const JobOutcome& o : outcomes) status = std::max(status, o.status);
  if (!line.quiet) write_all(io.console_fd, "\n" + batch_table(labels, outcomes));
  return status;
}

}  // namespace buoyspec
