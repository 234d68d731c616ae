// The child's test seam as the programs have it: nothing happens. A weak
// definition, apart from its caller, so that a test executable that links
// a definition of its own gets that one instead.
#include "fields/child_reader.hpp"

namespace buoyspec {

[[gnu::weak]] void child_reader_fault(ReplyChannel&) noexcept {}

}  // namespace buoyspec
