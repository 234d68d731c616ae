#include "driver/run.hpp"

#include <cerrno>
#include <exception>
#include <string>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A failed run: what has been written so far stays in the files, the console
// shows the transcript up to the fault, and standard error says why.
int fail(Run& run, const RunIo& io, const std::string& message) {
  run.console.close_quietly();
  run.units.archive.close();
  run.units.out.close_quietly();
  run.units.txt.close_quietly();
  run.units.eng.close_quietly();
  run.units.dat.close_quietly();
  write_all(io.error_fd, "buoyspec: " + message + "\n");
  return 1;
}

}  // namespace

int run_tool(const RunIo& io) {
  auto run = std::make_unique<Run>();
  run->console.attach(io.console_fd, "standard output", /*owned=*/false);
  if (io.answers_from_text)
    run->answers.attach_text(io.answers_text);
  else
    run->answers.attach_fd(io.answers_fd);
  try {
    hold_dialogue(*run);
    start_outputs(*run);
    record_loop(*run);
    end_of_run(*run);
  } catch (const RunError& e) {
    return fail(*run, io, e.what());
  } catch (const std::bad_alloc&) {
    return fail(*run, io, "out of memory");
  } catch (const std::exception& e) {
    return fail(*run, io, std::string("internal error: ") + e.what());
  }
  return 0;
}

}  // namespace buoyspec
