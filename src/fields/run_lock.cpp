/*
 * Keeps two runs from writing the same output and completes renames that an ended run left undone.
 * take locks a hidden file beside the first output, carries out the renames recorded in it and
 * then writes its own process id there. record adds the pairs of temporary and target names,
 * clear_record cuts the file back to the process id, and release removes it and drops the lock.
 * While fd_ is -1 no lock is held and these three do nothing. remove_stale_temporaries works
 * without the lock and deletes temporaries whose process has ended.
 */
#include "fields/run_lock.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"

namespace buoyspec {
namespace {

constexpr std::string_view kRecordHead = "renames\n";
// A record longer than this is not one the tool wrote.
constexpr off_t kLongestRecord = 256L << 20;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Signal 0 delivers nothing and only tests whether the process exists. Just ESRCH counts as ended:
// a process of another user fails with EPERM and is still running. Ids of 0 or less are turned
// away because kill would take them as process groups.
bool process_has_ended(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Recorded paths must still hold for a later run started in another directory. If the path cannot
// be resolved it is used as given.
std::string absolute_path(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

// The process id at the start of a lock file, 0 when none is there.
long owner_of(int fd) {
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  long pid = 0;
  for (ssize_t i = 0; i < n && is_digit(text[i]); ++i) pid = pid * 10 + (text[i] - '0');
  return pid;
}

bool write_at(int fd, const std::string& text, off_t at) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done,
                               at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether `temp` is a hidden temporary file of `target` made by a process
// that has ended, and is this user's own regular file: only such a file is
// renamed from a record, whoever wrote the record.
bool is_left_temporary_of(const std::string& temp, const std::string& target) {
  const std::string dir = directory_of(target);
  // Both names must lie in one directory, so a record cannot move a file in from elsewhere.
  if (directory_of(temp) != dir) return false;
  std::string_view stem;
  long pid = 0;
  const std::string name = file_name_of(temp);
  if (!parse_temporary_name(name, stem, pid) || !process_has_ended(pid)) return false;
  // The stem ties the temporary to this very target; a temporary of another output in the same
  // directory is left alone.
  if (stem != staging_stem(file_name_of(target), dir)) return false;
  struct stat st {};
  return ::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

// Takes names such as ".out.txt.tmp-4711-0123abcd", giving stem "out.txt" and pid 4711: a dot, a
// stem that is not empty, ".tmp-", one to ten digits, a dash and exactly eight lowercase hex
// digits. The search runs from the back, so the stem may itself contain ".tmp-". stem is a view
// into name and must not outlive it; on failure both results stay untouched.
bool parse_temporary_name(std::string_view name, std::string_view& stem, long& pid) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::size_t at = name.rfind(".tmp-");
  if (at == std::string_view::npos || at < 2) return false;
  std::string_view tail = name.substr(at + 5);
  std::size_t digits = 0;
  long value = 0;
  while (digits < tail.size() && is_digit(tail[digits]) && digits < 10)
    value = value * 10 + (tail[digits++] - '0');
  if (digits == 0 || tail.size() != digits + 9 || tail[digits] != '-') return false;
  for (std::size_t i = digits + 1; i < tail.size(); ++i)
    if (!is_hex(tail[i])) return false;
  stem = name.substr(1, at - 1);
  pid = value;
  return true;
}

void RunLock::take(const std::string& first_output, const std::string& what) {
  // One object holds one lock, so an earlier one is given up first.
  release();
  const std::string dir = directory_of(first_output);
  const std::string path = dir + "." + staging_stem(file_name_of(first_output), dir) + ".lock";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // O_NONBLOCK keeps the open from hanging on a FIFO at this name, and the fstat below then
    // turns away whatever is not a regular file. O_CLOEXEC matters because the flock belongs to
    // the open file and would otherwise live on in a program started from here.
    const int fd = ::open(path.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      // A link planted at the lock's name is removed, never followed.
      if (errno == ELOOP && ::unlink(path.c_str()) == 0) continue;
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err != EWOULDBLOCK) {
        ::close(fd);
        return;
      }
      const long holder = owner_of(fd);
      ::close(fd);
      throw RunError(what + " is being written by another run" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                     ": refused, run again when it has ended");
    }
    // The run before may have removed the file after it was opened here:
    // the lock counts only on the file that is at the name.
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    // The pointer handed over is into path_, not the local path; release therefore forgets the
    // slot before it clears path_.
    slot_ = staging_internal::remove_on_signal(path_.c_str());
    // Must come before write_owner, which truncates the file and with it the record of the run
    // before.
    complete_recorded_renames();
    write_owner();
    return;
  }
}

void RunLock::write_owner() noexcept {
  // Emptied first, since the process id is shorter than a record and would leave the old pairs
  // behind it.
  if (::ftruncate(fd_, 0) != 0) return;
  (void)write_at(fd_, std::to_string(static_cast<long>(::getpid())) + "\n", 0);
}

// Writes the process id line, the "renames" line, then each staged file as temporary, NUL, target,
// NUL. NUL can separate them because no path contains it, while a newline may occur in one.
void RunLock::record(const std::vector<const StagedFile*>& files) {
  if (fd_ < 0) return;
  std::string text = std::to_string(static_cast<long>(::getpid())) + "\n";
  text += kRecordHead;
  for (const StagedFile* f : files) {
    if (!f->is_staged()) continue;
    text += absolute_path(f->temporary());
    text += '\0';
    text += absolute_path(f->target());
    text += '\0';
  }
  // A normal return means the record has been synced, so renames begun afterwards can be completed
  // by a later run if this one dies among them.
  if (!write_at(fd_, text, 0) || ::fsync(fd_) != 0) {
    const int err = errno;
    throw RunError("cannot write the lock file " + printable(path_) + ": " + std::strerror(err));
  }
}

// With the pairs gone, the next run finds nothing to complete.
void RunLock::clear_record() noexcept {
  if (fd_ >= 0) write_owner();
}

void RunLock::release() noexcept {
  if (fd_ < 0) return;
  // Removed while still held: a run that opened it meanwhile sees another
  // file at the name, or none, and tries again.
  ::unlink(path_.c_str());
  staging_internal::forget_on_signal(slot_);
  slot_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void RunLock::complete_recorded_renames() noexcept {
  struct stat st {};
  // The whole file is read into memory, hence the upper bound; a file of another user is not acted
  // on.
  if (::fstat(fd_, &st) != 0 || st.st_size <= 0 || st.st_size > kLongestRecord ||
      st.st_uid != ::geteuid())
    return;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  const ssize_t n = ::pread(fd_, text.data(), text.size(), 0);
  if (n != static_cast<ssize_t>(text.size())) return;
  const std::size_t line_end = text.find('\n');
  // A file with only a process id ends at its newline, so line_end + 1 is at most the size and
  // compare sees an empty rest instead of throwing.
  if (line_end == std::string::npos || text.compare(line_end + 1, kRecordHead.size(), kRecordHead) != 0)
    return;
  std::size_t at = line_end + 1 + kRecordHead.size();
  while (at < text.size()) {
    const std::size_t temp_end = text.find('\0', at);
    // A record cut off in mid-pair ends the loop here or below; the complete pairs before it have
    // been handled.
    if (temp_end == std::string::npos) break;
    const std::size_t target_end = text.find('\0', temp_end + 1);
    if (target_end == std::string::npos) break;
    const std::string temp = text.substr(at, temp_end - at);
    const std::string target = text.substr(temp_end + 1, target_end - temp_end - 1);
    // A pair that was already renamed fails the check because its temporary is gone, so going
    // through a half-finished list again is harmless.
    if (is_left_temporary_of(temp, target)) (void)::rename(temp.c_str(), target.c_str());
    at = target_end + 1;
  }
}

void remove_stale_temporaries(const std::string& dir,
                              const std::function<bool(std::string_view stem)>& belongs) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  // Checking and deleting relative to the open directory keeps both on the directory being listed,
  // even if its path comes to name another one meanwhile.
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    std::string_view stem;
    long pid = 0;
    if (!parse_temporary_name(e->d_name, stem, pid) || !belongs(stem) || !process_has_ended(pid))
      continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace buoyspec
