// One run of the tool: the dialogue, or the command line with one archive
// or many, then the engine over each archive and the end of run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace buoyspec {

// Where a run reads its answers and writes its console and error messages.
struct RunIo {
  int answers_fd = 0;
  bool answers_from_text = false;  // read the answers from `answers_text`
  std::string_view answers_text;
  int console_fd = 1;
  int error_fd = 2;
};

// The dialogue: returns the exit status (0 after the summary, 1 when the run
// stopped at an error).
int run_tool(const RunIo& io);

// With no arguments the dialogue; otherwise the command line. Exit status 0
// when every archive ran, 1 when one failed, 2 for a usage error.
int run_main(const std::vector<std::string>& args, const RunIo& io);

}  // namespace buoyspec
