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

#include <functional>
#include <optional>

#include "driver/archive_run.hpp"

namespace buoyspec {

class JobProgress;

// The outcome of `job` run in a child process, `share` its progress; a
// child that did not finish (killed, crashed) or could not be started is a
// failed job naming what ended it.
JobOutcome run_in_child(const std::function<JobOutcome(JobProgress&)>& job, JobProgress& share);

// The outcome's bytes as the child sends them, and back; for tests.
std::string outcome_bytes(const JobOutcome& outcome);
std::optional<JobOutcome> outcome_from_bytes(std::string_view bytes);

}  // namespace buoyspec
