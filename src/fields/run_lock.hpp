// The lock of a run's outputs, and what a killed run left beside them.
//
// A run takes the lock beside its first output before it stages anything:
// the hidden file `.NAME.lock` (NAME the output's file name, shortened as
// the temporaries are), held with flock(2) until its files are in place or
// removed, then removed. A second run on the same targets is refused while
// the first holds it; it is never made to wait. Before the renames the lock
// file records every temporary file and its target, flushed to the disk; a
// run killed (kill -9) while it renamed its files leaves that record, and
// the next run on the same targets completes the renames before anything
// else, so that a set of outputs is always one run's whole.
//
// SIGINT, SIGTERM and SIGHUP remove the lock file with the temporaries; a
// kill -9 leaves it, and the next run on the same targets takes it over.
//
// Where no lock file can be made (a folder that cannot be written, a file
// system without flock) the run goes on without one: its files cannot be
// staged there either, and their own message says why.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace buoyspec {

class StagedFile;

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() { release(); }

  // Takes the lock beside `first_output`; `what` describes that output in
  // messages ("output file run.out (fout)"). Throws RunError when another
  // run holds the lock: "WHAT is being written by another run (process
  // PID): refused, run again when it has ended".
  void take(const std::string& first_output, const std::string& what);
  bool held() const { return fd_ >= 0; }
  // The lock file's name, empty when no lock is held.
  const std::string& path() const { return path_; }

  // Records the renames about to be made (each staged file's temporary
  // name and target), flushed to the disk. Throws RunError.
  void record(const std::vector<const StagedFile*>& files);
  // The renames are done: the record goes.
  void clear_record() noexcept;
  // Removes the lock file and lets the lock go.
  void release() noexcept;

 private:
  void complete_recorded_renames() noexcept;
  void write_owner() noexcept;

  int fd_ = -1;
  std::string path_;
  std::atomic<const char*>* slot_ = nullptr;  // SIGTERM and the like remove the file
};

// Removes from `dir` the hidden temporary files `.STEM.tmp-PID-XXXXXXXX`
// whose process has ended and whose STEM `belongs` to the run's targets
// (compare with staging_stem of a target's file name).
void remove_stale_temporaries(const std::string& dir,
                              const std::function<bool(std::string_view stem)>& belongs);

// The stem and process of a hidden temporary file's name; false for any
// other name.
bool parse_temporary_name(std::string_view name, std::string_view& stem, long& pid);

}  // namespace buoyspec
