// The child reader's test seam (fields/child_reader.hpp, child_reader_fault):
// a fault set here happens in every child reader started after it, once its
// limits are set and before its work. Test executables compile
// support/child_seam.cpp, whose child_reader_fault takes the place of the
// programs' own, which does nothing.
#pragma once

#include <span>

namespace buoyspec::testing {

enum class ChildFault {
  None,
  Crash,         // the child dies of SIGSEGV, as in a library that writes where it must not
  Spin,          // the child loops on the processor
  Sleep,         // the child waits for nothing
  Exit,          // the child ends with status 3, no answer sent
  UnknownFrame,  // a frame of a kind that does not exist
  HugeFrame,     // a frame claiming 4 GB
  CutFrame,      // a frame's head, then the end
  AfterEnd,      // the end of the reply, then more bytes
};

void set_child_fault(ChildFault fault);

// The faults that end a child at once, each with what the parent says of
// it after "FILE: READER stopped: " (the child's limits at the programs'
// values: 1 MB messages at least).
struct ChildFaultCase {
  ChildFault fault;
  const char* message;
};
std::span<const ChildFaultCase> quick_child_faults();

// While alive, a fault; cleared at the end of the scope.
class ChildFaultScope {
 public:
  explicit ChildFaultScope(ChildFault fault) { set_child_fault(fault); }
  ~ChildFaultScope() { set_child_fault(ChildFault::None); }
  ChildFaultScope(const ChildFaultScope&) = delete;
  ChildFaultScope& operator=(const ChildFaultScope&) = delete;
};

}  // namespace buoyspec::testing
