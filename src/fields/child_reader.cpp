/*
 * Runs a piece of work in a forked child under resource limits and carries its answer to the
 * parent through a pipe. The answer is a row of frames, each a tag, a length and that many bytes:
 * M for a message, Z for the end, R or U for an error. In the child, child_main sets up the
 * process and reply runs the work; in the parent, next takes one frame at a time, while fill reads
 * the pipe and finish reaps the child. With g_in_process set, the constructor runs the work itself
 * and next reads from memory.
 */
#include "fields/child_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "fields/run_error.hpp"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of addresses for its own use, so such a build cannot run
// under the limit on address space.
#define BUOYSPEC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUOYSPEC_ASAN 1
#endif
#endif

namespace buoyspec {
namespace {

// Read by the constructor and again by next, so it has to stay unchanged while a ChildReader is in
// use.
std::atomic<bool> g_in_process{false};

constexpr std::size_t kFrameHead = 5;  // tag and length

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

#ifndef BUOYSPEC_ASAN
// The address space the process takes now, from /proc/self/statm (pages).
std::uint64_t address_space_now() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  std::uint64_t pages = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) pages = pages * 10 + static_cast<unsigned>(*p - '0');
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}
#endif

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit now {};
  if (::getrlimit(resource, &now) != 0) return;
  // Never above what the parent was given.
  if (now.rlim_max != RLIM_INFINITY && hard > now.rlim_max) hard = now.rlim_max;
  // setrlimit refuses a soft limit above the hard one. Asked for 10 and 11 under a present hard
  // limit of 5, this sets 5 and 5.
  if (soft > hard) soft = hard;
  const struct rlimit limit{soft, hard};
  ::setrlimit(resource, &limit);
}

// The work's outcome as the last frame: the end, or the error it threw. In
// a child every exception is framed (out of memory, internal errors); in
// process the others go on as they are.
void reply(ReplyChannel& channel, const std::function<void(ReplyChannel&)>& work, bool in_child) {
  try {
    if (in_child) child_reader_fault(channel);
    work(channel);
    // Sent after the work has returned, so an answer without it shows the parent that the work
    // broke off.
    channel.frame('Z', {});
  } catch (const RunError& e) {
    channel.frame('R', e.what());
  } catch (const UsageError& e) {
    channel.frame('U', e.what());
  } catch (const std::bad_alloc&) {
    if (!in_child) throw;
    // The leading byte 1 marks an error that is not the work's own; next looks for it, and for
    // this exact text, to word the report.
    channel.frame('R', "\x01memory");
  } catch (const std::exception& e) {
    if (!in_child) throw;
    channel.frame('R', std::string("\x01") + e.what());
  }
}

// The child's body once forked: its process set up, the work run, the
// outcome framed. Never returns.
[[noreturn]] void child_main(int pipe_fd, pid_t parent, const ChildLimits& limits,
                             const std::function<void(ReplyChannel&)>& work) {
  // Signals as a fresh process has them: the parent's handlers remove its
  // staged files and its mask holds signals back for a thread of its own.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // The kernel refuses this for SIGKILL and SIGSTOP, which does not matter. The handlers go before
  // the mask is lifted, or a signal let through would run the parent's clean-up in the child.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal works just for a parent that dies after the call; one already gone shows as
  // another parent id.
  if (::getppid() != parent) ::_exit(1);

  // Descriptors: the pipe as 3, the standard ones on /dev/null (standard
  // error kept where it is no regular file, for the library's and the
  // sanitizers' words), every other closed.
  const int pipe_high = ::fcntl(pipe_fd, F_DUPFD_CLOEXEC, 10);
  // The copy sits at 10 or above, out of the way of the dup2 calls onto 0 to 3, which could
  // otherwise overwrite the pipe.
  if (pipe_high < 0) ::_exit(1);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) ::_exit(1);
  struct stat err_stat {};
  const bool err_is_file = ::fstat(2, &err_stat) != 0 || S_ISREG(err_stat.st_mode);
  ::dup2(null_fd, 0);
  ::dup2(null_fd, 1);
  if (err_is_file) ::dup2(null_fd, 2);
  if (::dup2(pipe_high, 3) != 3) ::_exit(1);
  // This also closes the high copy of the pipe, so the parent sees the end as soon as descriptor 3
  // is gone. The loop stands in where the kernel refuses the call.
  if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
    for (int fd = 4; fd < 65536; ++fd) ::close(fd);

  set_limit(RLIMIT_CORE, 0, 0);
  set_limit(RLIMIT_FSIZE, 0, 0);
  // SIGXCPU comes at the soft limit, so finish can name the cause; the hard limit, one second
  // later, kills.
  set_limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds),
            static_cast<rlim_t>(limits.cpu_seconds) + 1);
#ifndef BUOYSPEC_ASAN
  // The limit counts the whole address space, with what fork copied, so the allowance goes on top:
  // 100 MB taken and 256 MB allowed give 356 MB. When the present size is unknown, no limit is
  // set.
  if (const std::uint64_t now = address_space_now(); now > 0)
    set_limit(RLIMIT_AS, now + limits.memory_bytes, now + limits.memory_bytes);
