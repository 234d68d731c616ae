// One archive's run: its outputs staged, the engine over its lines, the
// files put in place together and the summary; or, after a failure, every
// staged file removed so that the earlier files stay as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/engine.hpp"
#include "driver/run_files.hpp"
#include "driver/settings.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// Writes all of `text` to `fd` (retrying short writes); a failure is dropped.
void write_all(int fd, std::string_view text);

// Everything one archive's run holds, so that a failure can close it.
struct ArchiveRun {
  LineSource archive;
  // The lines of a run over several files, read instead of `archive`.
  std::unique_ptr<LineInput> input;
  HourProgress* progress = nullptr;  // told the hours the engine reaches
  RunFiles files;
  std::unique_ptr<OutputSet> outputs;
  RunDiagnostics seen;
  bool completed = false;

  // The run once the archive is open and the outputs staged: the output set
  // takes the files and writes its headers; the engine runs; the files are
  // closed and synced, the summary is printed, then the files are put in
  // place together.
  void execute(const Settings& settings, TextSink& console);
  // After a failure the staged files are removed: the earlier files stay as
  // they were.
  void abandon() noexcept;
  std::vector<std::string> warnings(const Settings& settings) const;
};

// The warnings of a run on standard error, each "buoyspec: PREFIXwarning: ...".
void tell_warnings(int fd, const std::vector<std::string>& warnings, const std::string& prefix);

// A file a run wrote, and its size.
struct WrittenFile {
  std::string path;
  std::uintmax_t bytes = 0;
};

// The files a completed run put in place: the option's, then the exports'
// (each band layout's, in the order they came).
std::vector<WrittenFile> written_files(const Settings& settings, const OutputFindings& findings);

// "buoyspec: PREFIXwrote run.out (1.2 MB)", a line per file.
std::string written_text(const std::vector<WrittenFile>& files, const std::string& prefix);

// "buoyspec: PREFIXnote: ...", a line per note.
std::string notes_text(const std::vector<std::string>& notes, const std::string& prefix);

// What one run of the command line came to.
struct JobOutcome {
  int status = 0;  // 0 done, 1 failed, 2 files the run cannot read
  long hours = 0;
  long sets = 0;
  std::string error;
  std::vector<std::string> notes;     // of the NDBC files and the series
  std::vector<std::string> warnings;
  std::vector<WrittenFile> written;   // when it ran to its end
  std::string console;  // standard output of a job of a batch
};

class JobProgress;

// One archive without prompts: its files opened in the dialogue's order and
// with its checks, then the same run.
JobOutcome run_job(const Settings& given, TextSink& console, JobProgress* progress = nullptr);

// The frame of a run of the command line: `body` readies and executes
// `run` with the settings it sets `settings` to point at (once they are
// known); what it throws becomes the outcome's error (status 2 for a
// UsageError, 1 otherwise) and removes the staged files; the outcome gets
// what the run saw, its warnings and the files it wrote.
JobOutcome guarded_job(ArchiveRun& run, TextSink& console, JobProgress* progress,
                       const Settings*& settings, const std::function<void()>& body);

// Refuses outputs that would overwrite one of `inputs` or each other, takes
// the run's lock (RunFiles::claim), then stages the option's files.
void stage_outputs(RunFiles& files, const Settings& settings,
                   const std::vector<std::string>& inputs);

}  // namespace buoyspec
