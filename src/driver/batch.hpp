// A batch: the runs of one command line (an archive each, or a station's
// files) as independent jobs on threads, each into its own files; each
// job's console shown behind its name in the order of the command line,
// then a table of every run.
#pragma once

#include <vector>

#include "driver/command_line.hpp"
#include "driver/inputs.hpp"
#include "driver/run.hpp"

namespace buoyspec {

class RunProgress;

// Exit status 0 when every run ran, 1 when one failed, 2 when one was
// given files it cannot read.
int run_batch(const CommandLine& line, const std::vector<Job>& jobs, const RunIo& io,
              RunProgress& progress);

}  // namespace buoyspec
