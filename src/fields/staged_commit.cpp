/*
 * Takes a list of staged files through sync, last words, record and rename. Until the first
 * rename, a RunError discards the temporaries and is thrown again with kNothingReplaced added.
 * Only add() takes the mutex, so each add() must have returned before complete() walks the list. A
 * renamed file is no longer staged, which lets abandon() run at any point without touching files
 * already in place.
 */
#include "fields/staged_commit.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "fields/run_error.hpp"
#include "fields/run_lock.hpp"

namespace buoyspec {
namespace {

// A list of this many names at most is given whole; of a longer one (the
// pictures of a long file) the first kListed and how many more.
constexpr std::size_t kListed = 20;

std::string names_of(const std::vector<StagedFile*>& files, std::size_t from, std::size_t to) {
  const std::size_t count = to - from;
  // 40 names are listed whole; 41 give the first 20 and "and 21 more".
  const std::size_t shown = count <= 2 * kListed ? count : kListed;
  std::string text;
  for (std::size_t i = from; i < from + shown; ++i)
    text += (i == from ? "" : ", ") + printable(files[i]->target());
  if (shown < count) text += ", and " + std::to_string(count - shown) + " more";
  return text;
}

// SIGINT, SIGTERM and SIGHUP held back in this thread while it renames.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  // Puts the earlier mask back rather than unblocking, so a signal the caller had blocked stays
  // blocked.
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void StagedCommit::add(StagedFile& file) {
  std::lock_guard<std::mutex> hold(adding_);
  files_.push_back(&file);
}

void StagedCommit::add(std::unique_ptr<StagedFile> file) {
  std::lock_guard<std::mutex> hold(adding_);
  // This pointer outlasts the move below: moving a unique_ptr leaves its object where it is.
  files_.push_back(file.get());
  owned_.push_back(std::move(file));
}

void StagedCommit::complete(const std::function<void()>& last_words) {
  sync_all();
  if (last_words) {
    try {
      last_words();
    } catch (const RunError& e) {
      abandon();
      throw RunError(std::string(e.what()) + std::string(kNothingReplaced));
    } catch (...) {
      abandon();
      throw;
    }
  }
  rename_all();
}

void StagedCommit::sync_all() {
  for (StagedFile* f : files_) {
    if (f->is_staged()) {
      if (const int err = commit_fault(CommitStep::Sync, f->target()); err != 0) {
        const std::string what = f->what();
        abandon();
        throw RunError("cannot write " + what + ": " + std::strerror(err) +
                       std::string(kNothingReplaced));
      }
    }
    try {
      // For a file written directly this only closes the descriptor.
      f->sync();
    } catch (const RunError& e) {
      abandon();
      throw RunError(std::string(e.what()) + std::string(kNothingReplaced));
    }
  }
}

void StagedCommit::rename_all() {
  std::vector<StagedFile*> staged;
  for (StagedFile* f : files_)
    if (f->is_staged()) staged.push_back(f);
  if (staged.empty()) return;
  if (lock_ != nullptr) {
    try {
      lock_->record(std::vector<const StagedFile*>(staged.begin(), staged.end()));
    } catch (const RunError& e) {
      abandon();
      throw RunError(std::string(e.what()) + std::string(kNothingReplaced));
    }
  }
  std::size_t done = 0;
  int err = 0;
  {
    // Must come before begin_renames(): a handler run on this thread would wait for a count that
    // only this thread can lower.
    SignalsHeld held;
    if (!staging_internal::begin_renames()) {
      // A signal handler on another thread has removed the files and ends
      // the process.
      for (;;) ::pause();
    }
    for (; done < staged.size(); ++done) {
      StagedFile* f = staged[done];
      err = commit_fault(CommitStep::Rename, f->target());
      if (err == 0 && ::rename(f->temporary().c_str(), f->target().c_str()) != 0) err = errno;
      if (err != 0) break;
      f->forget_temporary();
    }
    staging_internal::end_renames();
    // Cleared after a failed rename too, since the temporaries still recorded are removed below.
    if (lock_ != nullptr) lock_->clear_record();
  }
  if (done == staged.size()) return;
  // `done` is the index of the failed file: of three files with done == 1, the first is new and
  // the other two are as they were.
  std::string message = "cannot put in place " + staged[done]->what() + ": " + std::strerror(err);
  if (done == 0)
    message += kNothingReplaced;
  else
    message += "; new: " + names_of(staged, 0, done) + "; as they were: " +
               names_of(staged, done, staged.size());
  abandon();
  throw RunError(message);
}

void StagedCommit::abandon() noexcept {
  for (StagedFile* f : files_) f->abandon();
}

}  // namespace buoyspec
