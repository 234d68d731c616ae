// Warnings on standard error: settings that will give nothing or a doubtful
// result, and what the run saw that a user should know. They never change
// standard output or any file.
#pragma once

#include <string>
#include <vector>

#include "driver/engine.hpp"
#include "driver/settings.hpp"
#include "output/output_set.hpp"

namespace buoyspec {

// The warnings of a run, in the order they are told: those of the settings,
// then what the archive's first line says, then (for a run that reached its
// end) what the run kept and the notices it repeated.
std::vector<std::string> run_warnings(const Settings& settings, const RunDiagnostics& seen,
                                      const OutputFindings& findings, bool completed);

}  // namespace buoyspec
