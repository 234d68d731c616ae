// Progress on standard error: drawn where a person watches it (a terminal),
// never in a pipe or a file, never with -q; and the line is cleared before
// the run's last messages.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/tool_run.hpp"

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

struct Captured {
  int status = -1;
  std::string err;  // standard error: the terminal's text, or the pipe's
};

// Runs `program` in `dir` with standard error on a pseudo-terminal (or a
// pipe), progress shown at once (BUOYSPEC_PROGRESS_DELAY=0), standard
// output into a file.
Captured run_with_stderr(const std::string& program, const std::vector<std::string>& args,
                    const Scratch& dir, bool terminal) {
  int reader = -1, writer = -1;
  if (terminal) {
    EXPECT_EQ(::openpty(&reader, &writer, nullptr, nullptr, nullptr), 0);
  } else {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    reader = fds[0];
    writer = fds[1];
  }
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open((dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid =
      spawn_program(program, args, dir, {in, out, writer}, {{"BUOYSPEC_PROGRESS_DELAY", "0"}});
  ::close(in);
  ::close(out);
  ::close(writer);
  Captured run;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(reader, buf, sizeof buf);
    if (n > 0) {
      run.err.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the end of the pipe, or EIO once the terminal's last writer is gone
  }
  ::close(reader);
  run.status = wait_status(pid);
  return run;
}

void generate(const Scratch& dir, const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> a = args;
  a.push_back("-o");
  a.push_back(name);
  ASSERT_EQ(run_program(BUOYSPEC_GEN_EXE, a, dir, "").status, 0);
}

TEST(Progress, TheToolOnATerminalOnly) {
  Scratch dir;
  generate(dir, "arch", {"--hours", "200", "--seed", "3"});
  const std::vector<std::string> args = {"--option", "0", "-o", "run.out", "--csv", "run.csv",
                                         "arch"};
  const Captured tty = run_with_stderr(BUOYSPEC_EXE, args, dir, true);
  ASSERT_EQ(tty.status, 0) << tty.err;
  // "arch: 200 of 200 hours, 80000 hours/s" and the like, redrawn in place,
  // then cleared before the list of the files written.
  const std::size_t drawn = tty.err.find("\rarch: ");
  ASSERT_NE(drawn, std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" of 200 hours, ", drawn), std::string::npos) << tty.err;
  const std::size_t cleared = tty.err.rfind("\r\x1b[K");
  ASSERT_NE(cleared, std::string::npos) << tty.err;
  EXPECT_LT(drawn, cleared);
  // What follows the cleared line is the run's messages: its warnings, then
  // the files written.
  EXPECT_EQ(tty.err.find("buoyspec: ", cleared + 4), cleared + 4) << tty.err;
  EXPECT_GT(tty.err.find("buoyspec: wrote run.out ("), cleared) << tty.err;

  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "-q on a terminal" : "a pipe");
    std::vector<std::string> a = args;
    if (terminal) a.insert(a.begin(), "-q");
    Captured r = run_with_stderr(BUOYSPEC_EXE, a, dir, terminal);
    ASSERT_EQ(r.status, 0) << r.err;
    // A terminal ends its lines with "\r\n"; a progress line would leave a
    // lone "\r".
    for (std::size_t at; (at = r.err.find("\r\n")) != std::string::npos;) r.err.erase(at, 1);
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(" hours/s"), std::string::npos) << r.err;
    // -q: not even the list of the files written.
    EXPECT_EQ(written_list(r.err).size(), terminal ? 0u : 2u) << r.err;
    EXPECT_EQ(without_written(without_warnings(r.err)), "");
  }
}

// A batch: one line for all its runs.
TEST(Progress, ABatchCountsTheHoursOfEveryRun) {
  Scratch dir;
  generate(dir, "a", {"--hours", "50", "--seed", "3"});
  generate(dir, "b", {"--hours", "70", "--seed", "4", "--station", "46035"});
  const Captured tty =
      run_with_stderr(BUOYSPEC_EXE, {"--option", "0", "--output-dir", "res", "a", "b"}, dir, true);
  ASSERT_EQ(tty.status, 0) << tty.err;
  EXPECT_NE(tty.err.find("\r2 runs: "), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" of 120 hours, "), std::string::npos) << tty.err;
  EXPECT_EQ(tty.err.find(" of 50 hours"), std::string::npos) << tty.err;
}

TEST(Progress, TheImporterOnATerminalOnly) {
  Scratch dir;
  const std::string data = std::string(BUOYSPEC_SOURCE_DIR) + "/tests/tools/import/data/";
  std::vector<std::string> args = {"-o", "arch"};
  for (const char* name : {"41010w2019part.txt.gz", "41010d2019part.txt.gz"}) {
    std::filesystem::copy_file(data + name, dir / name);
    args.push_back(name);
  }
  const Captured tty = run_with_stderr(BUOYSPEC_IMPORT_EXE, args, dir, true);
  ASSERT_EQ(tty.status, 0) << tty.err;
  EXPECT_NE(tty.err.find("\rbuoyspec-import: 1 of 2 files, "), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" of 99 hours, "), std::string::npos) << tty.err;
  const Captured pipe = run_with_stderr(BUOYSPEC_IMPORT_EXE, args, dir, false);
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.err.find('\r'), std::string::npos) << pipe.err;
  EXPECT_EQ(pipe.err.find(" files, "), std::string::npos) << pipe.err;
}

}  // namespace
}  // namespace buoyspec
