// A batch: several archives of one command line as independent jobs on
// threads, each into its own files; each job's console shown behind its
// name in the order of the command line, then a table of every archive.
#pragma once

#include "driver/command_line.hpp"
#include "driver/run.hpp"

namespace buoyspec {

// Exit status 0 when every archive ran, 1 when one failed.
int run_batch(const CommandLine& line, const RunIo& io);

}  // namespace buoyspec
