#include "driver/run.hpp"

#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver/dialogue.hpp"
#include "driver/engine.hpp"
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

std::unique_ptr<OutputSet> output_set_for(const Settings& s) {
  switch (s.option) {
    case OutputOption::FullPlane: return make_full_plane_output();
    case OutputOption::Boundary: return make_boundary_output(s.boundary());
    case OutputOption::WaveParameters:
    case OutputOption::Other: break;
  }
  return make_wave_parameter_output();
}

// Output files are created by the dialogue but emptied only once the whole
// dialogue has succeeded, so a refused answer destroys nothing.
void empty_outputs(OutputSet& outputs) {
  for (FileRole role : kFileRoles) {
    TextSink* f = outputs.file(role);
    if (f == nullptr || !f->is_open()) continue;
    struct stat st {};
    if (::fstat(f->fd(), &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(f->fd(), 0) != 0)
      throw_io_error("cannot write", f->name(), errno);
  }
}

void end_of_run(const RunSummary& summary, TextSink& console) {
  list_line(console, {" "});
  list_line(console, {"station id number = ", summary.station});
  list_line(console, {"ending wave parameter time stamp = ", summary.met_stamp});
  list_line(console, {"ending wave spectrum  time stamp = ", summary.spectral_stamp});
  console.flush();
}

// Everything a run holds, so that a failure can close it.
struct RunState {
  TextSink console;
  AnswerSource answers;
  LineSource archive;
  std::unique_ptr<OutputSet> outputs;
};

// A failed run: what has been written so far stays in the files, the console
// shows the transcript up to the fault, and standard error says why.
int fail(RunState& run, const RunIo& io, const std::string& message) {
  run.console.close_quietly();
  run.archive.close();
  if (run.outputs) run.outputs->abandon();
  write_all(io.error_fd, "buoyspec: " + message + "\n");
  return 1;
}

}  // namespace

int run_tool(const RunIo& io) {
  auto run = std::make_unique<RunState>();
  run->console.attach(io.console_fd, "standard output", /*owned=*/false);
  if (io.answers_from_text)
    run->answers.attach_text(io.answers_text);
  else
    run->answers.attach_fd(io.answers_fd);
  try {
    std::vector<OpenedOutput> opened;
    const Settings settings = hold_dialogue(run->console, run->answers, run->archive, opened);
    run->outputs = output_set_for(settings);
    for (OpenedOutput& o : opened) {
      TextSink* f = run->outputs->file(o.role);
      const int fd = o.release();
      f->attach(fd, o.path);
    }
    empty_outputs(*run->outputs);
    run->outputs->start();
    const RunSummary summary =
        run_engine(run->archive, settings.window, *run->outputs, run->console);
    run->archive.close();
    run->outputs->finish();
    end_of_run(summary, run->console);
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
