/*
 * Holds one armed fault and a count of arrivals at its step; commit_fault fires on the chosen
 * arrival.
 */
#include "support/commit_seam.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace buoyspec {
namespace {

// The test's fault; read by commit_fault on any thread.
std::atomic<bool> g_armed{false};
testing::CommitFault g_fault;
std::atomic<int> g_reached{0};

}  // namespace

int commit_fault(CommitStep step, const std::string&) noexcept {
  if (!g_armed.load() || step != g_fault.step) return 0;
  // fetch_add gives the count before this arrival: with occurrence 2 the first makes 1 and passes,
  // the second makes 2 and fires, later ones pass.
  if (g_reached.fetch_add(1) + 1 != g_fault.occurrence) return 0;
  if (g_fault.signal != 0) ::kill(::getpid(), g_fault.signal);
  return g_fault.error;
}

namespace testing {

void set_commit_fault(const CommitFault& fault) {
  g_armed = false;
  g_fault = fault;
  g_reached = 0;
  // Armed last, so a thread that sees true also sees the new fault and the reset count.
  g_armed = true;
}

void clear_commit_fault() { g_armed = false; }

std::string fault_text(const CommitFault& fault) {
  std::string text = fault.step == CommitStep::Sync ? "sync" : "rename";
  text += "_" + std::to_string(fault.occurrence);
  if (fault.error != 0) text += std::string("_") + strerrorname_np(fault.error);
  if (fault.signal != 0) text += std::string("_") + sigabbrev_np(fault.signal);
  return text;
}

}  // namespace testing
}  // namespace buoyspec
