#include "plot_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace buoyspec::testing::plot {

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
    if (limits.file_size_bytes > 0) {
      const rlimit r{static_cast<rlim_t>(limits.file_size_bytes), static_cast<rlim_t>(limits.file_size_bytes)};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.address_space_bytes > 0) {
      const rlimit r{static_cast<rlim_t>(limits.address_space_bytes),
                     static_cast<rlim_t>(limits.address_space_bytes)};
      ::setrlimit(RLIMIT_AS, &r);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

Child::~Child() {
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  std::error_code ec;
  std::filesystem::remove(out_, ec);
  std::filesystem::remove(err_, ec);
}

void Child::kill(int signal) {
  if (!ended_) ::kill(pid_, signal);
}

ToolResult Child::wait() {
  ToolResult r;
  if (ended_) return r;
  int status = 0;
  rusage usage{};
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
