// The plotter run as a child the test can watch: started in the
// background, killed, limited (file size, address space), and its peak
// memory read back when it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/tool_run.hpp"

namespace buoyspec::testing::plot {

struct Limits {
  long file_size_bytes = 0;      // RLIMIT_FSIZE, 0: none
  long address_space_bytes = 0;  // RLIMIT_AS, 0: none
};

class Child {
 public:
  // Starts `program` with `args` in `dir`, standard input empty, its
  // outputs kept beside the scratch directory.
  Child(const std::string& program, const std::vector<std::string>& args, const Scratch& dir,
        const Limits& limits = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void kill(int signal);
  // Waits for the end; the exit status as ToolResult gives it.
  ToolResult wait();
  // The peak resident memory of the ended child, in kilobytes.
  long peak_kb() const { return peak_kb_; }

 private:
  pid_t pid_ = -1;
  std::string out_, err_;
  long peak_kb_ = 0;
  bool ended_ = false;
};

// Runs `program` with `args` in `dir` with its standard error on a
// pseudo-terminal, as a person at a terminal would see it; standard input
// is empty and standard output goes to a file. `err` is what the terminal
// received.
ToolResult run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                           const Scratch& dir);

}  // namespace buoyspec::testing::plot
