// The commit's test seam as the programs have it: no fault, ever. It is a
// weak definition, apart from its callers, so that a test executable that
// links a definition of its own gets that one instead.
#include "fields/staged_commit.hpp"

namespace buoyspec {

[[gnu::weak]] int commit_fault(CommitStep, const std::string&) noexcept { return 0; }

}  // namespace buoyspec
