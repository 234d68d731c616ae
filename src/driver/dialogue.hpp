// The console dialogue: questions, answers, output names and the opening of
// the archive and of every output file, in the order the answers arrive.
#pragma once

#include <string>
#include <vector>

#include "driver/settings.hpp"
#include "fields/console.hpp"
#include "fields/line_source.hpp"
#include "fields/text_sink.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// An output file the dialogue has created (not yet emptied); closed on
// destruction unless released.
struct OpenedOutput {
  OpenedOutput(FileRole role, std::string path, int fd);
  OpenedOutput(OpenedOutput&& other) noexcept;
  OpenedOutput(const OpenedOutput&) = delete;
  OpenedOutput& operator=(const OpenedOutput&) = delete;
  ~OpenedOutput();
  int release();

  FileRole role;
  std::string path;
  int fd = -1;
};

// Asks every question, opens the archive into `archive` and creates the
// output files into `outputs`, in the dialogue's order. A refused or
// unreadable answer throws RunError; what has been opened is then closed
// and nothing has been emptied.
Settings hold_dialogue(TextSink& console, AnswerSource& answers, LineSource& archive,
                       std::vector<OpenedOutput>& outputs);

}  // namespace buoyspec