#endif

  ReplyChannel channel(3);
  reply(channel, work, /*in_child=*/true);
  ::_exit(0);
}

const char* signal_name(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev != nullptr ? abbrev : "?";
}

}  // namespace

void set_child_readers_in_process(bool in_process) { g_in_process = in_process; }

void ReplyChannel::frame(char tag, std::string_view bytes) {
  char head[kFrameHead];
  head[0] = tag;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  // The length goes in the machine's own byte order, as both ends run on the same one.
  std::memcpy(head + 1, &n, sizeof n);
  if (sink_ != nullptr) {
    sink_->append(head, sizeof head);
    sink_->append(bytes);
    return;
  }
  if (!write_all(fd_, head, sizeof head) || !write_all(fd_, bytes.data(), bytes.size()))
    ::_exit(1);
}

void ReplyChannel::raw(std::string_view bytes) {
  if (sink_ != nullptr) {
    sink_->append(bytes);
    return;
  }
  if (!write_all(fd_, bytes.data(), bytes.size())) ::_exit(1);
}

ChildReader::ChildReader(std::string subject, std::string reader, const ChildLimits& limits,
                         const std::function<void(ReplyChannel&)>& work)
    : subject_(std::move(subject)), reader_(std::move(reader)), limits_(limits) {
  if (g_in_process) {
    ReplyChannel channel(&buffer_);
    reply(channel, work, /*in_child=*/false);
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw RunError(subject_ + ": cannot start " + reader_ + ": " + std::strerror(errno));
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw RunError(subject_ + ": cannot start " + reader_ + ": " + std::strerror(error));
  }
  if (pid_ == 0) {
    ::close(fds[0]);
    child_main(fds[1], parent, limits_, work);
  }
  ::close(fds[1]);
  // The parent's own write end had to be closed first: while it is open, read would not report the
  // end of the pipe.
  fd_ = fds[0];
}

ChildReader::~ChildReader() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void ChildReader::stopped(const std::string& why) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // With both handles at -1 the destructor has nothing left to do, and done_ makes a later next
    // return nothing.
    pid_ = -1;
  }
  done_ = true;
  throw ReaderStopped(subject_ + ": " + reader_ + " stopped: " + why);
}

void ChildReader::malformed(const std::string& what) { stopped("a malformed reply: " + what); }

