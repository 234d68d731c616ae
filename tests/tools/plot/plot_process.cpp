/*
 * Forks a program into a scratch directory with empty standard input and hands back its exit
 * status and output as a ToolResult. One path blocks until the program ends, collecting standard
 * error through a pseudo-terminal; the other returns at once and leaves the caller to signal and
 * reap the child. Both send file output to paths formed by adding a suffix to the directory's own,
 * and delete those files afterwards.
 */
#include "plot_process.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace buoyspec::testing::plot {

ToolResult run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                           const Scratch& dir) {
  const std::string base = dir.path().string();
  const std::string out = base + ".terminal-out";
  int master = -1;
  // The child starts with descriptors 0, 1 and 2 all on the terminal; 0 and 1 are redirected
  // below, so only standard error stays there.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (::chdir(base.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(to, 1);
    exec_program(program, args);
  }
  ToolResult r;
  char buf[4096];
  for (;;) {
    // Drained before waitpid, since a child blocked on a full terminal buffer would never exit.
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      r.err.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the child has closed the terminal
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // Death by signal maps above 128: SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out);
  std::error_code ec;
  std::filesystem::remove(out, ec);
  return r;
}

Child::Child(const std::string& program, const std::vector<std::string>& args, const Scratch& dir,
             const Limits& limits) {
  const std::string base = dir.path().string();
  out_ = base + ".child-out";
  err_ = base + ".child-err";
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (::chdir(base.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Limits set here survive exec and leave the test process itself unrestricted.
    if (limits.file_size_bytes > 0) {
      const rlimit r{static_cast<rlim_t>(limits.file_size_bytes), static_cast<rlim_t>(limits.file_size_bytes)};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.address_space_bytes > 0) {
      const rlimit r{static_cast<rlim_t>(limits.address_space_bytes),
                     static_cast<rlim_t>(limits.address_space_bytes)};
      ::setrlimit(RLIMIT_AS, &r);
    }
    exec_program(program, args);
  }
}

Child::~Child() {
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child, so no zombie remains and nothing writes to the files removed next.
    wait();
  }
  std::error_code ec;
  std::filesystem::remove(out_, ec);
  std::filesystem::remove(err_, ec);
}

void Child::kill(int signal) {
  // Once reaped, the pid may belong to another process.
  if (!ended_) ::kill(pid_, signal);
}

ToolResult Child::wait() {
  ToolResult r;
  // Only the first call carries the result; later ones get a default ToolResult.
  if (ended_) return r;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would merge all those reaped.
  while (::wait4(pid_, &status, 0, &usage) < 0) {
  }
  ended_ = true;
  peak_kb_ = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_);
  r.err = read_file(err_);
  return r;
}

}  // namespace buoyspec::testing::plot
