// Files that are written under a hidden temporary name beside their target
// and put in place by rename only when complete, so that a failed or killed
// run never destroys an earlier result.
//
// The temporary file is created exclusively (O_EXCL | O_NOFOLLOW): a link
// planted at its name is never followed. A target that exists and is not a
// regular file (a pipe, /dev/null) is written directly. A target that is a
// symbolic link is replaced by the new file, the file the link pointed to
// left alone. A regular file that is replaced keeps its mode and, where the
// system allows, its owner and group: the new file gets them before it is
// put in place.
//
// The temporary name is `.NAME.tmp-PID-XXXXXXXX`; a NAME too long for that
// within the directory's longest name is shortened to its first bytes and a
// digest of the whole (staging_stem), so that every legal name can be
// staged. After a kill -9 the hidden temporary files are left; the next run
// on the same targets removes those whose process has ended
// (remove_stale_temporaries in fields/run_lock.hpp).
//
// The files of one run are put in place together by a StagedCommit
// (fields/staged_commit.hpp): every one synced first, then all renamed one
// right after the other.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace buoyspec {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // An uncommitted file is abandoned.
  ~StagedFile();

  // Creates the temporary file for `target`, or opens a non-regular target.
  // `what` describes the file in messages ("output file run.out (fout)").
  // Throws RunError with the system's reason.
  void create(const std::string& target, const std::string& what);

  // The descriptor to write to; the caller closes it before commit().
  int fd() const { return fd_; }
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }
  const std::string& what() const { return what_; }
  bool is_open() const { return fd_ >= 0; }
  // Whether a temporary file waits to be put in place (not a target
  // written directly, not yet renamed or removed).
  bool is_staged() const { return !temp_.empty(); }
  // Gives up the descriptor (the caller closes it).
  int release_fd();

  // Closes a descriptor still held, gives the temporary file the mode and
  // owner of the file it replaces and flushes it to the disk. Throws
  // RunError "cannot write WHAT: reason"; the temporary file is removed then.
  void sync();
  // Renames the synced temporary file to the target. Throws RunError
  // "cannot put in place WHAT: reason"; the temporary file is removed then.
  void put_in_place();
  // sync() and put_in_place(), for a file that is a run's only one.
  void commit();
  // Removes the temporary file (and closes a descriptor still held).
  void abandon() noexcept;

 private:
  friend class StagedCommit;
  // The renamed file is no longer the signal handlers' to remove.
  void forget_temporary() noexcept;

  std::string target_;
  std::string temp_;  // empty: written directly, or nothing to put in place
  std::string what_;
  int fd_ = -1;
  std::atomic<const char*>* slot_ = nullptr;  // in the table the signal handlers clean up
  bool synced_ = false;
  // The replaced file's mode and owner, given to the new one at sync().
  bool keeps_ = false;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// The part of a hidden name beside `name` in `dir` that stands for the name:
// the name itself, or, when the hidden temporary or lock name would pass the
// directory's longest name, the name's first bytes, '~' and eight
// hexadecimal digits of a digest of the whole name.
std::string staging_stem(std::string_view name, const std::string& dir);

// The directory part of a path ("" for a bare name, else up to its last
// '/', that included) and the file name after it.
std::string directory_of(const std::string& path);
std::string file_name_of(const std::string& path);

// SIGINT, SIGTERM and SIGHUP remove every temporary file still staged, then
// end the process as the signal would; SIGPIPE is ignored, so that a closed
// standard output is a write error with a message. Call once at start-up.
// A signal that comes while a run renames its files into place waits until
// the last of them is in place.
void install_staging_cleanup();

// Removes every temporary file still staged, for a program that takes the
// signals on a thread of its own; safe in a signal handler.
void remove_staged_temporaries() noexcept;

// A child process doing part of the run's work (a job of a batch): a signal
// that ends the run is passed on to it, and the handler waits until it has
// gone (it removes its own staged files) before the run ends. At most
// kMostEndedChildren at once; beyond that a child still ends with its
// parent (it asks for SIGTERM then), only without being waited for.
inline constexpr int kMostEndedChildren = 1024;
void end_with_run(pid_t child) noexcept;
void forget_child(pid_t child) noexcept;
// In a child just forked: the parent's children are not its own.
void forget_every_child() noexcept;

namespace staging_internal {
// Renames of a run's files under way: a signal handler waits until they
// are done. begin_renames() is false when a handler is already ending the
// process (nothing may be renamed then).
bool begin_renames() noexcept;
void end_renames() noexcept;
// A file the signal handlers remove too (a run's lock file); the string
// must stay until forget_on_signal.
std::atomic<const char*>* remove_on_signal(const char* path) noexcept;
void forget_on_signal(std::atomic<const char*>* slot) noexcept;
}  // namespace staging_internal

}  // namespace buoyspec
