// Files that are written under a hidden temporary name beside their target
// and put in place by rename only when complete, so that a failed or killed
// run never destroys an earlier result.
//
// The temporary file is created exclusively (O_EXCL | O_NOFOLLOW): a link
// planted at its name is never followed. A target that exists and is not a
// regular file (a pipe, /dev/null) is written directly. A target that is a
// symbolic link is replaced by the new file, the file the link pointed to
// left alone. After a kill -9 at most the hidden temporary file is left;
// its name is new for every run, so later runs pass it by.
#pragma once

#include <string>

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
  bool is_open() const { return fd_ >= 0; }
  // Gives up the descriptor (the caller closes it).
  int release_fd();

  // Flushes the written data to the disk and renames the temporary file to
  // the target. Throws RunError with the system's reason; the temporary
  // file is removed then.
  void commit();
  // Removes the temporary file (and closes a descriptor still held).
  void abandon() noexcept;

 private:
  std::string target_;
  std::string temp_;  // empty: written directly, or nothing to put in place
  std::string what_;
  int fd_ = -1;
  int slot_ = -1;  // in the table the signal handlers clean up
};

// SIGINT, SIGTERM and SIGHUP remove every temporary file still staged, then
// end the process as the signal would; SIGPIPE is ignored, so that a closed
// standard output is a write error with a message. Call once at start-up.
void install_staging_cleanup();

}  // namespace buoyspec
