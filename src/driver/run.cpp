/*
 * Chooses between the interactive dialogue and the command line and turns whatever happens into an
 * exit status. The command-line path parses the arguments, plans the jobs, makes the output
 * folder, and then either hands several jobs to run_batch or runs a single one here. The dialogue
 * path asks for its settings and executes one ArchiveRun. On both, the transcript goes to the
 * console while notes, warnings and errors go to the error descriptor.
 */
#include "driver/run.hpp"

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/archive_run.hpp"
#include "driver/batch.hpp"
#include "driver/command_line.hpp"
#include "driver/dialogue.hpp"
#include "driver/inputs.hpp"
#include "driver/run_progress.hpp"
#include "driver/station_run.hpp"
#include "fields/console.hpp"
#include "fields/progress.hpp"
#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"

#ifndef BUOYSPEC_VERSION
#define BUOYSPEC_VERSION "unknown"
#endif

namespace buoyspec {
namespace {

// The dialogue's console, answers and run, kept together for a failure.
struct DialogueRun {
  // Members are destroyed in reverse order, so the run goes before the console it was given to
  // write to.
  TextSink console;
  AnswerSource answers;
  ArchiveRun run;
};

int run_command_line(const std::vector<std::string>& args, const RunIo& io) {
  CommandLine line;
  try {
    line = parse_command_line(args);
  } catch (const UsageError& e) {
    write_all(io.error_fd, cli::usage_error_text("buoyspec", e.what()));
    return kExitUsage;
  }
  if (line.help) {
    write_all(io.console_fd, usage_text());
    return 0;
  }
  if (line.version) {
    write_all(io.console_fd, "buoyspec " BUOYSPEC_VERSION "\n");
    return 0;
  }
  std::vector<Job> jobs;
  try {
    jobs = plan_jobs(line);
  } catch (const UsageError& e) {
    write_all(io.error_fd, cli::usage_error_text("buoyspec", e.what()));
    return kExitUsage;
  }
  // Made once, before any job starts. A folder that already exists is no error; a failure ends the
  // tool with status 1 and nothing run.
  if (!line.output_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(line.output_dir, ec);
    if (ec) {
      write_all(io.error_fd, "buoyspec: cannot create the output folder " +
                                 printable(line.output_dir) + ": " + ec.message() + "\n");
      return 1;
    }
  }
  RunProgress progress(io.error_fd, progress_wanted(io.error_fd, line.quiet),
                       jobs.size() == 1 ? printable(jobs.front().label())
                                        : std::to_string(jobs.size()) + " runs");
  if (jobs.size() > 1) return run_batch(line, jobs, io, progress);

  const Job& job = jobs.front();
  // A quiet run still writes its transcript, to /dev/null, so the run code needs no case for it.
  // The console owns the descriptor only when it was opened here; io.console_fd stays the
  // caller's.
  const int fd = line.quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : io.console_fd;
  TextSink console;
  console.attach(fd, "standard output", /*owned=*/line.quiet);
  JobOutcome o;
  {
    // The inner scope ends the job's share before progress.finish() is called on the object it
    // points to.
    JobProgress share(&progress);
    o = job.lone_archive() ? run_job(settings_for(line, job.archives.front()), console, &share)
                           : run_station_job(line, job, console, &share);
  }
  progress.finish();
  console.close_quietly();
  write_all(io.error_fd, notes_text(o.notes, ""));
  tell_warnings(io.error_fd, o.warnings, "");
  if (o.status == kExitUsage)
    write_all(io.error_fd, cli::usage_error_text("buoyspec", o.error));
  else if (o.status != 0)
    write_all(io.error_fd, "buoyspec: " + o.error + "\n");
  // The files written go to standard error, with the notes and warnings:
  // standard output holds the transcript and the summary as the dialogue
  // prints them, which scripts read as they are.
  if (!line.quiet) write_all(io.error_fd, written_text(o.written, ""));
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
  // Tells a failure in the dialogue from one in the run: warnings are asked for only when settings
  // holds real answers.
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
  // Told for a failed run too, ahead of its error message.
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
  // Comes before either path, so that it is in place before any output is begun.
  install_staging_cleanup();
  if (args.empty()) return run_tool(io);
  return run_command_line(args, io);
}

}  // namespace buoyspec
