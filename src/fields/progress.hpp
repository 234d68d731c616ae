// Progress of a long run on standard error: how much of the work is done,
// the rate and the time left, redrawn on one line. Shown only where a person
// watches it (standard error is a terminal and -q was not given) and only
// once the run has lasted about a second; never in a file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace buoyspec {

// Whether a program shows progress on `fd`: a terminal, and not quiet.
bool progress_wanted(int fd, bool quiet);

// How long a run lasts before its progress is shown: 1 second, or the
// seconds the environment variable BUOYSPEC_PROGRESS_DELAY gives (0: at
// once), for people who want it sooner and for tests.
double progress_delay_s();

class ProgressMeter {
 public:
  // `what` names the run ("41010"), `unit` what is counted ("hours").
  // Nothing is drawn unless `enabled`, nor before `delay_s` has passed.
  ProgressMeter(int fd, bool enabled, std::string what, std::string unit, double delay_s = 1.0);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // The whole work, when known (0: unknown, shown without "of").
  void set_total(std::int64_t total) { total_.store(total, std::memory_order_relaxed); }
  // `n` more done; safe to call from several threads. Draws at most a few
  // times a second.
  void advance(std::int64_t n = 1);
  // Clears the line (if anything was drawn). Called by the destructor too.
  void finish();

  bool enabled() const { return enabled_; }
  std::int64_t done() const { return done_.load(std::memory_order_relaxed); }

 private:
  void draw(double elapsed_s);

  using Clock = std::chrono::steady_clock;
  const int fd_;
  const bool enabled_;
  const std::string what_, unit_;
  const double delay_s_;
  const Clock::time_point start_ = Clock::now();
  std::atomic<std::int64_t> done_{0}, total_{0};
  std::atomic<std::int64_t> next_draw_us_;  // microseconds after the start
  std::mutex drawing_;
  bool drawn_ = false;
};

}  // namespace buoyspec
