// A run's files put in place as one: every staged file is synced to the
// disk, then the run's last words (its summary) are written, then every
// file is renamed into place, one right after the other, with SIGINT,
// SIGTERM and SIGHUP held back until the last rename (fields/staged_file.hpp
// makes a signal from another thread wait for them too). When the run holds
// its lock (fields/run_lock.hpp), the renames are recorded in the lock file
// first, so that a run killed among them is completed by the next.
//
// A failure before the first rename removes every temporary file, leaves
// every earlier file as it was and says so ("...; no file was replaced"); a
// failed rename removes the temporary files not yet in place and names the
// files that are new and those that are as they were.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fields/staged_file.hpp"

namespace buoyspec {

class RunLock;

// The steps of a commit where a test may make it fail or stop.
enum class CommitStep {
  Sync,    // before a file is synced
  Rename,  // before a file is renamed (the renames of earlier files done)
};

// Called before every step with the file's target. The programs' own
// definition does nothing and answers 0; the tests link one that answers an
// errno for the step to fail with, or stops the process there. It is the
// one way to put a fault among the renames: nothing a user sets reaches it.
int commit_fault(CommitStep step, const std::string& target) noexcept;

// Added to a message of a failure before the first rename.
inline constexpr std::string_view kNothingReplaced = "; no file was replaced";

class StagedCommit {
 public:
  StagedCommit() = default;
  StagedCommit(const StagedCommit&) = delete;
  StagedCommit& operator=(const StagedCommit&) = delete;
  ~StagedCommit() { abandon(); }

  // A file of the run, in the order of the messages; one the caller owns
  // (it outlives the commit), or one the commit takes. Files written
  // directly (a pipe, a device) may be added: they have nothing to rename.
  // Safe to call from several threads.
  void add(StagedFile& file);
  void add(std::unique_ptr<StagedFile> file);
  // The lock whose file records the renames before they are made.
  void record_in(RunLock& lock) { lock_ = &lock; }
  std::size_t size() const { return files_.size(); }

  // Syncs every file, calls `last_words` (the summary; a RunError from it
  // gets kNothingReplaced), then renames them all. Throws RunError; every
  // file not in place is removed then.
  void complete(const std::function<void()>& last_words = {});
  // Removes every temporary file not yet in place; never throws.
  void abandon() noexcept;

 private:
  void sync_all();
  void rename_all();

  std::mutex adding_;
  std::vector<StagedFile*> files_;
  std::vector<std::unique_ptr<StagedFile>> owned_;
  RunLock* lock_ = nullptr;
};

}  // namespace buoyspec
