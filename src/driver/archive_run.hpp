// One archive's run: its outputs staged, the engine over its lines, the
// files put in place together and the summary; or, after a failure, every
// staged file removed so that the earlier files stay as they were.
#pragma once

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

// What one archive of the command line came to.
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
JobOutcome run_job(const Settings& given, TextSink& console);

}  // namespace buoyspec
