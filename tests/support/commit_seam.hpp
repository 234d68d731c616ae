// The commit's test seam (fields/staged_commit.hpp, commit_fault): a fault
// set here makes the n-th time a step is reached fail with an errno, or
// makes the process send itself a signal there. Test executables compile
// support/commit_seam.cpp, whose commit_fault takes the place of the
// programs' own, which does nothing. Set before a fork, a fault holds in
// the child.
#pragma once

#include <string>

#include "fields/staged_commit.hpp"

namespace buoyspec::testing {

struct CommitFault {
  CommitStep step = CommitStep::Sync;
  int occurrence = 1;  // the first time the step is reached is 1
  int error = 0;       // the step fails with this errno (0: it does not fail)
  int signal = 0;      // the process sends itself this signal there first (0: none)
};

// The fault of the commits to come; cleared by clear_commit_fault().
void set_commit_fault(const CommitFault& fault);
void clear_commit_fault();

// While alive, a fault; cleared at the end of the scope.
class CommitFaultScope {
 public:
  explicit CommitFaultScope(const CommitFault& fault) { set_commit_fault(fault); }
  ~CommitFaultScope() { clear_commit_fault(); }
  CommitFaultScope(const CommitFaultScope&) = delete;
  CommitFaultScope& operator=(const CommitFaultScope&) = delete;
};

// "sync 2", "rename 1 EIO", "rename 2 signal 9": a case's name.
std::string fault_text(const CommitFault& fault);

}  // namespace buoyspec::testing
