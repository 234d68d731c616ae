#include "driver/job_process.hpp"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "driver/run_progress.hpp"
#include "fields/staged_file.hpp"

namespace buoyspec {
namespace {

// The wire form, in the machine's byte order (parent and child are one
// program): integers as 64 bits, a text as its length and its bytes, a list
// as its length and its items.
void put_number(std::string& out, std::int64_t n) {
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
}
void put_text(std::string& out, std::string_view text) {
  put_number(out, static_cast<std::int64_t>(text.size()));
  out.append(text);
}

struct Reader {
  std::string_view rest;
  bool ok = true;
  std::int64_t number() {
    std::int64_t n = 0;
    if (rest.size() < sizeof n) {
      ok = false;
      return 0;
    }
    std::memcpy(&n, rest.data(), sizeof n);
    rest.remove_prefix(sizeof n);
    return n;
  }
  std::string text() {
    const std::int64_t n = number();
    if (!ok || n < 0 || static_cast<std::uint64_t>(n) > rest.size()) {
      ok = false;
      return {};
    }
    std::string t(rest.substr(0, static_cast<std::size_t>(n)));
    rest.remove_prefix(static_cast<std::size_t>(n));
    return t;
  }
  // A list's length, no more than its items could fill.
  std::size_t count() {
    const std::int64_t n = number();
    if (!ok || n < 0 || static_cast<std::uint64_t>(n) > rest.size() / sizeof n) {
      ok = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
};

void put_texts(std::string& out, const std::vector<std::string>& texts) {
  put_number(out, static_cast<std::int64_t>(texts.size()));
  for (const std::string& t : texts) put_text(out, t);
}
std::vector<std::string> texts(Reader& in) {
  std::vector<std::string> list(in.count());
  for (std::string& t : list) t = in.text();
  return list;
}

bool write_whole(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

std::string read_whole(int fd) {
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

[[noreturn]] void child(const std::function<JobOutcome(JobProgress&)>& job, JobProgress& share,
                        ProgressCounts* counts, int outcome_fd, pid_t parent) {
  forget_every_child();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);  // the parent went before the request took hold
  share.count_into(counts);
  JobOutcome outcome;
  try {
    outcome = job(share);
  } catch (const std::bad_alloc&) {
    outcome.status = 1;
    outcome.error = "out of memory";
  } catch (const std::exception& e) {
    outcome.status = 1;
    outcome.error = std::string("internal error: ") + e.what();
  }
  ::_exit(write_whole(outcome_fd, outcome_bytes(outcome)) ? 0 : 1);
}

// The child's end, as the batch reports a job that did not finish.
std::string what_ended(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    return std::string("the run was ended by signal ") + (name ? std::string("SIG") + name : std::to_string(sig)) +
           " (" + strsignal(sig) + ")";
  }
  return "the run ended without its outcome (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

std::string outcome_bytes(const JobOutcome& o) {
  std::string out;
  put_number(out, o.status);
  put_number(out, o.hours);
  put_number(out, o.sets);
  put_text(out, o.error);
  put_texts(out, o.notes);
  put_texts(out, o.warnings);
  put_number(out, static_cast<std::int64_t>(o.written.size()));
  for (const WrittenFile& w : o.written) {
    put_text(out, w.path);
    put_number(out, static_cast<std::int64_t>(w.bytes));
  }
  put_text(out, o.console);
  return out;
}

std::optional<JobOutcome> outcome_from_bytes(std::string_view bytes) {
  Reader in{bytes};
  JobOutcome o;
  o.status = static_cast<int>(in.number());
  o.hours = static_cast<long>(in.number());
  o.sets = static_cast<long>(in.number());
  o.error = in.text();
  o.notes = texts(in);
  o.warnings = texts(in);
  o.written.resize(in.count());
  for (WrittenFile& w : o.written) {
    w.path = in.text();
    w.bytes = static_cast<std::uintmax_t>(in.number());
  }
  o.console = in.text();
  if (!in.ok || !in.rest.empty()) return std::nullopt;
  return o;
}

JobOutcome run_in_child(const std::function<JobOutcome(JobProgress&)>& job, JobProgress& share) {
  // A job that cannot have a process fails: run on a thread here instead,
  // it could hold the netCDF library's lock while another job forks, and
  // that child would wait for the lock for ever.
  auto not_started = [](int err) {
    JobOutcome o;
    o.status = 1;
    o.error = std::string("cannot start a process for the run: ") + std::strerror(err);
    return o;
  };
  const int outcome_fd = ::memfd_create("buoyspec-job", MFD_CLOEXEC);
  if (outcome_fd < 0) return not_started(errno);
  ProgressCounts* counts = nullptr;
  void* shared = MAP_FAILED;
  if (share.enabled()) {
    shared = ::mmap(nullptr, sizeof(ProgressCounts), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) counts = new (shared) ProgressCounts;
  }
  auto release = [&] {
    if (shared != MAP_FAILED) ::munmap(shared, sizeof(ProgressCounts));
    ::close(outcome_fd);
  };
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    release();
    return not_started(err);
  }
  if (pid == 0) child(job, share, counts, outcome_fd, parent);
  end_with_run(pid);

  // Waited for without reaping it first, so that the signal handler never
  // passes a signal on to a process id used again; the progress passed on
  // every tenth of a second.
  std::int64_t hours_seen = 0, done_seen = 0;
  auto pass_on = [&] {
    if (counts == nullptr) return;
    const std::int64_t hours = counts->hours.load(), done = counts->done.load();
    share.counted_in_child(hours - hours_seen, done - done_seen);
    hours_seen = hours;
    done_seen = done;
  };
  for (;;) {
    siginfo_t info{};
    const int flags = WEXITED | WNOWAIT | (counts != nullptr ? WNOHANG : 0);
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, flags);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || info.si_pid == pid) break;
    pass_on();
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
  }
  forget_child(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pass_on();

  std::optional<JobOutcome> outcome;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) outcome = outcome_from_bytes(read_whole(outcome_fd));
  release();
  if (outcome) return std::move(*outcome);
  JobOutcome ended;
  ended.status = 1;
  ended.error = what_ended(status);
  return ended;
}

}  // namespace buoyspec
