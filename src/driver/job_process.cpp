/*
 * Runs one job in a forked child process and brings its JobOutcome back to the parent as bytes in
 * an in-memory file. ChildJob's constructor makes that file and, when progress is wanted, a shared
 * block of counters, then forks; the child runs the job, writes the outcome and exits. The parent
 * calls poll() until it returns an outcome, and each call also passes on the progress made since
 * the last. outcome_bytes and outcome_from_bytes must walk the fields in the same order, since the
 * bytes carry no field names. Either poll() or the destructor reaps the child, and both take it
 * off the signal handler's list first.
 */
#include "driver/job_process.hpp"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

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

// Failure is sticky: once a read runs past the end, ok stays false, and text() and count() give
// nothing from then on. A caller can therefore read a whole record without checks and test ok once
// at the end.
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
    // Each item takes at least the 8 bytes of one number, so with 40 bytes left a count of 6 is
    // refused. A damaged length thus cannot make the caller allocate a huge list.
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

// A short write goes on from where it stopped and an interrupted one is repeated; a write of 0
// bytes counts as failure, so the loop cannot spin.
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

// Reads by explicit offset from 0, because parent and child share one file position after the fork
// and the child's writes have left it at the end. A read error returns the bytes so far, which
// outcome_from_bytes refuses as cut short.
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
                        ProgressCounts* counts, int outcome_fd, pid_t parent,
                        const sigset_t& signals_before) {
  // The fork copied the parent's list of children; kept, it would have this process pass its
  // signals on to its siblings.
  forget_every_child();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);  // the parent went before the request took hold
  ::pthread_sigmask(SIG_SETMASK, &signals_before, nullptr);
  share.count_into(counts);
  JobOutcome outcome;
  // No exception from the job may leave here, or it would unwind into the parent's code running in
  // the child. bad_alloc is caught first because it is itself a std::exception.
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
  // Signal 9 reads "ended by signal SIGKILL (Killed)"; a signal without an abbreviation is given
  // by its number. The other text can also show exit status 0, when the child exited normally but
  // its bytes did not read back.
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    return std::string("the run was ended by signal ") + (name ? std::string("SIG") + name : std::to_string(sig)) +
           " (" + strsignal(sig) + ")";
  }
  return "the run ended without its outcome (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

// An outcome with no texts and empty lists is eight numbers, 64 bytes. A field added here needs
// its read at the same place in outcome_from_bytes.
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
  // Bytes left over are refused as well as missing ones, so a record is accepted only when it is
  // used up exactly.
  if (!in.ok || !in.rest.empty()) return std::nullopt;
  return o;
}

// A failure to start does not throw: it is kept as a failed outcome, which the first poll() hands
// over like that of a finished run. The file and the counters are made before the fork so that
// both processes have them.
ChildJob::ChildJob(const std::function<JobOutcome(JobProgress&)>& job, JobProgress& share)
    : share_(share) {
  auto not_started = [&](int err) {
    not_started_.emplace();
    not_started_->status = 1;
    not_started_->error = std::string("cannot start a process for the run: ") + std::strerror(err);
  };
  outcome_fd_ = ::memfd_create("buoyspec-job", MFD_CLOEXEC);
  if (outcome_fd_ < 0) {
    not_started(errno);
    return;
  }
  ProgressCounts* counts = nullptr;
  if (share.enabled()) {
    void* shared = ::mmap(nullptr, sizeof(ProgressCounts), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without the mapping the job still runs: shared_ stays null and pass_on_progress() does
    // nothing.
    if (shared != MAP_FAILED) {
      shared_ = shared;
      counts = new (shared) ProgressCounts;
    }
  }
  // The signals that end a run wait until the child is known to the
  // handler that passes them on (and, in the child, until it will end with
  // its parent).
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  // Copied at once, before later calls can change errno.
  const int fork_error = errno;
  if (pid_ == 0) child(job, share, counts, outcome_fd_, parent, before);
  if (pid_ > 0) end_with_run(pid_);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid_ < 0) {
    not_started(fork_error);
    release();
  }
}

ChildJob::~ChildJob() {
  // pid_ is positive only while a started child has not been reaped; poll() sets it to -1 after
  // reaping.
  if (pid_ > 0) {
    // Not waited for to its end (the batch gave up on it): it is ended.
    forget_child(pid_);
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  release();
}

// May run twice, from poll() or a failed start and again from the destructor, so each handle is
// reset once given up.
void ChildJob::release() noexcept {
  if (shared_ != nullptr) ::munmap(shared_, sizeof(ProgressCounts));
  shared_ = nullptr;
  if (outcome_fd_ >= 0) ::close(outcome_fd_);
  outcome_fd_ = -1;
}

void ChildJob::pass_on_progress() {
  if (shared_ == nullptr) return;
  const auto* counts = static_cast<const ProgressCounts*>(shared_);
  const std::int64_t hours = counts->hours.load(), done = counts->done.load();
  // The child's counters are running totals, so only the growth is passed on: hours going from 100
  // to 250 between two calls add 150.
  share_.counted_in_child(hours - hours_seen_, done - done_seen_);
  hours_seen_ = hours;
  done_seen_ = done;
}

// Empty while the child runs, and again after the outcome has been handed over, so the caller must
// keep the one it gets.
std::optional<JobOutcome> ChildJob::poll() {
  if (not_started_) return std::exchange(not_started_, std::nullopt);
  if (pid_ <= 0) return std::nullopt;
  pass_on_progress();
  // Seen to have ended without being reaped, so that the signal handler
  // never passes a signal on to a process id used again.
  siginfo_t info{};
  int r;
  while ((r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG)) < 0 &&
         errno == EINTR) {
  }
  // With WNOHANG, waitid also returns 0 when nothing has ended; only si_pid tells the two apart,
  // which is why info starts zeroed.
  if (r == 0 && info.si_pid != pid_) return std::nullopt;  // still running
  forget_child(pid_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // Once more, for what the child counted between the first pass and its end; release() below
  // unmaps the counters.
  pass_on_progress();
  std::optional<JobOutcome> outcome;
  // Exit status 0 says only that the outcome was written whole. A job that failed also ends this
  // way, its own status being inside the bytes.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) outcome = outcome_from_bytes(read_whole(outcome_fd_));
  release();
  if (!outcome) {
    outcome.emplace();
    outcome->status = 1;
    outcome->error = what_ended(status);
  }
  return outcome;
}

}  // namespace buoyspec
