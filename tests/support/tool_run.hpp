// Running a built program of the project in a scratch directory, with its
// standard input from a text and its outputs captured.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <array>
#include <cstdint>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

namespace buoyspec::testing {

// A fresh directory under the system's temporary directory, removed at the
// end of the test.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Starts `program` with `args` in `dir`, its standard input, output and
// error on `fds` (which the caller closes after), with `env` added to its
// environment; returns its process id.
pid_t spawn_program(const std::string& program, const std::vector<std::string>& args,
                    const Scratch& dir, const std::array<int, 3>& fds,
                    const std::vector<std::pair<std::string, std::string>>& env);
// Waits for it: its exit status, or 128 + the signal's number.
int wait_status(pid_t pid);

// Runs `program` with `args` in `dir`, standard input from `input`.
ToolResult run_program(const std::string& program, const std::vector<std::string>& args,
                       const Scratch& dir, const std::string& input);

// In a child process: replaces it with `program` and `args` (exit status
// 127 when it cannot).
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args);

// The exit status of a child process, or 128 + the signal that ended it;
// one that has not ended after `seconds` is killed, the test fails and the
// answer is -1.
int child_status(pid_t pid, int seconds = 60);

// Starts `program` with `args` in `dir`, standard input from /dev/null,
// standard output to `out_fd` (-1: /dev/null) and standard error to the
// file DIR/`err_name`; not waited for.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Scratch& dir, int out_fd, const std::string& err_name);

// Runs the tool itself (no arguments) with `answers` on standard input.
ToolResult run_buoyspec(const Scratch& dir, const std::string& answers);

// The end-of-run summary as the tool prints it (with its blank line first).
std::string summary_text(int station, int idi, int kstamp);

// Standard error without the tool's warning lines ("buoyspec: warning: ..."
// or "buoyspec: NAME: warning: ..."), which runs may write besides errors.
std::string without_warnings(const std::string& err);

// Standard error without the list of the files a flag run wrote
// ("buoyspec: wrote FILE (SIZE)" or "buoyspec: NAME: wrote FILE (SIZE)").
std::string without_written(const std::string& err);

// The files that list names, in its order, with the size it gives of each
// ("3.2 kB"); for a batch the run's NAME is part of the key ("NAME: FILE").
std::vector<std::pair<std::string, std::string>> written_list(const std::string& err);

// Whether a size as the list gives it ("812 bytes", "3.2 kB", "1.7 MB")
// fits a file of `bytes` bytes.
bool size_text_fits(const std::string& text, std::uintmax_t bytes);

// A command line written as one text, split at its blanks.
std::vector<std::string> words(const std::string& text);

std::string read_file(const std::filesystem::path& path);
std::vector<std::string> split_lines(const std::string& text);

}  // namespace buoyspec::testing
