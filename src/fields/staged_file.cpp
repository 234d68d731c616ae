#include "fields/staged_file.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fields/run_error.hpp"

namespace buoyspec {
namespace {

// The temporary names the signal handlers remove. A signal handler can
// reach nothing but static storage, so this is the one table of the
// program that is not owned by a run; each slot holds the name of one file
// staged now (the StagedFile owns the string). The table grows by blocks,
// linked once and never freed, so that a run may stage any number of files
// (a year of pictures) and a handler can walk it at any moment.
struct SlotBlock {
  static constexpr int kSlots = 1024;
  std::array<std::atomic<const char*>, kSlots> slots{};
  std::atomic<SlotBlock*> next{nullptr};
};
SlotBlock g_first_block;
// Set by the signal handler before it removes the files: a thread that
// creates one after that removes it itself.
std::atomic<bool> g_ending{false};
// Runs renaming their files into place now; the handler waits for them.
std::atomic<int> g_renaming{0};
// Child processes the handler passes its signal on to (0: a free slot).
std::array<std::atomic<pid_t>, kMostEndedChildren> g_children{};

std::atomic<const char*>* claim_slot(const char* path) {
  SlotBlock* block = &g_first_block;
  for (;;) {
    for (auto& slot : block->slots) {
      if (slot.load(std::memory_order_relaxed) != nullptr) continue;
      const char* expected = nullptr;
      if (slot.compare_exchange_strong(expected, path)) return &slot;
    }
    SlotBlock* next = block->next.load();
    if (next == nullptr) {
      auto* fresh = new (std::nothrow) SlotBlock;
      if (fresh == nullptr) return nullptr;  // the file is still hidden, only not removed on a signal
      if (block->next.compare_exchange_strong(next, fresh)) {
        next = fresh;
      } else {
        delete fresh;
      }
    }
    block = next;
  }
}

void free_slot(std::atomic<const char*>* slot) {
  if (slot != nullptr) slot->store(nullptr);
}

extern "C" void remove_staged_and_end(int sig) {
  g_ending.store(true);
  // Children first: each removes its own staged files; they are waited for
  // so that nothing of theirs is left when this process has gone.
  for (auto& child : g_children)
    if (const pid_t pid = child.load(); pid > 0) ::kill(pid, sig);
  for (auto& child : g_children)
    if (const pid_t pid = child.load(); pid > 0)
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
  // Files being renamed into place are all renamed first: the run's set is
  // then the new one, whole. The renaming thread holds the signals back, so
  // this handler never waits for itself.
  while (g_renaming.load() > 0) {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  remove_staged_temporaries();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

[[noreturn]] void fail(const std::string& action, const std::string& what, int err) {
  throw RunError(action + " " + what + ": " + std::strerror(err));
}

// The longest file name in `dir`.
long longest_name(const std::string& dir) {
  const long n = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return n > 0 ? n : 255;
}

// What a hidden name adds to the stem at most: '.' before it, and
// ".tmp-" with a process id of up to ten digits, '-' and eight digits
// after it (".lock" is shorter).
constexpr long kHiddenNameExtra = 1 + 5 + 10 + 1 + 8;
// '~' and eight hexadecimal digits in place of a shortened name's end.
constexpr long kDigestLength = 9;

std::uint32_t name_digest(std::string_view name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string staging_stem(std::string_view name, const std::string& dir) {
  const long room = longest_name(dir);
  if (static_cast<long>(name.size()) + kHiddenNameExtra <= room) return std::string(name);
  long keep = room - kHiddenNameExtra - kDigestLength;
  if (keep < 0) keep = 0;
  char digest[16];
  std::snprintf(digest, sizeof digest, "~%08x", static_cast<unsigned>(name_digest(name)));
  return std::string(name.substr(0, static_cast<std::size_t>(keep))) + digest;
}

StagedFile::~StagedFile() { abandon(); }

void StagedFile::create(const std::string& target, const std::string& what) {
  abandon();
  target_ = target;
  what_ = what;
  synced_ = false;
  keeps_ = false;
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
    if (S_ISREG(st.st_mode)) {
      if (::access(target.c_str(), W_OK) != 0) fail("cannot create", what, errno);
      keeps_ = true;
      mode_ = st.st_mode & 07777;
      uid_ = st.st_uid;
      gid_ = st.st_gid;
    }
  }
  const std::string dir = directory_of(target);
  const std::string stem = staging_stem(file_name_of(target), dir);
  static std::atomic<unsigned long> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long salt = ((static_cast<unsigned long>(random()) << 8) ^ counter++) & 0xffffffffUL;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%08lx", static_cast<long>(::getpid()), salt);
    // The name is in the signal handlers' table before the file exists, so
    // that no signal can come between the two.
    temp_ = dir + "." + stem + suffix;
    slot_ = claim_slot(temp_.c_str());
    // A file that replaces another is made private first and gets the
    // other's mode when it is complete; a new one takes the umask's.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                                             O_NOCTTY, keeps_ ? 0600 : 0666);
    if (fd < 0) {
      const int err = errno;
      free_slot(slot_);
      slot_ = nullptr;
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

void StagedFile::sync() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (temp_.empty() || synced_) return;
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    abandon();
    fail("cannot write", what_, err);
  }
  if (keeps_) {
    // The owner first: a change of owner clears the set-id bits.
    if ((uid_ != ::geteuid() || gid_ != ::getegid()) && ::fchown(fd, uid_, gid_) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), gid_);
    mode_t mode = mode_;
    struct stat st {};
    // Set-id bits only on a file of the replaced one's owner and group.
    if (::fstat(fd, &st) != 0 || st.st_uid != uid_ || st.st_gid != gid_)
      mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    if (::fchmod(fd, mode) != 0) {
      const int err = errno;
      ::close(fd);
      abandon();
      fail("cannot write", what_, err);
    }
  }
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int err = errno;
  ::close(fd);
  if (!synced) {
    abandon();
    fail("cannot write", what_, err);
  }
  synced_ = true;
}

void StagedFile::put_in_place() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (temp_.empty()) return;
  if (!synced_) sync();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    abandon();
    fail("cannot put in place", what_, err);
  }
  forget_temporary();
}

void StagedFile::commit() {
  sync();
  put_in_place();
}

void StagedFile::forget_temporary() noexcept {
  free_slot(slot_);
  slot_ = nullptr;
  temp_.clear();
  synced_ = false;
}

void StagedFile::abandon() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    forget_temporary();
  }
}

void install_staging_cleanup() {
  struct sigaction action {};
  action.sa_handler = remove_staged_and_end;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void remove_staged_temporaries() noexcept {
  for (SlotBlock* block = &g_first_block; block != nullptr; block = block->next.load()) {
    for (auto& slot : block->slots) {
      const char* path = slot.load();
      if (path != nullptr) ::unlink(path);
    }
  }
}

void end_with_run(pid_t child) noexcept {
  for (auto& slot : g_children) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, child)) return;
  }
}

void forget_child(pid_t child) noexcept {
  for (auto& slot : g_children) {
    pid_t expected = child;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void forget_every_child() noexcept {
  for (auto& slot : g_children) slot.store(0);
}

namespace staging_internal {

bool begin_renames() noexcept {
  g_renaming.fetch_add(1);
  if (!g_ending.load()) return true;
  g_renaming.fetch_sub(1);
  return false;
}

void end_renames() noexcept { g_renaming.fetch_sub(1); }

std::atomic<const char*>* remove_on_signal(const char* path) noexcept { return claim_slot(path); }

void forget_on_signal(std::atomic<const char*>* slot) noexcept { free_slot(slot); }

}  // namespace staging_internal

}  // namespace buoyspec
