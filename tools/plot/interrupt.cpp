#include "interrupt.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <shared_mutex>
#include <thread>

#include "fields/run_error.hpp"
#include "fields/staged_file.hpp"

namespace buoyspec::plot {

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_watching{false};  // the signals' thread runs
// Shared by the pictures being written; the interrupt takes it alone.
std::shared_mutex g_staging;

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void take_signals(sigset_t set) {
  // Running: the thread's start-up (and whatever locks it takes) is over.
  g_watching = true;
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  g_interrupted = true;
  // Every picture under way gives up or completes; none starts after.
  // Then the pictures that wait for the end of the run are removed too.
  g_staging.lock();
  remove_staged_temporaries();
  std::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  std::raise(sig);
}

}  // namespace

void watch_for_interrupts() {
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The program goes on once the thread runs: a NetCDF file is read in a
  // forked child, and a fork while a thread is still starting may copy the
  // locks that start-up holds into the child.
  std::thread(take_signals, set).detach();
  while (!g_watching) std::this_thread::yield();
}

bool interrupted() { return g_interrupted.load(); }

void await_the_end() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

StagingHold::StagingHold() {
  g_staging.lock_shared();
  if (g_interrupted) {
    g_staging.unlock_shared();
    throw RunError("interrupted");
  }
}

StagingHold::~StagingHold() { g_staging.unlock_shared(); }

}  // namespace buoyspec::plot
