#include "fields/staged_file.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

// The temporary names the signal handlers remove. A signal handler can
// reach nothing but static storage, so this is the one table of the
// program that is not owned by a run; each slot holds the name of one file
// staged now (the StagedFile owns the string).
constexpr int kSlots = 4096;
std::array<std::atomic<const char*>, kSlots> g_staged{};
// Set by the signal handler before it removes the files: a thread that
// creates one after that removes it itself.
std::atomic<bool> g_ending{false};

int claim_slot(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    if (g_staged[static_cast<std::size_t>(i)].compare_exchange_strong(expected, path)) return i;
  }
  return -1;  // full: the file is still hidden, only not removed on a signal
}

void free_slot(int slot) {
  if (slot >= 0) g_staged[static_cast<std::size_t>(slot)].store(nullptr);
}

extern "C" void remove_staged_and_end(int sig) {
  g_ending.store(true);
  for (auto& slot : g_staged) {
    const char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

[[noreturn]] void fail(const std::string& action, const std::string& what, int err) {
  throw RunError(action + " " + what + ": " + std::strerror(err));
}

std::string temporary_name(const std::string& target, unsigned long salt) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%08lx", static_cast<long>(::getpid()), salt);
  return dir + "." + name + suffix;
}

}  // namespace

StagedFile::~StagedFile() { abandon(); }

void StagedFile::create(const std::string& target, const std::string& what) {
  abandon();
  target_ = target;
  what_ = what;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fail("cannot create", what, EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      // A pipe or a device takes the data as it comes.
      fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) fail("cannot create", what, errno);
      return;
    }
    // An existing file that may not be written is not replaced either.
    if (S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0)
      fail("cannot create", what, errno);
  }
  static std::atomic<unsigned long> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long salt = (static_cast<unsigned long>(random()) << 8) ^ counter++;
    // The name is in the signal handlers' table before the file exists, so
    // that no signal can come between the two.
    temp_ = temporary_name(target, salt);
    slot_ = claim_slot(temp_.c_str());
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                                             O_NOCTTY, 0666);
    if (fd < 0) {
      const int err = errno;
      free_slot(slot_);
      slot_ = -1;
      temp_.clear();
      if (err == EEXIST) continue;
      fail("cannot create", what, err);
    }
    fd_ = fd;
    if (g_ending.load()) {
      // A signal handler has removed the others and is ending the process.
      ::unlink(temp_.c_str());
      for (;;) ::pause();
    }
    return;
  }
  fail("cannot create", what, EEXIST);
}

int StagedFile::release_fd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void StagedFile::commit() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (temp_.empty()) return;
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    ::close(fd);
    if (!synced) {
      abandon();
      fail("cannot write", what_, err);
    }
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    abandon();
    fail("cannot put in place", what_, err);
  }
  free_slot(slot_);
  slot_ = -1;
  temp_.clear();
}

void StagedFile::abandon() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    free_slot(slot_);
    slot_ = -1;
    temp_.clear();
  }
}

void install_staging_cleanup() {
  struct sigaction action {};
  action.sa_handler = remove_staged_and_end;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace buoyspec
