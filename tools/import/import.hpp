// The whole program: command line, reading, matching, writing, reporting.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace buoyspec::import {

// Runs buoyspec-import with the arguments after the program name; returns
// the exit status (0 done, 1 data or file error, 2 usage error). The report
// lines go to `out`, notes and errors to `err`; the progress of a long run
// to `progress_fd` when it is a terminal (-1: none).
int run_import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               int progress_fd = -1);

}  // namespace buoyspec::import
