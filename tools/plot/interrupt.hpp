// SIGINT, SIGTERM and SIGHUP while pictures are being drawn by several
// threads. A signal handler cannot wait for the threads, and a thread may
// create its temporary file just after a handler has removed the others; so
// the signals are taken by a thread of their own instead. It marks the run
// as interrupted (no new picture starts, the writes under way fail at
// their next chunk), waits until every picture has put its file in place
// or removed it (and the renames of --all are done), removes every picture
// still staged, and then ends the process as the signal would.
#pragma once

namespace buoyspec::plot {

// Blocks the three signals in the calling thread, so that every thread
// started after it inherits the block, and starts the thread that takes
// them. Call once, at the start of main, before any other thread.
void watch_for_interrupts();

bool interrupted();

// For the main thread once the run has been interrupted: waits for the
// watcher to end the process, so that the run ends as the signal would and
// not with a message about the writes the interrupt stopped.
[[noreturn]] void await_the_end();

// Held by a picture from the creation of its temporary file until it has
// been put in place or removed: the interrupt waits for every one.
class StagingHold {
 public:
  // Throws RunError when the run has been interrupted.
  StagingHold();
  ~StagingHold();
  StagingHold(const StagingHold&) = delete;
  StagingHold& operator=(const StagingHold&) = delete;
};

}  // namespace buoyspec::plot
