/*
 * Keeps one process-wide fault and acts it out in a child reader: set_child_fault stores it, and
 * child_reader_fault crashes, hangs, ends or writes a damaged reply accordingly, returning only
 * for None. quick_child_faults pairs the faults that end the child by themselves with the parent's
 * message for each.
 */
#include "support/child_seam.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

#include "fields/child_reader.hpp"

namespace buoyspec {
namespace {

std::atomic<testing::ChildFault> g_fault{testing::ChildFault::None};

// A frame head is five bytes: the tag, then the length in the machine's own byte order.
std::string head(char tag, std::uint32_t length) {
  std::string h(1, tag);
  h.append(reinterpret_cast<const char*>(&length), sizeof length);
  return h;
}

}  // namespace

void child_reader_fault(ReplyChannel& channel) noexcept {
  using testing::ChildFault;
  switch (g_fault.load()) {
    case ChildFault::None:
      return;
    case ChildFault::Crash:
      ::raise(SIGSEGV);
      // Reached only if raise comes back; the child then ends with status 3 below.
      break;
    case ChildFault::Spin:
      // The asm claims to change n, so the loop cannot be optimised away.
      for (unsigned long n = 0;; ++n) asm volatile("" : "+r"(n));
    case ChildFault::Sleep:
      for (;;) ::pause();
    case ChildFault::Exit:
      break;
    case ChildFault::UnknownFrame:
      channel.raw(head('?', 0));
      ::_exit(0);
    case ChildFault::HugeFrame:
      channel.raw(head('M', 0xffffffffu));
      ::_exit(0);
    case ChildFault::CutFrame:
      // The head announces 100 bytes and 9 follow.
      channel.raw(head('M', 100) + "only this");
      ::_exit(0);
    case ChildFault::AfterEnd:
      channel.raw(head('Z', 0) + "more");
      ::_exit(0);
  }
  ::_exit(3);
}

namespace testing {

void set_child_fault(ChildFault fault) { g_fault = fault; }

std::span<const ChildFaultCase> quick_child_faults() {
  static constexpr ChildFaultCase kCases[] = {
      {ChildFault::Crash, "killed by signal 11 (SIGSEGV)"},
      {ChildFault::Exit, "it ended with status 3"},
      {ChildFault::UnknownFrame, "a malformed reply: a frame of the unknown kind 0x3f"},
      {ChildFault::HugeFrame, "a malformed reply: a frame of 4294967295 bytes, more than the "},
      {ChildFault::CutFrame, "a malformed reply: it ends inside a frame"},
      {ChildFault::AfterEnd, "a malformed reply: bytes after its end"},
  };
  return kCases;
}

}  // namespace testing
}  // namespace buoyspec
