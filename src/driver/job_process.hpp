// A job of a batch in a process of its own. The netCDF and HDF5 libraries
// serialise every call of a process (HDF5 holds one lock for all its files,
// the writing of each chunk included), so jobs on threads of one process
// write their NetCDF files one at a time; in processes of their own they
// write them side by side.
//
// The child is a fork of the thread that starts it: it forgets the parent's
// children, ends with the thread that forked it (SIGTERM, so that it
// removes its staged files), runs the job, writes its outcome into a file
// in memory and leaves by _exit (no atexit handler, no library teardown, no
// stdio buffer of the parent flushed twice). A signal that ends the parent
// ends the child first (fields/staged_file.hpp). Its progress goes through
// memory shared with the parent, which passes it on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "driver/archive_run.hpp"

namespace buoyspec {

class JobProgress;

// A job running in a child process. Started and watched from a thread that
// is the process's only one: a fork copies the locks other threads hold
// at that moment, and a child would wait for ever on one that another
// thread held inside an allocator (the sanitizers' allocators are not made
// safe across fork as the C library's is).
class ChildJob {
 public:
  // Forks the child for `job`, `share` its progress. A child that cannot
  // be started is a job done at once, failed with the reason.
  ChildJob(const std::function<JobOutcome(JobProgress&)>& job, JobProgress& share);
  ~ChildJob();
  ChildJob(const ChildJob&) = delete;
  ChildJob& operator=(const ChildJob&) = delete;

  // The outcome once the child has ended, without waiting: a child that did
  // not finish (killed, crashed) is a failed job naming what ended it.
  // Passes the child's progress on first.
  std::optional<JobOutcome> poll();

 private:
  void pass_on_progress();
  void release() noexcept;

  JobProgress& share_;
  pid_t pid_ = -1;
  int outcome_fd_ = -1;
  void* shared_ = nullptr;  // the child's ProgressCounts, or none
  std::int64_t hours_seen_ = 0, done_seen_ = 0;
  std::optional<JobOutcome> not_started_;
};

// The outcome's bytes as the child sends them, and back; for tests.
std::string outcome_bytes(const JobOutcome& outcome);
std::optional<JobOutcome> outcome_from_bytes(std::string_view bytes);

}  // namespace buoyspec
