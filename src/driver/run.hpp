// One run of the tool: the dialogue, the engine over the archive and the end
// of run.
#pragma once

#include <string_view>

namespace buoyspec {

// Where a run reads its answers and writes its console and error messages.
struct RunIo {
  int answers_fd = 0;
  bool answers_from_text = false;  // read the answers from `answers_text`
  std::string_view answers_text;
  int console_fd = 1;
  int error_fd = 2;
};

// Runs the whole tool; returns the exit status (0 after the summary, 1 when
// the run stopped at an error).
int run_tool(const RunIo& io);

}  // namespace buoyspec
