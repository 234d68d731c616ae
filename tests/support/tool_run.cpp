/*
 * Gives tests a scratch directory, ways to run a program in it, and readers for what the program
 * printed. run_program goes the whole way: input into a file, spawn_program, wait_status, then
 * both outputs read back. spawn_program and start_program only start a child, so their caller must
 * reap it, for instance with wait_status or child_status. The text helpers at the end sort a
 * program's messages into warnings, "wrote" lines and the rest.
 */
#include "support/tool_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace buoyspec::testing {

Scratch::Scratch() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("buoyspec-test-" + std::to_string(rd()));
    // create_directory returns false if the name is already there, so two tests never share a
    // directory; another number is then tried.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

Scratch::~Scratch() {
  // The error_code forms are used throughout because a destructor must not throw. Each entry gets
  // its permissions back before the iterator advances, since advancing is what opens a directory.
  std::error_code ec;
  // Give back permissions a test may have taken away, so that removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void Scratch::write(const std::string& name, const std::string& text) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file << text;
  if (!file) throw std::runtime_error("cannot write fixture " + name);
}

std::string Scratch::read(const std::string& name) const { return read_file(path_ / name); }

bool Scratch::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::string summary_text(int station, int idi, int kstamp) {
  char text[200];
  std::snprintf(text, sizeof text,
                "  \n station id number = %12d\n ending wave parameter time stamp = %12d\n"
                " ending wave spectrum  time stamp = %12d\n",
                station, idi, kstamp);
  return text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and an
  // empty text gives no lines.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

pid_t spawn_program(const std::string& program, const std::vector<std::string>& args,
                    const Scratch& dir, const std::array<int, 3>& fds,
                    const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // From here on this is the child. It must leave through exec or _exit: returning or throwing
  // would run the rest of the test a second time in the copied process. Status 126 means the setup
  // failed, 127 that the program could not be executed.
  if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
  for (int fd = 0; fd < 3; ++fd)
    if (fds[static_cast<std::size_t>(fd)] < 0 || ::dup2(fds[static_cast<std::size_t>(fd)], fd) < 0)
      ::_exit(126);
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  exec_program(program, args);
}

void exec_program(const std::string& program, const std::vector<std::string>& args) {
  // The pointers refer to the strings of program and args, which outlive them here because execv
  // either replaces the process or fails. execv needs the null pointer as the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

int wait_status(pid_t pid) {
  int status = 0;
  // A signal caught by the test can interrupt the wait, so it is repeated.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // As in a shell, death by a signal counts as 128 plus its number: SIGSEGV, 11, gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ToolResult run_program(const std::string& program, const std::vector<std::string>& args,
                       const Scratch& dir, const std::string& input) {
  std::filesystem::path in = dir / ".stdin";
  std::filesystem::path out = dir / ".stdout";
  std::filesystem::path err = dir / ".stderr";
  dir.write(".stdin", input);
  // The child's copies made by dup2 do not inherit O_CLOEXEC, so the program keeps descriptors 0
  // to 2 while these originals close at exec. Input and output are files, not pipes, so neither
  // side can block on a full pipe.
  const int fd0 = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int fd1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int fd2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = spawn_program(program, args, dir, {fd0, fd1, fd2}, {});
  for (int fd : {fd0, fd1, fd2})
    if (fd >= 0) ::close(fd);
  ToolResult result;
  result.status = wait_status(pid);
  result.out = read_file(out);
  result.err = read_file(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

int child_status(pid_t pid, int seconds) {
  int status = 0;
  // Polls about once a millisecond, so 2 seconds are 2000 polls; the sleeps and calls take a
  // little longer than that in real time.
  for (long waited = 0; ::waitpid(pid, &status, WNOHANG) != pid; ++waited) {
    // The killed child is still reaped, so that no zombie remains. The -1 cannot be mistaken for
    // an exit status or for 128 plus a signal.
    if (waited == 1000L * seconds) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the child did not end within " << seconds << " s";
      return -1;
    }
    ::usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Scratch& dir, int out_fd, const std::string& err_name) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Comes before the opens below, so that a relative err_name lands in the scratch directory.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    // A negative out_fd discards the program's output.
    const int out = out_fd >= 0 ? out_fd : ::open("/dev/null", O_WRONLY);
    const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

ToolResult run_buoyspec(const Scratch& dir, const std::string& answers) {
  return run_program(BUOYSPEC_EXE, {}, dir, answers);
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Runs of blanks give no empty words: "a  b" is "a" and "b". Only the blank separates, so a
    // tab or newline stays inside its word.
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string without_warnings(const std::string& err) {
  std::string rest;
  for (const std::string& line : split_lines(err)) {
    // The prefix's own colon counts, so both "buoyspec: warning: x" and "buoyspec: NAME: warning:
    // x" are dropped.
    const bool warning = line.rfind("buoyspec: ", 0) == 0 &&
                         line.find("warning: ") != std::string::npos &&
                         line.find(": warning: ") != std::string::npos;
    if (!warning) rest += line + "\n";
  }
  return rest;
}

namespace {

// "wrote FILE (SIZE)" after "buoyspec: " and an optional "NAME: ".
bool written_line(const std::string& line, std::string& key, std::string& size) {
  if (line.rfind("buoyspec: ", 0) != 0 || line.empty() || line.back() != ')') return false;
  const std::string rest = line.substr(10);
  const std::size_t at = rest.rfind("wrote ", std::string::npos);
  // "wrote " must open the message or follow a "NAME: ", so the word inside other text does not
  // count.
  if (at == std::string::npos || (at != 0 && rest.compare(at - 2, 2, ": ") != 0)) return false;
  const std::size_t open = rest.rfind(" (");
  if (open == std::string::npos || open < at) return false;
  // For "A: wrote f.txt (1.2 kB)" at is 3 and open is 14, so key becomes "A: f.txt" and size "1.2
  // kB". Keeping the name in the key tells apart equal files of different names.
  key = rest.substr(0, at) + rest.substr(at + 6, open - at - 6);
  size = rest.substr(open + 2, rest.size() - open - 3);
  return true;
}

}  // namespace

std::string without_written(const std::string& err) {
  std::string rest, key, size;
  for (const std::string& line : split_lines(err))
    if (!written_line(line, key, size)) rest += line + "\n";
  return rest;
}

std::vector<std::pair<std::string, std::string>> written_list(const std::string& err) {
  std::vector<std::pair<std::string, std::string>> list;
  std::string key, size;
  for (const std::string& line : split_lines(err))
    if (written_line(line, key, size)) list.emplace_back(key, size);
  return list;
}

bool size_text_fits(const std::string& text, std::uintmax_t bytes) {
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  const double value = std::stod(text.substr(0, space));
  const std::string unit = text.substr(space + 1);
  // Plain byte counts must be exact and below 1000.
  if (unit == "bytes") return bytes < 1000 && value == static_cast<double>(bytes);
  const double scale = unit == "kB" ? 1e3 : unit == "MB" ? 1e6 : unit == "GB" ? 1e9 : 0;
  // The unit must be the one that puts the value from 1 up to, but not including, 1000; an unknown
  // unit has scale 0 and fails.
  if (scale == 0 || static_cast<double>(bytes) < scale || static_cast<double>(bytes) >= scale * 1000)
    return false;
  // One decimal is allowed for: 1234 bytes are 1.234 kB, which is 0.034 from "1.2 kB" and fits.
  // The 1e-9 lets a tie such as 1250 bytes pass as 1.2 or 1.3 despite floating-point error.
  return std::abs(static_cast<double>(bytes) / scale - value) <= 0.05 + 1e-9;
}

}  // namespace buoyspec::testing