void ChildReader::fill(std::size_t bytes) {
  if (used_ > 0) {
    // Unread bytes move to the front, so on return the frame next is after starts at index 0.
    buffer_.erase(0, used_);
    used_ = 0;
  }
  while (buffer_.size() < bytes) {
    if (fd_ < 0) {
      // A child that was killed or failed makes finish throw; the line after it is for one that
      // exited with status 0.
      finish();  // reports how the child ended without its reply
      malformed(buffer_.empty() ? "it ended without its answer" : "it ends inside a frame");
    }
    const auto start = std::chrono::steady_clock::now();
    // waited_ adds up over the whole answer, not per frame, and leaves out the time the caller
    // spends between calls.
    const double left = limits_.wait_seconds - waited_;
    struct pollfd p {fd_, POLLIN, 0};
    // Rounded up: 0.0004 s left would become 0 ms and poll would return at once; this way it waits
    // up to 1 ms.
    const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left * 1000) + 1) : 0;
    waited_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 || waited_ > limits_.wait_seconds)
      stopped("no answer within " + std::to_string(limits_.wait_seconds) + " s");
    char chunk[65536];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildReader::finish() {
  if (pid_ <= 0) return;
  // Whatever follows the last frame is not the child's reply.
  if (fd_ >= 0) {
    char byte = 0;
    ssize_t n = 0;
    struct pollfd p {fd_, POLLIN, 0};
    const double left = limits_.wait_seconds - waited_;
    if (::poll(&p, 1, left > 0 ? static_cast<int>(left * 1000) + 1 : 0) <= 0)
      stopped("no end within " + std::to_string(limits_.wait_seconds) + " s");
    while ((n = ::read(fd_, &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(fd_);
    fd_ = -1;
    // The expected end is a read of 0; a further byte or a read error is taken as a broken reply.
    if (n != 0) {
      ::kill(pid_, SIGKILL);
      malformed("bytes after its end");
    }
  }
  // A child that closed its pipe but goes on is waited for within the
  // same time as its messages.
  int status = 0;
  pid_t got = 0;
  for (;;) {
    got = ::waitpid(pid_, &status, WNOHANG);
    if (got < 0 && errno == EINTR) continue;
    if (got != 0) break;
    if (waited_ > limits_.wait_seconds)
      stopped("no end within " + std::to_string(limits_.wait_seconds) + " s");
    ::usleep(1000);
    // Each turn counts as 1 ms against the limit the messages also use.
    waited_ += 0.001;
  }
  // Cleared before stopped can run, so that it does not signal a process id the system may have
  // given to another process.
  pid_ = -1;
  if (got < 0) stopped(std::string("cannot wait for it: ") + std::strerror(errno));
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    std::string why = "killed by signal " + std::to_string(sig) + " (SIG" + signal_name(sig) + ")";
    if (sig == SIGXCPU)
      why += ": more than its " + std::to_string(limits_.cpu_seconds) + " s of processor time";
    else if (sig == SIGXFSZ)
      why += ": it tried to write a file";
    stopped(why);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    stopped("it ended with status " + std::to_string(WEXITSTATUS(status)));
}

std::optional<std::string_view> ChildReader::next() {
  if (done_) return std::nullopt;
  fill(kFrameHead);
  const char tag = buffer_[used_];
  std::uint32_t n = 0;
  std::memcpy(&n, buffer_.data() + used_ + 1, sizeof n);
  if (tag != 'M' && tag != 'R' && tag != 'U' && tag != 'Z') {
    char text[64];
    std::snprintf(text, sizeof text, "a frame of the unknown kind 0x%02x", static_cast<unsigned char>(tag));
    malformed(text);
  }
  // Checked before fill, which would otherwise gather up to 4 GB on the word of a broken child.
  if (n > limits_.message_bytes)
    malformed("a frame of " + std::to_string(n) + " bytes, more than the " +
              std::to_string(limits_.message_bytes) + " taken");
  fill(kFrameHead + n);
  // A copy, as fill moves the bytes of buffer_; the view returned below holds until the following
  // call to next.
  message_.assign(buffer_, used_ + kFrameHead, n);
  used_ += kFrameHead + n;
  if (tag == 'M') return std::string_view(message_);
  // The end, an error: nothing may follow, and the child must exit cleanly.
  if (g_in_process || pid_ < 0) {
    if (used_ != buffer_.size()) malformed("bytes after its end");
  } else {
    if (used_ != buffer_.size()) {
      ::kill(pid_, SIGKILL);
      malformed("bytes after its end");
    }
    // Comes before the tag is acted on: a child that is killed after its last frame is reported as
    // stopped, not as finished.
    finish();
  }
  done_ = true;
  if (tag == 'Z') return std::nullopt;
  if (tag == 'R' && !message_.empty() && message_[0] == '\x01') {
    if (message_ == "\x01memory")
      throw ReaderStopped(subject_ + ": " + reader_ + " stopped: out of memory (more than " +
                     std::to_string(limits_.memory_bytes >> 20) + " MB)");
    throw ReaderStopped(subject_ + ": " + reader_ + " stopped: internal error: " +
                   printable(std::string_view(message_).substr(1)));
  }
  // The child's own message, formed by the same code as the parent's
  // would be; made printable again, whatever a broken child sends.
  if (tag == 'U') throw UsageError(printable(message_));
  throw RunError(printable(message_));
}

MessageWriter& MessageWriter::raw(const void* p, std::size_t n) {
  bytes_.append(static_cast<const char*>(p), n);
  return *this;
}

MessageWriter& MessageWriter::text(std::string_view s) {
  // Four bytes of length, then the characters: "abc" takes 7 bytes.
  u32(static_cast<std::uint32_t>(s.size()));
  bytes_.append(s);
  return *this;
}

void MessageReader::raw(void* p, std::size_t n) {
  if (bytes_.size() < n) throw MalformedMessage{"a message ends early"};
  std::memcpy(p, bytes_.data(), n);
  bytes_.remove_prefix(n);
}

std::uint8_t MessageReader::u8() {
  std::uint8_t v = 0;
  raw(&v, sizeof v);
  return v;
}

bool MessageReader::flag() {
  const std::uint8_t v = u8();
  if (v > 1) throw MalformedMessage{"a flag of " + std::to_string(v)};
  return v == 1;
}

std::uint32_t MessageReader::u32() {
  std::uint32_t v = 0;
  raw(&v, sizeof v);
  return v;
}

std::size_t MessageReader::count(std::size_t item_bytes) {
  const std::uint32_t n = u32();
  // Dividing avoids an overflow: with 20 bytes left and items of at least 8, a count of 2 passes
  // and 3 is refused. An item_bytes of 0 turns the check off.
  if (item_bytes > 0 && n > bytes_.size() / item_bytes)
    throw MalformedMessage{"a count of " + std::to_string(n) + " beyond the message"};
  return n;
}

std::int64_t MessageReader::i64() {
  std::int64_t v = 0;
  raw(&v, sizeof v);
  return v;
}

double MessageReader::f64() {
  double v = 0;
  raw(&v, sizeof v);
  return v;
}

float MessageReader::f32() {
  float v = 0;
  raw(&v, sizeof v);
  return v;
}

std::string MessageReader::text() {
  const std::size_t n = count(1);
  std::string s(bytes_.substr(0, n));
  bytes_.remove_prefix(n);
  return s;
}

void MessageReader::end() const {
  // Meant for after the last field: bytes left over show that writer and reader disagree on the
  // layout.
  if (!bytes_.empty()) throw MalformedMessage{std::to_string(bytes_.size()) + " bytes after a message"};
}

}  // namespace buoyspec
