// The one way a run stops early: a RunError carries the message for standard
// error (naming the file, line and columns, or the answer concerned). Every
// program catches it, leaves the earlier files as they stood and exits with
// status 1 (the tool without the end-of-run summary).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace buoyspec {

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

// A command line a program cannot carry out: the message names the flag and
// says what it accepts. Every program reports it as "PROGRAM: MESSAGE" and
// "Try 'PROGRAM --help' for more information.", with exit status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Exit statuses every program shares: 1 for a run that failed (a file that
// cannot be read, holds data that cannot be taken, or cannot be written),
// 2 for a usage error.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The text of a field or answer as it may be shown in a message: printable
// ASCII unchanged, any other byte as \xNN.
std::string printable(std::string_view text);

// "cannot write FILE: reason" style message from errno.
[[noreturn]] void throw_io_error(std::string_view action, std::string_view file, int err);

}  // namespace buoyspec
