// Faults lose nothing: a run that is killed, interrupted, stopped by a full
// file system or by a closed standard output leaves the earlier files as
// they were, and at most a hidden temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/tool_run.hpp"

#ifndef BUOYSPEC_GEN_EXE
#error "BUOYSPEC_GEN_EXE must name the generator"
#endif

namespace buoyspec {
namespace {

using namespace buoyspec::testing;

const std::string kEarlier = "an earlier run's result\n";

// Every entry of a directory and, for files, its contents.
std::map<std::string, std::string> entries(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    out[name] = e.is_regular_file() ? read_file(e.path()) : "(not a file)";
  }
  return out;
}

bool is_temporary(const std::string& name) {
  return !name.empty() && name[0] == '.' && name.find(".tmp-") != std::string::npos;
}

// What a kill -9 may leave besides the temporaries: the run's lock file.
bool is_lock(const std::string& name) { return name == ".run.out.lock"; }

// The tool started in `dir` with its standard input from `input` and its
// standard output to `out_fd` (-1: /dev/null); returns its process id.
pid_t start_tool(const std::filesystem::path& dir, const std::vector<std::string>& args,
                 const std::string& input_file, int out_fd = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int in = ::open(input_file.c_str(), O_RDONLY);
    const int out = out_fd >= 0 ? out_fd : ::open("/dev/null", O_WRONLY);
    const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(BUOYSPEC_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(BUOYSPEC_EXE, argv.data());
    ::_exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long enough that a signal lands in the middle of the run.
    const ToolResult g = run_program(BUOYSPEC_GEN_EXE,
                                     {"--hours", "20000", "--bands", "47", "-o", "arch"}, dir_, "");
    ASSERT_EQ(g.status, 0) << g.err;
    for (const char* name : {"run.out", "run.txt", "run.eng", "run.dat"}) dir_.write(name, kEarlier);
    dir_.write("answers", "arch\n0\n99999999\n0\n2\nrun.eng\n0\n20\n10\n1\n3\n");
    before_ = entries(dir_.path());
  }

  // The earlier files are untouched; besides them at most hidden temporary
  // files are left (`temporaries_allowed`).
  void expect_earlier_files(bool temporaries_allowed) {
    for (const auto& [name, text] : entries(dir_.path())) {
      if (name == ".stderr") continue;
      if (is_temporary(name) || is_lock(name)) {
        EXPECT_TRUE(temporaries_allowed) << name << " left behind";
        continue;
      }
      auto old = before_.find(name);
      ASSERT_NE(old, before_.end()) << name << " appeared";
      EXPECT_EQ(text, old->second) << name << " changed";
    }
  }

  Scratch dir_;
  std::map<std::string, std::string> before_;
};

TEST_F(Faults, AKilledRunLeavesOnlyHiddenTemporaryFiles) {
  const pid_t pid = start_tool(dir_.path(), {}, "answers");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(wait_status(pid), 128 + SIGKILL);
  expect_earlier_files(/*temporaries_allowed=*/true);
  // The next run on run.out removes the leftovers of run.out and the lock,
  // and puts its file in place; those of the other names are not its own.
  const ToolResult r = run_program(BUOYSPEC_EXE, {}, dir_, "arch\n0\n95110200\n0\n0\nrun.out\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(split_lines(dir_.read("run.out")).size(), 25u);  // 95110100 .. 95110200
  for (const auto& [name, text] : entries(dir_.path()))
    EXPECT_FALSE(name.rfind(".run.out.", 0) == 0) << name << " left behind";
}

TEST_F(Faults, AnInterruptedRunRemovesItsTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t pid = start_tool(dir_.path(), {}, "answers");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, sig);
    EXPECT_EQ(wait_status(pid), 128 + sig);
    expect_earlier_files(/*temporaries_allowed=*/false);
  }
}

TEST_F(Faults, AClosedStandardOutputIsAnErrorWithAMessage) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);  // nobody reads the console
  const pid_t pid = start_tool(dir_.path(), {}, "answers", pipe_fds[1]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(wait_status(pid), 1);
  EXPECT_EQ(dir_.read(".stderr"), "buoyspec: cannot write standard output: Broken pipe\n");
  expect_earlier_files(/*temporaries_allowed=*/false);
}

TEST_F(Faults, AFullFileSystemLeavesTheEarlierFiles) {
  const std::filesystem::path small = dir_.path() / "small";
  std::filesystem::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{small};
  std::filesystem::copy_file(dir_.path() / "answers", small / "answers");
  for (const char* name : {"run.out", "run.txt", "run.eng", "run.dat"}) {
    std::FILE* f = std::fopen((small / name).c_str(), "w");
    std::fputs(kEarlier.c_str(), f);
    std::fclose(f);
  }
  const auto earlier = entries(small);
  // The archive stays outside; the outputs do not fit in 64 kB.
  const ToolResult r = run_program(
      BUOYSPEC_EXE, {}, dir_,
      "arch\n0\n99999999\n0\n2\nsmall/run.eng\n0\n20\n10\n1\n3\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(without_warnings(r.err).find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(entries(small), earlier);
}

TEST(FaultsOfTheTargets, PipesAndDevicesAreWrittenDirectly) {
  Scratch dir;
  const ToolResult g = run_program(BUOYSPEC_GEN_EXE, {"--hours", "3", "-o", "arch"}, dir, "");
  ASSERT_EQ(g.status, 0);
  const ToolResult r = run_program(BUOYSPEC_EXE, {"--option", "0", "-o", "/dev/null", "arch"},
                                   dir, "");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::string read_back;
  std::thread reader([&] { read_back = read_file(dir / "fifo"); });
  const ToolResult f = run_program(BUOYSPEC_EXE, {"--option", "0", "-o", "fifo", "arch"}, dir, "");
  reader.join();
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(split_lines(read_back).size(), 3u);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::status(dir / "fifo", ec).type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace buoyspec
